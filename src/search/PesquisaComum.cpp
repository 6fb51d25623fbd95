/*
 * Holds the building blocks of the search dialogs: SQL text for a search condition, and the
 * buttons, menus and grid. Condicao folds the value's case and quotes the column, Predicado adds
 * operator and literal, and InsereCondicao puts the finished line into the query's statement at
 * the place LinhaMarcador finds. The widget helpers hand their objects back to the form, and the
 * grid keeps the query's cursor on its current row.
 */
#include "search/PesquisaComum.h"

#include "data/QueryTableModel.h"
#include "kit/C_Global_Form5.h"
#include "ui/data_grid.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace pesquisa {

const char* const kMarcadorWhere = "/* Clausula WHERE */";
const char* const kMarcadorOrderBy = "/* Clausula ORDER BY */";

const std::vector<std::string>& Operadores()
{
    static const std::vector<std::string> ops = {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
    return ops;
}

// Same entries as Operadores but with "Contendo" first, so a position in one list does not name
// the same operator in the other: position 1 is "Contendo" here and "Iniciado" there.
const std::vector<std::string>& Operadores2()
{
    static const std::vector<std::string> ops = {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
    return ops;
}

// Changes only the ASCII letters a to z; the bytes of accented letters pass through unchanged.
std::string MaiusculasAZ(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string MinusculasAZ(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Trims blanks, tabs and other control characters from both ends; a string of blanks becomes
// empty. The unsigned cast matters where char is signed: accented bytes would be negative and be
// cut off as well.
std::string Apara(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Doubles each inner quote so that it does not end the literal: d'água becomes 'd''água'.
std::string Literal(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string Identificador(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The three word operators become LIKE patterns; anything else goes into the SQL unchanged, so it
// has to be a valid operator such as those in the lists. The value " abc " with "Contendo" gives
// LIKE '%abc%', and an empty one gives LIKE '%%'.
std::string Predicado(const std::string& operador, const std::string& valor)
{
    const std::string v = Apara(valor);
    if (operador == "Contendo") return "LIKE " + Literal("%" + v + "%") + " ";
    if (operador == "Iniciado") return "LIKE " + Literal(v + "%") + " ";
    if (operador == "Finalizado") return "LIKE " + Literal("%" + v) + " ";
    return operador + " " + Literal(v) + " ";
}

// Column and value get the same case folding so that they can match: Maiusculas, column NOME,
// "Iniciado" and "ab" give WHERE Upper("NOME") LIKE 'AB%'.
std::string Condicao(Caixa caixa, const std::string& coluna, const std::string& operador, const std::string& valor)
{
    std::string expr, v;
    switch (caixa) {
    case Caixa::Maiusculas:
        expr = "Upper(" + Identificador(coluna) + ")";
        v = MaiusculasAZ(valor);
        break;
    case Caixa::Minusculas:
        expr = "Lower(" + Identificador(coluna) + ")";
        v = MinusculasAZ(valor);
        break;
    case Caixa::Identico:
        expr = Identificador(coluna);
        v = valor;
        break;
    }
    return "WHERE " + expr + " " + Predicado(operador, v);
}

// Returns the line number from 0, or -1 when the marker is not found. Marker text inside a
// literal, a quoted name or a line comment does not count, and with several markers the last one
// wins.
int LinhaMarcador(const db::Lines& lines, const std::string& marcador)
{
    // The statement is read as the server reads it: the state (inside a
    // literal, a quoted name or a block comment) carries over line ends.
    enum { Codigo, Literal_, Nome, Comentario } estado = Codigo;
    std::string comentario; // block comment being read, from its "/*"
    int achada = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::string& l = lines[i];
        for (size_t p = 0; p < l.size(); ++p) {
            const char c = l[p];
            switch (estado) {
            case Codigo:
                if (c == '\'')
                    estado = Literal_;
                else if (c == '"')
                    estado = Nome;
                else if (c == '-' && p + 1 < l.size() && l[p + 1] == '-')
                    p = l.size(); // line comment: rest of the line
                else if (c == '/' && p + 1 < l.size() && l[p + 1] == '*') {
                    estado = Comentario;
                    comentario = "/*";
                    ++p;
                }
                break;
            case Literal_:
                if (c == '\'') estado = Codigo; // a doubled quote re-enters at once
                break;
            case Nome:
                if (c == '"') estado = Codigo;
                break;
            case Comentario:
                comentario += c;
                if (c == '/' && comentario.size() >= 4 && comentario[comentario.size() - 2] == '*') {
                    estado = Codigo;
                    // Only a comment that opens and closes on this line and is
                    // the marker itself marks the line.
                    if (comentario == marcador && l.find(marcador) != std::string::npos) achada = i;
                }
                break;
            }
        }
        // The line break becomes part of the text, so a comment spread over lines cannot equal a
        // one-line marker.
        if (estado == Comentario) comentario += '\n';
    }
    return achada;
}

void InsereCondicao(db::Query& query, const std::string& condicao)
{
    db::Lines lines = query.sql();
    int w = LinhaMarcador(lines, kMarcadorWhere);
    const int o = LinhaMarcador(lines, kMarcadorOrderBy);
    if (w < 0) {
        // No WHERE marker of the statement's own: the condition goes before
        // the ORDER BY marker (or at the end).
        w = o >= 0 ? o : static_cast<int>(lines.size());
    } else if (o > w) {
        lines.erase(lines.begin() + w, lines.begin() + o);
    }
    lines.insert(lines.begin() + w, kMarcadorWhere);
    lines.insert(lines.begin() + w + 1, condicao);
    query.setSql(lines);
}

// Tells no row, one row and several apart without walking the whole result: 500 rows give 2. The
// cursor ends on the first row, so the caller's position is lost.
int ContaAteDois(db::Query& query)
{
    if (!query.active() || query.recordCount() == 0) return 0;
    query.first();
    int n = 0;
    while (!query.eof() && n < 2) {
        ++n;
        query.next();
    }
    query.first();
    return n;
}

Botoes CriaBotoes(TF_Global_Form5& form)
{
    Botoes b{};
    b.ok = form.addToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    b.cancela = form.addToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    b.divisor = form.addDivider(QStringLiteral("ToolButton1"), 8);
    return b;
}

QToolButton* CriaBotaoTabela(TF_Global_Form5& form)
{
    QToolButton* tabela = form.addToolButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), QString());
    // A toolbar shows or hides an embedded widget through its action, so the action is hidden and
    // not the button itself.
    for (QAction* a : form.ToolBar1->actions())
        if (form.ToolBar1->widgetForAction(a) == tabela) a->setVisible(false);
    return tabela;
}

void CriaMenus(QWidget* form, const QString& textoPesquisar, const QString& nomeAcao2, const QString& textoAcao2,
               const Menus& m)
{
    m.menu1 = new QMenu(form);
    m.menu1->setObjectName(QStringLiteral("PopupMenu1"));
    m.pesquisar = m.menu1->addAction(textoPesquisar);
    m.pesquisar->setObjectName(QStringLiteral("Pesquisar1"));
    m.pesquisar->setShortcut(QKeySequence(Qt::Key_F3));
    m.menu1->addSeparator();
    m.ok = m.menu1->addAction(QStringLiteral("OK"));
    m.ok->setObjectName(QStringLiteral("OK1"));
    m.ok->setShortcut(QKeySequence(Qt::Key_Return));
    m.cancela = m.menu1->addAction(QStringLiteral("Cancela"));
    m.cancela->setObjectName(QStringLiteral("Cancela1"));
    m.cancela->setShortcut(QKeySequence(Qt::Key_Escape));
    m.menu2 = new QMenu(form);
    m.menu2->setObjectName(QStringLiteral("PopupMenu2"));
    m.acao2 = m.menu2->addAction(textoAcao2);
    m.acao2->setObjectName(nomeAcao2);
    m.acao2->setShortcut(QKeySequence(Qt::Key_Return));
    // Return is assigned to both OK1 and the second menu's action. Limiting each shortcut to the
    // widget that holds it keeps Qt from finding the key ambiguous within the window and
    // triggering neither.
    for (QAction* a : {m.pesquisar, m.ok, m.cancela, m.acao2}) a->setShortcutContext(Qt::WidgetShortcut);
}

ui::DataGrid* CriaGrade(QWidget* parent, QObject* owner, db::Query& query, data::QueryTableModel*& modelo)
{
    auto* grade = new ui::DataGrid(parent);
    grade->setObjectName(QStringLiteral("DBGrid1"));
    QFont titulos = grade->horizontalHeader()->font();
    titulos.setBold(true);
    grade->horizontalHeader()->setFont(titulos);
    grade->verticalHeader()->setFixedWidth(12);
    grade->setTabKeyNavigation(true);
    modelo = new data::QueryTableModel(owner);
    modelo->setQuery(&query);
    grade->setModel(modelo);
    // Connected after setModel, which creates the selection model used here. The query is captured
    // by reference, so it has to outlive this connection.
    QObject::connect(grade->selectionModel(), &QItemSelectionModel::currentChanged, owner,
                     [&query](const QModelIndex& cur, const QModelIndex&) {
                         if (cur.isValid() && query.active() && cur.row() < query.recordCount())
                             query.moveTo(cur.row());
                     });
    return grade;
}

} // namespace pesquisa
