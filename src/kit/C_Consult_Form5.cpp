/*
 * Adds search, detail, print and chart buttons to the single form and sorts a grid on the server
 * when a column title is clicked. The handler set by bindTitleClick turns the column into a field
 * name, OrdenaPorCampo rewrites the tail of the query's SQL and reopens it, and the grid is then
 * refreshed. The marker comments left in the SQL let the next click find the old ordering.
 */
#include "kit/C_Consult_Form5.h"

#include "db/db.h"
#include "kit/DBGrid.h"
#include "ui/bind.h"
#include "ui/keys.h"
#include "ui/wait_cursor.h"

#include <QToolBar>
#include <QToolButton>

#include <stdexcept>

namespace {

const char* const kWhereMarker = "/* Clausula WHERE */";
const char* const kOrderByMarker = "/* Clausula ORDER BY */";

// Inner quotes are doubled so the name stays one identifier: A"B becomes "A""B". The server
// matches a quoted name by case, so it must be spelled exactly as the column is.
std::string quoteIdentifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    // New buttons go before B_Sair, after a divider.
    QAction* sairAction = nullptr;
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == B_Sair) sairAction = a;
    // Each button is inserted before the same action, so they stand in the order of these calls,
    // all left of B_Sair.
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"), sairAction);
    b_detalhe = addToolButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                              QStringLiteral("Exibir detalhes do item selecionado"), sairAction);
    b_imprime = addToolButton(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir os dados da consulta"), sairAction);
    b_grafico = addToolButton(QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                              QStringLiteral("Exibir o gráfico da consulta"), sairAction);
    // A toolbar widget has to be hidden through its action, because the toolbar controls the
    // widget's own visibility.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == b_grafico) a->setVisible(false);
    ToolButton1 = addDivider(QStringLiteral("ToolButton1"), 8);
    // The divider was appended; move it between the new buttons and B_Sair.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == ToolButton1) {
            // Removing only detaches the action, so the same one can go back in; actions()
            // returned a copy, which this change does not disturb.
            ToolBar1->removeAction(a);
            ToolBar1->insertAction(sairAction, a);
        }

    ui::onClicked(B_Localiza, [this] { B_LocalizaClick(); });
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

void TF_Consult_Form5::B_LocalizaClick() { ui::clearActiveControl(this); }

void TF_Consult_Form5::CliqueTitulo(TDBGrid* grid, int column)
{
    ui::WaitCursor wait;
    if (!grid || !grid->query()) throw std::runtime_error("Grade sem consulta");
    const std::string field = grid->fieldName(column);
    if (field.empty()) throw std::runtime_error("Coluna sem nome de campo");
    OrdenaPorCampo(*grid->query(), field);
    grid->refresh();
}

void TF_Consult_Form5::OrdenaPorCampo(db::Query& query, const std::string& fieldName)
{
    db::Lines lines = query.sql();
    int found = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        if (lines[i].find(kOrderByMarker) != std::string::npos) found = i;
    // Cutting from the last marker drops the former ordering and all text after it. With the
    // marker at index 2 of 4 lines, two lines stay and two are added, so repeated clicks do not
    // lengthen the SQL.
    if (found > 0)
        lines.erase(lines.begin() + found, lines.end());
    else
        lines.push_back(kWhereMarker);
    lines.push_back(kOrderByMarker);
    lines.push_back("ORDER BY " + quoteIdentifier(fieldName));
    query.setSql(lines); // closes the query
    query.open();
}

void TF_Consult_Form5::bindTitleClick(TDBGrid* grid)
{
    grid->setTitleClick([this, grid](int column) { CliqueTitulo(grid, column); });
}
