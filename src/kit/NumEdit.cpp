/*
 * A line edit for decimal numbers that derives its value from its text on each call. A typed key
 * passes OnKeyDown, typedChar, OnKeyPress, FilterKey and a width check, in that order, before it
 * is inserted. Entering rewrites the text with fixed decimals; leaving checks the range and then
 * either reports the exit or takes the focus back. Without the focus the control paints its own
 * text, grouped if wished. The separators and the beep are module-wide settings shared by all the
 * edits.
 */
#include "kit/NumEdit.h"

#include "text/format.h"
#include "ui/guard.h"
#include "ui/keys.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

// ---------------------------------------------------------------------------
// Number format
namespace {

// Empty means that the locale decides. As a function static it is ready at first use, even during
// start-up of other units.
std::optional<NumberSeparators>& separatorSetting()
{
    static std::optional<NumberSeparators> s;
    return s;
}

NumEditBeep& beepSlot()
{
    static NumEditBeep b = nullptr;
    return b;
}

void beep()
{
    if (NumEditBeep b = beepSlot())
        b();
    else
        QApplication::beep();
}

// Control characters the way a keyboard delivers them as typed characters.
constexpr char16_t kBackspace = 8;
constexpr char16_t kCtrlC = 3;
constexpr char16_t kCtrlV = 22;
constexpr char16_t kCtrlX = 24;
constexpr char16_t kEnter = 13;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A separator goes in wherever the digits still to come are a multiple of three: 1234567 has 6
// left at index 1 and 3 at index 4, giving 1.234.567. The i > 0 test keeps 123456 from starting
// with one, and a thousands of 0 turns grouping off.
QString groupThousands(const std::string& intDigits, char16_t thousands)
{
    QString out;
    const auto n = intDigits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (thousands && i > 0 && (n - i) % 3 == 0) out += QChar(thousands);
        out += QLatin1Char(intDigits[i]);
    }
    return out;
}

// Key event -> the typed character it stands for (0: not a character; the
// edit's own key handling deals with it).
char16_t typedChar(const QKeyEvent* e)
{
    // The clipboard keys are matched first because the platform may bind them to other keys than
    // Ctrl+letter, such as Shift+Insert.
    if (e->matches(QKeySequence::Copy)) return kCtrlC;
    if (e->matches(QKeySequence::Paste)) return kCtrlV;
    if (e->matches(QKeySequence::Cut)) return kCtrlX;
    // Shift and the keypad flag are ignored, so keypad digits count like the others.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int key = e->key();
    if (key == Qt::Key_Backspace) return mods == Qt::NoModifier ? kBackspace : 0;
    // Enter goes on as a character so that OnKeyPress can see it. If the handler leaves it in
    // place, FilterKey refuses it with a beep.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return mods == Qt::NoModifier ? kEnter : 0;
    if (mods == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<char16_t>(key - Qt::Key_A + 1);
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    const QString t = e->text();
    if (t.size() == 1 && t.at(0).isPrint()) return t.at(0).unicode();
    return 0;
}

bool isControlChar(char16_t c) { return c < 32; }

} // namespace

NumberSeparators numberSeparators()
{
    if (const auto& s = separatorSetting()) return *s;
    const QLocale loc;
    NumberSeparators seps;
    const QString dp = loc.decimalPoint();
    const QString gs = loc.groupSeparator();
    seps.decimal = dp.isEmpty() ? u'.' : dp.at(0).unicode();
    // 0 stands for no grouping; groupThousands and the paste filter both test for it.
    seps.thousands = gs.isEmpty() ? 0 : gs.at(0).unicode();
    return seps;
}

void setNumberSeparators(char16_t decimal, char16_t thousands)
{
    separatorSetting() = NumberSeparators{decimal, thousands};
}

void resetNumberSeparators() { separatorSetting().reset(); }

NumEditBeep setNumEditBeep(NumEditBeep b)
{
    NumEditBeep old = beepSlot();
    beepSlot() = b;
    return old;
}

