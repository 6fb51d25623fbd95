// The demo ERP database of the report window tests (the shared one of
// tests/support) and helpers to drive the window as a user would.
#pragma once

#include "demo_database.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace rwtest {

testsupport::SharedDemo& demo();
void exec(const std::string& sql);
std::string scalar(const std::string& sql);

// Records every exception the application's handler meets while it lives.
struct Recorder {
    std::vector<std::string> seen;
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
};

// A window created and shown (FormShow ran), active, with the focus in the
// company field.
std::unique_ptr<TF_REstoqueFisicoValorizadoQuelmar> shownWindow();

// Types `text` into a field that has the focus replaced (select all, type),
// then leaves it with Tab: the leave handling runs as a user's would.
void typeAndLeave(QWidget* field, const std::string& text);

// What Q_Linha sent at its last open: the text and the bound parameters.
struct Sent {
    std::string sql;
    std::map<std::string, std::string> params; // upper-case name -> value as text ("" null)
    bool sectionOn(const std::string& name) const; // a stretch of that name is live
    int opens = 0;
};
// Records every open of the window's Q_Linha into `sent`.
void recordOpens(TF_REstoqueFisicoValorizadoQuelmar& w, Sent& sent);

} // namespace rwtest
