// What a report prints, apart from where it goes: its page setup, the
// separators and texts it prints with, its bands and groups, and the rows
// they are fed from.  Report (report/report.h) adds the devices, the pages
// once counted and the progress; the pagination works on this part alone.
#pragma once

#include "report/elements.h"
#include "report/format.h"
#include "report/pipeline.h"

#include <atomic>
#include <deque>
#include <string>

namespace report {

// Texts the engine shows or prints of its own: outline nodes of the pages,
// progress and device messages.  "%1" and "%2" stand for the numbers or
// the file name; a host working in another language replaces them.
struct ReportTexts {
    std::string outlinePage = "Página %1";
    std::string generating = "Gerando página %1";
    std::string generationCancelled = "Geração cancelada";
    std::string printing = "Imprimindo página %1 de %2";
    std::string printCancelled = "Impressão cancelada";
    std::string printDone = "Impressão concluída";
    std::string noOutputFile = "Nome do arquivo de saída não informado";
    std::string cannotWrite = "Não foi possível gravar o arquivo \"%1\"";
    std::string noPrinter = "Nenhuma impressora disponível";
    std::string cannotStartPrinting = "Não foi possível iniciar a impressão";
};

class ReportDesign {
public:
    PageSetup page;
    FormatSettings format = FormatSettings::system();
    ReportTexts texts;
    Band pageHeader, detail, summary, pageFooter;

    std::deque<Group>& groups() { return groups_; }

    void setPipeline(DataPipeline* p) { pipeline_ = p; }
    DataPipeline* pipeline() const { return pipeline_; }

    // Ends the running work at the next row (see Report::onStatus); may be
    // called from another thread.
    void cancel() { cancel_ = true; }
    bool cancelRequested() const { return cancel_; }

protected:
    ReportDesign() = default;
    ~ReportDesign() = default;

    std::deque<Group> groups_;
    DataPipeline* pipeline_ = nullptr;
    std::atomic<bool> cancel_{false};
};

} // namespace report
