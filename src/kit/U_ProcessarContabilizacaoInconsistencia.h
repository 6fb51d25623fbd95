// Accounting inconsistency list: the inconsistencies that the server recorded
// for a failed online accounting, in a grid with a row count, printable as a
// report with the current company and date in its header.
//
// The report `Relatorio` reads Q_Inconsistencia through the pipeline
// Q_Relatorio and prints every description in full (the grid shows the
// first 250 characters).  B_Imprime prints it on the printer; when the
// report's outputFileName is set, the printer writes that PDF file instead
// (tests use this).
#pragma once

#include "kit/C_Form5.h"

#include <functional>
#include <memory>
#include <string>

class QLabel;
class TDBGrid;

class QueryPipeline;

namespace db {
class Query;
}

namespace report {
class Report;
struct Element;
} // namespace report

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    // Opens Q_Inconsistencia and runs FormCreate; failures of either propagate.
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    // The list statement of Q_Inconsistencia.
    static const char* const kSqlInconsistencias;

    QWidget* ToolButton1 = nullptr; // 8 px divider
    QToolButton* B_Imprime = nullptr; // "&Imprime"
    std::unique_ptr<db::Query> Q_Inconsistencia;
    TDBGrid* cxGrid1 = nullptr;
    QLabel* cxGrid1Footer = nullptr; // "Total:" and the row count

    std::unique_ptr<QueryPipeline> Q_Relatorio; // on Q_Inconsistencia
    std::unique_ptr<report::Report> Relatorio; // A4, on Q_Relatorio
    report::Element* pplbEmpresa = nullptr; // header: company (design text "-")
    report::Element* pplbPeriodo = nullptr; // header: period (design text "-")

    std::string sEmpresaContabil; // company caption of the report
    std::string sPeriodoContabil; // period caption of the report

    // Handlers.
    void FormCreate();
    // Prints Relatorio on the device "Printer" (or through the function set
    // with setImpressao).
    void B_ImprimeClick();
    // Copies the captions into the header labels; runs whenever the report
    // lays out its header, so every printing shows the current captions.
    void RelatorioBeforePrint();
    // Re-reads Q_Inconsistencia (close and open) and refreshes the grid.
    void ReabreInconsistencias();

    // Replaces the printing of B_ImprimeClick (nullptr: the window's own
    // printing of Relatorio).  The function receives the form.
    using Impressao = std::function<void(TF_ProcessarContabilizacaoInconsistencia&)>;
    static void setImpressao(Impressao fn);

private:
    void CriaRelatorio();
};
