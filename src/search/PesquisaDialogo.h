// Frame shared by the single- and multi-choice search dialogs: tool bar,
// search panel (column, operator, text, case options), the grid on the
// dialog's query, the pop-up menus with their keys, the marker-line
// statement, the word search and the title sort.
#pragma once

#include "db/db.h"
#include "kit/C_Global_Form5.h"
#include "search/PesquisaComum.h"

#include <string>
#include <vector>

class QAction;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
namespace data {
class QueryTableModel;
}
class QAbstractItemModel;

namespace ui {
class DataGrid;
}

class TF_PesquisaDialogo : public TF_Global_Form5 {
    Q_OBJECT
public:
    ~TF_PesquisaDialogo() override;

    QToolButton* B_OK = nullptr; // "&OK"
    QToolButton* B_Cancela = nullptr; // "&Cancela"
    QWidget* ToolButton1 = nullptr; // divider
    QToolButton* B_Localiza = nullptr; // "&Localizar" (tool bar) or "&Pesquisar" (search panel)
    QToolButton* B_Tabela = nullptr; // "&Tabela", always hidden
    QWidget* Panel1 = nullptr; // search panel
    QComboBox* ComboBox1 = nullptr; // column names
    QComboBox* ComboBox2 = nullptr; // operators
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr; // "&Maiúsculas"
    QRadioButton* RadioMinuscula = nullptr; // "Mi&núsculas"
    QRadioButton* RadioIdentico = nullptr; // "&Idêntico"
    ui::DataGrid* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr; // F3
    QAction* OK1 = nullptr; // Enter
    QAction* Cancela1 = nullptr; // Esc
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr; // Enter in the text box

    // The dialog's query on Data_Base.
    db::Query& consulta() { return query_; }
    // Case option now checked.
    pesquisa::Caixa caixa() const;
    // Whether the word-search style is on for the current use.
    bool pesquisaAtiva() const { return pesquisaAtiva_; }

    // Commands, as the keys, buttons and menus give them.
    void OKClick(); // close as accepted
    void CancelaClick(); // close as cancelled
    void PesquisarClick(); // the search command
    void LocalizarEnterClick(); // search from the text box, then the grid
    void TituloClick(int column); // title sort

    // Comparison part of a search condition (the shared rule).
    static std::string Predicado(const std::string& operador, const std::string& valor)
    {
        return pesquisa::Predicado(operador, valor);
    }

    struct Opcoes {
        std::vector<std::string> operadores = pesquisa::Operadores();
        bool botaoNoPainel = false; // search button "&Pesquisar" in Panel1 (second generation)
        bool contaLinhas = true; // one-hit acceptance after a search
        bool escondeRowid = true; // hide ROWID grid columns after every open
        bool enterNoPainel = false; // Enter in any control of Panel1 searches
        bool selecionaTexto = true; // on show the search text is selected
    };

protected:
    TF_PesquisaDialogo(QWidget* parent, const Opcoes& opcoes);

    // Lines of the statement: head, the caller's SQL, tail, the two markers,
    // and the ordering line when `orderField` is not empty.
    void montaConsulta(const std::string& cabeca, const std::string& sql, const std::string& cauda,
                       const std::string& orderField);
    // Opens "SELECT * FROM (" `sql` ")", ordered by `orderField` when not
    // empty, and sets the style: with the word search, the column list
    // without ROWID (`defaultField`) and the operator (`defaultOperator`).
    // A failing statement raises before anything is shown.
    void abreConsulta(const std::string& sql, int defaultField, int defaultOperator, bool palavra,
                      const std::string& orderField);
    // Closes the dialog's query and empties the grid when the scope ends.
    struct FechaAoSair {
        TF_PesquisaDialogo& f;
        ~FechaAoSair();
    };
    // Fills ComboBox1 with the result's column names and pre-selects
    // `defaultField` - 1; removes the last ROWID item when asked; pre-selects
    // operator `defaultOperator` - 1.
    void preencheColunas(int defaultField, int defaultOperator, bool removeRowid);
    void estilo(bool palavra);
    // Re-reads the query into the grid (after every open, also a failed one).
    virtual void atualizaGrade();
    // Runs the dialog modally; true when accepted.
    bool executa();

    // Hooks.
    virtual void aoAceitarUmaLinha() { } // the one-hit rule is about to accept
    virtual void antesDaPesquisa() { } // a search or a sort re-runs the query

    void showEvent(QShowEvent* e) override;
    void reject() override;

    data::QueryTableModel* modelo_ = nullptr;
    db::Query query_{"Data_Base"};
    // Text of column `col` of the query's current row, as the grid shows it.
    std::string textoAtual(int col) const;
    Opcoes opcoes_;
    bool pesquisaAtiva_ = false;

    // The search itself; returns the rows found, counted up to two.
    virtual int pesquisaInterna();

private:
    bool tecla(QWidget* alvo, QKeyEvent* k);
};
