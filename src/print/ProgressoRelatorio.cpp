/*
 * Ties a report's page handler to a progress display for the object's lifetime; the report and the
 * progress must both outlive it.
 */
#include "print/ProgressoRelatorio.h"

#include "report/report.h"
#include "ui/progress.h"

#include <string>

ProgressoRelatorio::ProgressoRelatorio(report::Report& relatorio, ui::Progress& progresso)
{
    // Built before the new handler is installed, since `anterior` copies onPage at this moment;
    // the destructor runs it.
    restaura_ = [&relatorio, anterior = relatorio.onPage] { relatorio.onPage = anterior; };
    relatorio.onPage = [&relatorio, &progresso](const report::Report::PageStep& p) {
        using Stage = report::Report::PageStep::Stage;
        if (p.stage == Stage::Counting)
            progresso.setStep("Montando página " + std::to_string(p.page) + "…");
        else
            progresso.setStep("Imprimindo página " + std::to_string(p.page) + " de " + std::to_string(p.pageCount) +
                              "…");
        if (!progresso.keepAlive()) relatorio.cancel();
    };
}

ProgressoRelatorio::~ProgressoRelatorio() { restaura_(); }
