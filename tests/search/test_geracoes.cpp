// The two earlier generations of the single-choice dialog.
#include "fixture.h"

#include "search/C_PesquisaGlobal.h"
#include "search/C_PesquisaGlobal2.h"
#include "ui/data_grid.h"
#include "ui/messages.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using searchtest::digita;
using searchtest::quandoAberto;
using searchtest::tecla;

namespace {

// Reads one column from the grid's model as it stands at the call, top row first, so the result
// shows the sort order of that moment. The column index counts from 0.
std::vector<std::string> coluna(ui::DataGrid* g, int col)
{
    std::vector<std::string> out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out.push_back(g->model()->index(r, col).data().toString().toStdString());
    return out;
}

class Geracao2 : public ::testing::Test {
protected:
    // The demo data is set up before the dialog is built, and each test gets a dialog of its own.
    void SetUp() override
    {
        searchtest::demo();
        f = std::make_unique<TF_PesquisaGlobal2>();
    }
    std::unique_ptr<TF_PesquisaGlobal2> f;
    searchtest::ErrosCapturados erros;
};

// The callback handed to quandoAberto acts while Open is running. It copies what it sees into
// locals, and most of the checks follow once Open has returned the chosen value.
TEST_F(Geracao2, DifferencesFromTheCurrentDialog)
{
    EXPECT_EQ(f->objectName(), QStringLiteral("F_PesquisaGlobal2"));
    EXPECT_EQ(f->B_Localiza->text(), QStringLiteral("&Pesquisar"));
    EXPECT_EQ(f->Pesquisar1->text(), QStringLiteral("&Pesquisar"));
    EXPECT_EQ(f->ComboBox2->itemText(0), QStringLiteral("Contendo"));
    EXPECT_EQ(f->ComboBox2->itemText(1), QStringLiteral("Iniciado"));
    QStringList itens;
    QString operador;
    bool rowidVisivel = false, pesquisarHabilitado = false;
    db::Lines linhas;
    // Starts at -1, which no row count can equal, so a callback that never ran would fail the
    // check instead of passing as an empty grid.
    int linhasAchadas = -1;
    QWidget* focoAposEnter = nullptr;
    std::vector<std::string> ordenados;
    quandoAberto(f.get(), [&] {
        for (int i = 0; i < f->ComboBox1->count(); ++i) itens << f->ComboBox1->itemText(i);
        operador = f->ComboBox2->currentText();
        // Column 0 is the one titled ROWID in the statement below. This generation is expected to
        // leave it visible and to offer it among the three names in ComboBox1.
        rowidVisivel = !f->DBGrid1->isColumnHidden(0);
        EXPECT_EQ(f->focusWidget(), f->Word_Search);
        pesquisarHabilitado = f->B_Localiza->isEnabled();
        digita(f->Word_Search, "Central");
        tecla(f->Word_Search, Qt::Key_Return); // one row, the dialog stays
        linhasAchadas = f->DBGrid1->model()->rowCount();
        focoAposEnter = f->focusWidget();
        linhas = f->consulta().sql();
        // An empty text brings the other rows back after the one-row search. Without this step the
        // sort below would have a single row to order, and front and back would be the same.
        digita(f->Word_Search, "");
        f->Word_Search->setFocus();
        tecla(f->Word_Search, Qt::Key_F3);
        // Title columns count from 0: 0 is ROWID, 1 is Código and 2 is Nome.
        f->DBGrid1->clickTitle(2);
        ordenados = coluna(f->DBGrid1, 2);
        f->DBGrid1->setFocus();
        // Return in the grid accepts the current row and ends Open. The same key in Word_Search
        // runs a search instead, hence the move of focus before it.
        tecla(f->DBGrid1, Qt::Key_Return);
    });
    const db::Variant v = f->Open(
        "select codigo_almoxarifado \"ROWID\", codigo_almoxarifado \"Código\", nome \"Nome\" from norva_mat.almoxarifado",
        2, 3, 1, pgWordSearch);
    EXPECT_EQ(itens.size(), 3);
    EXPECT_EQ(itens.last(), QStringLiteral("Nome"));
    EXPECT_EQ(operador, QStringLiteral("Contendo"));
    EXPECT_TRUE(rowidVisivel);
    EXPECT_TRUE(pesquisarHabilitado);
    EXPECT_EQ(linhasAchadas, 1);
    EXPECT_EQ(focoAposEnter, f->DBGrid1);
    // Fatal on purpose: the next check indexes the fifth line and must not run on a shorter list.
    // That line is the condition, in which "Central" has become '%CENTRAL%' to match the Upper()
    // around the column.
    ASSERT_EQ(linhas.size(), 6u);
    EXPECT_EQ(linhas[4], "WHERE Upper(\"Nome\") LIKE '%CENTRAL%' ");
    EXPECT_EQ(ordenados.front(), "Almoxarifado Central");
    EXPECT_EQ(ordenados.back(), "Túnel de Congelamento");
    EXPECT_EQ(v.toString(), "1");
    EXPECT_TRUE(erros.mensagens.empty());
}

class Geracao1 : public ::testing::Test {
protected:
    // This generation's Open takes no arguments, so each test sets the statement and the options
    // on the dialog's public members first.
    void SetUp() override
    {
        searchtest::demo();
        f = std::make_unique<TF_PesquisaGlobal>();
    }
    std::unique_ptr<TF_PesquisaGlobal> f;
    searchtest::ErrosCapturados erros;
};

// The typed text reaches the database as the value of :WordSearch, and the radio buttons decide
// where the % signs go. The statement applies upper() to the column, so the value has to be
// upper-cased as well.
TEST_F(Geracao1, WordSearchThroughTheParameter)
{
    EXPECT_EQ(f->objectName(), QStringLiteral("F_PesquisaGlobal"));
    EXPECT_EQ(f->RadioButton1->text(), QStringLiteral("Conteúdo"));
    EXPECT_EQ(f->RadioButton2->toolTip(), QStringLiteral("Considera o início do campo para executar a pesquisa"));
    f->Query.setSqlText("select codigo_almoxarifado \"Código\", nome \"Nome\" from norva_mat.almoxarifado "
                        "where upper(nome) like :WordSearch");
    f->ResultField = 2;
    f->WordSearch = true;
    // Text left over from before must not filter the first result: on opening, the box is expected
    // to be empty and the parameter to be "%%", which gives all 8 rows.
    f->Word_Search->setText("resto");
    struct Passo {
        QRadioButton* modo;
        std::string texto;
        std::string padrao;
        int linhas;
    };
    // RadioButton1 puts % on both sides, RadioButton2 only after the text and RadioButton3 only
    // before it. The text is trimmed and its ASCII letters upper-cased, so "  congelamento "
    // becomes "%CONGELAMENTO", while "ó" stays in lower case and finds nothing.
    std::vector<Passo> passos = {
        {f->RadioButton1, "dep", "%DEP%", 4},
        {f->RadioButton2, "dep", "DEP%", 4},
        {f->RadioButton3, "  congelamento ", "%CONGELAMENTO", 1},
        {f->RadioButton1, "ó", "%ó%", 0},
    };
    std::string inicial;
    int linhasIniciais = 0;
    std::vector<std::string> padroes;
    std::vector<int> linhas;
    std::string sqlDepois;
    quandoAberto(f.get(), [&] {
        inicial = f->Query.paramByName("WordSearch").value().toString();
        linhasIniciais = f->DBGrid1->model()->rowCount();
        EXPECT_EQ(f->Word_Search->text(), QString());
        for (const Passo& p : passos) {
            p.modo->setChecked(true);
            f->Word_Search->setFocus();
            digita(f->Word_Search, p.texto);
            tecla(f->Word_Search, Qt::Key_Return);
            padroes.push_back(f->Query.paramByName("WordSearch").value().toString());
            linhas.push_back(f->DBGrid1->model()->rowCount());
            EXPECT_EQ(f->focusWidget(), f->DBGrid1);
        }
        sqlDepois = f->Query.sqlText();
        // F3 and Esc do nothing in the search panel.
        f->Word_Search->setFocus();
        tecla(f->Word_Search, Qt::Key_Escape);
        EXPECT_TRUE(f->isVisible());
        f->RadioButton3->setChecked(true);
        // With RadioButton3 the pattern ends in MENTO, which "Túnel de Congelamento" satisfies.
        // The button runs the search here, where the steps above used Return.
        digita(f->Word_Search, "mento");
        QTest::mouseClick(f->B_Pesquisa, Qt::LeftButton);
        f->DBGrid1->setFocus();
        tecla(f->DBGrid1, Qt::Key_Return);
    });
    const db::Variant v = f->Open();
    EXPECT_EQ(inicial, "%%");
    EXPECT_EQ(linhasIniciais, 8);
    for (size_t i = 0; i < passos.size(); ++i) {
        EXPECT_EQ(padroes[i], passos[i].padrao);
        EXPECT_EQ(linhas[i], passos[i].linhas) << passos[i].padrao;
    }
    EXPECT_EQ(sqlDepois.find("DEP"), std::string::npos) << "the value travels as a parameter";
    EXPECT_EQ(v.toString(), "Túnel de Congelamento");
    // GetResults counts columns from 1, like ResultField: 1 is the code and 2 the name. The
    // statement has two columns, so 0 and 3 are out of range and throw.
    EXPECT_EQ(f->GetResults(1).toString(), "4");
    // Cancel keeps the last accepted row.
    quandoAberto(f.get(), [&] {
        f->DBGrid1->setFocus();
        tecla(f->DBGrid1, Qt::Key_Escape);
    });
    EXPECT_TRUE(f->Open().isNull());
    EXPECT_EQ(f->GetResults(2).toString(), "Túnel de Congelamento");
    EXPECT_THROW(f->GetResults(3), std::out_of_range);
    EXPECT_THROW(f->GetResults(0), std::out_of_range);
}

// A title click rewrites the text of Query itself: it cuts out the old order and writes a new one,
// ASC first and DESC on a second click of the same column. Each click also leaves one more blank
// before "where", so one click gives two blanks, two give three and three give four. The expected
// texts are exact down to these blanks and the closing CR LF.
TEST_F(Geracao1, TitleClickTogglesOnTheWholeText)
{
    const std::string base = "select codigo_almoxarifado \"Código\", nome \"Nome\" from norva_mat.almoxarifado "
                             "where ativo = 1";
    struct Caso {
        std::string sql;
        // Columns clicked one after another within a single opening, counted from 0.
        std::vector<int> cliques;
        std::string esperado;
    };
    const Caso casos[] = {
        {base + " order by \"Código\"",
         {1},
         "select codigo_almoxarifado \"Código\", nome \"Nome\" from norva_mat.almoxarifado  where ativo = 1 order by "
         "\"Nome\" ASC /* ORDER ASC */\r\n"},
        {base + " order by \"Código\"",
         {1, 1},
         "select codigo_almoxarifado \"Código\", nome \"Nome\" from norva_mat.almoxarifado   where ativo = 1 order by "
         "\"Nome\" DESC /* ORDER DESC */\r\n"},
        {base + " order by \"Código\"",
         {1, 1, 0},
         "select codigo_almoxarifado \"Código\", nome \"Nome\" from norva_mat.almoxarifado    where ativo = 1 order by "
         "\"Código\" ASC /* ORDER ASC */\r\n"},
        // Ordered by exactly the clicked column: the click removes the order.
        {base + " order by \"Nome\"",
         {1},
         "select codigo_almoxarifado \"Código\", nome \"Nome\" from norva_mat.almoxarifado  where ativo = 1\r\n"},
        {"select codigo_almoxarifado \"Código\" from norva_mat.almoxarifado",
         {0},
         "select codigo_almoxarifado \"Código\" from norva_mat.almoxarifado\r\n order by \"Código\" ASC /* ORDER ASC */\r\n"},
    };
    for (const Caso& c : casos) {
        // The dialog is reused for all cases, so the text is set afresh; otherwise a case would
        // start from the order left by the one before.
        f->Query.setSqlText(c.sql);
        // These statements hold no :WordSearch parameter, so the word search is switched off.
        f->WordSearch = false;
        f->ResultField = 1;
        std::string texto;
        quandoAberto(f.get(), [&] {
            for (int col : c.cliques) f->DBGrid1->clickTitle(col);
            texto = f->Query.sqlText();
        });
        f->Open();
        EXPECT_EQ(texto, c.esperado) << c.sql;
    }
    EXPECT_TRUE(erros.mensagens.empty());
}

TEST_F(Geracao1, FailingSortShowsErroNoFiltroAndRestores)
{
    // Has to exist before the click, since it records the message box that the failed sort brings
    // up.
    ui::MessageScript caixas;
    // A title holding "where": the plain cut of the text breaks the statement.
    const std::string sql = "select nome \"Nowhere\" from norva_mat.almoxarifado where ativo = 1";
    f->Query.setSqlText(sql);
    f->WordSearch = false;
    std::string depois;
    int linhas = -1;
    quandoAberto(f.get(), [&] {
        f->DBGrid1->clickTitle(0);
        depois = f->Query.sqlText();
        linhas = f->DBGrid1->model()->rowCount();
    });
    f->Open();
    ASSERT_EQ(caixas.shown().size(), 1u);
    EXPECT_EQ(caixas.shown()[0].text, "Erro no filtro!");
    // The text is back as it was set, apart from the line end that reading it adds. The 6 rows
    // show that the grid again holds the result of the restored statement.
    EXPECT_EQ(depois, sql + "\r\n");
    EXPECT_EQ(linhas, 6);
    EXPECT_TRUE(erros.mensagens.empty()) << "ended silently";
}

} // namespace
