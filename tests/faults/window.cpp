/*
 * Plays the host around the report window: it opens a connection, attaches it to the one Data_Base
 * object, and presses Visualiza while recording the dialogs that follow. Constructor, preview()
 * and destructor share that object and the active language, so two live instances would overwrite
 * each other's handle. A fault callback gets its own thread, because the click holds the calling
 * thread until the run ends.
 */
#include "window.h"

#include "host/host_session.h"
#include "report/report.h"
#include "ui/language.h"
#include "ui/progress.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace faults {

db::Database& dataBase()
{
    static db::Database d("Data_Base");
    return d;
}

WindowRun::WindowRun(const std::string& database, const std::string& user, const std::string& password,
                     const std::string& rolePassword, int language)
{
    host::Credentials c{database, user, password, rolePassword, "1"};
    handle_ = host::connect(c, database);
    dataBase().setHandle(handle_);
    ui::LanguageDispatcher::main().setActiveLanguage(language);
    erro_ = std::make_unique<TF_Erro>();
    erro_->installAsExceptionHandler();
    window_ = std::make_unique<TF_REstoqueFisicoValorizadoQuelmar>();
    window_->MostraPrevia = [this](report::Report&) { ++previews; };
    window_->show();
    QApplication::processEvents();
}

WindowRun::~WindowRun()
{
    window_.reset();
    erro_.reset();
    ui::LanguageDispatcher::main().setActiveLanguage(1);
    dataBase().setHandle(db::kNoHandle);
    // The server may already be gone, and an exception leaving a destructor would end the test
    // program.
    try {
        db::Session::defaultSession().closeConnection(handle_);
    } catch (...) {
    }
}

void WindowRun::preview(const std::function<void()>& during)
{
    errors.clear();
    boxes.clear();
    previews = 0;
    progressLeft = false;
    ui::MessageScript messages;
    messages.onShow = [this](const ui::ShownMessage& m) { boxes.push_back(m.text); };
    ui::ModalScript modals;
    modals.onShow = [this](QDialog& d) {
        if (auto* e = qobject_cast<TF_Erro*>(&d)) errors.push_back(e->memoText());
        return int(QDialog::Accepted);
    };
    faultNow();
    std::thread fault;
    if (during) fault = std::thread(during);
    window_->B_Visualiza->click();
    // Taken before join(), so time the fault thread still needs is not counted; faultAt_ is read
    // after it, once that thread can no longer write it.
    const auto ended = std::chrono::steady_clock::now();
    if (fault.joinable()) fault.join();
    seconds = std::chrono::duration<double>(ended - faultAt_).count();
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_Progresso") && w->isVisible()) progressLeft = true;
    progressLeft = progressLeft || window_->ProgressoDaExecucao() != nullptr;
}

} // namespace faults
