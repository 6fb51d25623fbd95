// Single-choice search dialog, offscreen, driven by keys and clicks.
#include "fixture.h"

#include "search/C_PesquisaGlobal5.h"
#include "search/PesquisaComum.h"
#include "ui/data_grid.h"
#include "ui/modal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using searchtest::digita;
using searchtest::quandoAberto;
using searchtest::tecla;

namespace {

// The union with '0' shows that the code column is text, so a chosen code comes back as a string
// and not as a number. The ' <Todas>' row is an ordinary row to the dialog: a search with an empty
// prefix finds 7 rows, this one among them. The statement brings its own ORDER BY, which the
// dialog wraps in its outer SELECT.
const std::string kLinhas =
    "SELECT /*PRG# 8303*/ * from( select codigo_linha \"Código\",        descricao  \"Linha\"   from norva_ven.linha"
    "  union all select '0' \"Código\",        ' <Todas>' \"Linha\"   from dual ) order by \"Linha\"  ";
// The tests that pick a row by its position count on companies 1, 2 and 3 arriving in that order.
// Change the demo companies and those expectations change too.
const std::string kEmpresas = "select codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from "
                              "norva_fis.empresa  where norva.permissao_empresa(empresa.codigo_empresa) = 1";
// The marker lines stay in the statement for good: a search puts its condition right after W, and
// a title click puts its ORDER BY right after O.
const std::string W = pesquisa::kMarcadorWhere;
const std::string O = pesquisa::kMarcadorOrderBy;

// Each test first hands quandoAberto the actions to run while the dialog is up and then calls
// Open, which returns only once the dialog has closed. What the actions see is copied into locals
// and compared after Open. The dialog is new for each test, but a test may open it several times,
// and then the text and the case option of one use carry over to the next.
class Pesquisa5 : public ::testing::Test {
protected:
    void SetUp() override
    {
        searchtest::demo();
        f = std::make_unique<TF_PesquisaGlobal5>();
    }
    // Texts of column `col` of every row the grid shows.
    std::vector<std::string> coluna(int col)
    {
        // Reads the model of the grid, so call it from inside the quandoAberto action: Open closes
        // the query before it returns.
        std::vector<std::string> out;
        auto* m = f->DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r) out.push_back(m->index(r, col).data().toString().toStdString());
        return out;
    }
    std::unique_ptr<TF_PesquisaGlobal5> f;
    // Being a member, it exists before SetUp builds the dialog, so errors raised from the first
    // moment on reach `mensagens`. Declared after `f`, it is destroyed before the dialog.
    searchtest::ErrosCapturados erros;
};