QString formatFixed(long double value, int decimals, char16_t decimal, char16_t thousands)
{
    // NaN and infinity must leave here, since the parsing below relies on digits and an exponent.
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (decimals < 0) decimals = 0;

    bool negative = value < 0;
    const long double a = negative ? -value : value;

    // 18 significant digits, which is what an extended float holds reliably;
    // the rounding below works on these decimal digits, half away from zero.
    char buf[64];
    // One digit, a point, 17 digits and a signed exponent of up to four digits make 25 characters
    // at most, so buf is long enough.
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 17);
    const std::string sci(buf, res.ptr); // d.ddddddddddddddddde[+-]xx
    const auto ePos = sci.find('e');
    // Drops the point: 1234.5 is written as 1.23450000000000000e+03 and gives the digits
    // 123450000000000000 with exponent 3.
    std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2);
    const int exponent = std::stoi(sci.substr(ePos + 1));

    // Exponent 20 means 21 integer digits. With a decimal comma, 2.5e20 comes out as 2,5E+20; the
    // exponent is positive here, so the plus sign is fixed.
    if (a != 0 && exponent >= 20) {
        // Does not fit the fixed format's precision: scientific notation.
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        QString out;
        if (negative) out += QLatin1Char('-');
        out += QLatin1Char(digits[0]);
        if (digits.size() > 1) {
            out += QChar(decimal);
            out += QString::fromLatin1(digits.substr(1));
        }
        out += QStringLiteral("E+") + QString::number(exponent);
        return out;
    }

    // Fixed decimals by the module's rounding rule.
    const text::Decimal r = text::roundDecimal(value, decimals);
    // The sign is taken from the rounded number, so roundDecimal settles it for values such as
    // -0.001 that round to zero.
    negative = r.negative;
    const std::string& intPart = r.integer;
    const std::string& frac = r.fraction;

    QString out;
    if (negative) out += QLatin1Char('-');
    out += groupThousands(intPart, thousands);
    if (decimals > 0) {
        out += QChar(decimal);
        out += QString::fromLatin1(frac);
    }
    return out;
}

// ---------------------------------------------------------------------------
// TNumEdit

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent)
{
    // SetAlignment returns early for the default taRightJustify, so the matching alignment has to
    // be set here.
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Pasted or dropped text keeps only what a number is written with.
    ui::keepOnlyCharacters(this, [](QChar c) {
        // Read on each call, so a later setNumberSeparators applies to this edit too. Thousands
        // separators may stay in pasted text because ValueOfText skips them.
        const NumberSeparators seps = numberSeparators();
        const char16_t u = c.unicode();
        return isDigit(u) || u == u'-' || u == seps.decimal || (seps.thousands != 0 && u == seps.thousands);
    });
}

TNumEdit::~TNumEdit()
{
    // A focus change during destruction must not reach the owner's handlers.
    OnEnter = nullptr;
    OnExit = nullptr;
    OnOutOfRange = nullptr;
    OnKeyDown = nullptr;
    OnKeyPress = nullptr;
}

void TNumEdit::SetAlignment(TAlignment value)
{
    if (value == FAlignment) return;
    FAlignment = value;
    Qt::Alignment h = Qt::AlignRight;
    if (value == taLeftJustify)
        h = Qt::AlignLeft;
    else if (value == taCenter)
        h = Qt::AlignHCenter;
    QLineEdit::setAlignment(h | Qt::AlignVCenter);
    if (hasFocus()) selectAll();
    update();
}

void TNumEdit::SetDecimals(std::uint8_t value)
{
    // Value() still reads the old text while FixedText already uses the new count. Going from 2
    // decimals to 1 turns 1.25 into 1.3, and going back gives 1.30: the dropped digit is lost.
    FDecimals = value;
    setText(FixedText(Value()));
    if (hasFocus()) selectAll();
    update();
}

void TNumEdit::SetShowSeparator(bool value)
{
    if (value == FShowSeparator) return;
    FShowSeparator = value;
    update();
}

