// Multi-choice search with row selection.
#include "fixture.h"

#include "search/C_PesquisaMultiplaSelecao5.h"
#include "ui/data_grid.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using searchtest::digita;
using searchtest::quandoAberto;
using searchtest::tecla;

namespace {

// The statement's own order fixes the grid rows that the tests click by number: 0 is AJE and 5 is
// TRF.
const std::string kEspecies = "SELECT E.CODIGO_ESPECIE \"Espécie\",        E.DESCRICAO \"Descrição\"   FROM "
                              "NORVA_MAT.ESPECIE E ORDER BY E.CODIGO_ESPECIE";

class Multipla : public ::testing::Test {
protected:
    void SetUp() override
    {
        searchtest::demo();
        f = new TF_PesquisaMultiplaSelecao5(nullptr);
    }
    // The dialog is created without a parent, so nothing else deletes it. GoogleTest calls
    // TearDown even after a failed ASSERT, and erros, being a member, outlives the dialog.
    void TearDown() override { delete f; }
    // The rectangle is in viewport coordinates, which is why the clicks go to viewport() and not
    // to the grid itself.
    QPoint centro(int row, int col = 1)
    {
        return f->DBGrid1->visualRect(f->DBGrid1->model()->index(row, col)).center();
    }
    void clica(int row, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, m, centro(row));
    }
    // Three outcomes are told apart: no value when the dialog is cancelled, an empty list when it
    // is accepted with nothing selected, and otherwise the codes of the selected rows.
    std::optional<std::vector<std::string>> abre()
    {
        return f->Open(kEspecies, 1, 2, 3, pgWordSearchMultiplaSelecao, "");
    }
    TF_PesquisaMultiplaSelecao5* f = nullptr;
    searchtest::ErrosCapturados erros;
};

