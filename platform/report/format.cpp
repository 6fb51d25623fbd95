/*
 * Passes values and separators on to the text library's formatters, and reads the clock and locale
 * through Qt.
 */
#include "report/format.h"

#include "text/format.h"

#include <QDateTime>
#include <QLocale>

namespace report {

std::string formatNumber(double v, const std::string& pattern, const FormatSettings& s)
{
    return text::formatNumber(v, pattern, s.decimalSeparator, s.thousandSeparator);
}

std::string formatDateTime(const DateTime& t, const std::string& format)
{
    return text::formatDateTime({t.year, t.month, t.day, t.hour, t.minute, t.second}, format);
}

DateTime currentDateTime()
{
    // The clock is read once, so date and time belong to the same instant even around midnight.
    QDateTime now = QDateTime::currentDateTime();
    QDate d = now.date();
    QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

FormatSettings FormatSettings::system()
{
    FormatSettings s;
    QLocale l;
    s.decimalSeparator = l.decimalPoint().toStdString();
    s.thousandSeparator = l.groupSeparator().toStdString();
    // Only the separators are replaced, so 1234.5 can print as 1.234,5; the other fields keep
    // their defaults.
    if (l.language() == QLocale::C) { // no locale configured: the ERP's own
        s.decimalSeparator = ",";
        s.thousandSeparator = ".";
    }
    return s;
}

} // namespace report
