// TNumEdit as a real widget: typed keys, focus changes, clicks and painting
// go through Qt's own event delivery on the offscreen platform.  Separators
// are fixed to a comma for decimals and a full stop for thousands.
#include "kit/NumEdit.h"
#include "support/number_cases.h"
#include "support/user_text.h"
#include "text/numbers.h"
#include "ui/guard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {
// Counts the control's beeps. countBeep is handed over as a plain function, which can carry no
// state of its own, so the count has to live at file scope.
int g_beeps = 0;
void countBeep() { ++g_beeps; }

// Bounding box of the dark (text) pixels of an image.
QRect inkBox(const QImage& img)
{
    // Starts as a null rectangle, and uniting a null QRect with a pixel yields just that pixel. An
    // image without dark pixels therefore returns a null box, which callers have to test before
    // they trust its edges or width.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100) box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

// QtTest runs the private slots: initTestCase once, init before each test function and data row,
// and a slot ending in _data to supply rows for the function it is named after. Tests that need
// focus, painting or keys build their own Window, wait for it to become active, then drive the
// number box and compare text, caret, selection, callbacks and beeps. Value and format tests use a
// bare TNumEdit or formatFixed. Separators, beep hook, exception handler and default locale are
// shared by the whole process, so a test that changes one has to put it back.
class NumEditTest : public QObject {
    Q_OBJECT

    // A window with the control and a plain edit to move the focus to.
    struct Window {
        // Owns both edits as their Qt parent, so they are deleted with it and the raw pointers
        // below must not be deleted by hand. The widget also makes Window non-copyable, which
        // keeps the captured this in the callbacks valid.
        QWidget w;
        TNumEdit* num = nullptr;
        QLineEdit* other = nullptr;
        // The constructor wires only enters and exits. A test that wants outOfRange counted
        // installs OnOutOfRange itself, because the mere presence of that handler changes what the
        // control does.
        int enters = 0, exits = 0, outOfRange = 0;
        Window()
        {
            auto* lay = new QVBoxLayout(&w);
            // The plain edit comes first, so that the window's first focus
            // does not land in the control under test.
            other = new QLineEdit(&w);
            num = new TNumEdit(&w);
            num->setObjectName(QStringLiteral("NumEdit1"));
            lay->addWidget(other);
            lay->addWidget(num);
            // The number box comes last in the chain, so Tab pressed in it wraps round to the
            // plain edit. The range tests rely on this to leave by keyboard.
            QWidget::setTabOrder(other, num);
            num->OnEnter = [this](TNumEdit*) { ++enters; };
            num->OnExit = [this](TNumEdit*) { ++exits; };
            w.resize(240, 90);
            w.show();
            QApplication::setActiveWindow(&w);
        }
        // Focus in by the keyboard, as Tab would bring it.
        void enter() { num->setFocus(Qt::TabFocusReason); }
        void leave() { other->setFocus(Qt::TabFocusReason); }
        // Has to succeed before a test moves the focus: in an inactive window setFocus only
        // records the wish and hasFocus stays false. It also confirms that the plain edit holds
        // the focus, so a later enter() is a real entry.
        bool active()
        {
            if (!QTest::qWaitForWindowActive(&w)) return false;
            return other->hasFocus();
        }
    };

private slots:
    void initTestCase()
    {
        // Fixing the separators makes the expected strings independent of the machine's locale.
        // Almost every literal below assumes this pair.
        setNumberSeparators(u',', u'.');
        setNumEditBeep(&countBeep);
    }
    // Runs again for each data row, but not between the rounds of a loop inside one test. Such
    // loops have to clear the counter themselves.
    void init() { g_beeps = 0; }

    // ---- construction and unfocused display --------------------------------
    void newControlShowsZeroRightAligned()
    {
        Window win;
        QVERIFY(win.active());
        // The text is empty while the display reads 0,00: what is shown is formatted from the
        // value and not copied from the text.
        QCOMPARE(win.num->text(), QString());
        QCOMPARE(win.num->Decimals(), 2);
        QVERIFY(win.num->ShowSeparator());
        QCOMPARE(win.num->Alignment(), TNumEdit::taRightJustify);
        QCOMPARE(double(win.num->Value()), 0.0);
        QVERIFY(!win.num->hasFocus());
        QCOMPARE(win.num->DisplayText(), QStringLiteral("0,00"));

        QImage img(win.num->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        win.num->render(&img);
        // Three pixels are cut from each side so that a dark frame is not taken for text. The copy
        // has its own origin, so ink positions are relative to the cropped image.
        const QRect ink = inkBox(img.copy(img.rect().adjusted(3, 3, -3, -3)));
        QVERIFY(!ink.isNull());
        QVERIFY2(ink.left() > win.num->width() / 2,
                 qPrintable(QStringLiteral("text starts at %1 of %2").arg(ink.left()).arg(win.num->width())));
    }

    void paintedAlignment_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::newRow("left") << int(TNumEdit::taLeftJustify);
        QTest::newRow("right") << int(TNumEdit::taRightJustify);
        QTest::newRow("centre") << int(TNumEdit::taCenter);
    }
    void paintedAlignment()
    {
        QFETCH(int, alignment);
        Window win;
        QVERIFY(win.active());
        // The alignment travels through the data table as an int and is turned back into the enum
        // here.
        win.num->SetAlignment(TNumEdit::TAlignment(alignment));
        win.num->SetValue(7);
        QImage img(win.num->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        win.num->render(&img);
        const QRect ink = inkBox(img.copy(img.rect().adjusted(3, 3, -3, -3)));
        QVERIFY(!ink.isNull());
        // Width of the cropped image, three pixels less on each side. In an image 206 wide, w is
        // 200, so right-aligned ink must end beyond 190 and centred ink must have its middle
        // between 97 and 103. The slack leaves room for text margins and uneven glyph edges.
        const int w = img.width() - 6;
        const int mid = (ink.left() + ink.right()) / 2;
        switch (alignment) {
        case TNumEdit::taLeftJustify: QVERIFY2(ink.left() < 10, qPrintable(QString::number(ink.left()))); break;
        case TNumEdit::taRightJustify: QVERIFY2(ink.right() > w - 10, qPrintable(QString::number(ink.right()))); break;
        default: QVERIFY2(qAbs(mid - w / 2) <= 3, qPrintable(QString::number(mid)));
        }
    }

    void paintShowsFormattedValueOnlyWhenUnfocused()
    {
        // The painted number differs from the raw text: grouped when
        // unfocused, the plain text while focused.
        Window win;
        QVERIFY(win.active());
        win.num->SetValue(1234567);
        QImage unfocused(win.num->size(), QImage::Format_RGB32);
        unfocused.fill(Qt::white);
        win.num->render(&unfocused);
        win.enter();
        QVERIFY(win.num->hasFocus());
        // Entering selects the whole number, and a dark selection highlight would count as ink.
        // Clearing it leaves the glyphs to be measured.
        win.num->deselect();
        win.num->setCursorPosition(0);
        QImage focused(win.num->size(), QImage::Format_RGB32);
        focused.fill(Qt::white);
        win.num->render(&focused);
        const QRect a = inkBox(unfocused.copy(unfocused.rect().adjusted(3, 3, -3, -3)));
        const QRect b = inkBox(focused.copy(focused.rect().adjusted(3, 3, -3, -3)));
        // Without this check a focused box that painted nothing would pass, since a null box has
        // width 0 and any unfocused text is wider than that.
        QVERIFY(!a.isNull() && !b.isNull());
        // "1.234.567,00" is wider than "1234567,00".
        QVERIFY2(a.width() > b.width(), qPrintable(QStringLiteral("%1 vs %2").arg(a.width()).arg(b.width())));
    }

    // ---- value of the text --------------------------------------------------
    void valueOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // These rows fix how text is read: thousands separators are skipped, and the first comma
        // is the decimal one. "1.234,5" gives 1234.5.
        QTest::newRow("grouped") << "1.234,5" << 1234.5;
        // A minus counts only as the very first character. Here it is dropped and the digits on
        // both sides join to 125; in " -7" further down the leading blank already makes it
        // positive.
        QTest::newRow("minus inside") << "12-5" << 125.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("negative") << "-15,00" << -15.0;
        QTest::newRow("lone minus") << "-" << 0.0;
        // Later commas are skipped but their digits still count, so "1,2,3" reads as 1,23.
        QTest::newRow("first separator only") << "1,2,3" << 1.23;
        QTest::newRow("separator alone") << "," << 0.0;
        // The text equal to the control's object name counts as zero, although its digit alone
        // would give 1. The next row shows that the whole text must match: "NumEdit12" is read by
        // its digits as 12.
        QTest::newRow("own name") << "NumEdit1" << 0.0;
        QTest::newRow("name with digits elsewhere") << "NumEdit12" << 12.0;
        QTest::newRow("minus not first") << " -7" << 7.0;
        QTest::newRow("pasted with blanks") << "-1 000,25" << -1000.25;
    }
    void valueOfText()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        TNumEdit e;
        e.setObjectName(QStringLiteral("NumEdit1"));
        e.setText(text);
        // QCOMPARE compares doubles with a relative tolerance. Around zero that leaves no slack,
        // so the rows expecting 0.0 need an exact zero.
        QCOMPARE(double(e.Value()), value);
    }

    void formats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << 2 << true << "0,00";
        QTest::newRow("grouped") << 1234.5 << 2 << true << "1.234,50";
        QTest::newRow("plain") << 1234.5 << 2 << false << "1234,50";
        QTest::newRow("millions negative") << -1234567.891 << 2 << true << "-1.234.567,89";
        // 0.125 is exactly representable in binary, so this is a true half. Rounding halves to
        // even would give 0,12 here, and 2 instead of 3 in the next row.
        QTest::newRow("half up exact") << 0.125 << 2 << false << "0,13";
        QTest::newRow("no decimals rounds up") << 2.5 << 0 << true << "3";
        // Rounding has to come before grouping: 999.995 becomes 1000.00 and only then needs a
        // thousands separator.
        QTest::newRow("carry into thousands") << 999.995 << 2 << true << "1.000,00";
        // The sign is decided after rounding. -0.004 rounds to zero at two decimals and must not
        // appear as "-0,00".
        QTest::newRow("tiny negative has no sign") << -0.004 << 2 << false << "0,00";
        QTest::newRow("negative zero") << -0.0 << 2 << false << "0,00";
        QTest::newRow("three decimals") << 0.5 << 3 << false << "0,500";
        QTest::newRow("hundred") << 100.0 << 0 << true << "100";
        // A number this large switches to exponent form, which keeps the decimal comma but is not
        // padded to the requested two decimals.
        QTest::newRow("too long for fixed") << 1.5e21 << 2 << false << "1,5E+21";
    }
    void formats()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(bool, grouped);
        QFETCH(QString, expected);
        // A thousands separator of 0 turns grouping off.
        QCOMPARE(formatFixed(value, decimals, u',', grouped ? u'.' : 0), expected);
    }
    // The table every printing path agrees on: a value set from a double (as
    // read from the database) and the same value typed by the user.
    void sharedRoundingTable()
    {
        for (const auto& c : numbercases::kRounding) {
            const std::string value(c.value);
            const QString expected = QString::fromUtf8(c.expected.data(), qsizetype(c.expected.size()));
            TNumEdit e;
            e.SetDecimals(std::uint8_t(c.decimals));
            e.SetValue(text::readDecimal(value).value());
            QVERIFY2(e.DisplayText() == expected, value.c_str());
            QCOMPARE(formatFixed(text::readDecimal(value).value(), c.decimals, u',', u'.'), expected);
            // The second half goes through text. Four decimals are set first, then the text; the
            // last SetDecimals rewrites that text from its value, so this call does the rounding
            // under test.
            e.SetDecimals(4);
            // The table writes a decimal point, but with the current separators a full stop marks
            // thousands: left as it is, "1.005" would be read as 1005.
            e.setText(QString::fromStdString(value).replace(QLatin1Char('.'), QLatin1Char(',')));
            e.SetDecimals(std::uint8_t(c.decimals));
            QVERIFY2(e.DisplayText() == expected, value.c_str());
        }
    }

    void roundsTheDecimalDigitsHalfUp()
    {
        // 1.005 read from the text is just above or below the half; the
        // decimal digits decide, as a user reads them.
        TNumEdit e;
        // The double nearest to 1.005 is slightly smaller, about 1.0049999999999999, so rounding
        // the binary value would give 1,00.
        e.setText(QStringLiteral("1,005"));
        QCOMPARE(e.DisplayText(), QStringLiteral("1,01"));
        // Halves move away from zero for negatives too: -2,675 becomes -2,68 and not -2,67.
        e.setText(QStringLiteral("-2,675"));
        QCOMPARE(e.DisplayText(), QStringLiteral("-2,68"));
        // Guards against rounding twice. Going through three decimals first would turn 2,674999
        // into 2,675 and then into 2,68.
        e.setText(QStringLiteral("2,674999"));
        QCOMPARE(e.DisplayText(), QStringLiteral("2,67"));
    }

    void separatorsFollowTheLocaleUnlessSet()
    {
        // setDefault changes the locale for the whole process, so the old default is kept and put
        // back. The fixed separators are also set again at the end, because later tests expect
        // them.
        const QLocale saved;
        resetNumberSeparators();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(numberSeparators().decimal, u',');
        QCOMPARE(numberSeparators().thousands, u'.');
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(numberSeparators().decimal, u'.');
        TNumEdit e;
        e.setText(QStringLiteral("1,234.5"));
        QCOMPARE(double(e.Value()), 1234.5);
        QCOMPARE(e.DisplayText(), QStringLiteral("1,234.50"));
        QLocale::setDefault(saved);
        // The text is read with the separators of the moment.
        setNumberSeparators(u',', u'.');
        // The text is still "1,234.5", but now the comma is the decimal separator and the full
        // stop is skipped, so the same characters read as 1.2345.
        QCOMPARE(double(e.Value()), 1.2345);
        QCOMPARE(e.DisplayText(), QStringLiteral("1,23"));
    }

    // ---- focus ---------------------------------------------------------------
    void enteringRewritesAndSelectsAll()
    {
        Window win;
        QVERIFY(win.active());
        win.num->setText(QStringLiteral("1.234,5"));
        QCOMPARE(double(win.num->Value()), 1234.5);
        QCOMPARE(win.num->DisplayText(), QStringLiteral("1.234,50"));
        win.enter();
        QVERIFY(win.num->hasFocus());
        // Entering rewrites the text from its value: grouping goes and the decimals are filled up,
        // so "1.234,5" becomes "1234,50", all of it selected.
        QCOMPARE(win.num->text(), QStringLiteral("1234,50"));
        QCOMPARE(win.num->selectedText(), QStringLiteral("1234,50"));
        QCOMPARE(win.enters, 1);
        win.leave();
        QCOMPARE(win.exits, 1);
        QVERIFY(win.other->hasFocus());
    }

    void firstClickSelectsAll()
    {
        Window win;
        QVERIFY(win.active());
        win.num->SetValue(15);
        win.other->setFocus();
        // Twelve pixels from the right edge, where right-aligned digits are drawn. An ordinary
        // click there would only place the caret, so a full selection shows that the entering
        // click is treated differently.
        const QPoint inside(win.num->width() - 12, win.num->height() / 2);
        QTest::mouseClick(win.num, Qt::LeftButton, {}, inside);
        QVERIFY(win.num->hasFocus());
        QCOMPARE(win.num->selectedText(), QStringLiteral("15,00"));
        QCOMPARE(win.enters, 1);
        // A second click is an ordinary click: it places the caret.
        QTest::mouseClick(win.num, Qt::LeftButton, {}, inside);
        QVERIFY(!win.num->hasSelectedText());
    }

    // ---- typed characters ----------------------------------------------------
    void typing_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // The caret counts characters before it, so 0 is in front of the first one and, in
        // "12,00", 3 is just behind the comma.
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key"); // Qt::Key
        QTest::addColumn<QString>("typed"); // the key's text
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        QTest::addColumn<int>("beeps");

        QTest::newRow("full stop types comma") << 2 << "12" << 2 << int(Qt::Key_Period) << "."
                                               << "12," << 3 << 0;
        // With a comma already present, a separator key changes no text. It moves the caret just
        // behind the existing comma, from either side of the keyboard's two separators, and is not
        // refused.
        QTest::newRow("second comma jumps") << 2 << "12,00" << 1 << int(Qt::Key_Comma) << ","
                                            << "12,00" << 3 << 0;
        QTest::newRow("second full stop jumps") << 2 << "12,00" << 0 << int(Qt::Key_Period) << "."
                                                << "12,00" << 3 << 0;
        // The comma would make "1,234", which has one decimal too many, so the tail is cut to
        // "1,23".
        QTest::newRow("separator cuts long tail") << 2 << "1234" << 1 << int(Qt::Key_Comma) << ","
                                                  << "1,23" << 2 << 0;
        QTest::newRow("separator short tail kept") << 2 << "1234" << 2 << int(Qt::Key_Comma) << ","
                                                   << "12,34" << 3 << 0;
        QTest::newRow("decimals full at end") << 2 << "1,23" << 4 << int(Qt::Key_4) << "4"
                                              << "1,23" << 4 << 1;
        // With the decimals full, a new digit pushes the last one out: 9 behind the comma gives
        // "1,923", cut to "1,92". At the very end, as in the row above, nothing can move on and
        // the key is refused.
        QTest::newRow("behind comma") << 2 << "1,23" << 2 << int(Qt::Key_9) << "9"
                                      << "1,92" << 3 << 0;
        QTest::newRow("between decimals") << 2 << "1,23" << 3 << int(Qt::Key_9) << "9"
                                          << "1,29" << 4 << 0;
        QTest::newRow("decimals not full") << 2 << "1,2" << 3 << int(Qt::Key_5) << "5"
                                           << "1,25" << 4 << 0;
        QTest::newRow("integer digit free") << 2 << "1,23" << 1 << int(Qt::Key_7) << "7"
                                            << "17,23" << 2 << 0;
        QTest::newRow("backspace in decimals") << 2 << "1,23" << 3 << int(Qt::Key_Backspace) << ""
                                               << "1,3" << 2 << 0;
        QTest::newRow("backspace at end") << 2 << "1,23" << 4 << int(Qt::Key_Backspace) << ""
                                          << "1,2" << 3 << 0;
        // Minus toggles the sign wherever the caret stands, and the caret keeps its place between
        // the same digits. It moves by one as the sign comes or goes, except at position 0, which
        // has nothing to its left.
        QTest::newRow("minus on positive") << 2 << "15,00" << 2 << int(Qt::Key_Minus) << "-"
                                           << "-15,00" << 3 << 0;
        QTest::newRow("minus on negative") << 2 << "-15,00" << 3 << int(Qt::Key_Minus) << "-"
                                           << "15,00" << 2 << 0;
        QTest::newRow("minus on negative at start") << 2 << "-15,00" << 0 << int(Qt::Key_Minus) << "-"
                                                    << "15,00" << 0 << 0;
        // Zero takes no sign, but the key is not refused either: no change and no beep.
        QTest::newRow("minus on zero") << 2 << "0,00" << 1 << int(Qt::Key_Minus) << "-"
                                       << "0,00" << 1 << 0;
        // Accepting the digit would give "5-15,00", where the minus is no longer first and the
        // value would lose its sign.
        QTest::newRow("digit before minus") << 2 << "-15,00" << 0 << int(Qt::Key_5) << "5"
                                            << "-15,00" << 0 << 1;
        QTest::newRow("letter") << 2 << "15" << 2 << int(Qt::Key_A) << "a"
                                << "15" << 2 << 1;
        QTest::newRow("blank") << 2 << "15" << 2 << int(Qt::Key_Space) << " "
                               << "15" << 2 << 1;
        QTest::newRow("enter is no character") << 2 << "15" << 2 << int(Qt::Key_Return) << "\r"
                                               << "15" << 2 << 1;
        QTest::newRow("no decimals refuses comma") << 0 << "12" << 2 << int(Qt::Key_Comma) << ","
                                                   << "12" << 2 << 1;
        QTest::newRow("no decimals refuses full stop") << 0 << "12" << 1 << int(Qt::Key_Period) << "."
                                                       << "12" << 1 << 1;
        QTest::newRow("no decimals digit") << 0 << "12" << 2 << int(Qt::Key_3) << "3"
                                           << "123" << 3 << 0;
    }
    void typing()
    {
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        QFETCH(int, beeps);

        Window win;
        QVERIFY(win.active());
        // The order matters. SetDecimals rewrites the text, and entering rewrites and selects it,
        // so the row's text goes in after both and the caret last.
        win.num->SetDecimals(std::uint8_t(decimals));
        win.enter();
        win.num->setText(text);
        win.num->setCursorPosition(caret);
        // A leftover selection would be replaced by the key, and the row would test something
        // else.
        QVERIFY(!win.num->hasSelectedText());
        g_beeps = 0;
        QTest::keyClick(win.num, Qt::Key(key), Qt::NoModifier);
        Q_UNUSED(typed);
        QCOMPARE(win.num->text(), after);
        QCOMPARE(win.num->cursorPosition(), caretAfter);
        QCOMPARE(g_beeps, beeps);
    }

    void minusWithAllSelectedReplacesText()
    {
        Window win;
        QVERIFY(win.active());
        win.num->SetValue(15);
        win.enter();
        QCOMPARE(win.num->selectedText(), QStringLiteral("15,00"));
        // With everything selected, minus replaces the number instead of toggling its sign;
        // toggling would give "-15,00".
        QTest::keyClick(win.num, Qt::Key_Minus);
        QCOMPARE(win.num->text(), QStringLiteral("-"));
        QCOMPARE(double(win.num->Value()), 0.0);
        // ...and the number typed after it is negative.
        QTest::keyClicks(win.num, QStringLiteral("42"));
        QCOMPARE(double(win.num->Value()), -42.0);
    }

    void pastedAndDroppedTextKeepsOnlyWhatANumberIsWrittenWith_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters") << "abc"
                                 << "";
        // Letters, the currency sign and blanks go, but the thousands separator stays in the text,
        // since it can be part of a written number.
        QTest::newRow("a price") << "R$ 1.234,50"
                                 << "1.234,50";
        QTest::newRow("negative, blanks") << "- 12 a"
                                          << "-12";
        QTest::newRow("plain") << "42,5"
                               << "42,5";
    }

    void pastedAndDroppedTextKeepsOnlyWhatANumberIsWrittenWith()
    {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        Window win;
        QVERIFY(win.active());
        win.enter();
        win.num->selectAll();
        QGuiApplication::clipboard()->setText(given);
        QTest::keyClick(win.num, Qt::Key_V, Qt::ControlModifier); // through the box's own key rules
        QCOMPARE(win.num->text(), kept);
        // Emptied so that the next comparison shows the result of the drop and not what the paste
        // left behind.
        win.num->clear();
        QVERIFY(testsupport::dropText(win.num, given));
        QCOMPARE(win.num->text(), kept);
    }

    void typingAfterEnteringReplacesTheNumber()
    {
        Window win;
        QVERIFY(win.active());
        win.num->SetValue(15);
        win.enter();
        QTest::keyClicks(win.num, QStringLiteral("3.5"));
        QCOMPARE(win.num->text(), QStringLiteral("3,5"));
        win.leave();
        QCOMPARE(win.num->DisplayText(), QStringLiteral("3,50"));
    }

    void keyPressHandlerComesFirst()
    {
        Window win;
        QVERIFY(win.active());
        win.enter();
        win.num->setText(QString());
        win.num->OnKeyPress = [](TNumEdit*, char16_t& k) {
            if (k == u'x')
                k = u'7'; // changed: the changed character is typed
            else if (k == u'5')
                k = 0; // cleared: nothing happens, no beep
        };
        // An x would normally be refused with a beep. None is counted, so the control judges the
        // character the handler left and not the key pressed. The 5 is a valid digit that vanishes
        // because the handler set it to 0.
        QTest::keyClicks(win.num, QStringLiteral("1x5"));
        QCOMPARE(win.num->text(), QStringLiteral("17"));
        QCOMPARE(g_beeps, 0);
    }

    void keyDownHandlerSeesKeysAndMaySwallow()
    {
        Window win;
        QVERIFY(win.active());
        win.enter();
        win.num->setText(QStringLiteral("12"));
        win.num->setCursorPosition(2);
        QList<int> seen;
        win.num->OnKeyDown = [&](TNumEdit*, int& key, Qt::KeyboardModifiers) {
            // Recorded before the key is cleared, so the swallowed 9 still appears in the list.
            seen << key;
            if (key == Qt::Key_9) key = 0;
        };
        QTest::keyClick(win.num, Qt::Key_Home);
        QTest::keyClick(win.num, Qt::Key_9);
        QTest::keyClick(win.num, Qt::Key_3);
        QCOMPARE(seen, (QList<int>{Qt::Key_Home, Qt::Key_9, Qt::Key_3}));
        QCOMPARE(win.num->text(), QStringLiteral("312")); // Home moved the caret; 9 swallowed
    }

    void handlerExceptionsStayInside()
    {
        Window win;
        QVERIFY(win.active());
        QStringList caught;
        // The handler is shared by the process and holds a reference to the local list, so it has
        // to be taken out again before that list goes away.
        ui::setExceptionHandler([&](const std::exception& e) { caught << QString::fromUtf8(e.what()); });
        win.num->OnEnter = [](TNumEdit*) { throw std::runtime_error("enter failed"); };
        win.num->OnKeyPress = [](TNumEdit*, char16_t&) { throw std::runtime_error("key failed"); };
        win.num->SetValue(3);
        win.enter();
        QCOMPARE(win.num->selectedText(), QStringLiteral("3,00")); // entering work finished
        QTest::keyClick(win.num, Qt::Key_8);
        QCOMPARE(win.num->text(), QStringLiteral("8")); // the key still went on
        ui::resetExceptionHandler();
        QCOMPARE(caught, (QStringList{"enter failed", "key failed"}));
    }

    void clipboardKeysStillWork()
    {
        Window win;
        QVERIFY(win.active());
        win.num->SetValue(12.5);
        win.enter();
        QTest::keyClick(win.num, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("12,50"));
        QTest::keyClick(win.num, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(win.num->text(), QString());
        QTest::keyClick(win.num, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(win.num->text(), QStringLiteral("12,50"));
        QCOMPARE(g_beeps, 0);
        // Other control keys are refused.
        QTest::keyClick(win.num, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(g_beeps, 1);
    }

    void windowShortcutsWinOverTheBox()
    {
        Window win;
        QVERIFY(win.active());
        QAction act(&win.w);
        // Ctrl+Z is undo in a QLineEdit, which normally claims the key ahead of a window shortcut.
        // The action fires only if the box lets it pass.
        act.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
        win.w.addAction(&act);
        int fired = 0;
        connect(&act, &QAction::triggered, [&] { ++fired; });
        win.enter();
        QTest::keyClick(win.num, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fired, 1);
    }

    void typingStopsAtTheVisibleWidth()
    {
        Window win;
        QVERIFY(win.active());
        // No decimals, so the limit on decimal digits cannot be what refuses a key. Only the width
        // is left to stop the typing.
        win.num->SetDecimals(0);
        win.num->setFixedWidth(40);
        QFont f = win.num->font();
        f.setBold(true);
        f.setPointSize(10);
        win.num->setFont(f);
        win.enter();
        QTest::keyClicks(win.num, QStringLiteral("123456789012"));
        const int n = win.num->text().size();
        // The exact count depends on the font available, so the test asks only that some digits
        // fit and not all twelve.
        QVERIFY2(n >= 1 && n < 12, qPrintable(win.num->text()));
        // One beep for each refused digit: if 4 fit, 8 beeps are due. The next check adds that
        // once a digit is refused, the later ones are too, leaving an unbroken start of the
        // sequence.
        QCOMPARE(g_beeps, 12 - n);
        QCOMPARE(win.num->text(), QStringLiteral("123456789012").left(n));
    }

    // ---- setters -------------------------------------------------------------
    void settersRewriteTheText()
    {
        Window win;
        QVERIFY(win.active());
        win.num->setText(QStringLiteral("1,5"));
        win.num->SetDecimals(3);
        QCOMPARE(win.num->text(), QStringLiteral("1,500"));
        win.num->SetValue(-2.5);
        QCOMPARE(win.num->text(), QStringLiteral("-2,500"));
        win.enter();
        // The selection made on entering is cleared, so the one found afterwards must come from
        // the setter.
        win.num->deselect();
        win.num->SetValue(8);
        QCOMPARE(win.num->selectedText(), QStringLiteral("8,000"));
        win.num->deselect();
        win.num->SetDecimals(0);
        QCOMPARE(win.num->selectedText(), QStringLiteral("8"));
    }

    // ---- range check on leaving ----------------------------------------------
    void rangeCheck_data()
    {
        QTest::addColumn<double>("minValue");
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passes");
        QTest::newRow("below") << 1.0 << 10.0 << "0,50" << false;
        QTest::newRow("upper bound") << 1.0 << 10.0 << "10,00" << true;
        QTest::newRow("lower bound") << 1.0 << 10.0 << "1,00" << true;
        QTest::newRow("above") << 1.0 << 10.0 << "10,01" << false;
        // A maximum of 0 is a real bound as soon as the minimum is not 0. No number is both at
        // least 5 and at most 0, so even 5 itself is refused.
        QTest::newRow("min only, equal") << 5.0 << 0.0 << "5,00" << false;
        QTest::newRow("min only, zero") << 5.0 << 0.0 << "0,00" << false;
        QTest::newRow("min only, negative") << 5.0 << 0.0 << "-3" << false;
        // Both bounds at 0 mean that no check is made, so -99 may leave.
        QTest::newRow("no range") << 0.0 << 0.0 << "-99" << true;
        QTest::newRow("negative range") << -10.0 << 0.0 << "-5" << true;
    }
    void rangeCheck()
    {
        QFETCH(double, minValue);
        QFETCH(double, maxValue);
        QFETCH(QString, text);
        QFETCH(bool, passes);
        // Each row runs twice because a handler replaces the beep: a refused value calls
        // OnOutOfRange once and stays silent, or beeps once when no handler is set.
        for (bool withHandler : {true, false}) {
            Window win;
            QVERIFY(win.active());
            int otherEntered = 0;
            struct Spy : QObject {
                int* n;
                explicit Spy(int* c) : n(c) { }
                bool eventFilter(QObject*, QEvent* e) override
                {
                    if (e->type() == QEvent::FocusIn) ++*n;
                    return false;
                }
            } spy(&otherEntered);
            win.other->installEventFilter(&spy);
            if (withHandler)
                win.num->OnOutOfRange = [&](TNumEdit* s) {
                    // A failed comparison returns from the lambda only, before the count goes up,
                    // so the count checked below would then be wrong as well.
                    QCOMPARE(s, win.num);
                    ++win.outOfRange;
                };
            win.num->SetMinValue(minValue);
            win.num->SetMaxValue(maxValue);
            win.enter();
            win.num->setText(text);
            g_beeps = 0;
            QTest::keyClick(win.num, Qt::Key_Tab);
            if (passes) {
                QVERIFY(win.other->hasFocus());
                QCOMPARE(win.exits, 1);
                QCOMPARE(win.outOfRange, 0);
                QCOMPARE(g_beeps, 0);
            } else {
                QVERIFY(win.num->hasFocus());
                QCOMPARE(win.exits, 0);
                QCOMPARE(win.enters, 1); // staying is no new entry
                // The refused text is selected exactly as entered: "-3" stays "-3" and is not
                // rewritten to "-3,00".
                QCOMPARE(win.num->selectedText(), text);
                QCOMPARE(win.outOfRange, withHandler ? 1 : 0);
                QCOMPARE(g_beeps, withHandler ? 0 : 1);
                QVERIFY(!win.other->hasFocus());
                // The user corrects the value and leaves.
                win.num->SetValue(minValue == 5.0 && maxValue == 0.0 ? 5 : minValue);
                // The bounds themselves are allowed, so setting the value to the minimum is enough
                // to leave.
                QTest::keyClick(win.num, Qt::Key_Tab);
                if (minValue == 5.0 && maxValue == 0.0) {
                    QVERIFY(win.num->hasFocus()); // nothing can pass
                } else {
                    QVERIFY(win.other->hasFocus());
                    QCOMPARE(win.exits, 1);
                }
            }
        }
    }

    void closingOrDestroyingTheWindowIsNoLeaving()
    {
        // An out-of-range value must not hold a window that goes away.
        int outOfRange = 0, exits = 0;
        // Held by pointer so that the test can destroy the window at a chosen moment and still
        // check the counts afterwards.
        auto win = std::make_unique<Window>();
        QVERIFY(win->active());
        win->num->SetMinValue(1);
        win->num->SetMaxValue(10);
        // Counts into locals, because the Window's own counters are gone once it has been
        // destroyed.
        win->num->OnOutOfRange = [&](TNumEdit*) { ++outOfRange; };
        win->num->OnExit = [&](TNumEdit*) { ++exits; };
        win->enter();
        win->num->setText(QStringLiteral("50"));
        win->w.close();
        QVERIFY(!win->w.isVisible());
        QCOMPARE(outOfRange, 0);
        QCOMPARE(exits, 0);
        // Shown and focused again so that destruction is tested with the focus inside the box,
        // still holding the value that was refused nothing on closing.
        win->w.show();
        QApplication::setActiveWindow(&win->w);
        QVERIFY(QTest::qWaitForWindowActive(&win->w));
        win->num->setFocus(Qt::TabFocusReason);
        QVERIFY(win->num->hasFocus());
        win.reset();
        QCOMPARE(outOfRange, 0);
        QCOMPARE(exits, 0);
    }

    void switchingWindowsIsNoLeaving()
    {
        Window win;
        QVERIFY(win.active());
        win.num->SetMinValue(1);
        win.num->SetMaxValue(10);
        win.enter();
        win.num->setText(QStringLiteral("50"));
        QWidget second;
        second.resize(100, 50);
        second.show();
        QApplication::setActiveWindow(&second);
        QVERIFY(QTest::qWaitForWindowActive(&second));
        QVERIFY(!win.num->hasFocus());
        QCOMPARE(win.exits, 0);
        QCOMPARE(g_beeps, 0);
        // Without focus the box shows the formatted value, while its text stays "50" as entered.
        QCOMPARE(win.num->DisplayText(), QStringLiteral("50,00"));
        second.hide();
        QApplication::setActiveWindow(&win.w);
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        QVERIFY(win.num->hasFocus());
        QCOMPARE(win.enters, 1);
        // Coming back is not a new entry: enters stays at 1 and the text is not rewritten to
        // "50,00".
        QCOMPARE(win.num->text(), QStringLiteral("50"));
    }
};

// Supplies main: it creates the application object that widgets need and runs the slots above. The
// class is declared in a .cpp file, so its moc output has to be included here as well.
QTEST_MAIN(NumEditTest)
#include "test_numedit.moc"