void TNumEdit::SetValue(long double value)
{
    // The value is rounded on its way into the text: 2.126 with two decimals reads back as 2.13.
    // The range is not checked here but when the focus leaves.
    setText(FixedText(value));
    if (hasFocus()) selectAll();
    update();
}

long double TNumEdit::Value() const { return ValueOfText(text()); }

long double TNumEdit::ValueOfText(const QString& t) const
{
    // A text equal to the object's name counts as 0; otherwise an edit named Edit1 and showing
    // that name would read as 1.
    if (t == objectName()) return 0;
    const char16_t dec = numberSeparators().decimal;
    // The leading 0 makes an empty text read as 0 and lets a text that starts with the separator,
    // such as ",5", read as 0.5.
    std::string digits = "0";
    bool separatorSeen = false;
    // Keeps digits and the first decimal separator and skips the rest. With a decimal comma,
    // "-1.234,50" becomes 01234.50; the sign is applied at the end.
    for (const QChar qc : t) {
        const char16_t c = qc.unicode();
        if (isDigit(c)) {
            digits += static_cast<char>(c);
        } else if (c == dec && !separatorSeen) {
            digits += '.';
            separatorSeen = true;
        }
    }
    long double v = 0;
    std::string conv = digits;
    if (conv.back() == '.') conv += '0';
    // from_chars expects '.' whatever the locale, which is why the loop writes '.' for the
    // separator.
    const auto res = std::from_chars(conv.data(), conv.data() + conv.size(), v);
    if (res.ec != std::errc()) v = 0; // beyond the float range: counts as nothing, never an error in a paint
    // A lone '-' has no digits and stays a plain 0. A minus counts only as the first character.
    if (digits != "0" && t.startsWith(QLatin1Char('-'))) v = -v;
    return v;
}

QString TNumEdit::FixedText(long double value) const
{
    return formatFixed(value, FDecimals, numberSeparators().decimal);
}

QString TNumEdit::DisplayText() const
{
    const NumberSeparators s = numberSeparators();
    return formatFixed(Value(), FDecimals, s.decimal, FShowSeparator ? s.thousands : 0);
}

bool TNumEdit::InRange() const
{
    // Both limits at 0 mean no range. Setting MaxValue to 100 alone gives the range 0 to 100, as
    // MinValue stays 0.
    if (FMaxValue == 0 && FMinValue == 0) return true;
    const long double v = Value();
    return FMinValue <= v && v <= FMaxValue;
}

// An empty text counts as all selected, so a '-' typed into an empty box is inserted and not
// treated as a sign toggle.
bool TNumEdit::AllSelected() const { return selectedText().size() == text().size(); }

bool TNumEdit::FitsWidth(const QString& t) const
{
    // The box does not scroll: what is typed must fit the visible width.
    if (!isVisible()) return true;
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins());
    const int available = r.width() - 2 * 2 - 1; // the edit's side margins and the caret
    return fontMetrics().horizontalAdvance(t) <= available;
}

void TNumEdit::Refuse(char16_t& key)
{
    beep();
    key = 0;
}

