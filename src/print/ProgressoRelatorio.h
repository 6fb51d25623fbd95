// A report's pages under a run's progress: while it lives, each page the
// report counts shows "Montando página N…" and each page it prints or writes
// shows "Imprimindo página N de M…", the event loop runs between pages, and
// Cancelar stops the report before the next page (a printer's job is
// aborted, a file is left unfinished).  The report's page handler is put
// back afterwards.
#pragma once

#include <functional>

namespace report {
class Report;
}
namespace ui {
class Progress;
}

class ProgressoRelatorio {
public:
    ProgressoRelatorio(report::Report& relatorio, ui::Progress& progresso);
    ~ProgressoRelatorio();
    ProgressoRelatorio(const ProgressoRelatorio&) = delete;
    ProgressoRelatorio& operator=(const ProgressoRelatorio&) = delete;

private:
    std::function<void()> restaura_;
};
