/*
 * Drives the base forms and their grid with real key presses and clicks, then reads back focus,
 * visibility, the query's SQL and its current row. Two helper forms tie a grid to an open query,
 * one for keyboard movement and one for clicks on column titles. A title click normally rewrites
 * the statement's ORDER BY and runs it again; with local sorting the rows are reordered in memory
 * and the SQL stays as it was. The fixture collects the errors that reach the application's
 * handler, so tests can tell a reported failure from a silent one.
 */
#include "fixture.h"

#include "db/db.h"
#include "kit/C_Consult_Form5.h"
#include "kit/C_Form5.h"
#include "kit/DBGrid.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "text/numbers.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Focus checks need an active window, so this waits until the window is exposed and active. A
// failed ASSERT leaves only this helper, not the test that called it.
void activate(QWidget* w)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// A single form with three edits, a memo and a grid on the companies.
struct FieldsForm : TF_Single_Form5 {
    // Qt's default focus chain follows the order in which widgets are created, so the order of
    // these members matters to the Enter tests: e1 comes first and e3 last.
    QLineEdit* e1 = new QLineEdit(ClientArea);
    QLineEdit* e2 = new QLineEdit(ClientArea);
    QPlainTextEdit* memo = new QPlainTextEdit(ClientArea);
    TDBGrid* grid = new TDBGrid(ClientArea);
    QLineEdit* e3 = new QLineEdit(ClientArea);
    db::Query q{"Data_Base"};
    FieldsForm()
    {
        for (QWidget* w : std::initializer_list<QWidget*>{e1, e2, memo, grid, e3}) ClientLayout->addWidget(w);
        q.setSqlText("select CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE from NORVA_FIS.EMPRESA order by 1");
        q.open();
        grid->setQuery(&q);
    }
    // Members die before the base class deletes its child widgets, so the grid outlives q. It has
    // to let go of the query here or it would keep a pointer to a destroyed object.
    ~FieldsForm() override { grid->setQuery(nullptr); }
};

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kittest::demo();
        // The handler captures this fixture, so TearDown must remove it before the object goes
        // away.
        ui::setExceptionHandler([this](const std::exception& e) { handled.push_back(e.what()); });
    }
    void TearDown() override { ui::resetExceptionHandler(); }
    std::vector<std::string> handled;
};

