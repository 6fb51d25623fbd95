/*
 * Copies a query's records into worksheet cells by two routes. One types each cell by the field's
 * declared type; the other takes the displayed text and stores it as a number, a date or plain
 * text, whichever it first reads as. Both rewind the query, walk it to the end and fetch values
 * through QueryRows by the current row number. The typed route shares one filling step among its
 * overloads, which differ in who owns the workbook and how it is saved.
 */
#include "print/Exportacao.h"

#include "text/atomic_file.h"

#include "data/QueryRows.h"
#include "db/db.h"
#include "sheet/sheet.h"
#include "text/strings.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace exportacao {

namespace {

// Digits of `s` from `pos`: at most `maxDigits`, at least one.
bool digits(const std::string& s, std::size_t& pos, std::size_t maxDigits, int& out, std::size_t& count)
{
    out = 0;
    count = 0;
    // Stops at maxDigits and leaves `pos` on the next character: with a limit of 2, "2024" gives
    // 20 and `pos` on the second "2". The callers' limit of 4 also keeps `out` far from
    // overflowing.
    while (pos < s.size() && count < maxDigits && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        out = out * 10 + (s[pos] - '0');
        ++pos;
        ++count;
    }
    return count > 0;
}

// One cell of exportar_excel2, typed by the field's data type.
void writeTyped(sheet::Worksheet& ws, int col, int row, db::FieldType type, const data::QueryRows& rows, int record,
                int field)
{
    const data::CellValue v = rows.value(record, field);
    switch (type) {
    case db::FieldType::Float:
        // A text found in a number column is kept as text rather than forced into a number.
        if (v.isText())
            ws.setText(col, row, v.asText());
        else
            ws.setFloat(col, row, v.asNumber());
        break;
    case db::FieldType::Integer:
        // Tested first so that a real value in an integer column, such as 2.5, keeps its fraction.
        if (v.kind() == data::CellValue::Kind::Real)
            ws.setFloat(col, row, v.asNumber());
        else if (v.isText())
            ws.setText(col, row, v.asText());
        else
            ws.setInteger(col, row, v.asInteger());
        break;
    case db::FieldType::Date:
    case db::FieldType::DateTime:
        // A date column may hold a text that reads as no date: the text.
        if (v.isText())
            ws.setText(col, row, v.asText());
        else
            ws.setDateTime(col, row, v.asNumber());
        break;
    default:
        if (v.isText())
            ws.setText(col, row, v.asText());
        else
            ws.setText(col, row, rows.displayText(v, field));
        break;
    }
}

} // namespace

bool lerNumero(const std::string& text, double& out) { return db::tryParseNumber(text, out); }