TEST_F(Pesquisa5, FormElementsAndStatementLayout)
{
    EXPECT_EQ(f->objectName(), QStringLiteral("F_PesquisaGlobal5"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Pesquisa "));
    EXPECT_EQ(f->B_OK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(f->B_Cancela->text(), QStringLiteral("&Cancela"));
    EXPECT_EQ(f->B_Localiza->text(), QStringLiteral("&Localizar"));
    EXPECT_EQ(f->B_Localiza->toolTip(), QStringLiteral("Localiza um registro"));
    EXPECT_FALSE(f->B_Localiza->isEnabled());
    EXPECT_EQ(f->Pesquisar1->text(), QStringLiteral("&Localizar"));
    EXPECT_EQ(f->Pesquisar1->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(f->OK1->shortcut(), QKeySequence(Qt::Key_Return));
    EXPECT_EQ(f->Cancela1->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(f->Localizar1->shortcut(), QKeySequence(Qt::Key_Return));
    EXPECT_EQ(f->RadioMaiuscula->text(), QStringLiteral("&Maiúsculas"));
    EXPECT_EQ(f->RadioMinuscula->text(), QStringLiteral("Mi&núsculas"));
    EXPECT_EQ(f->RadioIdentico->text(), QStringLiteral("&Idêntico"));
    // Upper case is the starting option, and the Upper(...) conditions expected by the later tests
    // depend on it.
    EXPECT_TRUE(f->RadioMaiuscula->isChecked());
    QStringList ops;
    for (int i = 0; i < f->ComboBox2->count(); ++i) ops << f->ComboBox2->itemText(i);
    // The order matters as much as the texts. Tests choose operators by index (0 is Iniciado, 2 is
    // Contendo), and Open takes the same position counted from 1, so 1 means Iniciado and 3 means
    // Contendo.
    EXPECT_EQ(ops, (QStringList{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}));

    struct Caso {
        std::string orderField;
        db::Lines linhas;
    };
    // An empty order field adds no line at all after O. A given one is trimmed and quoted: "  Um "
    // becomes ORDER BY "Um".
    const Caso casos[] = {
        {"", {"SELECT * FROM (", "select 1 \"Um\" from dual", ")", W, O}},
        {"  Um ", {"SELECT * FROM (", "select 1 \"Um\" from dual", ")", W, O, "ORDER BY \"Um\""}},
    };
    for (const Caso& c : casos) {
        db::Lines vistas;
        quandoAberto(f.get(), [&] {
            vistas = f->consulta().sql();
            EXPECT_FALSE(f->B_Tabela->isVisible());
            EXPECT_TRUE(f->Panel1->isVisible());
            EXPECT_EQ(f->focusWidget(), f->Word_Search);
            tecla(f->DBGrid1, Qt::Key_Escape);
        });
        // The three numbers count from 1: the column whose value is returned, the column
        // preselected for searching, and the operator.
        f->Open("select 1 \"Um\" from dual", 1, 1, 1, pgWordSearch, c.orderField);
        EXPECT_EQ(vistas, c.linhas);
        EXPECT_FALSE(f->consulta().active()); // closed on return
    }
}

TEST_F(Pesquisa5, EnterInTheTextBoxSearchesAndMovesOn)
{
    // Two rows or more: the first row current, the focus stays in the box.
    // No row: the focus goes to the empty grid.  One row: accepted at once.
    std::string linhasApos, foco, atual;
    int linhasVazias = -1;
    quandoAberto(f.get(), [&] {
        EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("Linha"));
        EXPECT_EQ(f->ComboBox2->currentText(), QStringLiteral("Iniciado"));
        digita(f->Word_Search, "bov");
        tecla(f->Word_Search, Qt::Key_Return);
        // Each result is copied before the next search, because that search replaces the rows of
        // the same query.
        linhasApos = std::to_string(f->DBGrid1->model()->rowCount());
        foco = f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "";
        // field() counts from 0, unlike the column numbers given to Open, so field(1) is the
        // second column, "Linha".
        atual = f->consulta().field(1).asString();
        digita(f->Word_Search, "xyz");
        tecla(f->Word_Search, Qt::Key_Return);
        linhasVazias = f->DBGrid1->model()->rowCount();
        EXPECT_EQ(f->focusWidget(), f->DBGrid1);
        // The search without rows has moved the focus to the grid, so it must go back to the box
        // before typing goes on.
        f->Word_Search->setFocus();
        // "sub" matches a single line, which accepts the row and closes the dialog with its code,
        // 31. That makes it the last step of the action.
        digita(f->Word_Search, "sub");
        tecla(f->Word_Search, Qt::Key_Return);
    });
    const db::Variant v = f->Open(kLinhas, 1, 2, 1, pgWordSearch, "");
    EXPECT_EQ(linhasApos, "2");
    EXPECT_EQ(foco, "Word_Search");
    EXPECT_EQ(atual, "Bovinos - Carcaças");
    EXPECT_EQ(linhasVazias, 0);
    EXPECT_EQ(v.toString(), "31");
    EXPECT_TRUE(v.isString());
}

TEST_F(Pesquisa5, ResultKeepsTheColumnsOwnType)
{
    struct Caso {
        std::string sql;
        int resultField;
        std::string busca;
        db::VarType tipo;
        std::string texto;
    };
    const std::string ordens = "select id_ordem_venda \"Id\", descricao \"Ordem\", data_emissao \"Emissão\" "
                               "from norva_ven.ordem_venda where id_ordem_venda = 5001";
    // The searches are chosen to leave one row each. "paran" becomes '%PARAN%', which matches
    // "Indústria de Carnes Paraná S.A." and stops short of the accented letter, whose upper case
    // would not match. The order query is already limited to one row, so an empty text is enough.
    // The expected date is read from the database, so it follows the demo data.
    const Caso casos[] = {
        {kEmpresas, 1, "paran", db::VarType::Integer, "2"},
        {kEmpresas, 2, "paran", db::VarType::String, "Indústria de Carnes Paraná S.A."},
        {ordens, 3, "", db::VarType::Date,
         searchtest::scalar("select data_emissao from norva_ven.ordem_venda where id_ordem_venda = 5001")},
    };
    for (const Caso& c : casos) {
        quandoAberto(f.get(), [&] {
            // Replaces the operator 1 (Iniciado) passed to Open. The name does not begin with
            // "paran", so a prefix search would find nothing.
            f->ComboBox2->setCurrentIndex(2); // Contendo
            digita(f->Word_Search, c.busca);
            tecla(f->Word_Search, Qt::Key_F3); // one row: accepted
        });
        const db::Variant v = f->Open(c.sql, c.resultField, 2, 1, pgWordSearch, "");
        EXPECT_EQ(v.type(), c.tipo) << c.sql;
        EXPECT_EQ(v.toString(), c.texto) << c.sql;
    }
}

// A search and a title click each own one part of the statement. A search replaces the condition
// and leaves the order alone, a title click does the reverse, and repeating either one never piles
// up a second line.
TEST_F(Pesquisa5, StatementAfterSearchesAndTitleClicksInAnyOrder)
{
    const std::string base = "select codigo_almoxarifado \"Código\", nome \"Nome\" from norva_mat.almoxarifado";
    // The typed "dep" is turned into upper case to match the Upper() around the column. The blank
    // at the end belongs to the line and is compared too.
    const std::string cond1 = "WHERE Upper(\"Nome\") LIKE 'DEP%' ";
    // An empty text still writes a condition instead of removing the old one. The pattern '%' then
    // lets every named row through, which gives back all eight warehouses.
    const std::string cond2 = "WHERE Upper(\"Nome\") LIKE '%' ";
    struct Passo {
        char tipo; // 's' search, 't' title click
        std::string arg; // search text or column index
    };
    struct Caso {
        std::vector<Passo> passos;
        db::Lines linhas;
        std::vector<std::string> codigos;
    };
    // The last case goes through every replacement: the click on 1 orders by "Nome", the search
    // adds cond1, the click on 0 changes the order to "Código", and the second search writes cond1
    // over itself. One condition and one ORDER BY remain.
    const Caso casos[] = {
        {{{'s', "dep"}}, {"SELECT * FROM (", base, ")", W, cond1, O}, {"10", "11", "12", "20"}},
        {{{'s', "dep"}, {'s', ""}},
         {"SELECT * FROM (", base, ")", W, cond2, O},
         {"1", "2", "3", "4", "10", "11", "12", "20"}},
        {{{'t', "1"}},
         {"SELECT * FROM (", base, ")", W, O, "ORDER BY \"Nome\""},
         {"1", "3", "12", "20", "11", "10", "2", "4"}},
        {{{'s', "dep"}, {'t', "1"}},
         {"SELECT * FROM (", base, ")", W, cond1, O, "ORDER BY \"Nome\""},
         {"12", "20", "11", "10"}},
        {{{'t', "1"}, {'s', "dep"}},
         {"SELECT * FROM (", base, ")", W, cond1, O, "ORDER BY \"Nome\""},
         {"12", "20", "11", "10"}},
        {{{'t', "1"}, {'s', "dep"}, {'t', "0"}, {'s', "dep"}},
         {"SELECT * FROM (", base, ")", W, cond1, O, "ORDER BY \"Código\""},
         {"10", "11", "12", "20"}},
    };
    for (const Caso& c : casos) {
        db::Lines linhas;
        std::vector<std::string> codigos;
        quandoAberto(f.get(), [&] {
            for (const Passo& p : c.passos) {
                if (p.tipo == 's') {
                    digita(f->Word_Search, p.arg);
                    // The searches used here leave two rows or more. A single hit would accept the
                    // row and close the dialog before the remaining steps ran.
                    tecla(f->Word_Search, Qt::Key_F3);
                } else {
                    // Title indexes count from 0, so "1" is the "Nome" column.
                    f->DBGrid1->clickTitle(std::stoi(p.arg));
                }
            }
            linhas = f->consulta().sql();
            codigos = coluna(0);
            tecla(f->DBGrid1, Qt::Key_Escape);
        });
        // Escape ends every case, so Open gives Null. Only the statement and the rows copied above
        // matter.
        EXPECT_TRUE(f->Open(base, 1, 2, 1, pgWordSearch, "").isNull());
        EXPECT_EQ(linhas, c.linhas);
        EXPECT_EQ(codigos, c.codigos);
    }
    EXPECT_TRUE(erros.mensagens.empty());
}

TEST_F(Pesquisa5, RowidColumnsHiddenAndLeftOutOfTheColumnList)
{
    // The name is compared without regard to case. An ordinary column with this alias is enough,
    // so the rule looks at the column's name and not at its type.
    for (const char* nome : {"rowid", "RowId", "ROWID"}) {
        QStringList itens;
        bool escondida = false;
        QString atual;
        quandoAberto(f.get(), [&] {
            for (int i = 0; i < f->ComboBox1->count(); ++i) itens << f->ComboBox1->itemText(i);
            escondida = f->DBGrid1->isColumnHidden(0);
            atual = f->ComboBox1->currentText();
            // The index counts the hidden column too: 2 is "Linha". The click opens the query
            // again, which could bring the hidden column back.
            f->DBGrid1->clickTitle(2);
            escondida = escondida && f->DBGrid1->isColumnHidden(0); // also after every open
            tecla(f->DBGrid1, Qt::Key_Escape);
        });
        // DefaultField 3 selects "Linha" although the list shows only two entries, because the
        // position is taken in the statement's own columns.
        f->Open(std::string("select sequencial_linha \"") + nome +
                    "\", codigo_linha \"Código\", descricao \"Linha\" from norva_ven.linha",
                1, 3, 1, pgWordSearch, "");
        EXPECT_EQ(itens, (QStringList{"Código", "Linha"})) << nome;
        EXPECT_TRUE(escondida) << nome;
        EXPECT_EQ(atual, QStringLiteral("Linha")) << "DefaultField counts the ROWID column";
    }
}

TEST_F(Pesquisa5, CancelPathsReturnNullAndKeepTheText)
{
    struct Caso {
        const char* nome;
        std::function<void()> cancela;
    };
    const Caso casos[] = {
        {"Esc in the grid", [&] { tecla(f->DBGrid1, Qt::Key_Escape); }},
        {"Esc in the text box", [&] { tecla(f->Word_Search, Qt::Key_Escape); }},
        {"Cancela button", [&] { QTest::mouseClick(f->B_Cancela, Qt::LeftButton); }},
        {"close box", [&] { f->close(); }},
    };
    int i = 0;
    for (const Caso& c : casos) {
        // Every pass types a different text, so the next opening can tell whether the box kept the
        // last one.
        const std::string texto = "bov" + std::to_string(i++);
        QString antes;
        quandoAberto(f.get(), [&] {
            antes = f->Word_Search->text();
            // The selection lets the user's first key replace the old text. In the first pass both
            // sides are empty.
            EXPECT_EQ(f->Word_Search->selectedText(), antes) << "the kept text is selected";
            digita(f->Word_Search, texto);
            c.cancela();
        });
        EXPECT_TRUE(f->Open(kLinhas, 1, 2, 1, pgWordSearch, "").isNull()) << c.nome;
        EXPECT_EQ(f->Word_Search->text().toStdString(), texto) << c.nome;
        // `i` has already moved on, so the previous pass typed number i - 2: in the second pass
        // `i` is 2 and the box must open with "bov0". The first pass has no earlier text to
        // compare.
        if (i > 1) { EXPECT_EQ(antes.toStdString(), "bov" + std::to_string(i - 2)) << c.nome; }
    }
}

TEST_F(Pesquisa5, OkPathsAcceptTheCurrentRow)
{
    struct Caso {
        const char* nome;
        std::function<void()> aceita;
        std::string esperado;
    };
    const Caso casos[] = {
        {"Enter in the grid",
         [&] {
             // The grid opens on its first row, so one step down accepts company 2.
             tecla(f->DBGrid1, Qt::Key_Down);
             tecla(f->DBGrid1, Qt::Key_Return);
         },
         "2"},
        {"OK button", [&] { QTest::mouseClick(f->B_OK, Qt::LeftButton); }, "1"},
        {"double-click",
         [&] {
             // Row 2 counts from 0, so this is the third company. visualRect() gives viewport
             // coordinates, which is why the clicks go to the viewport and not to the grid itself.
             const QRect r = f->DBGrid1->visualRect(f->DBGrid1->model()->index(2, 1));
             QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
             QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
         },
         "3"},
    };
    for (const Caso& c : casos) {
        quandoAberto(f.get(), [&] {
            // OK1 and Localizar1 share the Return key: from the grid it accepts the row, from the
            // text box it searches. The dialog opens with the focus in the box, so it is moved
            // first.
            f->DBGrid1->setFocus();
            c.aceita();
        });
        EXPECT_EQ(f->Open(kEmpresas, 1, 2, 1, pgWordSearch, "").toString(), c.esperado) << c.nome;
    }
    // OK on an empty grid gives Null.
    quandoAberto(f.get(), [&] {
        digita(f->Word_Search, "nada disso");
        // No row matches, so nothing is accepted by itself and the dialog stays open for the
        // Return below.
        tecla(f->Word_Search, Qt::Key_F3);
        tecla(f->DBGrid1, Qt::Key_Return);
    });
    // The caller gets the same Null as from a cancel and cannot tell the two apart.
    EXPECT_TRUE(f->Open(kEmpresas, 1, 2, 1, pgWordSearch, "").isNull());
}

TEST_F(Pesquisa5, SearchCommandAndTheButtonsEnabledState)
{
    quandoAberto(f.get(), [&] {
        digita(f->Word_Search, "");
        // Only the button depends on the text. The F3 search below runs with the box empty.
        EXPECT_FALSE(f->B_Localiza->isEnabled());
        // F3 searches even with an empty text: every row starts with "".
        f->ComboBox2->setCurrentIndex(0);
        tecla(f->Word_Search, Qt::Key_F3);
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 7);
        digita(f->Word_Search, "s");
        EXPECT_TRUE(f->B_Localiza->isEnabled());
        QTest::mouseClick(f->B_Localiza, Qt::LeftButton);
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 2); // Suínos, Subprodutos
        // The case options.
        f->RadioIdentico->setChecked(true);
        tecla(f->Word_Search, Qt::Key_F3);
        // The identical option compares 's%' with the names as stored, and they begin with a
        // capital S.
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 0);
        f->RadioMinuscula->setChecked(true);
        // Now the typed "S" and the column are both put in lower case, so the same two rows match
        // again.
        digita(f->Word_Search, "S");
        tecla(f->Word_Search, Qt::Key_F3);
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 2);
        EXPECT_NE(f->consulta().sqlText().find("WHERE Lower(\"Linha\") LIKE 's%' "), std::string::npos);
        f->RadioMaiuscula->setChecked(true);
        tecla(f->DBGrid1, Qt::Key_Escape);
    });
    f->Open(kLinhas, 1, 2, 1, pgWordSearch, "");
    // The case option stays for the next use.
    f->RadioIdentico->setChecked(true);
    // The option was changed while the dialog was closed, and Open must not set it back to upper
    // case.
    quandoAberto(f.get(), [&] { tecla(f->DBGrid1, Qt::Key_Escape); });
    f->Open(kLinhas, 1, 2, 1, pgWordSearch, "");
    EXPECT_TRUE(f->RadioIdentico->isChecked());
    f->RadioMaiuscula->setChecked(true);
}

