// Search dialog of the report forms: situation filter, check column, the
// column rules and the one-use parameters.
#include "fixture.h"

#include "search/C_PesquisaGlobal5Report.h"
#include "ui/data_grid.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using searchtest::digita;
using searchtest::quandoAberto;
using searchtest::tecla;

namespace {

// Company 0 means all of them: decode('0',0,a.codigo_empresa,'0') gives the row's own company, so
// the comparison holds for each warehouse that has one. With 1 it gives '1' and only that
// company's rows remain. The last column, `ativo`, is what switches the situation filter on.
std::string almoxarifados(int empresa)
{
    const std::string q = "'" + std::to_string(empresa) + "'";
    return "SELECT a.codigo_almoxarifado \"Código\"        ,a.nome \"Descrição\"        ,a.ativo     "
           "FROM norva_mat.almoxarifado a   WHERE a.codigo_empresa = decode(" +
        q + ",0,a.codigo_empresa," + q + ")   ORDER BY a.codigo_almoxarifado ";
}
// SEL is the column behind the check marks and starts at 0 in every row. The tests count on six
// species in code order, so grid row 0 is AJE and row 5 is TRF.
const std::string kEspecies = "select 0 SEL, codigo_especie \"Espécie\", descricao \"Descrição\" from "
                              "norva_mat.especie order by codigo_especie";

// Open takes no arguments here: a test fills parametrosPesquisa, calls Open, and gets the chosen
// values as a list of texts, or no value after a cancel or a failure. The parameters go back to
// their defaults after each use, so they are filled again before every Open. As in the plain
// dialog's tests, the actions are registered first and run while the dialog is up.
class Pesquisa5Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        searchtest::demo();
        f = std::make_unique<TF_PesquisaGlobal5Report>();
    }
    // Grid column 0 holds the check marks and the data begins at 1, so coluna(1) is the first
    // column of the statement.
    std::vector<std::string> coluna(int gridCol)
    {
        std::vector<std::string> out;
        auto* m = f->cxGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r) out.push_back(m->index(r, gridCol).data().toString().toStdString());
        return out;
    }
    std::vector<int> colunasVisiveis()
    {
        // The grid always has the same number of columns and hides the ones a statement does not
        // use, so hidden flags are checked instead of the column count.
        std::vector<int> out;
        for (int g = 0; g < TF_PesquisaGlobal5Report::kColunasGrade; ++g)
            if (!f->cxGrid1->isColumnHidden(g)) out.push_back(g);
        return out;
    }
    // Clicks the check cell of grid row `r`.
    void marca(int r)
    {
        // The rectangle is in viewport coordinates, so the click must go to the viewport as well.
        const QRect rc = f->cxGrid1->visualRect(f->cxGrid1->model()->index(r, 0));
        QTest::mouseClick(f->cxGrid1->viewport(), Qt::LeftButton, {}, rc.center());
    }
    std::unique_ptr<TF_PesquisaGlobal5Report> f;
    searchtest::ErrosCapturados erros;
};

