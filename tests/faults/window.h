// The report window on a database of the fault tests, offscreen, as the
// module runs it: "Data_Base" attached to a host connection (the host's
// set-up: role, language settings, company), the error window as the
// application's handler; what the run shows is recorded instead of shown.
#pragma once

#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"

#include "db/db.h"
#include "kit/U_Erro.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace faults {

class WindowRun {
public:
    // Connects as the host does (host::connect) to `database` and attaches
    // Data_Base to that connection; the module's language `language`.
    WindowRun(const std::string& database, const std::string& user, const std::string& password,
              const std::string& rolePassword, int language);
    ~WindowRun();
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    TF_REstoqueFisicoValorizadoQuelmar& window() { return *window_; }
    db::ConnectionHandle handle() const { return handle_; }

    // Presses Visualiza; `during` runs on a thread of its own while the run
    // works (the fault), and calls faultNow() as the fault begins.  What the
    // run showed is in the members below.
    void preview(const std::function<void()>& during = {});
    void faultNow() { faultAt_ = std::chrono::steady_clock::now(); }

    // What the last preview() showed.
    std::vector<std::string> errors; // the error window's texts
    std::vector<std::string> boxes; // message boxes' texts
    int previews = 0; // previews shown
    bool progressLeft = false; // a progress window still there after the run
    double seconds = 0; // from faultNow() to the end of the run

private:
    db::ConnectionHandle handle_ = db::kNoHandle;
    std::chrono::steady_clock::time_point faultAt_;
    std::unique_ptr<TF_Erro> erro_;
    std::unique_ptr<TF_REstoqueFisicoValorizadoQuelmar> window_;
};

// The module's database "Data_Base" of the program.
db::Database& dataBase();

} // namespace faults
