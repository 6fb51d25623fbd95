// Load-time start, shared objects and their release.
#include "module/module.h"

#include "data/U_Datamodule_Library.h"
#include "data/helpers.h"
#include "kit/U_Erro.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "search/C_PesquisaGlobal.h"
#include "search/C_PesquisaGlobal2.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/C_PesquisaGlobal5Report.h"
#include "text/format.h"
#include "ui/application.h"
#include "ui/guard.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace est026 {

namespace {

// One slot per shared object, in creation order.  `publish` sets (or, with
// null, clears) the object's global instance where it has one.
struct Slot {
    const char* name;
    QPointer<QObject> ref;
    QObject* (*create)(QObject* owner);
    void (*publish)(QObject* object);
};

// The search dialogs: plain windows of the application object, none shown.
template <class Form> QObject* createForm(QObject* owner) { return new Form(qobject_cast<QWidget*>(owner)); }
void publishPesquisa(QObject* o) { ::F_PesquisaGlobal = static_cast<TF_PesquisaGlobal*>(o); }
void publishPesquisa2(QObject* o) { ::F_PesquisaGlobal2 = static_cast<TF_PesquisaGlobal2*>(o); }
void publishPesquisa5(QObject* o) { ::F_PesquisaGlobal5 = static_cast<TF_PesquisaGlobal5*>(o); }
void publishPesquisa5Report(QObject* o) { ::F_PesquisaGlobal5Report = static_cast<TF_PesquisaGlobal5Report*>(o); }

QObject* createErro(QObject* owner)
{
    // A plain window of the application object: not shown, not the main window.
    return new TF_Erro(qobject_cast<QWidget*>(owner));
}
void publishErro(QObject* o) { ::F_Erro = static_cast<TF_Erro*>(o); }

QObject* createDataModule(QObject* owner) { return new TDataModule_Library(owner); }
void publishDataModule(QObject* o) { ::DataModule_Library = static_cast<TDataModule_Library*>(o); }

std::vector<Slot>& sharedSlots()
{
    static std::vector<Slot> s = {
        {"TF_PesquisaGlobal", nullptr, &createForm<TF_PesquisaGlobal>, &publishPesquisa},
        {"TF_PesquisaGlobal2", nullptr, &createForm<TF_PesquisaGlobal2>, &publishPesquisa2},
        {"TF_PesquisaGlobal5", nullptr, &createForm<TF_PesquisaGlobal5>, &publishPesquisa5},
        {"TF_PesquisaGlobal5Report", nullptr, &createForm<TF_PesquisaGlobal5Report>, &publishPesquisa5Report},
        {"TF_Erro", nullptr, &createErro, &publishErro},
        {"TDataModule_Library", nullptr, &createDataModule, &publishDataModule},
    };
    return s;
}

void release(Slot& slot)
{
    // Clear the references first, then free the object.
    QObject* o = slot.ref.data();
    slot.ref = nullptr;
    if (slot.publish) slot.publish(nullptr);
    delete o;
}

enum SlotIndex { kPesquisa, kPesquisa2, kPesquisa5, kPesquisa5Report, kErro, kDataModule };

// The load-time start runs before this unit's globals are constructed: what it
// touches is made on first use (a plain bool is ready before any code runs).
bool started = false;

std::string& shortDateFormat()
{
    static std::string format;
    return format;
}

QPointer<TF_REstoqueFisicoValorizadoQuelmar>& ultimoRelatorio()
{
    static QPointer<TF_REstoqueFisicoValorizadoQuelmar> form;
    return form;
}

} // namespace

void StartModule()
{
    if (started) return;
    if (!QApplication::instance())
        throw std::logic_error("EST026: the module needs the host's QApplication before it starts");
    QObject* owner = ui::Application::instance().owner();
    auto& s = sharedSlots();
    try {
        for (auto& slot : s) {
            if (slot.create && !slot.ref) {
                slot.ref = slot.create(owner);
                if (slot.publish) slot.publish(slot.ref.data());
            }
        }
    } catch (...) {
        // Leave nothing half made: free what was created, in order.
        for (auto& slot : s) release(slot);
        throw;
    }
    SetShortDateFormat("dd/mm/yyyy");
    started = true;
}

bool ModuleStarted() { return started; }

void FinishModule()
{
    for (auto& slot : sharedSlots()) release(slot);
    // The handler installed by DBSync calls into the error window, which is
    // gone now: nothing of the module may be called after this point.
    ui::resetExceptionHandler();
    started = false;
}

QObject* F_PesquisaGlobal() { return sharedSlots()[kPesquisa].ref.data(); }
QObject* F_PesquisaGlobal2() { return sharedSlots()[kPesquisa2].ref.data(); }
QObject* F_PesquisaGlobal5() { return sharedSlots()[kPesquisa5].ref.data(); }
QObject* F_PesquisaGlobal5Report() { return sharedSlots()[kPesquisa5Report].ref.data(); }

std::vector<SharedObjectState> SharedObjects()
{
    std::vector<SharedObjectState> out;
    for (const auto& slot : sharedSlots()) out.push_back({slot.name, slot.ref.data()});
    return out;
}

TF_REstoqueFisicoValorizadoQuelmar* UltimoRelatorio() { return ultimoRelatorio().data(); }

void SetUltimoRelatorio(TF_REstoqueFisicoValorizadoQuelmar* form) { ultimoRelatorio() = form; }

const std::string& ShortDateFormat() { return shortDateFormat(); }
void SetShortDateFormat(const std::string& format) { shortDateFormat() = format; }

std::string FormatShortDate(db::DateTime value)
{
    text::DateTimeParts t;
    int hh, nn, ss;
    db::decodeDateTime(value, t.year, t.month, t.day, hh, nn, ss); // the date only
    return text::formatDateTime(
        t, shortDateFormat().empty() ? text::kShortDateFormat : std::string_view(shortDateFormat()));
}

void AdoptWindow(QWidget* window)
{
    QObject* owner = ui::Application::instance().owner();
    if (auto* ownerWindow = qobject_cast<QWidget*>(owner)) {
        // A child window of the owner: a separate top-level window all the same.
        window->setParent(ownerWindow, window->windowFlags() | Qt::Window);
        return;
    }
    // The owner is a plain object: the window goes when the owner goes.
    QObject::connect(owner, &QObject::destroyed, window, [window] { delete window; });
}

QWidget* OwnerWindow() { return qobject_cast<QWidget*>(ui::Application::instance().owner()); }


} // namespace est026

namespace {

// Failure of the load-time start, raised again by the exports.
std::string& loadFailure()
{
    static std::string s;
    return s;
}

__attribute__((constructor)) void est026OnLoad()
{
    // Runs inside the loader: nothing may leave it.  A process without a
    // QApplication yet starts the module later (StartModule).
    if (!QApplication::instance()) return;
    try {
        est026::StartModule();
    } catch (const std::exception& e) {
        loadFailure() = e.what();
    } catch (...) {
        loadFailure() = "unknown failure";
    }
}

__attribute__((destructor)) void est026OnUnload()
{
    // Unloading destroys the library's application object with everything
    // it still owns (modeless report windows): their code goes with the
    // library.  At process exit, after the QApplication is gone, there is
    // nothing left to free safely.
    if (!QApplication::instance()) return;
    try {
        if (est026::ModuleStarted()) est026::FinishModule();
        ui::Application::instance().destroyOwned();
    } catch (...) {
    }
}

} // namespace

namespace est026 {
const std::string& LoadFailure() { return loadFailure(); }
} // namespace est026
