// TNumEdit: single-line edit for decimal numbers.
//
// While focused it shows the number plainly (fixed number of decimals, no
// grouping) and lets the user type only what keeps the text a number; when it
// does not have the focus it paints the number itself, aligned as asked and,
// if wished, with thousands separators.  It can refuse to lose the focus while
// its value lies outside [MinValue, MaxValue].
//
// The text is the only state: Value() is computed from it every time.
//
// Every callback (OnEnter, OnExit, OnKeyDown, OnKeyPress, OnOutOfRange) runs
// inside ui::guarded, so an exception thrown by a handler reaches the
// application-wide handler and never the event loop.
#pragma once

#include <QLineEdit>

#include <cstdint>
#include <functional>

// ---------------------------------------------------------------------------
// Module-wide number format: the decimal and thousands separators used by the
// module's number displays.  Unless set, both come from the user's locale
// (QLocale()) at the moment they are read.
struct NumberSeparators {
    char16_t decimal = u'.';
    char16_t thousands = u',';
};
NumberSeparators numberSeparators();
void setNumberSeparators(char16_t decimal, char16_t thousands);
void resetNumberSeparators(); // back to the user's locale

// Formats a value with exactly `decimals` decimals (rounded by the module's
// rule of text/format.h: half away from zero on the decimal value), a leading
// minus when negative, the given decimal separator and, when `thousands` is
// not 0, grouping by thousands.  Values whose integer part has
// more than 20 digits come out in scientific notation.
QString formatFixed(long double value, int decimals, char16_t decimal, char16_t thousands = 0);

// The beep of refused input and failed range checks.  Tests may replace it;
// the function returns the previous one.  nullptr restores QApplication::beep.
using NumEditBeep = void (*)();
NumEditBeep setNumEditBeep(NumEditBeep beep);

// ---------------------------------------------------------------------------
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };

    using TNotifyEvent = std::function<void(TNumEdit* sender)>;
    // key: a Qt::Key; the handler may set it to 0 to swallow the key.
    using TKeyEvent = std::function<void(TNumEdit* sender, int& key, Qt::KeyboardModifiers shift)>;
    // key: the typed character; the handler may change it or clear it (0).
    using TKeyPressEvent = std::function<void(TNumEdit* sender, char16_t& key)>;

    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);

    std::uint8_t Decimals() const { return FDecimals; }
    void SetDecimals(std::uint8_t value);

    bool ShowSeparator() const { return FShowSeparator; }
    void SetShowSeparator(bool value);

    long double Value() const;
    void SetValue(long double value);

    long double MaxValue() const { return FMaxValue; }
    void SetMaxValue(long double value) { FMaxValue = value; }
    long double MinValue() const { return FMinValue; }
    void SetMinValue(long double value) { FMinValue = value; }

    // The text painted while the control does not have the focus.
    QString DisplayText() const;
    // The value of a text by the control's digit filter (see Value()).
    long double ValueOfText(const QString& text) const;
    // True when Value() lies in the range (or no range is set).
    bool InRange() const;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnOutOfRange;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QString FixedText(long double value) const;
    bool AllSelected() const;
    bool FitsWidth(const QString& text) const;
    // The typed-character rules; returns the character still to insert (0
    // when it was cleared or refused).
    char16_t FilterKey(char16_t key);
    void Refuse(char16_t& key);

    TAlignment FAlignment = taRightJustify;
    std::uint8_t FDecimals = 2;
    long double FMaxValue = 0;
    long double FMinValue = 0;
    bool FShowSeparator = true;
    bool FEntered = false; // entered and not yet left (window switches aside)
    bool FRestoringFocus = false; // focus given back after a failed range check
    bool FSelectOnClick = false; // focus came with a click: the click selects all
};
