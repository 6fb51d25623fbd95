/*
 * Tests keyboard handling across a whole form, and the data grid that takes part in it. A preview
 * installed on the form gets a key before the focused control does and returns true to swallow it;
 * the Enter rule is one such preview, moving the focus, moving a grid column or letting the key
 * through, depending on the target. The `Form` fixture wires that rule to one control of each
 * kind, and the tests send keys and then look at focus, text and signals. The remaining tests
 * cover other previews, clearing the focus, and the column selection, title clicks and column
 * widths of the grid.
 */
#include "ui/data_grid.h"
#include "ui/guard.h"
#include "ui/keys.h"
#include "ui/messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A form with three edits, a memo, a data grid of three columns and a list.
struct Form {
    // Owns the controls below as their Qt parent, so the raw pointers need no delete. Members are
    // destroyed in reverse order, which means `model` goes before this widget and the grid in it.
    QWidget w;
    QLineEdit* e1;
    QLineEdit* e2;
    QPlainTextEdit* memo;
    ui::DataGrid* grid;
    QListWidget* list;
    QLineEdit* e3;
    // Two rows and three columns: the selected column can be 0, 1 or 2, which the wrapping test
    // relies on.
    QStandardItemModel model{2, 3};
    int previewed = 0;
    // The preview reads this member at each key, so a test can change an option after the form is
    // built and the next Enter follows it.
    ui::EnterOptions options;

    Form()
    {
        auto* l = new QVBoxLayout(&w);
        // Qt's default tab order is the order of creation, so Enter goes e1, e2, memo, grid, list,
        // e3 and back to e1. Creating the controls in another order would change what the tests
        // expect.
        e1 = new QLineEdit(&w);
        e2 = new QLineEdit(&w);
        memo = new QPlainTextEdit(&w);
        grid = new ui::DataGrid(&w);
        grid->setModel(&model);
        list = new QListWidget(&w);
        list->addItems({"a", "b"});
        e3 = new QLineEdit(&w);
        for (QWidget* c : std::initializer_list<QWidget*>{e1, e2, memo, grid, list, e3}) l->addWidget(c);
        // The lambda keeps `this`, so the form has to stay where it was built. Its result is the
        // rule's own: true means that the control does not get the key.
        ui::installKeyPreview(&w, [this](QWidget* target, QKeyEvent* k) {
            ++previewed;
            return ui::enterAsNextField(&w, target, k, options);
        });
        w.show();
        // EXPECT and not ASSERT, since gtest's ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    void enter(QWidget* target) { QTest::keyClick(target, Qt::Key_Return); }
};

TEST(EnterRule, PlainFieldMovesToTheNextFieldAndTypesNothing)
{
    Form f;
    f.e1->setFocus();
    f.enter(f.e1);
    EXPECT_EQ(QApplication::focusWidget(), f.e2);
    // Created after the first Enter, so it watches only the second one, while `previewed` counts
    // both.
    QSignalSpy returned(f.e1, &QLineEdit::returnPressed);
    f.e1->setFocus();
    f.enter(f.e1);
    EXPECT_EQ(returned.count(), 0); // the edit never saw the Enter
    // keyClick sends a press and a release; 2 for two Enters means that the releases are not
    // previewed.
    EXPECT_EQ(f.previewed, 2); // each key previewed once
}

TEST(EnterRule, LastFieldWrapsToTheFirstAsTabDoes)
{
    Form f;
    f.e3->setFocus();
    f.enter(f.e3);
    EXPECT_EQ(QApplication::focusWidget(), f.e1);
    // Disabled and hidden controls are skipped.
    f.e2->setEnabled(false);
    f.e1->setFocus();
    f.enter(f.e1);
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
}

TEST(EnterRule, MemoGetsANewLine)
{
    Form f;
    f.memo->setFocus();
    QTest::keyClicks(f.memo, "ab");
    f.enter(f.memo);
    QTest::keyClicks(f.memo, "c");
    // keyClicks sends "c" to the memo whether or not it has the focus, so the text alone would not
    // reveal a focus move. The focus is checked separately.
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
    // A swallowed Enter would have given "abc".
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("ab\nc"));
}

TEST(EnterRule, DataGridMovesItsSelectedColumnAndWraps)
{
    Form f;
    f.grid->setFocus();
    // From column 1 the first Enter goes to 2, the last of three, and the second wraps to 0
    // instead of leaving the grid.
    f.grid->setSelectedColumn(1);
    QSignalSpy activated(f.grid, &QAbstractItemView::activated);
    f.enter(f.grid);
    EXPECT_EQ(f.grid->selectedColumn(), 2);
    f.enter(f.grid);
    EXPECT_EQ(f.grid->selectedColumn(), 0);
    EXPECT_EQ(QApplication::focusWidget(), f.grid);
    EXPECT_EQ(activated.count(), 2); // the grid received the Enter too
}

TEST(EnterRule, OtherItemViewsAreLeftAloneUnlessAskedOtherwise)
{
    Form f;
    f.list->setFocus();
    f.enter(f.list);
    EXPECT_EQ(QApplication::focusWidget(), f.list);
    // The Enter before this left the focus on the list, so the option is on by default. Switched
    // off, the list counts as a plain field and Enter goes on to e3.
    f.options.leaveItemViewsAlone = false;
    f.enter(f.list);
    EXPECT_EQ(QApplication::focusWidget(), f.e3);
}