TEST_F(Pesquisa5Report, DefaultsAndFormElements)
{
    EXPECT_EQ(f->objectName(), QStringLiteral("F_PesquisaGlobal5Report"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Pesquisa "));
    EXPECT_EQ(f->chkAtivos->text(), QStringLiteral("Ativos"));
    EXPECT_EQ(f->chkInativos->text(), QStringLiteral("Inativos"));
    EXPECT_EQ(f->b_SelecionarTodos->toolTip(), QStringLiteral("Selecionar Todos"));
    EXPECT_EQ(f->b_DesmarcarTodos->toolTip(), QStringLiteral("Desmarcar Todos"));
    EXPECT_EQ(f->b_InverterSelecao->toolTip(), QStringLiteral("Inverter Seleção"));
    // Tests that fill in only the statement run on these defaults: the second column is the one
    // searched and operator 3 is Contendo.
    const TParametrosPesquisa& p = f->parametrosPesquisa;
    EXPECT_EQ(p.Sql, "");
    EXPECT_EQ(p.ResultField.toInt32(), 1);
    EXPECT_EQ(p.DefaultField.toInt32(), 2);
    EXPECT_EQ(p.DefaultOperator.toInt32(), 3);
    EXPECT_EQ(p.nomeCampoAtivo, "");
    EXPECT_EQ(p.Style, pgWordSearch);
    EXPECT_FALSE(p.utilizaMultiplasSelecao);
    EXPECT_FALSE(p.EscondeCheckAtivoInativo);
}

TEST_F(Pesquisa5Report, SituationFilterColoursAndSingleChoice)
{
    std::vector<std::string> ativos, todos, vermelhas;
    std::string ultimaLinha;
    bool painelAtivo = false;
    QColor selecao;
    quandoAberto(f.get(), [&] {
        painelAtivo = f->pnlAtivo->isVisible();
        EXPECT_TRUE(f->chkAtivos->isChecked());
        EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("Descrição"));
        EXPECT_EQ(f->ComboBox2->currentText(), QStringLiteral("Contendo"));
        ativos = coluna(1);
        // The situation condition is the last line of the statement, so back() is enough to read
        // it.
        ultimaLinha = f->consulta().sql().back();
        // Ticking the second box searches at once, without F3 or the button. The inactive
        // warehouse 3 now appears among the others.
        QTest::mouseClick(f->chkInativos, Qt::LeftButton);
        todos = coluna(1);
        // linhaDaGrade turns a grid row into the row number that linhaVermelha expects. Only the
        // inactive warehouse may be red.
        for (int r = 0; r < f->cxGrid1->model()->rowCount(); ++r)
            if (f->linhaVermelha(f->linhaDaGrade(r))) vermelhas.push_back(coluna(1)[r]);
        selecao = f->cxGrid1->palette().color(QPalette::Highlight);
        f->cxGrid1->setFocus();
        tecla(f->cxGrid1, Qt::Key_Down);
        tecla(f->cxGrid1, Qt::Key_Return);
    });
    f->parametrosPesquisa.Sql = almoxarifados(1);
    const auto r = f->Open();
    EXPECT_TRUE(painelAtivo);
    EXPECT_EQ(ativos, (std::vector<std::string>{"1", "2", "4"}));
    EXPECT_EQ(ultimaLinha, " AND ATIVO = 1 ");
    EXPECT_EQ(todos, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(vermelhas, (std::vector<std::string>{"3"}));
    EXPECT_EQ(selecao, QColor(10, 36, 106));
    // An ASSERT, because the next line reads the optional, which must not be done when it is
    // empty.
    ASSERT_TRUE(r.has_value());
    // Single choice returns the whole row in statement order, including the `ativo` flag that the
    // grid does not show.
    EXPECT_EQ(*r, (std::vector<std::string>{"2", "Expedição São João", "1"}));
    EXPECT_EQ(f->parametrosPesquisa.Sql, "") << "parameters serve one use";
}

TEST_F(Pesquisa5Report, OnlyInactiveAndNeitherSituation)
{
    ui::MessageScript caixas;
    std::vector<std::string> inativos, depois;
    quandoAberto(f.get(), [&] {
        // The order of the clicks matters. Ticking Inativos first keeps one box ticked at every
        // moment; starting with Ativos would leave neither and bring up the message too early.
        QTest::mouseClick(f->chkInativos, Qt::LeftButton);
        QTest::mouseClick(f->chkAtivos, Qt::LeftButton);
        inativos = coluna(1);
        // The statement is kept to compare after the refused click: it must be the same text, and
        // the rows must be the same as well.
        const std::string antes = f->consulta().sqlText();
        QTest::mouseClick(f->chkInativos, Qt::LeftButton); // neither: refused
        depois = coluna(1);
        EXPECT_EQ(f->consulta().sqlText(), antes) << "no search ran";
    });
    f->parametrosPesquisa.Sql = almoxarifados(0);
    EXPECT_FALSE(f->Open().has_value());
    EXPECT_EQ(inativos, (std::vector<std::string>{"3", "12"}));
    EXPECT_EQ(depois, inativos);
    // One message in all, so the first two clicks brought up none.
    ASSERT_EQ(caixas.shown().size(), 1u);
    EXPECT_EQ(caixas.shown()[0].text, "Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
    EXPECT_EQ(caixas.shown()[0].icon, ui::MsgIcon::Information);
}

TEST_F(Pesquisa5Report, OneActiveWarehouseIsAcceptedAtOnce)
{
    // Company 3 has one warehouse: the first search finds it and the dialog
    // never waits for the user.
    ui::ModalScript roteiro;
    // No search text is given, so only the company and the active flag limit the rows. The script
    // is there to show that no dialog appeared.
    f->parametrosPesquisa.Sql = almoxarifados(3);
    const auto r = f->Open();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (std::vector<std::string>{"20", "Depósito Chapecó", "1"}));
    EXPECT_TRUE(roteiro.shown().empty());
}

TEST_F(Pesquisa5Report, AtivoInsideAnotherWordSwitchesTheFilterOn)
{
    bool painel = false;
    std::string ultima;
    quandoAberto(f.get(), [&] {
        painel = f->pnlAtivo->isVisible();
        ultima = f->consulta().sql().back();
    });
    // INATIVO in a comment is enough; the flag is looked up as ATIVO.
    f->parametrosPesquisa.Sql = "select codigo_almoxarifado \"Código\", nome \"Nome\" /* INATIVO */, ativo from "
                                "norva_mat.almoxarifado";
    f->Open();
    EXPECT_TRUE(painel);
    EXPECT_EQ(ultima, " AND ATIVO = 1 ");
    // Hidden situation boxes: the filter still applies.
    int linhas = 0;
    // Starts as true so that an action that never ran cannot pass for hidden boxes.
    bool caixasVisiveis = true;
    quandoAberto(f.get(), [&] {
        linhas = f->cxGrid1->model()->rowCount();
        caixasVisiveis = f->chkAtivos->isVisible() || f->chkInativos->isVisible();
    });
    // The whole set of parameters is filled in again, since the first Open has already cleared it.
    f->parametrosPesquisa.Sql = almoxarifados(0);
    f->parametrosPesquisa.EscondeCheckAtivoInativo = true;
    f->Open();
    // Of the eight warehouses of all companies, 3 and 12 are inactive, which leaves six.
    EXPECT_EQ(linhas, 6);
    EXPECT_FALSE(caixasVisiveis);
}

TEST_F(Pesquisa5Report, MultipleChoiceMarksAndResults)
{
    struct Caso {
        const char* nome;
        std::function<void()> acao;
        std::vector<std::string> esperado;
    };
    // The expected lists hold just the species codes of the marked rows, not whole rows as in
    // single choice.
    const Caso casos[] = {
        // Row order, whatever the order of the clicks (codes sorted: AJE DEV PRD REC REP TRF).
        {"two marked",
         [&] {
             // Row 4 is REP and row 1 is DEV. They are clicked in that order and still come back
             // as DEV, REP.
             marca(4);
             marca(1);
             tecla(f->cxGrid1, Qt::Key_Return);
         },
         {"DEV", "REP"}},
        {"none marked", [&] { tecla(f->cxGrid1, Qt::Key_Return); }, {}},
        {"double-click adds the row",
         [&] {
             marca(0);
             // The double-click lands on the code column and not on the check cell, yet it marks
             // PRD and accepts, so the result joins it to AJE, which was marked before.
             const QRect rc = f->cxGrid1->visualRect(f->cxGrid1->model()->index(2, 1));
             QTest::mouseClick(f->cxGrid1->viewport(), Qt::LeftButton, {}, rc.center());
             QTest::mouseDClick(f->cxGrid1->viewport(), Qt::LeftButton, {}, rc.center());
         },
         {"AJE", "PRD"}},
        {"select all",
         [&] {
             QTest::mouseClick(f->b_SelecionarTodos, Qt::LeftButton);
             tecla(f->cxGrid1, Qt::Key_Return);
         },
         {"AJE", "DEV", "PRD", "REC", "REP", "TRF"}},
        {"all then none",
         [&] {
             QTest::mouseClick(f->b_SelecionarTodos, Qt::LeftButton);
             QTest::mouseClick(f->b_DesmarcarTodos, Qt::LeftButton);
             tecla(f->cxGrid1, Qt::Key_Return);
         },
         {}},
        {"invert",
         [&] {
             // AJE is marked first, so inverting leaves it out and takes the other five.
             marca(0);
             QTest::mouseClick(f->b_InverterSelecao, Qt::LeftButton);
             tecla(f->cxGrid1, Qt::Key_Return);
         },
         {"DEV", "PRD", "REC", "REP", "TRF"}},
    };
    for (const Caso& c : casos) {
        bool barra = false, checkVisivel = false;
        QStringList colunas;
        quandoAberto(f.get(), [&] {
            barra = f->pnlMultiplasSelecao->isVisible();
            checkVisivel = !f->cxGrid1->isColumnHidden(0);
            for (int i = 0; i < f->ComboBox1->count(); ++i) colunas << f->ComboBox1->itemText(i);
            // Searches again with an empty text, so that all six species are in the grid before
            // the marks are made by row number.
            digita(f->Word_Search, "");
            tecla(f->Word_Search, Qt::Key_F3);
            f->cxGrid1->setFocus();
            c.acao();
        });
        f->parametrosPesquisa.Sql = kEspecies;
        f->parametrosPesquisa.utilizaMultiplasSelecao = true;
        const auto r = f->Open();
        // With nothing marked, accepting still gives a value, an empty list. That is how a caller
        // tells it from a cancel, which gives no value.
        ASSERT_TRUE(r.has_value()) << c.nome;
        EXPECT_EQ(*r, c.esperado) << c.nome;
        EXPECT_TRUE(barra);
        EXPECT_TRUE(checkVisivel);
        EXPECT_EQ(colunas, (QStringList{"Espécie", "Descrição"})) << "SEL is no search column";
        EXPECT_FALSE(f->parametrosPesquisa.utilizaMultiplasSelecao);
    }
}

TEST_F(Pesquisa5Report, MultipleChoiceWithOneRowGivesTheWholeRow)
{
    f->parametrosPesquisa.Sql = kEspecies;
    f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    quandoAberto(f.get(), [&] {
        digita(f->Word_Search, "ajus");
        // "ajus" is found only in "Ajuste de Estoque", so the row is accepted before anything
        // could be marked.
        tecla(f->Word_Search, Qt::Key_Return); // one row: accepted
    });
    const auto r = f->Open();
    ASSERT_TRUE(r.has_value());
    // With a single hit the marks are not consulted: the result is the full row, with the "0" of
    // SEL in front, and not the code alone.
    EXPECT_EQ(*r, (std::vector<std::string>{"0", "AJE", "Ajuste de Estoque"}));
    digita(f->Word_Search, "");
}

TEST_F(Pesquisa5Report, InvertTwiceRestoresMarksAndCurrentRow)
{
    std::vector<int> antes, depois;
    // The two starting values differ, so they cannot compare as equal if the action never runs.
    int linhaAntes = -1, linhaDepois = -2;
    quandoAberto(f.get(), [&] {
        marca(1);
        marca(3);
        f->cxGrid1->setFocus();
        // Clicking the check cell of row 3 also made that row current. recNo() counts from 0 like
        // the grid rows, so one step up gives 2.
        tecla(f->cxGrid1, Qt::Key_Up); // from row 3 to row 2
        antes = f->marcas();
        linhaAntes = f->consulta().recNo();
        // The first inversion turns 0,1,0,1,0,0 into 1,0,1,0,1,1 and the second turns it back.
        // Neither may move the current row.
        QTest::mouseClick(f->b_InverterSelecao, Qt::LeftButton);
        EXPECT_NE(f->marcas(), antes);
        QTest::mouseClick(f->b_InverterSelecao, Qt::LeftButton);
        depois = f->marcas();
        linhaDepois = f->consulta().recNo();
    });
    f->parametrosPesquisa.Sql = kEspecies;
    f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    f->Open();
    EXPECT_EQ(antes, depois);
    EXPECT_EQ(antes, (std::vector<int>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(linhaAntes, 2);
    EXPECT_EQ(linhaDepois, 2);
}

TEST_F(Pesquisa5Report, DataColumnsShownFollowEachUse)
{
    const std::string cinco = "select codigo_produto \"Código\", descricao \"Descrição\", unidade \"Un\", peso_padrao "
                              "\"Peso\", tipo_classificacao \"Classe\" from norva_ven.produto";
    const std::string dois = "select codigo_linha \"Código\", descricao \"Linha\" from norva_ven.linha";
    struct Caso {
        std::string sql;
        std::vector<int> visiveis;
        bool estica;
    };
    // The order is deliberate: five columns, then two, then five again shows that columns hidden
    // by one use come back in the next.
    const Caso casos[] = {
        {cinco, {1, 2, 3, 4, 5}, false},
        {dois, {1, 2}, true},
        {cinco, {1, 2, 3, 4, 5}, false},
        // The flag column last: shown nowhere.
        {almoxarifados(0), {1, 2}, true},
    };
    for (const Caso& c : casos) {
        std::vector<int> vistas;
        bool estica = false;
        quandoAberto(f.get(), [&] {
            vistas = colunasVisiveis();
            // Two shown columns are stretched to fill the grid and five are not. The warehouse
            // case has three columns in its statement but shows two, so it stretches as well.
            estica = f->cxGrid1->horizontalHeader()->sectionResizeMode(1) == QHeaderView::Stretch;
        });
        f->parametrosPesquisa.Sql = c.sql;
        f->Open();
        EXPECT_EQ(vistas, c.visiveis) << c.sql;
        EXPECT_EQ(estica, c.estica) << c.sql;
    }
}

TEST_F(Pesquisa5Report, FailuresOfOpenAreSilent)
{
    ui::ModalScript roteiro;
    ui::MessageScript caixas;
    struct Caso {
        std::string sql;
        bool multipla;
    };
    // The limit is ten data columns. Eleven fail with or without SEL, while SEL and ten more, at
    // the end of the test, are accepted.
    const Caso casos[] = {
        {"select nada from lugar_nenhum", false},
        // Eleven columns in single-choice mode.
        {"select 1 a, 2 b, 3 c, 4 d, 5 e, 6 f, 7 g, 8 h, 9 i, 10 j, 11 k from dual", false},
        {"select 0 SEL, 1 a, 2 b, 3 c, 4 d, 5 e, 6 f, 7 g, 8 h, 9 i, 10 j, 11 k from dual", true},
    };
    for (const Caso& c : casos) {
        f->parametrosPesquisa.Sql = c.sql;
        f->parametrosPesquisa.utilizaMultiplasSelecao = c.multipla;
        // A failed Open gives no value, just like a cancel, and the checks below require that no
        // dialog, message box or error report appears.
        EXPECT_FALSE(f->Open().has_value()) << c.sql;
        // The parameters are cleared after a failure too, so a bad statement cannot reach the next
        // use.
        EXPECT_EQ(f->parametrosPesquisa.Sql, "") << c.sql;
        EXPECT_FALSE(f->parametrosPesquisa.utilizaMultiplasSelecao);
    }
    EXPECT_TRUE(roteiro.shown().empty());
    EXPECT_TRUE(caixas.shown().empty());
    EXPECT_TRUE(erros.mensagens.empty());
    // Ten columns with SEL in multiple choice fit.
    roteiro.onShow = [](QDialog&) { return int(QDialog::Accepted); };
    f->parametrosPesquisa.Sql = "select 0 SEL, 1 a, 2 b, 3 c, 4 d, 5 e, 6 f, 7 g, 8 h, 9 i, 10 j from dual";
    f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    const auto r = f->Open();
    ASSERT_TRUE(r.has_value());
    // SEL counts as a column of the returned row: 1 + 10 = 11.
    EXPECT_EQ(r->size(), 11u); // one row: every column
}

TEST_F(Pesquisa5Report, DatabaseErrorInTheFirstSearchKeepsTheDialogOpen)
{
    // A search column that is no column: the first search fails at the
    // database, the error goes to the error handling, the dialog opens with
    // an empty grid and stays usable.
    bool aberto = false;
    int linhasVazias = -1, linhasDepois = -1;
    quandoAberto(f.get(), [&] {
        aberto = true;
        linhasVazias = f->cxGrid1->model()->rowCount();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Index 1 is "Descrição", a real column, so the next search can succeed without the dialog
        // being opened again.
        f->ComboBox1->setCurrentIndex(1);
        tecla(f->Word_Search, Qt::Key_F3);
        linhasDepois = f->cxGrid1->model()->rowCount();
    });
    f->parametrosPesquisa.Sql = almoxarifados(1);
    // The statement has three columns, so position 7 names none of them.
    f->parametrosPesquisa.DefaultField = db::Variant::fromInteger(7);
    EXPECT_FALSE(f->Open().has_value());
    EXPECT_TRUE(aberto);
    // Only the first search may report an error. The one made after choosing a column must not add
    // a second.
    EXPECT_EQ(erros.mensagens.size(), 1u);
    EXPECT_EQ(linhasVazias, 0);
    // Warehouses 1, 2 and 4 of company 1: the Ativos box is still ticked, so the inactive 3 stays
    // out.
    EXPECT_EQ(linhasDepois, 3);
}

} // namespace