TEST_F(Multipla, FormElements)
{
    EXPECT_EQ(f->objectName(), QStringLiteral("F_PesquisaMultiplaSelecao5"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Pesquisa "));
    EXPECT_EQ(f->B_SelecionarTudo->text(), QStringLiteral("Selecionar &Tudo"));
    // OK, Cancela, Selecionar Tudo, divider, Localizar in that order.
    std::vector<QString> ordem;
    // Asks the action, not the widget, whether it is visible: the form is never shown in this
    // test, so QWidget::isVisible would be false for every button.
    for (QAction* a : f->ToolBar1->actions())
        if (QWidget* w = f->ToolBar1->widgetForAction(a); w && a->isVisible()) ordem.push_back(w->objectName());
    EXPECT_EQ(ordem,
              (std::vector<QString>{"Panel_Separator_1", "B_OK", "B_Cancela", "B_SelecionarTudo", "ToolButton1",
                                    "B_Localiza"}));
    EXPECT_EQ(f->DBGrid1->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// Each action works on the open dialog and ends by accepting it. The result follows grid order,
// not click order: rows 4, 0 and 2 give AJE, PRD, REP.
TEST_F(Multipla, SelectionsAndResults)
{
    // Codes in the grid: AJE DEV PRD REC REP TRF.
    struct Caso {
        const char* nome;
        std::function<void()> acao;
        std::vector<std::string> esperado;
    };
    const Caso casos[] = {
        {"three with Ctrl+click, in row order",
         [&] {
             clica(4);
             clica(0, Qt::ControlModifier);
             clica(2, Qt::ControlModifier);
             tecla(f->DBGrid1, Qt::Key_Return);
         },
         {"AJE", "PRD", "REP"}},
        // The one row left selected, not the current row it was taken from.
        {"Ctrl+click removes a row",
         [&] {
             clica(1);
             clica(3, Qt::ControlModifier);
             clica(1, Qt::ControlModifier);
             tecla(f->DBGrid1, Qt::Key_Return);
         },
         {"REC"}},
        {"arrow keys select nothing",
         [&] {
             // Down moves the current row without selecting it, so Return accepts an empty list;
             // the current row does not stand in for a selection.
             tecla(f->DBGrid1, Qt::Key_Down);
             tecla(f->DBGrid1, Qt::Key_Down);
             tecla(f->DBGrid1, Qt::Key_Return);
         },
         {}},
        {"moving with the keys drops the selection",
         [&] {
             clica(1);
             tecla(f->DBGrid1, Qt::Key_Down);
             tecla(f->DBGrid1, Qt::Key_Return);
         },
         {}},
        {"Shift+arrow extends it",
         [&] {
             clica(1);
             tecla(f->DBGrid1, Qt::Key_Down, Qt::ShiftModifier);
             tecla(f->DBGrid1, Qt::Key_Return);
         },
         {"DEV", "PRD"}},
        {"select all",
         [&] {
             QTest::mouseClick(f->B_SelecionarTudo, Qt::LeftButton);
             // recNo counts from 0, so 5 is the sixth and last row.
             EXPECT_EQ(f->consulta().recNo(), 5) << "the last row becomes current";
             tecla(f->DBGrid1, Qt::Key_Return);
         },
         {"AJE", "DEV", "PRD", "REC", "REP", "TRF"}},
        {"double-click selects the row alone and accepts",
         [&] {
             clica(0);
             // A plain click replaces the selection, so row 0 is already dropped before the
             // double-click.
             clica(5);
             QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, centro(5));
         },
         {"TRF"}},
        {"OK button",
         [&] {
             clica(3);
             QTest::mouseClick(f->B_OK, Qt::LeftButton);
         },
         {"REC"}},
    };
    // One dialog serves all the cases, so they also show that a selection does not survive into
    // the next opening: the arrow-key case expects no rows right after one that ended with REC
    // selected.
    for (const Caso& c : casos) {
        quandoAberto(f, [&] {
            f->DBGrid1->setFocus();
            c.acao();
        });
        const auto r = abre();
        // Fatal, because the next line dereferences the result, which is empty after a cancel.
        ASSERT_TRUE(r.has_value()) << c.nome;
        EXPECT_EQ(*r, c.esperado) << c.nome;
    }
}

TEST_F(Multipla, SearchClearsTheSelectionAndOneHitAccepts)
{
    // Both start at values the checks reject, so a callback that never ran cannot pass.
    size_t antes = 0, depois = 9;
    quandoAberto(f, [&] {
        f->DBGrid1->setFocus();
        clica(0);
        clica(1, Qt::ControlModifier);
        antes = f->linhasSelecionadas().size();
        f->Word_Search->setFocus();
        // This search has to leave the dialog open, as the count is read after it. Two rows were
        // selected before, and none may remain.
        digita(f->Word_Search, "e");
        tecla(f->Word_Search, Qt::Key_F3);
        depois = f->linhasSelecionadas().size();
        // Nothing is selected by hand here: the single hit is what gets returned.
        digita(f->Word_Search, "transf");
        tecla(f->Word_Search, Qt::Key_Return); // one row: accepted
    });
    const auto r = abre();
    EXPECT_EQ(antes, 2u);
    EXPECT_EQ(depois, 0u);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (std::vector<std::string>{"TRF"}));
}

// The first round cancels with Escape and the second with the button. A row is selected each time,
// yet no list comes back.
TEST_F(Multipla, CancelGivesNoList)
{
    for (int i = 0; i < 2; ++i) {
        quandoAberto(f, [&] {
            f->DBGrid1->setFocus();
            clica(1);
            if (i == 0)
                tecla(f->DBGrid1, Qt::Key_Escape);
            else
                QTest::mouseClick(f->B_Cancela, Qt::LeftButton);
        });
        EXPECT_FALSE(abre().has_value());
    }
    // A statement that cannot run is not treated as a cancel: the database error leaves Open and
    // reaches the caller.
    EXPECT_THROW(f->Open("select x from nenhum", 1, 2, 3, pgWordSearchMultiplaSelecao, ""), db::Error);
}

} // namespace
