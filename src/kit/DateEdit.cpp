/*
 * Keeps an optional date behind a masked line edit. Typing runs fromText, where parseDay decides
 * whether value_ is set or reset; SetDate goes the other way and writes the text from the value.
 * When the focus leaves without a value, the field is either cleared or, if digits were typed,
 * warned about and focused again.
 */
#include "kit/DateEdit.h"

#include "ui/guard.h"
#include "ui/language.h"
#include "ui/messages.h"

#include <QFocusEvent>

#include <algorithm>

namespace {

// Leaves out untouched when it returns false.
bool parseDay(const QString& text, db::DateTime& out)
{
    // "dd/mm/yyyy" with every digit typed.
    if (text.size() != 10 || text[2] != QLatin1Char('/') || text[5] != QLatin1Char('/')) return false;
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!text[i].isDigit()) return false;
    const int d = text.mid(0, 2).toInt();
    const int m = text.mid(3, 2).toInt();
    const int y = text.mid(6, 4).toInt();
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month check above keeps the index inside the table. 29/02/2024 passes, while 29/02/1900
    // fails because 1900 divides by 100 but not by 400.
    const int maxDay = m == 2 && leap ? 29 : days[m - 1];
    if (d > maxDay) return false;
    out = db::makeDate(y, m, d);
    return true;
}

QString dayText(db::DateTime v)
{
    int y, m, d, hh, nn, ss;
    db::decodeDateTime(v, y, m, d, hh, nn, ss);
    return QStringLiteral("%1/%2/%3")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(y, 4, 10, QLatin1Char('0'));
}

} // namespace

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent)
{
    // text() drops the blanks but keeps the slashes: 12/__/____ reads as "12//" and fails
    // parseDay's length check.
    setInputMask(QStringLiteral("99/99/9999;_"));
    // textEdited reports the user's typing but not setText, so a time of day given to SetDate
    // survives.
    connect(this, &QLineEdit::textEdited, this, [this] { fromText(); });
}

void TDateEdit::SetDate(std::optional<db::DateTime> value)
{
    value_ = value;
    if (value)
        setText(dayText(*value));
    else
        clear();
}

std::string TDateEdit::Text() const { return value_ ? dayText(*value_).toStdString() : std::string(); }

void TDateEdit::fromText()
{
    db::DateTime day = 0;
    if (parseDay(text(), day))
        value_ = day;
    else
        value_.reset();
}

bool TDateEdit::TextoInvalido() const
{
    if (value_) return false;
    const QString t = text();
    return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

std::string TDateEdit::AvisoDataInvalida() const
{
    static const ui::Translations aviso{"\"%1\" não é uma data válida. Por favor, verifique!",
                                        "\"%1\" no es una fecha válida. ¡Por favor, verifique!",
                                        "\"%1\" is not a valid date. Please check it!"};
    // displayText keeps the mask's blanks, so the warning shows 12/__/____ as the user sees it.
    return QString::fromStdString(aviso.forLanguage(ui::activeLanguage())).arg(displayText()).toStdString();
}

void TDateEdit::focusOutEvent(QFocusEvent* e)
{
    // Switching windows or opening a pop-up is not leaving; a half-typed date then stays without a
    // warning.
    const bool leaving = e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
    QLineEdit::focusOutEvent(e);
    if (!leaving || value_) return;
    if (!TextoInvalido()) {
        clear();
        return;
    }
    // Not emptied: the user reads what was typed and corrects it here.
    ui::guarded([this] { ui::warning(AvisoDataInvalida()); });
    if (isEnabled() && isVisible()) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}
