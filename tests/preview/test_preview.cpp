// The preview window, run modally through Execute() on the offscreen
// platform with a real multi-page report of the band engine.  Each test posts
// a script that drives the window with keys and clicks while Execute() runs;
// the window is closed after the script if the script left it open.
#include "kit/NumEdit.h"
#include "print/U_Preview.h"
#include "report/report.h"
#include "report/viewer.h"
#include "ui/guard.h"
#include "ui/language.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <stdexcept>

namespace {

// A second screen of the report that counts how often it was generated.
struct GenerationCounter : report::ScreenDevice {
    // Tests compare this count to tell whether the window laid out the report again or reused the
    // pages it had; a fresh Fixture starts at zero.
    int generated = 0;
    void reportGenerated(report::Report&) override { ++generated; }
    void reportReset(report::Report&) override { }
    void statusChanged(report::Report&) override { }
    void reportDestroyed(report::Report&) override { }
};

// Rows "Linha 1".."Linha N"; the first `failures` generations fail.
struct Rows : report::ColumnPipeline {
    // Counts down once per failed call: with 1 the first call of first() throws and the second
    // passes on to the base class.
    int failures = 0;
    void first() override
    {
        if (failures > 0) {
            // The count drops before the throw, so a retry finds a smaller number and can succeed.
            // The base first() is not reached on a failed attempt.
            --failures;
            throw std::runtime_error("Falha ao abrir os dados");
        }
        report::ColumnPipeline::first();
    }
};

// A report with its data and a counting screen. The report gets the addresses of rows and counter,
// so the order of the members matters: they are destroyed in reverse, the counter before the
// report and the rows after it.
struct Fixture {
    Rows rows;
    report::Report rep;
    GenerationCounter counter;
    // The row count sets the length of the report. With a detail height of 6, 200 rows need a
    // total height of 1200, which runs over several pages; tests that need many pages pass a
    // larger count.
    explicit Fixture(int count = 200)
    {
        // Both columns get one value per pass of the loop, so they have equal length and row i
        // holds the number i beside the text "Linha i".
        std::vector<report::Value> no, text;
        for (int i = 1; i <= count; ++i) {
            no.emplace_back(i);
            text.emplace_back("Linha " + std::to_string(i));
        }
        rows.addColumn("NO", std::move(no));
        rows.addColumn("TEXTO", std::move(text));
        // The separators and the print time are given here, so the output does not hang on the
        // clock or on default settings of the report.
        rep.format.decimalSeparator = ",";
        rep.format.thousandSeparator = ".";
        rep.setPrintTime(report::DateTime{2024, 5, 17, 10, 30, 0});
        // Printing runs while a test script holds control, and nobody would be there to answer a
        // dialog.
        rep.showPrintDialog = false;
        rep.deviceType = report::DeviceType::Screen;
        rep.pageHeader.height = 10;
        rep.pageHeader.add(
            report::Element{.name = "Titulo", .width = 120, .content = report::Label{"Relatório de teste"}});
        rep.detail.height = 6;
        rep.detail.add(report::Element{.name = "Texto", .width = 80, .content = report::DataText{.field = "TEXTO"}});
        rep.detail.add(report::Element{.name = "No",
                                       .left = 90,
                                       .width = 30,
                                       .align = report::Align::Right,
                                       .content = report::DataText{.field = "NO", .format = "#,0"}});
        rep.pageFooter.height = 8;
        rep.pageFooter.add(
            report::Element{.name = "Pag", .width = 80, .content = report::Variable{report::SystemVariable::PageNofM}});
        // Rows is handed over by address and not copied, so a test can still change rows.failures
        // after the Fixture is built.
        rep.setPipeline(&rows);
        rep.attachScreen(&counter);
    }
    // The counter is destroyed before the report. Detaching it first keeps the report from holding
    // a pointer to a dead screen.
    ~Fixture() { rep.detachScreen(&counter); }
};

// Runs the window modally; `script` runs inside Execute once the report is
// generated.  Returns true when Execute returned after the script ran.
bool runModal(TF_Preview& dlg, report::Report& rep, const std::function<void()>& script, bool waitForGeneration = true)
{
    // Stays false when the window never became active or the report was not generated in time. A
    // failed QVERIFY or QCOMPARE inside the script returns from the script's lambda only, so ran
    // still becomes true and the failure is recorded by QtTest.
    bool ran = false;
    // A zero timer fires when an event loop next runs, here the one inside Execute(). The lambda
    // uses locals by reference, which works because Execute() keeps this function on the stack
    // while the script runs.
    QTimer::singleShot(0, &dlg, [&] {
        // Closing from a destructor covers the early returns below as well as the normal end.
        // Without it a window left open would keep Execute() from returning and the test would
        // hang. The visibility check leaves a window alone that the script has already closed.
        struct Closer {
            TF_Preview& d;
            ~Closer()
            {
                if (d.isVisible()) d.reject();
            }
        } closer{dlg};
        // Focus checks and shortcuts need an active window, so the script does not start before
        // the window is one.
        if (!QTest::qWaitForWindowActive(&dlg)) return;
        // Polls for up to two seconds. Tests whose first generation fails pass false for
        // waitForGeneration, since IsExecuted() would stay false and the script would never start.
        if (waitForGeneration && !QTest::qWaitFor([&] { return dlg.IsExecuted(); }, 2000)) return;
        script();
        ran = true;
    });
    // Blocks until the window closes, so the script has finished by the time ran is returned.
    dlg.Execute(&rep);
    return ran;
}

// The highest scroll position: a range of 1000 in a view of 400 gives 600. A page smaller than the
// view gives 0 and not a negative number.
int bottomOf(const report::Viewer* v) { return std::max(0, v->scrollRange() - v->visibleHeight()); }

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. The tests build their own window, but the number separators, exception
// handler, interface language and PATH belong to the whole process, so a test that changes one of
// them must see that it is put back.
class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests, with the same pair of characters the Fixture gives the report.
    void initTestCase() { setNumberSeparators(u',', u'.'); }
    // Runs after each test, also after a failed one. The handlers installed by tests capture local
    // variables, so none may stay installed once its test has returned.
    void cleanup() { ui::resetExceptionHandler(); }

