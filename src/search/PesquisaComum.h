// Word search shared by the search dialogs: the two marker lines of their
// statements, the condition line, the case options and the row count that
// decides the one-hit acceptance.
#pragma once

#include "db/db.h"

#include <string>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QString;
class QToolButton;
class QWidget;
class TF_Global_Form5;
namespace data {
class QueryTableModel;
}
namespace ui {
class DataGrid;
}

namespace pesquisa {

extern const char* const kMarcadorWhere; // "/* Clausula WHERE */"
extern const char* const kMarcadorOrderBy; // "/* Clausula ORDER BY */"

// Operator list of the current dialogs ("Iniciado" ... "<>") and of the
// second generation ("Contendo" first).
const std::vector<std::string>& Operadores();
const std::vector<std::string>& Operadores2();

enum class Caixa { Maiusculas, Minusculas, Identico };

// Case conversions that touch only the letters a-z / A-Z.
std::string MaiusculasAZ(std::string s);
std::string MinusculasAZ(std::string s);
// Leading and trailing blanks (space and control characters) removed.
std::string Apara(const std::string& s);
// An SQL character literal: single quotes around, inner ones doubled.
std::string Literal(const std::string& s);
// A quoted identifier: double quotes around, inner ones doubled.
std::string Identificador(const std::string& name);

// Comparison part of a search condition: LIKE and a pattern for "Contendo",
// "Iniciado" and "Finalizado", otherwise the operator itself, then the
// trimmed value as a literal and one blank.
std::string Predicado(const std::string& operador, const std::string& valor);

// "WHERE " + the column expression of the case option + " " + Predicado.
std::string Condicao(Caixa caixa, const std::string& coluna, const std::string& operador, const std::string& valor);

// Index (from 0) of the last line that carries `marcador` as a comment of
// the statement itself, -1 when none.  Text inside character literals,
// quoted names and other comments never counts, so what a user typed into a
// search value can never pass for one of the dialog's own lines.
int LinhaMarcador(const db::Lines& lines, const std::string& marcador);

// Puts `condicao` right after the WHERE marker, replacing the lines between
// the WHERE and the ORDER BY markers.  Changing the text closes the query.
void InsereCondicao(db::Query& query, const std::string& condicao);

// Rows of an open query counted up to two (0, 1 or 2); the query is left on
// its first row.
int ContaAteDois(db::Query& query);

// The head of a search dialog's tool bar: "&OK", "&Cancela" and the
// 8-pixel divider ToolButton1.
struct Botoes {
    QToolButton* ok;
    QToolButton* cancela;
    QWidget* divisor;
};
Botoes CriaBotoes(TF_Global_Form5& form);
// "&Tabela" at the end of the tool bar, always hidden.
QToolButton* CriaBotaoTabela(TF_Global_Form5& form);

// The menus of a search dialog, owned by `form`, into the form's members
// named in `m`: PopupMenu1 (the search command `textoPesquisar` with F3, a
// separator, "OK" with Enter, "Cancela" with Esc) and PopupMenu2 (one
// command with Enter).  The menus show their keys; the keys act only through
// the form's own key handling.
struct Menus {
    QMenu*& menu1;
    QAction*& pesquisar;
    QAction*& ok;
    QAction*& cancela;
    QMenu*& menu2;
    QAction*& acao2;
};
void CriaMenus(QWidget* form, const QString& textoPesquisar, const QString& nomeAcao2, const QString& textoAcao2,
               const Menus& m);

// The grid of a search dialog: bold titles, a narrow row indicator, Tab
// moving between cells, the rows of `query` read in place through a model
// owned by `owner`; the grid's current row is the query's current row.
ui::DataGrid* CriaGrade(QWidget* parent, QObject* owner, db::Query& query, data::QueryTableModel*& modelo);

} // namespace pesquisa