char16_t TNumEdit::FilterKey(char16_t key)
{
    const char16_t dec = numberSeparators().decimal;
    // With a selection the typed character lands at its start, so that is the position to judge.
    const auto caret = [this] { return hasSelectedText() ? selectionStart() : cursorPosition(); };

    // 1. Filter.
    if (key == u',' || key == u'.') key = dec;
    const bool accepted = isDigit(key) || key == dec || key == u'-' || key == kBackspace || key == kCtrlC ||
        key == kCtrlV || key == kCtrlX;
    if (!accepted) {
        Refuse(key);
        return 0;
    }
    const long double value = Value();
    if (value < 0 && caret() == 0 && !hasSelectedText() && key != u'-') {
        Refuse(key); // nothing in front of the minus sign
        return 0;
    }
    if (key == dec && FDecimals == 0) {
        Refuse(key);
        return 0;
    }

    // 2. Minus sign toggles the sign unless it replaces the whole text.
    if (key == u'-' && !AllSelected()) {
        const int pos = caret();
        const QString t = text();
        // "12.00" with the caret at 2 becomes "-12.00" with the caret at 3, still between the same
        // digits. At value 0 the key does nothing.
        if (value > 0) {
            setText(QLatin1Char('-') + t);
            setCursorPosition(pos + 1);
        } else if (value < 0) {
            setText(t.mid(1));
            setCursorPosition(std::max(pos - 1, 0));
        }
        return 0;
    }

    // 3. Decimal separator: jump behind the existing one, or cut the digits
    //    that would end up as too many decimals.
    if (key == dec && !AllSelected()) {
        const QString t = text();
        const int at = t.indexOf(QChar(dec));
        if (at >= 0) {
            setCursorPosition(at + 1);
            return 0;
        }
        const int pos = caret();
        // With two decimals and "12345", a separator typed at position 1 has four digits behind
        // it; the text is cut to "123" and the insertion then gives "1.23".
        if (t.size() - pos > FDecimals) {
            setText(t.left(pos + FDecimals));
            setCursorPosition(pos);
        }
    }

    // 4. Decimal length: a character typed among full decimals takes the
    //    place of the last one; at the end it has no place.
    {
        const QString t = text();
        const int at = t.indexOf(QChar(dec));
        const int pos = cursorPosition();
        // With two decimals, a 9 typed at position 2 of "1.23" first cuts the text to "1.2" and
        // then makes it "1.92". At the end of the text only Backspace gets through.
        if (at >= 0 && pos > at && t.size() - at - 1 >= FDecimals && !hasSelectedText()) {
            if (pos < t.size()) {
                // Backspace and the clipboard keys take no place: removing a
                // decimal for them would lose a digit the user did not touch.
                if (!isControlChar(key)) {
                    setText(t.left(t.size() - 1));
                    // setText leaves the caret at the end, so it is put back where the user was
                    // typing.
                    setCursorPosition(pos);
                }
            } else if (key != kBackspace) {
                Refuse(key);
                return 0;
            }
        }
    }
    return key;
}

bool TNumEdit::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // The box takes no Ctrl+letter for itself but the clipboard keys, so
        // that the window's shortcuts (Ctrl+Z, Ctrl+G, ...) work while it has
        // the focus.
        auto* ke = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (mods == Qt::ControlModifier && ke->key() >= Qt::Key_A && ke->key() <= Qt::Key_Z &&
            !ke->matches(QKeySequence::Copy) && !ke->matches(QKeySequence::Paste) && !ke->matches(QKeySequence::Cut)) {
            // Ignored but reported as handled: QLineEdit never sees the event and cannot claim
            // Ctrl+Z for its own undo.
            e->ignore();
            return true;
        }
    } else if (e->type() == QEvent::Hide) {
        // A hidden box counts as left: a later loss of focus checks no range, and the next focus
        // is a full entry.
        FEntered = false;
    }
    return QLineEdit::event(e);
}

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    if (OnKeyDown) {
        // The handler gets a copy, of which only a 0 matters; another key written into it has no
        // effect on what follows.
        int key = e->key();
        ui::guarded([&] { OnKeyDown(this, key, e->modifiers()); });
        if (key == 0) {
            e->accept();
            return;
        }
    }
    char16_t key = typedChar(e);
    // Arrow keys, Home and Delete come here as well, bypassing OnKeyPress and FilterKey.
    if (key == 0 || isReadOnly()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (OnKeyPress) ui::guarded([&] { OnKeyPress(this, key); });
    // Accepted even if refused below, so that Enter, for one, does not travel on to the window's
    // default button.
    e->accept();
    if (key == 0) return;
    key = FilterKey(key);
    switch (key) {
    case 0: return;
    case kBackspace: backspace(); return;
    case kCtrlC: copy(); return;
    case kCtrlV: paste(); return;
    case kCtrlX: cut(); return;
    default: break;
    }
    const QString ch{QChar(key)};
    // Builds the text as it would be after the insertion, so that its width can be checked before
    // anything changes.
    QString after = text();
    if (hasSelectedText())
        after.replace(selectionStart(), selectedText().size(), ch);
    else
        after.insert(cursorPosition(), ch);
    if (!FitsWidth(after)) {
        beep();
        return;
    }
    insert(ch);
}

