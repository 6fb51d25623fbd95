// Consult form: search, details, print and chart buttons, and a grid title
// click that re-sorts the grid's query on the server.
#pragma once

#include "kit/C_Form5.h"

class QPrintDialog;
class TDBGrid;

namespace db {
class Query;
}

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);
    ~TF_Consult_Form5() override;

    QWidget* ToolButton1 = nullptr; // 8 px divider
    QToolButton* B_Localiza = nullptr; // "&Localizar"
    QToolButton* b_detalhe = nullptr; // "&Detalhes"
    QToolButton* b_imprime = nullptr; // "&Imprime"
    QToolButton* b_grafico = nullptr; // "&Gráfico", hidden

    // Handlers.
    virtual void B_LocalizaClick(); // takes the focus off the current control
    // Title click of `grid` on its column `column`: sorts the grid's query by
    // that column's field, on the server.
    void CliqueTitulo(TDBGrid* grid, int column);
    // The same on a query and a field name (shared with the search dialogs).
    static void OrdenaPorCampo(db::Query& query, const std::string& fieldName);

    // Binds CliqueTitulo to the grid's title click.
    void bindTitleClick(TDBGrid* grid);
};
