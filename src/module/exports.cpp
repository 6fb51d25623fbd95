// The library's exports.  None of them catches anything: failures leave as
// exceptions to the host (see exports.h).
#include "module/exports.h"

#include "data/U_Datamodule_Library.h"
#include "db/db.h"
#include "kit/U_Erro.h"
#include "module/module.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "ui/application.h"
#include "ui/language.h"

#include <stdexcept>

namespace {

void requireStarted()
{
    if (est026::ModuleStarted()) return;
    std::string msg = "EST026: the module is not started";
    if (!est026::LoadFailure().empty()) msg += ": " + est026::LoadFailure();
    throw std::logic_error(msg);
}

// LANGUAGE as an integer: optional sign and decimal digits, nothing else;
// missing, empty, anything else or out of range gives 1.
int languageOf(const db::ParamList& params)
{
    if (!params.has("LANGUAGE")) return 1;
    const std::string text = params.value("LANGUAGE");
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return 1;
    long long v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return 1;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) return 1;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return 1;
    return static_cast<int>(v);
}

} // namespace

extern "C" {

EST026_EXPORT void EST026_CALL DBSync(int32_t /*ignored1*/, uintptr_t hostHandle, int32_t /*ignored3*/)
{
    requireStarted();
    TDataModule_Library& dm = *DataModule_Library;
    db::Database& base = dm.Database1();
    const auto handle = static_cast<db::ConnectionHandle>(hostHandle);

    // 1. The application object's window handle (owner of modal windows).
    ui::Application::instance().createHandle();
    // 2. Every exception that escapes a handler of the module's windows goes
    // to the error window from now on.
    if (!F_Erro) throw std::logic_error("EST026: the error window does not exist");
    F_Erro->installAsExceptionHandler();
    // 3. Close the datasets and the database (detaches, or disconnects a
    // connection the module had opened itself).
    base.close();
    // 4. Attach to the host's connection.  A null handle would only detach
    // and leave the module on a connection of its own while the host
    // believes it synchronised: it is refused like any handle the session
    // did not issue.
    if (handle == db::kNoHandle) throw db::Error("DBSync: the host passed no database handle");
    base.setHandle(handle);
    // 5. The host's published parameters, read and consumed.
    const std::string published = dm.LeParametrosSessao();
    // 6. Detach: the parameters can change only while not attached.
    base.setHandle(db::kNoHandle);
    // 7. The published rows become the whole parameter list.
    db::ParamList params;
    params.setText(published);
    base.setParams(params);
    // 8. Attach again; attaching runs no set-up of the module's own.
    base.setHandle(handle);
    // 9. The language of the module's windows.
    dm.siLangDispatcher_Main().setActiveLanguage(languageOf(params));
}

EST026_EXPORT void EST026_CALL Ex_F_REstoqueFisicoValorizadoQuelmar(int32_t /*ignored*/, uint8_t modal)
{
    requireStarted();
    auto* form = new TF_REstoqueFisicoValorizadoQuelmar(est026::OwnerWindow());
    est026::AdoptWindow(form);
    est026::SetUltimoRelatorio(form);
    form->MostraFormulario(modal != 0);
}

EST026_EXPORT void EST026_CALL LibExit(void) { est026::FinishModule(); }

} // extern "C"