void TNumEdit::focusInEvent(QFocusEvent* e)
{
    const Qt::FocusReason reason = e->reason();
    // The focus was only given back after a failed range check: OnEnter does not run again and the
    // text stays as typed.
    if (FRestoringFocus) {
        QLineEdit::focusInEvent(e);
        selectAll();
        return;
    }
    // Coming back from a pop-up or from another window is no new entry.
    const bool windowOnly =
        reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason || reason == Qt::ActiveWindowFocusReason;
    if (windowOnly && FEntered) {
        QLineEdit::focusInEvent(e);
        return;
    }
    FEntered = true;
    FSelectOnClick = reason == Qt::MouseFocusReason;
    // Done before OnEnter, so the handler already finds "5" rewritten as "5.00".
    setText(FixedText(Value()));
    QLineEdit::focusInEvent(e);
    if (OnEnter) ui::guarded([this] { OnEnter(this); });
    // The handler may have moved the focus elsewhere.
    if (hasFocus()) selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* e)
{
    const Qt::FocusReason reason = e->reason();
    FSelectOnClick = false;
    const bool windowOnly =
        reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason || reason == Qt::ActiveWindowFocusReason;
    // FEntered stays set on a window switch, which is how focusInEvent recognises the return as no
    // new entry.
    if (windowOnly || !FEntered) {
        QLineEdit::focusOutEvent(e);
        update();
        return;
    }
    if (InRange()) {
        FEntered = false;
        update();
        QLineEdit::focusOutEvent(e);
        if (OnExit) ui::guarded([this] { OnExit(this); });
        return;
    }
    QLineEdit::focusOutEvent(e);
    // A handler takes the place of the beep. FEntered is left set on this path, so the next
    // attempt to leave is checked again.
    if (OnOutOfRange)
        ui::guarded([this] { OnOutOfRange(this); });
    else
        beep();
    selectAll();
    // In an active window setFocus delivers focusInEvent before it returns, so the flag has to
    // span only this call.
    FRestoringFocus = true;
    setFocus(Qt::OtherFocusReason);
    FRestoringFocus = false;
    selectAll();
}

void TNumEdit::mousePressEvent(QMouseEvent* e)
{
    // Focus arrives before the press: the click that brought it selects all.
    const bool selectAllNow = FSelectOnClick && e->button() == Qt::LeftButton;
    FSelectOnClick = false;
    QLineEdit::mousePressEvent(e);
    // Selecting comes after the base call because the press itself places the caret and drops the
    // selection.
    if (selectAllNow) selectAll();
}

void TNumEdit::paintEvent(QPaintEvent* e)
{
    // With the focus, QLineEdit paints the plain text being edited; the code below paints
    // DisplayText instead.
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);

    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins());
    p.setClipRect(r);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));

    const QString s = DisplayText();
    const QFontMetrics fm(font());
    const int width = fm.horizontalAdvance(s);
    const int margin = 2; // the edit's own side margin
    const int left = r.x();
    const int right = r.x() + r.width();
    int x = left + margin;
    // In a content area 100 wide starting at 0, a text 40 wide starts at 57 when right aligned, 30
    // when centred and 2 when left aligned.
    if (FAlignment == taRightJustify)
        x = right - width - margin - 1;
    else if (FAlignment == taCenter)
        x = (left + right - width) / 2;
    // The + 1 rounds the gap up: 21 high with a 16 high font gives 3. drawText wants the baseline,
    // hence the ascent added below.
    const int y = r.y() + (r.height() - fm.height() + 1) / 2;
    p.drawText(x, y + fm.ascent(), s);
}