TEST_F(Pesquisa5, AccentedLettersStayAsTypedInUpperCase)
{
    // "ação" becomes "AçãO": it does not match the database's upper-case
    // form "AÇÃO"; the identical option finds the row as typed.
    searchtest::exec(
        "insert into norva_ven.tipo_conservacao (id_tipo_conservacao, descricao) values (90, 'AÇÃO TESTE')");
    // Both rows become 'AÇÃO TESTE' under Upper(), so the pattern '%AçãO%' of the first search
    // matches neither. Without Upper() it matches row 91 alone.
    searchtest::exec(
        "insert into norva_ven.tipo_conservacao (id_tipo_conservacao, descricao) values (91, 'AçãO teste')");
    std::vector<std::string> achados;
    std::string sql;
    quandoAberto(f.get(), [&] {
        digita(f->Word_Search, "ação");
        tecla(f->Word_Search, Qt::Key_F3);
        sql = f->consulta().sqlText();
        achados = coluna(1);
        f->RadioIdentico->setChecked(true);
        digita(f->Word_Search, "AçãO");
        tecla(f->Word_Search, Qt::Key_F3);
    });
    const db::Variant v = f->Open("select id_tipo_conservacao \"Código\", descricao \"Descrição\" from "
                                  "norva_ven.tipo_conservacao",
                                  1, 2, 3, pgWordSearch, "");
    // The two extra rows are removed as soon as the dialog has closed, and no ASSERT stands before
    // this line that could skip it.
    searchtest::exec("delete from norva_ven.tipo_conservacao where id_tipo_conservacao in (90, 91)");
    f->RadioMaiuscula->setChecked(true);
    EXPECT_NE(sql.find("Upper(\"Descrição\") LIKE '%AçãO%'"), std::string::npos) << sql;
    EXPECT_TRUE(achados.empty());
    EXPECT_EQ(v.toString(), "91"); // the one hit was accepted
}