    void openingGeneratesOnce()
    {
        Fixture fx;
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Visualização"));
            QVERIFY(dlg.isMaximized());
            QVERIFY(dlg.NumEdit1->hasFocus());
            // Generation is tied to focus entering the page box, as
            // generationFailureKeepsTheWindowOpen shows, so this count would reveal a second focus
            // event that ran the report again.
            QCOMPARE(fx.counter.generated, 1);
            // Several tests go to page 3 and then expect the last page to be a different one,
            // which takes at least four pages.
            QVERIFY(fx.rep.pageCount() >= 4);
            QCOMPARE(dlg.ppViewer1->currentPage(), 1);
            QCOMPARE(dlg.NumEdit1->text(), QStringLiteral("1"));
            // The number must be selected, so that the first digit typed replaces it. The tests
            // that type a page number rely on this.
            QCOMPARE(dlg.NumEdit1->selectedText(), QStringLiteral("1"));
            QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("Largura da Página"));
            QCOMPARE(dlg.ppViewer1->zoomSetting(), report::Viewer::ZoomSetting::PageWidth);
            QCOMPARE(dlg.L_Status->text(), dlg.ppViewer1->statusText());
            QCOMPARE(dlg.L_Status->text(), QStringLiteral("Página 1 de %1").arg(fx.rep.pageCount()));
            // Leaving and entering the page box again generates nothing.
            dlg.ComboBox1->setFocus(Qt::TabFocusReason);
            dlg.NumEdit1->setFocus(Qt::TabFocusReason);
            QCOMPARE(fx.counter.generated, 1);
        });
        QVERIFY(ran);
        // Execute() has returned, and the window must be hidden by then and not merely inactive.
        QVERIFY(!dlg.isVisible());
    }

    void newWindowBeforeShowing()
    {
        // No report and no Execute() here: these are the values the constructor alone leaves
        // behind.
        TF_Preview dlg;
        QCOMPARE(dlg.L_Status->text(), QStringLiteral("..."));
        QCOMPARE(dlg.NumEdit1->Value(), 1.0L);
        QCOMPARE(dlg.NumEdit1->Decimals(), 0);
        QCOMPARE(dlg.NumEdit1->Alignment(), TNumEdit::taCenter);
        QVERIFY(!dlg.IsExecuted());
        // The order is checked along with the texts, because everyZoomItem matches its expected
        // settings to the items by position.
        QStringList items;
        for (int i = 0; i < dlg.ComboBox1->count(); ++i) items << dlg.ComboBox1->itemText(i);
        QCOMPARE(items,
                 (QStringList{"Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%", "75%",
                              "100%", "150%"}));
        QVERIFY(!dlg.ComboBox1->isEditable());
    }

    void zoomKeepsFocusInPageBox()
    {
        Fixture fx;
        TF_Preview dlg;
        using Z = report::Viewer::ZoomSetting;
        const bool ran = runModal(dlg, fx.rep, [&] {
            // Ctrl+Z puts the focus in the zoom box; Down chooses the next item.
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(dlg.ComboBox1->hasFocus());
            // The box starts on item 0, so one step down lands on item 1, "Página Inteira".
            QTest::keyClick(dlg.ComboBox1, Qt::Key_Down);
            QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("Página Inteira"));
            QCOMPARE(dlg.ppViewer1->zoomSetting(), Z::WholePage);
            QVERIFY(dlg.NumEdit1->hasFocus());
            QCOMPARE(fx.counter.generated, 1);

            // Choosing an item sends the focus back to the page box, so the zoom box has to be
            // entered again before the next key.
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(dlg.ComboBox1, Qt::Key_End);
            QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("150%"));
            QCOMPARE(dlg.ppViewer1->zoomSetting(), Z::Percentage);
            QCOMPARE(dlg.ppViewer1->zoomPercentage(), 150);
            QVERIFY(dlg.NumEdit1->hasFocus());
            QCOMPARE(fx.counter.generated, 1);
            QCOMPARE(dlg.ppViewer1->currentPage(), 1);
        });
        QVERIFY(ran);
    }

    void everyZoomItem()
    {
        Fixture fx;
        TF_Preview dlg;
        using Z = report::Viewer::ZoomSetting;
        struct Case {
            Z setting;
            int percent; // checked for Percentage
        };
        // Entry i belongs to item i of the zoom box. Item 2, "Tamanho Normal", is expected to give
        // the same 100 percent as item 7, "100%".
        const Case cases[] = {{Z::PageWidth, 0},   {Z::WholePage, 0},    {Z::Percentage, 100},
                              {Z::Percentage, 10}, {Z::Percentage, 25},  {Z::Percentage, 50},
                              {Z::Percentage, 75}, {Z::Percentage, 100}, {Z::Percentage, 150}};
        const bool ran = runModal(dlg, fx.rep, [&] {
            // Walk up from the last item so that every step is a change.
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(dlg.ComboBox1, Qt::Key_End);
            for (int i = 8; i >= 0; --i) {
                // End has already chosen item 8, so the first pass only checks. Each later pass
                // enters the box again and moves up by one, from 7 down to 0.
                if (i < 8) {
                    QTest::keyClick(dlg.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
                    QTest::keyClick(dlg.ComboBox1, Qt::Key_Up);
                }
                QCOMPARE(dlg.ComboBox1->currentIndex(), i);
                QCOMPARE(dlg.ppViewer1->zoomSetting(), cases[i].setting);
                if (cases[i].setting == Z::Percentage) QCOMPARE(dlg.ppViewer1->zoomPercentage(), cases[i].percent);
                QVERIFY(dlg.NumEdit1->hasFocus());
            }
            // Nine changes of zoom must redraw the same pages without generating the report again.
            QCOMPARE(fx.counter.generated, 1);
        });
        QVERIFY(ran);
    }

    void typedPageNumber_data()
    {
        // The keys travel as int, because a column type has to be known to Qt's meta-type system;
        // the test converts them back to Qt::Key.
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Tab") << int(Qt::Key_Tab);
    }
    void typedPageNumber()
    {
        QFETCH(int, key);
        Fixture fx;
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            // The 3 replaces the selected 1, so the box holds "3" and not "13". The viewer stays
            // on page 1 until a key confirms the number.
            QTest::keyClick(dlg.NumEdit1, Qt::Key_3);
            QCOMPARE(dlg.NumEdit1->text(), QStringLiteral("3"));
            QCOMPARE(dlg.ppViewer1->currentPage(), 1);
            QTest::keyClick(dlg.NumEdit1, Qt::Key(key));
            QCOMPARE(dlg.ppViewer1->currentPage(), 3);
            QCOMPARE(dlg.NumEdit1->Value(), 3.0L);
            QCOMPARE(dlg.L_Status->text(), QStringLiteral("Página 3 de %1").arg(fx.rep.pageCount()));
            // Tab confirms the number and still moves on to the next control, while both Enter
            // keys leave the focus where it is.
            if (key == Qt::Key_Tab)
                QVERIFY(dlg.ComboBox1->hasFocus());
            else
                QVERIFY(dlg.NumEdit1->hasFocus());
            QCOMPARE(fx.counter.generated, 1);
        });
        QVERIFY(ran);
    }

    void pageNumberOutsideTheReport_data()
    {
        QTest::addColumn<QString>("typed");
        // The page count is not known while the rows are built, so -1 stands in for it and is
        // resolved once the report exists.
        QTest::addColumn<int>("page"); // -1: the last page
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("beyond the last") << "99" << -1;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("lone minus") << "-" << 1;
    }
    void pageNumberOutsideTheReport()
    {
        QFETCH(QString, typed);
        QFETCH(int, page);
        Fixture fx;
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            dlg.SpeedButton5->click(); // page 2, so that going anywhere is visible
            QCOMPARE(dlg.ppViewer1->currentPage(), 2);
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Backspace); // all selected: clears the box
            QCOMPARE(dlg.NumEdit1->text(), QString());
            // For the empty row this sends no key at all, so Return is pressed on a cleared box.
            // Zero, an empty box and a lone minus all lead to page 1, and 99 is brought back to
            // the last page.
            QTest::keyClicks(dlg.NumEdit1, typed);
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Return);
            const int expected = page < 0 ? fx.rep.pageCount() : page;
            QCOMPARE(dlg.ppViewer1->currentPage(), expected);
            // The box shows the page the viewer is on.
            QCOMPARE(dlg.NumEdit1->text(), QString::number(expected));
        });
        QVERIFY(ran);
    }

    void speedButtonsNavigate()
    {
        Fixture fx;
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            // Read inside the script, where the report has been generated and its page count is
            // final.
            const int last = fx.rep.pageCount();
            // The expected pages build on one another: 1 to 2, 3, back to 2, then to the last and
            // to the first. Changing one step changes what the later ones must expect.
            const struct {
                QToolButton* button;
                int page;
            } steps[] = {{dlg.SpeedButton5, 2},
                         {dlg.SpeedButton5, 3},
                         {dlg.SpeedButton4, 2},
                         {dlg.SpeedButton6, last},
                         {dlg.SpeedButton3, 1}};
            for (const auto& s : steps) {
                QTest::mouseClick(s.button, Qt::LeftButton);
                QCOMPARE(dlg.ppViewer1->currentPage(), s.page);
                QCOMPARE(dlg.NumEdit1->text(), QString::number(s.page));
                QVERIFY(dlg.NumEdit1->hasFocus()); // the buttons take no focus
            }
        });
        QVERIFY(ran);
    }

    void homeAndEndKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("page"); // 0: last page
        QTest::addColumn<QString>("scroll"); // "top", "bottom", "same"
        // Ctrl alone changes the page and keeps the scroll position. With Shift or Alt added, the
        // key acts like the plain one and scrolls within page 3, so the modifiers have to match
        // exactly.
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 1 << "same";
        QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << 3 << "top";
        QTest::newRow("Shift+Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier | Qt::ShiftModifier) << 3
                                         << "top";
        QTest::newRow("Alt+Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier | Qt::AltModifier) << 3 << "top";
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << 0 << "same";
        QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << 3 << "bottom";
        QTest::newRow("Shift+Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier | Qt::ShiftModifier) << 3
                                        << "bottom";
    }
    void homeAndEndKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, page);
        QFETCH(QString, scroll);
        Fixture fx;
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            QScrollBar* v = dlg.ppViewer1->verticalScrollBar();
            // Top, middle and bottom must be clearly different positions, or the three scroll
            // results could not be told apart. A bottom of 101 would still put the middle at 50.
            QVERIFY2(bottomOf(dlg.ppViewer1) > 100, "the page must be taller than the view");
            // Page 3 is neither the first page nor the last, so a jump to either end is visible.
            dlg.SpeedButton5->click();
            dlg.SpeedButton5->click();
            QCOMPARE(dlg.ppViewer1->currentPage(), 3);
            const int middle = bottomOf(dlg.ppViewer1) / 2;
            // Starting halfway makes "top", "bottom" and "same" three different outcomes.
            v->setValue(middle);
            QTest::keyClick(dlg.NumEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // Page 0 in the data row means the last page, which is known only now.
            QCOMPARE(dlg.ppViewer1->currentPage(), page == 0 ? fx.rep.pageCount() : page);
            QCOMPARE(dlg.NumEdit1->text(), QString::number(dlg.ppViewer1->currentPage()));
            if (scroll == QLatin1String("top"))
                QCOMPARE(v->value(), 0);
            else if (scroll == QLatin1String("bottom"))
                QCOMPARE(v->value(), bottomOf(dlg.ppViewer1));
            else
                QCOMPARE(v->value(), middle);
        });
        QVERIFY(ran);
    }

    void pageDownAndUpCrossPages()
    {
        Fixture fx;
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            QScrollBar* v = dlg.ppViewer1->verticalScrollBar();
            const int bottom = bottomOf(dlg.ppViewer1);
            const int step = v->singleStep();
            QVERIFY(step > 0);
            // Page Down from the top must land short of the bottom, and Page Up from the bottom
            // short of the top. With a line step of 20, for example, the bottom has to lie beyond
            // 200.
            QVERIFY2(bottom > 10 * step, "the page must be taller than a page-key step");

            // Inside the page Page Down scrolls by ten lines.
            QTest::keyClick(dlg.NumEdit1, Qt::Key_PageDown);
            QCOMPARE(v->value(), 10 * step);
            QCOMPARE(dlg.ppViewer1->currentPage(), 1);
            // At the bottom it shows the top of the next page.
            v->setValue(bottom);
            QTest::keyClick(dlg.NumEdit1, Qt::Key_PageDown);
            QCOMPARE(dlg.ppViewer1->currentPage(), 2);
            QCOMPARE(v->value(), 0);
            QCOMPARE(dlg.NumEdit1->text(), QStringLiteral("2"));
            // At the top Page Up shows the bottom of the previous page.
            QTest::keyClick(dlg.NumEdit1, Qt::Key_PageUp);
            QCOMPARE(dlg.ppViewer1->currentPage(), 1);
            // The value measured on page 1 at the start applies again, since this is the same page
            // at the same zoom.
            QCOMPARE(v->value(), bottom);
            // Inside the page Page Up scrolls back by ten lines.
            QTest::keyClick(dlg.NumEdit1, Qt::Key_PageUp);
            QCOMPARE(v->value(), bottom - 10 * step);
            QCOMPARE(dlg.ppViewer1->currentPage(), 1);
        });
        QVERIFY(ran);
    }

    void pageKeysWithTheWholePageInView()
    {
        // At 10% the page is far smaller than the view and there is nothing
        // to scroll: Page Down and Page Up turn the pages at once.
        Fixture fx;
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
            // The box looks for an item by its first letter. From item 0 the search meets "10%"
            // before "100%" and "150%".
            QTest::keyClicks(dlg.ComboBox1, QStringLiteral("1")); // first item starting with 1
            QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("10%"));
            QVERIFY(dlg.NumEdit1->hasFocus());
            // With the range below the view height the only scroll position is 0, which is top and
            // bottom at once. That is why a single page key turns the page here.
            QVERIFY(dlg.ppViewer1->scrollRange() < dlg.ppViewer1->visibleHeight());
            QTest::keyClick(dlg.NumEdit1, Qt::Key_PageDown);
            QCOMPARE(dlg.ppViewer1->currentPage(), 2);
            QTest::keyClick(dlg.NumEdit1, Qt::Key_PageDown);
            QCOMPARE(dlg.ppViewer1->currentPage(), 3);
            QTest::keyClick(dlg.NumEdit1, Qt::Key_PageUp);
            QCOMPARE(dlg.ppViewer1->currentPage(), 2);
            QCOMPARE(dlg.ppViewer1->verticalScrollBar()->value(), 0);
            // End asks for the bottom, which is 0 for a page that fits in the view.
            QTest::keyClick(dlg.NumEdit1, Qt::Key_End);
            QCOMPARE(dlg.ppViewer1->verticalScrollBar()->value(), 0);
        });
        QVERIFY(ran);
    }

    void arrowKeysScrollByLines()
    {
        Fixture fx;
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            // At 150% the page is wider than the view too.
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(dlg.ComboBox1, Qt::Key_End);
            QScrollBar* v = dlg.ppViewer1->verticalScrollBar();
            QScrollBar* h = dlg.ppViewer1->horizontalScrollBar();
            // There must be room for two steps to the right, or the scroll bar would stop the
            // second one early and the sum below would not hold.
            QVERIFY(h->maximum() > 2 * h->singleStep());
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Down);
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Down);
            // Two steps down from the top. One Up then leaves one step, so both directions are
            // checked against the bar's own step size.
            QCOMPARE(v->value(), 2 * v->singleStep());
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Up);
            QCOMPARE(v->value(), v->singleStep());
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Right);
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Right);
            QCOMPARE(h->value(), 2 * h->singleStep());
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Left);
            QCOMPARE(h->value(), h->singleStep());
            QCOMPARE(dlg.ppViewer1->currentPage(), 1);
        });
        QVERIFY(ran);
    }

    void pageBoxStillReceivesTheKeys()
    {
        Fixture fx;
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            QTest::keyClicks(dlg.NumEdit1, QStringLiteral("3"));
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Home); // also scrolls to the top
            QTest::keyClicks(dlg.NumEdit1, QStringLiteral("1"));
            // Home has also moved the cursor in front of the 3, so the 1 lands before it and makes
            // "13". Had the window swallowed the key, the box would read "31".
            QCOMPARE(dlg.NumEdit1->text(), QStringLiteral("13"));
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Return);
            QCOMPARE(dlg.ppViewer1->currentPage(), fx.rep.pageCount()); // 13 is past the end
        });
        QVERIFY(ran);
    }

    void pageBoxTakesThreeDigits()
    {
        // The box does not scroll; a three-digit page number must fit.
        Fixture fx(2000);
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            // Page 41 has to exist, or the number typed next would be cut back to the last page
            // and the check would say nothing about two digits.
            QVERIFY(fx.rep.pageCount() > 40);
            QTest::keyClicks(dlg.NumEdit1, QStringLiteral("41"));
            QTest::keyClick(dlg.NumEdit1, Qt::Key_Return);
            QCOMPARE(dlg.ppViewer1->currentPage(), 41);
            // Selecting the text makes the next digits replace it. The three digits are only typed
            // and not confirmed, so the report needs no page 123.
            dlg.NumEdit1->selectAll();
            QTest::keyClicks(dlg.NumEdit1, QStringLiteral("123"));
            QCOMPARE(dlg.NumEdit1->text(), QStringLiteral("123"));
        });
        QVERIFY(ran);
    }

    void escapeCloses_data()
    {
        // The rows carry names and not widgets, because the window does not exist yet when they
        // are built.
        QTest::addColumn<QString>("where");
        QTest::newRow("page box") << "page box";
        QTest::newRow("zoom box") << "zoom box";
        QTest::newRow("viewer") << "viewer";
    }
    void escapeCloses()
    {
        QFETCH(QString, where);
        Fixture fx;
        TF_Preview dlg;
        bool closed = false;
        const bool ran = runModal(dlg, fx.rep, [&] {
            QWidget* target = dlg.NumEdit1;
            if (where == QLatin1String("zoom box"))
                target = dlg.ComboBox1;
            else if (where == QLatin1String("viewer"))
                target = dlg.ppViewer1;
            target->setFocus(Qt::OtherFocusReason);
            // Makes sure the key press below starts from the control the row names.
            QVERIFY(target->hasFocus());
            QTest::keyClick(target, Qt::Key_Escape);
            // Must be read inside the script. After it, runModal closes a window that is still
            // open, so a check made later would pass whatever Escape did.
            closed = !dlg.isVisible();
        });
        QVERIFY(ran);
        QVERIFY(closed);
    }

    void exitButtonCloses()
    {
        Fixture fx;
        TF_Preview dlg;
        bool closed = false;
        const bool ran = runModal(dlg, fx.rep, [&] {
            QTest::mouseClick(dlg.B_Sair, Qt::LeftButton);
            // Noted before runModal can close the window itself, as in escapeCloses.
            closed = !dlg.isVisible();
        });
        QVERIFY(ran);
        QVERIFY(closed);
    }

    void printWritesTheReport()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        // The check reads the printed file back with two command-line tools; where one of them is
        // missing the test is skipped and does not fail.
        if (pdftotext.isEmpty() || pdfinfo.isEmpty()) QSKIP("poppler-utils not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Fixture fx;
        const QString file = dir.filePath(QStringLiteral("preview.pdf"));
        // Sends the printout into the temporary folder, which is removed with its contents when
        // dir goes out of scope.
        fx.rep.outputFileName = file.toStdString();
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            // Ctrl+P (menu item "Imprime") clicks the print button.
            QTest::keyClick(dlg.NumEdit1, Qt::Key_P, Qt::ControlModifier);
            // Printing must not close the window.
            QVERIFY(dlg.isVisible());
        });
        QVERIFY(ran);
        QVERIFY(QFile::exists(file));

        QProcess info;
        info.start(pdfinfo, {file});
        QVERIFY(info.waitForFinished(10000));
        const QString meta = QString::fromUtf8(info.readAllStandardOutput());
        // Takes the number from a line such as "Pages:   5", with any amount of space in between.
        const QRegularExpression pagesRe(QStringLiteral("Pages:\\s+(\\d+)"));
        const auto m = pagesRe.match(meta);
        QVERIFY(m.hasMatch());
        QCOMPARE(m.captured(1).toInt(), fx.rep.pageCount());

        QProcess text;
        // The final "-" makes pdftotext write to standard output, and -layout keeps the columns of
        // a row on one line.
        text.start(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(10000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        // The space at the end keeps "Linha 10" or "Linha 100" from matching, so the first row
        // itself must be there. It comes from the gap before the number column.
        QVERIFY(out.contains(QStringLiteral("Linha 1 ")));
        QVERIFY(out.contains(QStringLiteral("Linha 200")));
        // arg() fills both places with the same number, so the footer of the last page is looked
        // for, such as "Página 5 de 5".
        QVERIFY(out.contains(QStringLiteral("Página %1 de %1").arg(fx.rep.pageCount())));
    }

    void afterPrintingThePageIsShownAgain()
    {
        // Printing lays the pages out again; the page shown before comes
        // back, scrolled where it was, and the print file offered lies in a
        // folder that exists.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Fixture fx;
        fx.rep.outputFileName = dir.filePath(QStringLiteral("again.pdf")).toStdString();
        TF_Preview dlg;
        const bool ran = runModal(dlg, fx.rep, [&] {
            dlg.ppViewer1->gotoPage(3);
            dlg.ppViewer1->verticalScrollBar()->setValue(bottomOf(dlg.ppViewer1) / 2);
            // Read back from the scroll bar, so the later comparison uses the position really
            // reached.
            const int top = dlg.ppViewer1->verticalScrollBar()->value();
            // Holds the number of top-level entries in the tree. Laying the pages out again must
            // not add a second set of them.
            const int pagesChangedBefore = dlg.TreeEstrutura->topLevelItemCount();
            QTest::mouseClick(dlg.B_Imprime, Qt::LeftButton);
            QVERIFY(QFile::exists(dir.filePath(QStringLiteral("again.pdf"))));
            QCOMPARE(dlg.ppViewer1->currentPage(), 3);
            QCOMPARE(dlg.NumEdit1->text(), QStringLiteral("3"));
            QCOMPARE(dlg.ppViewer1->verticalScrollBar()->value(), top);
            QCOMPARE(dlg.TreeEstrutura->topLevelItemCount(), pagesChangedBefore);
            // printFileName is a separate name from outputFileName: the file written is again.pdf,
            // while the name offered is Report.pdf in an existing folder.
            QVERIFY(!fx.rep.printFileName.empty());
            QVERIFY(QFileInfo(QString::fromStdString(fx.rep.printFileName)).absoluteDir().exists());
            QCOMPARE(QFileInfo(QString::fromStdString(fx.rep.printFileName)).fileName(), QStringLiteral("Report.pdf"));
        });
        QVERIFY(ran);
    }

    void generationFailureKeepsTheWindowOpen()
    {
        Fixture fx;
        // One failure is enough: the generation on opening throws, and the retry later in the
        // script succeeds.
        fx.rows.failures = 1;
        QStringList caught;
        // The handler fills caught, which is declared before the window and so outlives it.
        // cleanup() removes the handler after the test.
        ui::setExceptionHandler([&](const std::exception& e) { caught << QString::fromUtf8(e.what()); });
        TF_Preview dlg;
        const bool ran = runModal(
            dlg, fx.rep,
            [&] {
                // runModal did not wait for the generation, so the script waits here until the
                // error has come through the handler.
                QVERIFY(QTest::qWaitFor([&] { return !caught.isEmpty(); }, 2000));
                QCOMPARE(caught, QStringList{QStringLiteral("Falha ao abrir os dados")});
                QVERIFY(dlg.isVisible());
                QVERIFY(!dlg.IsExecuted());
                // The pipeline threw before the report was finished, so the screen was not told of
                // a generated report.
                QCOMPARE(fx.counter.generated, 0);
                // The next entry into the page box tries again.
                QTest::keyClick(dlg.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
                QVERIFY(dlg.ComboBox1->hasFocus());
                // Ctrl+G moves the focus back to the page box, and that entry starts the second
                // attempt.
                QTest::keyClick(dlg.ComboBox1, Qt::Key_G, Qt::ControlModifier);
                QVERIFY(dlg.NumEdit1->hasFocus());
                QVERIFY(dlg.IsExecuted());
                QCOMPARE(fx.counter.generated, 1);
                QCOMPARE(dlg.ppViewer1->currentPage(), 1);
            },
            false);
        QVERIFY(ran);
    }

    void executeAgainGeneratesAgain()
    {
        // Each showing starts unexecuted.
        Fixture fx;
        // Window and report are the same for both showings and the counter keeps adding up, so 2
        // means exactly one more generation and not a restart of the count.
        TF_Preview dlg;
        QVERIFY(runModal(dlg, fx.rep, [&] { QCOMPARE(fx.counter.generated, 1); }));
        QVERIFY(runModal(dlg, fx.rep, [&] { QCOMPARE(fx.counter.generated, 2); }));
    }

    void workbookButtonAfterTheToolBarsOwnItems()
    {
        TF_Preview dlg;
        // Hidden until a caller can write the workbook.
        QVERIFY(dlg.B_Planilha->isHidden());
        // An empty function is enough, as the button is never clicked here; handing over a writer
        // is what makes it visible.
        dlg.PermitePlanilha([](const std::string&) {});
        QVERIFY(!dlg.B_Planilha->isHidden());
        // The cast gives null for another kind of layout, and the check below ends the test before
        // the pointer is used.
        auto* bar = qobject_cast<QHBoxLayout*>(dlg.ToolBar1->layout());
        QVERIFY(bar);
        QCOMPARE(bar->indexOf(dlg.B_Planilha), bar->indexOf(dlg.B_Navegacao) + 1);
        // Its texts follow the module's language.
        const struct {
            int language;
            const char *caption, *hint;
        } texts[] = {{2, "&Planilla", "Exportar el informe a una planilla"},
                     {3, "&Spreadsheet", "Export the report to a spreadsheet"},
                     {1, "&Planilha", "Exportar o relatório para planilha"}};
        for (const auto& t : texts) {
            ui::setActiveLanguage(t.language);
            QCOMPARE(dlg.B_Planilha->text(), QString::fromUtf8(t.caption));
            QCOMPARE(dlg.B_Planilha->toolTip(), QString::fromUtf8(t.hint));
        }
        // The other texts of the window stay Portuguese.
        ui::setActiveLanguage(3);
        QCOMPARE(dlg.B_Sair->text(), QStringLiteral("&Sair"));
        // The language belongs to the whole process, so it is set back for the tests that follow.
        ui::setActiveLanguage(1);
    }

    void workbookButtonAsksForAFileWritesItAndOffersToShowIt()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A desktop opener of our own on PATH records what it is given.
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QString log = dir.filePath(QStringLiteral("opened.txt"));
        {
            QFile f(bin + QStringLiteral("/xdg-open"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Only %1 is replaced, by the path of the log; $1 and %s are left to the shell. The
            // script writes its first argument without a line break, so the log can later be
            // compared with the file name exactly.
            f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(log).toUtf8());
            f.close();
            // Without execute permission the script would be passed over when the command is
            // looked up on PATH.
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // Our folder comes first, so its xdg-open is found before one installed on the system. The
        // old value is put back at the end of the test.
        qputenv("PATH", bin.toUtf8() + ":" + path);

        QStringList written;
        // Captured by reference below, so the same writer can be switched to failing later in the
        // test.
        bool fails = false;
        TF_Preview dlg;
        dlg.PermitePlanilha([&](const std::string& caminho) {
            if (fails) throw std::runtime_error("Não foi possível gravar o arquivo");
            written << QString::fromStdString(caminho);
        });
        QStringList caught;
        ui::setExceptionHandler([&](const std::exception& e) { caught << QString::fromUtf8(e.what()); });
        // These two objects stand in for the user: one answers message boxes, the other decides
        // how dialogs end. The click() calls below can therefore run through without waiting.
        ui::MessageScript messages;
        ui::ModalScript modals;
        QString chosen; // empty: the dialog is cancelled
        QString suffix;
        modals.onShow = [&](QDialog& d) {
            auto* f = qobject_cast<QFileDialog*>(&d);
            // Ends the dialog as cancelled when no name is set, and also when something other than
            // a file dialog appears.
            if (!f || chosen.isEmpty()) return int(QDialog::Rejected);
            // Kept for a check further down, which shows that the extension comes from the
            // dialog's default suffix and not from the chosen name.
            suffix = f->defaultSuffix();
            f->selectFile(chosen);
            return int(QDialog::Accepted);
        };
        // The whole text is compared, including the space before the line break.
        const char* pergunta = "Exportação concluída! \r\nDeseja visualizar a planilha?";

        // Cancelled: nothing written, nothing asked.
        dlg.B_Planilha->click();
        QVERIFY(written.isEmpty());
        QVERIFY(messages.shown().empty());
        // The file dialog did appear and was cancelled; the empty lists above would also result
        // from a button that did nothing.
        QCOMPARE(modals.shown().size(), size_t(1));

        // A name without extension gets ".xlsx"; answered No: not shown.
        chosen = dir.filePath(QStringLiteral("estoque"));
        // The answer has to be ready before the click, because the question comes up while click()
        // is still running.
        messages.answer(ui::MsgResult::No);
        dlg.B_Planilha->click();
        QCOMPARE(suffix, QStringLiteral("xlsx"));
        // "estoque" was chosen and "estoque.xlsx" reached the writer.
        QCOMPARE(written, QStringList{chosen + QStringLiteral(".xlsx")});
        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(QString::fromStdString(messages.shown()[0].text), QString::fromUtf8(pergunta));
        QCOMPARE(QString::fromStdString(messages.shown()[0].title), QStringLiteral(".:: Processo Concluído ::."));
        QVERIFY(messages.shown()[0].icon == ui::MsgIcon::Question);
        // The opener leaves a log when it runs, so a missing log shows that answering No started
        // nothing.
        QVERIFY(!QFile::exists(log));

        // Answered Yes: the file goes to the desktop's spreadsheet program.
        messages.answer(ui::MsgResult::Yes);
        dlg.B_Planilha->click();
        // The opener runs as a process of its own and may finish after click() has returned, so
        // its log is waited for.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(log); }, 5000));
        QFile opened(log);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(opened.readAll()), chosen + QStringLiteral(".xlsx"));

        // A failing write reaches the application's handler; nothing asked.
        fails = true;
        // Forgets the two questions asked so far, so that the empty list below speaks for the
        // failing click alone.
        messages.clear();
        dlg.B_Planilha->click();
        QCOMPARE(caught, QStringList{QStringLiteral("Não foi possível gravar o arquivo")});
        QVERIFY(messages.shown().empty());
        // After a failed write the button must still be usable for another try.
        QVERIFY(dlg.B_Planilha->isEnabled());
        qputenv("PATH", path);
    }
};

// Supplies main() with an application object and runs the slots of PreviewTest. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(PreviewTest)
#include "test_preview.moc"
