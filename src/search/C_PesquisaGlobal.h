// First generation of the single-choice search dialog: the caller sets the
// query's text (with a WordSearch parameter when searching is on); the
// search only changes that parameter, and a title click toggles the order on
// the whole statement text.
#pragma once

#include "db/db.h"
#include "kit/C_Global_Form5.h"

#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
namespace data {
class QueryTableModel;
}

namespace ui {
class DataGrid;
}

class TF_PesquisaGlobal : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal() override;

    int ResultField = 1; // returned column, from 1
    bool WordSearch = false; // search panel shown, searching on
    QWidget* TableForm = nullptr; // carried; not used

    db::Query Query{"Data_Base"};

    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Tabela = nullptr; // always hidden
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr; // "Modo de Pesquisa:"
    QRadioButton* RadioButton1 = nullptr; // "Conteúdo"
    QRadioButton* RadioButton2 = nullptr; // "Iniciado por"
    QRadioButton* RadioButton3 = nullptr; // "Finalizado por"
    QLineEdit* Word_Search = nullptr;
    QToolButton* B_Pesquisa = nullptr; // "&Pesquisar"
    ui::DataGrid* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr; // "&Pesquisar", F3
    QAction* OK1 = nullptr; // Enter
    QAction* Cancela1 = nullptr; // Esc
    QMenu* PopupMenu2 = nullptr;
    QAction* Pesquisar2 = nullptr; // "&Localizar", Enter

    // Shows the query's rows.  Accepted: column ResultField of the current
    // row, and GetResults then gives every column of that row.  Cancelled:
    // Null, and GetResults keeps the last accepted row.
    db::Variant Open();
    // Column `index` (from 1) of the last accepted row; raises outside 1 to
    // the number of its columns.
    db::Variant GetResults(int index) const;

    // Commands.
    void B_PesquisaClick();
    void OKClick();
    void CancelaClick();
    // Title sort on the whole statement text, toggling the direction.
    void OrdenaGridPorColuna(ui::DataGrid* grid, int column);

protected:
    void reject() override;

private:
    bool tecla(QWidget* alvo, QKeyEvent* k);
    void defineParametro();
    void reabre();
    data::QueryTableModel* modelo_ = nullptr;
    std::vector<db::Variant> Results;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
