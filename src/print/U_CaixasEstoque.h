// TF_CaixasEstoque, "Caixas em Estoque": the boxes behind one row of a
// report (a product, a supplier of a product, a line total), one grid row a
// box.  The grid sorts by any column with a click on its title (again: the
// other way round) and keeps the rows that contain the text typed in
// "Localizar"; the foot sums the rows shown (boxes, weight, value) and says
// whether all of them add up to what the report printed for the row.
// "Imprime" previews and prints the rows shown through the report engine;
// "Planilha" writes them to a workbook through the exporter.
//
// The caller opens the statement of the boxes and describes the list: its
// columns (in the user's language), the lines that name the row, the row's
// printed totals, and how the rows print and go to a workbook.  Every
// handler runs inside ui::guarded.
#pragma once

#include "kit/C_Consult_Form5.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Exportador;
class QFileDialog;
class QLabel;
class QLineEdit;
class TDBGrid;

namespace db {
class Query;
}
namespace planilha {
class Linhas;
}
namespace report {
class DataPipeline;
class Report;
} // namespace report
namespace text {
class AtomicFile;
}
namespace ui {
class FormTranslator;
}

class TF_CaixasEstoque : public TF_Consult_Form5 {
    Q_OBJECT
public:
    struct Coluna {
        enum class Tipo { Texto, Inteiro, Decimal, Data };
        std::string campo; // field of the statement
        std::string titulo; // in the user's language
        Tipo tipo = Tipo::Texto; // numbers as "#,0" or "#,0.000", dates as "dd/mm/yyyy"
        int largura = 0; // pixels; 0: to the texts
    };
    struct Totais {
        double caixas = 0;
        double peso = 0;
        double valor = 0;
    };
    struct Lista {
        std::vector<Coluna> colunas;
        std::string campoPeso = "PESO"; // summed at the foot
        std::string campoValor = "VALOR";
        std::vector<std::string> ecos; // the row the boxes are behind, one line each
        std::optional<Totais> impresso; // what the report printed for the row
        // A report of the rows given (the grid's, in its order) under the
        // lines `ecos` (the list's, and the text searched), to preview and
        // print; none: "Imprime" is hidden.
        std::function<std::unique_ptr<report::Report>(report::DataPipeline& linhas,
                                                      const std::vector<std::string>& ecos)>
            relatorio;
        // Writes the rows given under the lines `ecos` into a workbook file
        // written aside; none: "Planilha" is hidden.
        std::function<void(const planilha::Linhas& linhas, const std::vector<std::string>& ecos,
                           text::AtomicFile& destino)>
            planilha;
    };

    explicit TF_CaixasEstoque(QWidget* parent = nullptr);
    ~TF_CaixasEstoque() override;

    // Shows the boxes of `caixas` (an open statement, now the window's).
    void Mostra(std::unique_ptr<db::Query> caixas, Lista lista);

    // Sums of the rows shown, and of every row.
    Totais TotaisMostrados() const;
    Totais TotaisDeTodas() const;
    // The foot's texts, and whether every row adds up to the printed totals
    // (as the report prints them; true when none were given).
    std::string TextoTotais() const;
    std::string TextoConferencia() const;
    bool ConfereComImpresso() const;

    QLabel* lblEcos = nullptr;
    QLabel* lblImpresso = nullptr; // the row's printed totals
    QLabel* lblLocalizar = nullptr;
    QLineEdit* EdtLocalizar = nullptr; // the rows shown contain this text
    TDBGrid* grdCaixas = nullptr;
    QLabel* lblTotais = nullptr; // sums of the rows shown
    QLabel* lblConferencia = nullptr; // whether every row adds up to the printed totals
    QToolButton* B_Planilha = nullptr;
    QFileDialog* SaveDialog1 = nullptr; // where the workbook goes (.xlsx)

    // Handlers.
    void B_LocalizaClick() override; // the focus into "Localizar"
    void b_imprimeClick(); // preview of the rows shown, where they print
    void B_PlanilhaClick(); // asks for a file and writes the rows shown
    void EdtLocalizarChange();
    // The rows shown written to `destino` as the list's workbook.
    void GravaPlanilha(text::AtomicFile& destino);
    // The rows shown as a report pipeline (the grid's order).
    std::unique_ptr<report::DataPipeline> LinhasMostradas() const;
    // The list's lines, and the text searched when it narrows the rows.
    std::vector<std::string> EcosMostrados() const;

private:
    void AtualizaTotais();
    Totais Soma(const std::vector<int>& linhas) const;

    std::unique_ptr<db::Query> caixas_;
    Lista lista_;
    std::unique_ptr<Exportador> exportador_;
    std::unique_ptr<ui::FormTranslator> siLang_;
};