TEST_F(Pesquisa5, GridOnlyStyle)
{
    // The starting values are the opposite of what is expected, so the test also fails if the
    // action never runs.
    bool painel = true, botao = true;
    int linhas = -1;
    quandoAberto(f.get(), [&] {
        painel = f->Panel1->isVisible();
        botao = f->B_Localiza->isVisible();
        EXPECT_EQ(f->focusWidget(), f->DBGrid1);
        // The box is hidden, so the text is set directly. "zzz" matches no company: if F3 did
        // search, the count would fall from 3 to 0.
        f->Word_Search->setText("zzz");
        tecla(f->DBGrid1, Qt::Key_F3); // nothing
        linhas = f->DBGrid1->model()->rowCount();
        tecla(f->DBGrid1, Qt::Key_Return);
    });
    // ResultField 2 returns the name instead of the code, taken from the first row.
    EXPECT_EQ(f->Open(kEmpresas, 2, 2, 1, pgSingle, "").toString(), "Frigorífico São João Ltda");
    EXPECT_FALSE(painel);
    EXPECT_FALSE(botao);
    EXPECT_EQ(linhas, 3);
    EXPECT_FALSE(f->Pesquisar1->isEnabled());
}

TEST_F(Pesquisa5, DatabaseErrorDuringASearch)
{
    // No column selected (DefaultField out of range): the search fails at
    // the database; the error goes to the error handling, the cursor comes
    // back, the grid is empty and the dialog stays usable.
    bool semSelecao = false, cursorRestaurado = false, aberto = false;
    int linhasAposErro = -1, linhasDepois = -1;
    quandoAberto(f.get(), [&] {
        semSelecao = f->ComboBox1->currentIndex() == -1;
        digita(f->Word_Search, "a");
        tecla(f->Word_Search, Qt::Key_F3);
        // A null override cursor means that the busy cursor of the failed search was taken off
        // again.
        cursorRestaurado = QApplication::overrideCursor() == nullptr;
        linhasAposErro = f->DBGrid1->model()->rowCount();
        aberto = f->isVisible();
        // Choosing "Razão Social" and Contendo repairs the missing selection. The "a" still in the
        // box then becomes '%A%' and finds all three companies.
        f->ComboBox1->setCurrentIndex(1);
        f->ComboBox2->setCurrentIndex(2);
        tecla(f->Word_Search, Qt::Key_F3);
        linhasDepois = f->DBGrid1->model()->rowCount();
        tecla(f->DBGrid1, Qt::Key_Escape);
    });
    // kEmpresas has two columns, so position 9 selects nothing in the column list. Open itself
    // accepts such a value without an error.
    f->Open(kEmpresas, 1, 9, 1, pgWordSearch, "");
    EXPECT_TRUE(semSelecao);
    // Exactly one message: the first search failed and the second one did not.
    ASSERT_EQ(erros.mensagens.size(), 1u);
    EXPECT_TRUE(cursorRestaurado);
    EXPECT_EQ(linhasAposErro, 0);
    EXPECT_TRUE(aberto);
    EXPECT_EQ(linhasDepois, 3);
}

TEST_F(Pesquisa5, FailuresOfOpenItself)
{
    // Bad SQL: raised before anything is shown.
    {
        // Records the dialogs shown, and the empty list proves that none was. It lives only in
        // this block, so the second half of the test can open the dialog normally.
        ui::ModalScript roteiro;
        EXPECT_THROW(f->Open("select nada from lugar_nenhum", 1, 1, 1, pgWordSearch, ""), db::Error);
        EXPECT_TRUE(roteiro.shown().empty());
    }
    // ResultField outside the columns: raised once accepted.
    bool aberto = false;
    quandoAberto(f.get(), [&] {
        aberto = true;
        f->DBGrid1->setFocus();
        tecla(f->DBGrid1, Qt::Key_Return);
    });
    // Position 3 does not exist in a two-column statement, but it is used only when the result is
    // read. The dialog therefore opens normally and the error leaves Open after the row is
    // accepted.
    EXPECT_THROW(f->Open(kEmpresas, 3, 2, 1, pgWordSearch, ""), db::Error);
    EXPECT_TRUE(aberto);
    // The query must be closed even when Open ends with an exception.
    EXPECT_FALSE(f->consulta().active());
}

} // namespace