TEST(KeyPreview, SeesKeysBeforeTheControlAndCoversChildrenAddedLater)
{
    QWidget form;
    auto* l = new QVBoxLayout(&form);
    auto* e1 = new QLineEdit(&form);
    l->addWidget(e1);
    std::vector<QWidget*> targets;
    ui::installKeyPreview(&form, [&](QWidget* t, QKeyEvent* k) {
        targets.push_back(t);
        return k->key() == Qt::Key_X; // swallow x
    });
    // The preview is already installed at this point, and e2 sits one level deeper, inside
    // `later`. Both the late creation and the nesting have to be covered.
    auto* later = new QWidget(&form);
    auto* e2 = new QLineEdit(later);
    l->addWidget(later);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    e1->setFocus();
    QTest::keyClicks(e1, "axb");
    EXPECT_EQ(e1->text(), QStringLiteral("ab"));
    e2->setFocus();
    QTest::keyClicks(e2, "xy");
    EXPECT_EQ(e2->text(), QStringLiteral("y"));
    // Three keys for e1 and two for e2. The swallowed x is listed as well, because the preview
    // runs first, and no key appears again for a parent widget.
    EXPECT_EQ(targets, (std::vector<QWidget*>{e1, e1, e1, e2, e2}));
}

TEST(KeyPreview, AFailingPreviewIsReportedAndTheKeyGoesOn)
{
    std::vector<std::string> handled;
    ui::setExceptionHandler([&](const std::exception& e) { handled.push_back(e.what()); });
    QWidget form;
    auto* e1 = new QLineEdit(&form);
    ui::installKeyPreview(&form, [](QWidget*, QKeyEvent*) -> bool { throw std::runtime_error("preview"); });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    e1->setFocus();
    QTest::keyClicks(e1, "q");
    // The handler refers to the local `handled`, so it is removed before that vector goes away.
    ui::resetExceptionHandler();
    EXPECT_EQ(e1->text(), QStringLiteral("q"));
    EXPECT_EQ(handled, std::vector<std::string>{"preview"});
}

TEST(ActiveControl, ClearingRunsTheExitHandlingOfTheFocusedControl)
{
    QWidget form;
    auto* l = new QVBoxLayout(&form);
    auto* e1 = new QLineEdit(&form);
    l->addWidget(e1);
    int exits = 0;
    QObject::connect(e1, &QLineEdit::editingFinished, [&] { ++exits; });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    e1->setFocus();
    QTest::keyClicks(e1, "12");
    // QLineEdit emits editingFinished when it loses the focus. No other control is there to take
    // it, so the single exit counted below comes from this call.
    ui::clearActiveControl(&form);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(e1->hasFocus());
}

TEST(DataGrid, SelectedColumnIsClampedAndTitleClicksAreGuarded)
{
    std::vector<std::string> handled;
    ui::setExceptionHandler([&](const std::exception& e) { handled.push_back(e.what()); });
    // No rows but four columns, so the valid selection is 0 to 3: 9 is pulled down to 3 and -2 up
    // to 0. Before a model is set the answer is -1.
    QStandardItemModel model(0, 4);
    ui::DataGrid grid;
    EXPECT_EQ(grid.selectedColumn(), -1);
    grid.setModel(&model);
    EXPECT_EQ(grid.selectedColumn(), 0);
    grid.setSelectedColumn(9);
    EXPECT_EQ(grid.selectedColumn(), 3); // works without rows too
    grid.setSelectedColumn(-2);
    EXPECT_EQ(grid.selectedColumn(), 0);
    std::vector<int> clicked;
    grid.setTitleClick([&](int c) {
        clicked.push_back(c);
        // The column is recorded before the throw, so `clicked` holds both titles while only the
        // failure of column 2 reaches the handler.
        if (c == 2) throw std::runtime_error("ordem");
    });
    grid.clickTitle(1);
    grid.clickTitle(2);
    ui::resetExceptionHandler();
    EXPECT_EQ(clicked, (std::vector<int>{1, 2}));
    EXPECT_EQ(handled, std::vector<std::string>{"ordem"});
}

// Columns fit their titles and texts, a very long text is held to the
// limit, and a hidden column stays hidden.
TEST(DataGrid, FitColumnsShowsWholeTextsUpToTheLimit)
{
    QStandardItemModel model(2, 4);
    model.setHorizontalHeaderLabels({"Código Empresa", "Razão Social", "Oculta", "Obs"});
    model.setItem(0, 1, new QStandardItem("Indústria de Carnes Paraná S.A."));
    model.setItem(1, 1, new QStandardItem("Frigorífico"));
    // 400 characters are far wider than the limit of 300 pixels, so this column has to be cut.
    model.setItem(0, 3, new QStandardItem(QString(400, QChar('x'))));
    ui::DataGrid grid;
    grid.resize(600, 300);
    grid.setModel(&model);
    grid.setColumnHidden(2, true);
    grid.show();
    grid.fitColumns(300);
    const QFontMetrics fm(grid.font());
    // The header may use another font than the cells, so titles and texts are measured separately.
    // Column 0 has no items and is sized by its title alone.
    const QFontMetrics title(grid.horizontalHeader()->font());
    EXPECT_GE(grid.columnWidth(0), title.horizontalAdvance("Código Empresa"));
    EXPECT_GE(grid.columnWidth(1), fm.horizontalAdvance("Indústria de Carnes Paraná S.A."));
    EXPECT_TRUE(grid.isColumnHidden(2));
    // A stretched last section fills the room left in the view, so its width tells nothing about
    // the limit. The columns are fitted again below once the stretch is off.
    EXPECT_TRUE(grid.horizontalHeader()->stretchLastSection());
    grid.horizontalHeader()->setStretchLastSection(false); // the limit, without the stretch
    grid.fitColumns(300);
    EXPECT_EQ(grid.columnWidth(3), 300);
}

} // namespace