TEST_F(FormsTest, SingleFormLayout)
{
    TF_Single_Form5 f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(f.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(f.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    EXPECT_EQ(f.B_Sair->size(), QSize(65, 26));
    EXPECT_EQ(f.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(f.Panel_ToolBar->height(), 37);
    TF_Consult_Form5 c;
    EXPECT_EQ(c.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    EXPECT_EQ(c.B_Localiza->text(), QStringLiteral("&Localizar"));
    EXPECT_EQ(c.b_imprime->toolTip(), QStringLiteral("Imprimir os dados da consulta"));
    // isVisible is false for every child of a hidden window, so the form has to be on screen
    // before the button checks mean anything.
    activate(&c);
    EXPECT_FALSE(c.b_grafico->isVisible());
    EXPECT_TRUE(c.b_detalhe->isVisible());
    // Buttons before the divider, the divider before B_Sair.
    EXPECT_LT(c.B_Localiza->x(), c.ToolButton1->x());
    EXPECT_LT(c.ToolButton1->x(), c.B_Sair->x());
}

TEST_F(FormsTest, EnterMovesToTheNextFieldAndWraps)
{
    FieldsForm f;
    activate(&f);
    // Enter moves from e1 to e2 without changing the text, and from e3, the last field, it wraps
    // round to e1.
    f.e1->setFocus();
    QTest::keyClick(f.e1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.e2);
    EXPECT_TRUE(f.e1->text().isEmpty());
    f.e3->setFocus();
    QTest::keyClick(f.e3, Qt::Key_Enter); // keypad Enter too
    EXPECT_EQ(QApplication::focusWidget(), f.e1);
}

TEST_F(FormsTest, EnterInAMemoIsANewLineAndInTheGridMovesTheColumn)
{
    FieldsForm f;
    activate(&f);
    f.memo->setFocus();
    QTest::keyClicks(f.memo, "a");
    QTest::keyClick(f.memo, Qt::Key_Return);
    QTest::keyClicks(f.memo, "b");
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("a\nb"));

    f.grid->setFocus();
    ASSERT_EQ(f.grid->columnCount(), 3);
    // Starts on the last of three columns: the first Enter wraps from 2 to 0 and the second goes
    // on to 1, while the focus stays in the grid.
    f.grid->setSelectedColumn(2);
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_EQ(f.grid->selectedColumn(), 0);
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_EQ(f.grid->selectedColumn(), 1);
    EXPECT_EQ(QApplication::focusWidget(), f.grid);
}

TEST_F(FormsTest, EscapeClosesThroughB_SairWithWhatADerivedFormAttached)
{
    FieldsForm f;
    int attached = 0;
    // Stands for a handler that a derived form attaches. A count of 1 shows that Escape really
    // clicks the button and does not close the window by another way.
    QObject::connect(f.B_Sair, &QToolButton::clicked, [&] { ++attached; });
    activate(&f);
    f.e2->setFocus();
    QTest::keyClick(f.e2, Qt::Key_Escape);
    EXPECT_EQ(attached, 1);
    EXPECT_FALSE(f.isVisible());

    // The menu item does the same; a modal showing ends.
    FieldsForm g;
    int clicks = 0;
    QObject::connect(g.B_Sair, &QToolButton::clicked, [&] { ++clicks; });
    // Queued before exec because exec does not return until the form closes; the trigger then
    // fires inside its event loop.
    QTimer::singleShot(0, [&] { g.Sair1->trigger(); });
    g.exec();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(g.isVisible());
}

TEST_F(FormsTest, ARefusingExitKeepsTheFormOpen)
{
    // A derived form that refuses to close aborts silently before B_Sair's
    // own handler: nothing is reported and the form stays.
    struct Refusing : FieldsForm {
        bool refuse = true;
        // When refusing, the silent abort leaves the guarded block before the base reject runs, so
        // the form stays open and no error is reported.
        void reject() override
        {
            ui::guarded([&] {
                if (refuse) ui::abortSilently();
                FieldsForm::reject();
            });
        }
    } f;
    activate(&f);
    f.e1->setFocus();
    QTest::keyClick(f.e1, Qt::Key_Escape);
    // Escape travels through the Sair1 shortcut (B_Sair), not reject().
    EXPECT_FALSE(f.isVisible());
    f.refuse = true;
    // The form was closed by Escape above, so it is shown again before the second way of closing
    // is tried.
    activate(&f);
    // QDialog answers a close request by calling reject and ignores the request if the dialog is
    // still visible afterwards.
    f.close(); // the window's close goes through reject()
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(handled.empty());
    f.refuse = false;
    f.close();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FormsTest, LocalizaTakesTheFocusOffTheCurrentField)
{
    struct Consult : TF_Consult_Form5 {
        QLineEdit* e = new QLineEdit(ClientArea);
        Consult() { ClientLayout->addWidget(e); }
    } f;
    int exits = 0;
    // A line edit emits editingFinished when it loses the focus, so a count of 1 means the typed
    // "7" was handed over exactly once by the click.
    QObject::connect(f.e, &QLineEdit::editingFinished, [&] { ++exits; });
    activate(&f);
    f.e->setFocus();
    QTest::keyClicks(f.e, "7");
    QTest::mouseClick(f.B_Localiza, Qt::LeftButton);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(f.e->hasFocus());
}

// A consult form whose grid sorts on a title click, for whatever statement the test passes in. The
// query is opened before the grid is attached, and the destructor detaches it again because the
// grid outlives the member q.
struct TitleForm : TF_Consult_Form5 {
    TDBGrid* grid = new TDBGrid(ClientArea);
    db::Query q{"Data_Base"};
    explicit TitleForm(const std::string& sql)
    {
        ClientLayout->addWidget(grid);
        q.setSqlText(sql);
        q.open();
        grid->setQuery(&q);
        bindTitleClick(grid);
    }
    ~TitleForm() override { grid->setQuery(nullptr); }
    // Returns the displayed texts of a column in the grid's present row order, not in the query's.
    std::vector<std::string> column(int c) const
    {
        std::vector<std::string> out;
        for (int r = 0; r < grid->rowCount(); ++r) out.push_back(grid->cellText(r, c));
        return out;
    }
};

// Equal neighbours count as ordered, and lists of fewer than two values pass. Codes need the
// numeric comparison because as text "10" sorts before "9".
bool ascending(const std::vector<std::string>& v, bool numeric)
{
    for (size_t i = 1; i < v.size(); ++i) {
        if (numeric ? text::readDecimal(v[i - 1]).value() > text::readDecimal(v[i]).value() : v[i - 1] > v[i])
            return false;
    }
    return true;
}

TEST_F(FormsTest, TitleClickOnSqlWithoutMarkersAddsThreeLinesThenReplacesTwo)
{
    const db::Lines original{"select CODIGO_EMPRESA, RAZAO_SOCIAL", "  from NORVA_FIS.EMPRESA",
                             " where CODIGO_EMPRESA > 0"};
    TitleForm f(db::joinLines(original));
    ASSERT_GT(f.grid->rowCount(), 2);
    // The statement has no markers, so both marker lines and the ORDER BY are appended: three
    // lines become six.
    f.grid->clickTitle(1);
    db::Lines expected = original;
    expected.push_back("/* Clausula WHERE */");
    expected.push_back("/* Clausula ORDER BY */");
    expected.push_back("ORDER BY \"RAZAO_SOCIAL\"");
    EXPECT_EQ(f.q.sql(), expected);
    EXPECT_TRUE(f.q.active());
    EXPECT_TRUE(ascending(f.column(1), false));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    f.grid->clickTitle(0);
    // Six lines shrink to four, which keeps the WHERE marker, and the new marker and ORDER BY
    // bring them back to six. Repeated clicks therefore never make the statement grow.
    expected.resize(expected.size() - 2);
    expected.push_back("/* Clausula ORDER BY */");
    expected.push_back("ORDER BY \"CODIGO_EMPRESA\"");
    EXPECT_EQ(f.q.sql(), expected);
    EXPECT_TRUE(ascending(f.column(0), true));
    // On this route a second click on the same title does not turn the order round; the statement
    // comes out identical.
    f.grid->clickTitle(0); // the same order again
    EXPECT_EQ(f.q.sql(), expected);
    EXPECT_TRUE(handled.empty());
}

// One statement before and after a click on title 1; the name is printed when a check fails.
struct MarkerCase {
    const char* name;
    db::Lines sql;
    db::Lines expected;
};

TEST_F(FormsTest, TitleClickKeepsTheMarkersOfASearchStatement)
{
    // Everything from the last ORDER BY marker onward is replaced. In the second case that is the
    // line at index 3, found despite the spaces around it, while the earlier one at index 1 stays.
    // In the third case the only marker is at index 0, which does not count, so the statement is
    // treated as having none and gets both marker lines.
    const MarkerCase cases[] = {
        {"both markers: the WHERE marker stays, no second one",
         {"select CODIGO_EMPRESA, RAZAO_SOCIAL from NORVA_FIS.EMPRESA", "/* Clausula WHERE */",
          "/* Clausula ORDER BY */", "order by 1 desc"},
         {"select CODIGO_EMPRESA, RAZAO_SOCIAL from NORVA_FIS.EMPRESA", "/* Clausula WHERE */",
          "/* Clausula ORDER BY */", "ORDER BY \"RAZAO_SOCIAL\""}},
        {"the last ORDER BY marker counts",
         {"select CODIGO_EMPRESA, RAZAO_SOCIAL from NORVA_FIS.EMPRESA", "/* Clausula ORDER BY */",
          "/* Clausula WHERE */", "  /* Clausula ORDER BY */  ", "order by 1"},
         {"select CODIGO_EMPRESA, RAZAO_SOCIAL from NORVA_FIS.EMPRESA", "/* Clausula ORDER BY */",
          "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"RAZAO_SOCIAL\""}},
        {"a marker on the first line counts as not found",
         {"/* Clausula ORDER BY */", "select CODIGO_EMPRESA, RAZAO_SOCIAL from NORVA_FIS.EMPRESA"},
         {"/* Clausula ORDER BY */", "select CODIGO_EMPRESA, RAZAO_SOCIAL from NORVA_FIS.EMPRESA",
          "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"RAZAO_SOCIAL\""}},
    };
    for (const auto& c : cases) {
        TitleForm f(db::joinLines(c.sql));
        f.grid->clickTitle(1);
        EXPECT_EQ(f.q.sql(), c.expected) << c.name;
        EXPECT_TRUE(f.q.active()) << c.name;
        EXPECT_TRUE(ascending(f.column(1), false)) << c.name;
    }
    EXPECT_TRUE(handled.empty());
}

TEST_F(FormsTest, TitleClickQuotesTheFieldNameAndReportsFailures)
{
    db::Query q("Data_Base");
    // The column is named A"B. Inside a quoted SQL name a quote is written twice, so the ORDER BY
    // must double it as well or the statement would not parse.
    q.setSqlText("select 1 \"A\"\"B\" from dual");
    TF_Consult_Form5::OrdenaPorCampo(q, "A\"B");
    EXPECT_EQ(q.sql().back(), "ORDER BY \"A\"\"B\"");
    EXPECT_TRUE(q.active());

    // A column whose field the statement cannot order by: the failure goes
    // to the application's handler and the cursor is restored.
    TitleForm f("select CODIGO_EMPRESA, RAZAO_SOCIAL from NORVA_FIS.EMPRESA");
    // Gives title 1 a field name that the statement does not select, so running the query again
    // with that ORDER BY fails.
    f.grid->setColumns({{"CODIGO_EMPRESA", "Empresa", 60, true, 0}, {"NAO_EXISTE", "X", 60, true, 0}});
    f.grid->clickTitle(1);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The query was closed for the rewrite and could not be opened again, so it stays inactive
    // after the failure.
    EXPECT_FALSE(f.q.active());
    // A column out of range has no field name.
    f.grid->clickTitle(7);
    EXPECT_EQ(handled.size(), 2u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(DBGridFooter, CountsWithThousandsGrouping)
{
    // The values 999 and 1000 mark where the first dot appears; 1234567 checks that a second one
    // follows.
    const std::pair<int, const char*> cases[] = {
        {0, "Total:0"},
        {7, "Total:7"},
        {999, "Total:999"},
        {1000, "Total:1.000"},
        {123456, "Total:123.456"},
        {1234567, "Total:1.234.567"},
    };
    for (auto [n, text] : cases) EXPECT_EQ(TDBGrid::footerText(n), text);
}

TEST_F(FormsTest, GridFollowsTheQueryCursor)
{
    FieldsForm f;
    activate(&f);
    ASSERT_GT(f.grid->rowCount(), 2);
    // Row numbers count from 0 on both sides: selecting grid row 2 moves the query to record 2, so
    // its fields belong to the selected row.
    f.grid->setCurrentIndex(f.grid->model()->index(2, 1));
    EXPECT_EQ(f.q.recNo(), 2);
    EXPECT_EQ(f.grid->cellText(2, 0), f.q.fieldByName("CODIGO_EMPRESA").displayText());
}

} // namespace

// Sorting and searching in memory: the query is not run again; numbers,
// dates and texts sort by their values; a second click turns the order
// round; the search keeps the rows of which a cell contains the text; the
// grid's rows map to the query's, whose current row follows the grid's.
TEST_F(FormsTest, LocalSortingAndRowFilterWorkOnTheRowsInMemory)
{
    TitleForm f("select NUMERO_CAIXA, PESO, DATA_PRODUCAO, ESPECIE_MOVIMENTO from NORVA_PCP.LOTE_ENTRADA"
                " where NUMERO_CAIXA <= 1000060 order by NUMERO_CAIXA");
    f.grid->setLocalSorting(true);
    const int n = f.grid->rowCount();
    ASSERT_GT(n, 20);
    // The statement and the first column are kept from before any sorting, to show later that the
    // SQL never changed and that the original order can be restored.
    const db::Lines sql = f.q.sql();
    const std::vector<std::string> boxes = f.column(0);

    // Weights: numbers by value, up and then down; boxes without a weight
    // last either way.
    f.grid->clickTitle(1);
    EXPECT_EQ(f.grid->sortColumn(), 1);
    EXPECT_EQ(f.grid->sortOrder(), Qt::AscendingOrder);
    // Reads the weight through the query and not from the cell text. queryRow turns the shown row
    // into the query's row, so this also checks the mapping; it moves the query's cursor as a side
    // effect.
    auto peso = [&](int row) -> std::optional<double> {
        f.q.moveTo(f.grid->queryRow(row));
        const db::Field& p = f.q.fieldByName("PESO");
        if (p.isNull()) return std::nullopt;
        return p.asFloat();
    };
    auto pesos = [&] {
        std::vector<std::optional<double>> v;
        for (int r = 0; r < n; ++r) v.push_back(peso(r));
        return v;
    };
    // A value that follows an empty entry fails in either direction, which forces the empty ones
    // to the end. Going up, {2, 5, empty} passes, while {2, empty, 5} fails at the 5.
    auto inOrder = [](const std::vector<std::optional<double>>& v, bool up) {
        for (std::size_t i = 1; i < v.size(); ++i) {
            if (!v[i]) continue;
            if (!v[i - 1] || (up ? *v[i - 1] > *v[i] : *v[i - 1] < *v[i])) return false;
        }
        return true;
    };
    const std::vector<std::optional<double>> up = pesos();
    // Without at least one empty weight the rule that empty ones come last would not be tested.
    ASSERT_TRUE(std::count(up.begin(), up.end(), std::nullopt) > 0) << "the demo has boxes without a weight";
    EXPECT_TRUE(inOrder(up, true));
    f.grid->clickTitle(1);
    EXPECT_EQ(f.grid->sortOrder(), Qt::DescendingOrder);
    const std::vector<std::optional<double>> down = pesos();
    EXPECT_TRUE(inOrder(down, false));
    ASSERT_TRUE(down.front());
    double heaviest = 0;
    for (const auto& w : up)
        if (w) heaviest = std::max(heaviest, *w);
    // The heaviest box is found independently from the ascending list, so a descending order that
    // begins with the wrong row is caught.
    EXPECT_DOUBLE_EQ(*down.front(), heaviest);
    // Dates by their day, not by their "dd/mm/yyyy" text.
    f.grid->clickTitle(2);
    double previous = -1;
    for (int r = 0; r < n; ++r) {
        f.q.moveTo(f.grid->queryRow(r));
        const double day = f.q.fieldByName("DATA_PRODUCAO").asDateTime();
        EXPECT_GE(day, previous) << "row " << r;
        previous = day;
    }
    EXPECT_EQ(f.q.sql(), sql) << "sorted in memory, the statement as it was";
    // Every query row shown once.
    std::vector<int> rows = f.grid->shownRows();
    std::sort(rows.begin(), rows.end());
    for (int r = 0; r < n; ++r) EXPECT_EQ(rows[static_cast<std::size_t>(r)], r);

    // The search: the rows whose cells contain the text, case ignored.
    const std::string kind = f.grid->cellText(0, 3);
    ASSERT_FALSE(kind.empty());
    // The search text is put in lower case and padded with spaces, so the rows are found only if
    // the filter ignores both.
    f.grid->setRowFilter(QString::fromStdString(" " + kind + " ").toLower());
    ASSERT_GT(f.grid->rowCount(), 0);
    // Fewer rows than before shows that the filter hid something; a filter that let everything
    // through would pass the loop below unnoticed.
    EXPECT_LT(f.grid->rowCount(), n);
    for (int r = 0; r < f.grid->rowCount(); ++r) {
        bool found = false;
        for (int c = 0; c < 4; ++c)
            found = found || QString::fromStdString(f.grid->cellText(r, c)).contains(QString::fromStdString(kind));
        EXPECT_TRUE(found) << "row " << r;
    }
    // The grid's current row is the query's.
    f.grid->setCurrentIndex(f.grid->model()->index(1, 0));
    EXPECT_EQ(f.q.recNo(), f.grid->queryRow(1));
    EXPECT_EQ(f.grid->cellText(1, 0), f.q.fieldByName("NUMERO_CAIXA").asString());
    // An empty search brings back all rows; turning local sorting off then restores the order of
    // the query itself.
    f.grid->setRowFilter({});
    EXPECT_EQ(f.grid->rowCount(), n);
    f.grid->setLocalSorting(false);
    EXPECT_EQ(f.column(0), boxes) << "the query's own order again";
}