// `out` is written only when the whole date is valid; on false it keeps its earlier value.
bool lerData(const std::string& text, double& out)
{
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    const std::string s = text.substr(b, e - b);
    std::size_t pos = 0, n = 0;
    int d = 0, m = 0, y = 0;
    // Day and month take one or two digits: "1/2/2024" passes, while "2024-02-01" stops here
    // because "20" is not followed by a slash.
    if (!digits(s, pos, 2, d, n) || pos >= s.size() || s[pos] != '/') return false;
    ++pos;
    if (!digits(s, pos, 2, m, n) || pos >= s.size() || s[pos] != '/') return false;
    ++pos;
    // The year must end the text, so a date followed by a time is refused, as are years of one or
    // three digits.
    if (!digits(s, pos, 4, y, n) || pos != s.size() || (n != 2 && n != 4)) return false;
    if (n == 2) {
        // Two-digit years fall within fifty years of the current one.
        int yy, mm, dd, hh, nn, ss;
        db::decodeDateTime(db::localNow(), yy, mm, dd, hh, nn, ss);
        // Starts in the current century, then shifts. With 2024 as the current year, 80 becomes
        // 2080, beyond 2074, and so 1980; 74 stays 2074.
        y += yy / 100 * 100;
        if (y < yy - 50)
            y += 100;
        else if (y > yy + 50)
            y -= 100;
    }
    // The month must be checked before it indexes the table of days.
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // 29/02/2024 passes with a limit of 28 + 1; 29/02/1900 fails, as 1900 is no leap year.
    if (d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
    out = db::makeDate(y, m, d);
    return true;
}

namespace {

// gravaPlanilha's steps up to the save.
void preenchePlanilha(sheet::Workbook& XLS, db::Query& Q_Registro, const std::string& caminho)
{
    // The workbook may come from an earlier export, so the old cells go first. add() runs on each
    // call, which is why a reused workbook gains a sheet every time.
    XLS.sheet(0).clear();
    XLS.setFileName(caminho);
    XLS.add();
    sheet::Worksheet& ws = XLS.sheet(0);
    ws.setName("Relatório");

    const data::QueryRows rows(&Q_Registro);
    Q_Registro.first();
    const int fields = Q_Registro.fieldCount();
    std::vector<db::FieldType> types;
    std::vector<int> columns;
    for (int i = 0; i < fields; ++i) {
        db::Field& f = Q_Registro.field(i);
        // Cells are placed by the field's own index, not by the loop position; types and columns
        // are kept for the record loop.
        ws.setText(f.index(), 0, rows.columnLabel(i));
        types.push_back(f.type());
        columns.push_back(f.index());
    }

    int row = 0;
    while (!Q_Registro.eof()) {
        // Row 0 holds the titles, so the first record lands in row 1 and an empty query leaves the
        // titles alone.
        ++row;
        const int record = Q_Registro.currentRow();
        for (int i = 0; i < fields; ++i) writeTyped(ws, columns[i], row, types[i], rows, record, i);
        Q_Registro.next();
    }
}

} // namespace

void gravaPlanilha(sheet::Workbook& XLS, db::Query& Q_Registro, const std::string& caminho)
{
    preenchePlanilha(XLS, Q_Registro, caminho);
    // Reached only once the filling has succeeded; a failure before it writes no file.
    XLS.save();
}

void gravaPlanilha(db::Query& Q_Registro, const std::string& caminho)
{
    sheet::Workbook XLS;
    gravaPlanilha(XLS, Q_Registro, caminho);
}

void gravaPlanilha(db::Query& Q_Registro, text::AtomicFile& destino)
{
    sheet::Workbook XLS;
    // target() only gives the workbook its name; the content goes through saveTo, and the commit
    // stays with the caller.
    preenchePlanilha(XLS, Q_Registro, destino.target());
    XLS.saveTo(destino);
}

void preenchePlanilhaPorTexto(sheet::Worksheet& ws, db::Query& Q_Registro, int32_t NumeroTotalColunas)
{
    int n = NumeroTotalColunas;
    if (n == 0) n = Q_Registro.fieldCount();

    const data::QueryRows rows(&Q_Registro);
    Q_Registro.first();
    int r = 1;
    // Widens only when the text exceeds the present width, and then adds the margin: at width 12,
    // a 15-character value gives 25, and a later one of 20 changes nothing.
    auto grow = [&](int col, std::size_t length, double extra) {
        const double width = ws.columnWidth(col);
        if (width < static_cast<double>(length))
            ws.setColumnWidth(col, std::min(static_cast<double>(length) + extra, 255.0));
    };
    while (!Q_Registro.eof()) {
        // Inside the loop, so a query without records does not raise whatever the count; otherwise
        // it raises before the first cell is written.
        if (n > Q_Registro.fieldCount())
            throw std::out_of_range("O número de colunas (" + std::to_string(n) + ") é maior que o número de campos (" +
                                    std::to_string(Q_Registro.fieldCount()) + ")");
        const int record = Q_Registro.currentRow();
        for (int c = 1; c <= n; ++c) {
            if (r == 1) {
                const std::string t = rows.columnLabel(c - 1);
                grow(c - 1, text::utf8Length(t), 3);
                ws.setText(c - 1, 0, t);
            }
            const data::CellValue value = rows.value(record, c - 1);
            const std::string v = rows.displayText(value, c - 1);
            // A null does not widen the column, though its display text is still written below.
            if (!value.isNull()) grow(c - 1, text::utf8Length(v), 10);
            double number = 0;
            // The content decides, not the field's type: a text field that reads as a number
            // becomes a number cell.
            if (lerNumero(v, number))
                ws.setFloat(c - 1, r, number);
            else if (lerData(v, number))
                ws.setDateTime(c - 1, r, number);
            else
                ws.setText(c - 1, r, v);
        }
        ++r;
        Q_Registro.next();
    }
}

} // namespace exportacao
