// Accounting inconsistency list: the inconsistencies that the server recorded
// for a failed online accounting, in a grid with a row count, printable as a
// report with the current company and date in its header.
#pragma once

#include "kit/C_Form5.h"

#include <functional>
#include <memory>
#include <string>

class QLabel;
class TDBGrid;

namespace db {
class Query;
}

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    // Opens Q_Inconsistencia and runs FormCreate; failures of either propagate.
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    // The list statement of Q_Inconsistencia.
    static const char* const kSqlInconsistencias;

    QWidget* ToolButton1 = nullptr;     // 8 px divider
    QToolButton* B_Imprime = nullptr;   // "&Imprime"
    std::unique_ptr<db::Query> Q_Inconsistencia;
    TDBGrid* cxGrid1 = nullptr;
    QLabel* cxGrid1Footer = nullptr;    // "Total:" and the row count

    std::string sEmpresaContabil;       // company caption of the report
    std::string sPeriodoContabil;       // period caption of the report

    // Handlers.
    void FormCreate();
    void B_ImprimeClick();
    // Re-reads Q_Inconsistencia (close and open) and refreshes the grid.
    void ReabreInconsistencias();

    // Printing of the report on the printer.  The report layer sets this at
    // start-up; until then B_ImprimeClick reports that printing is not
    // available.  The function receives the form (captions, query).
    using Impressao = std::function<void(TF_ProcessarContabilizacaoInconsistencia&)>;
    static void setImpressao(Impressao fn);
};
