/*
 * Collects cells, styles, charts and page settings and writes them as an xlsx file through
 * libxlsxwriter. The setters check and clean their input, then Data::put files each cell under its
 * row; once more than kWindowRows rows are held, the lowest goes to a temporary file as a binary
 * record, and later writes to such a row gather in `late`. saveTo flushes those records, rebuilds
 * the styles as library formats and runs layOut and writeSheet for each sheet. writeSheet merges
 * spilled, late and pending rows in ascending order. It works on copies of the kept rows, so a
 * workbook can be filled further and saved again.
 */
#include "sheet/sheet.h"

#include "text/atomic_file.h"
#include "text/strings.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <map>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sheet {

namespace {

// Text carries no number, Formula carries both text and number, the other two only a number.
// spillLowest and SpillReader::next both depend on this split.
enum class Kind : std::uint8_t { Text = 1, Number = 2, DateTime = 3, Formula = 4 };

// The row is not held here: it is the key of the map the cell sits in, or the head of its spill
// record.
struct Cell {
    std::int32_t col = 0;
    Kind kind = Kind::Text;
    std::int32_t style = 0;
    double number = 0; // a number, a date-time, a formula's cached value
    std::string text; // a text, a formula
};

using Row = std::vector<Cell>;

// Rows kept in memory before the lowest goes to the spill file.
constexpr std::size_t kWindowRows = 32;
// Spill buffer flushed to the file when it grows past this.
constexpr std::size_t kSpillBuffer = 1 << 20;

std::string systemError(int err) { return std::strerror(err); }

// Valid UTF-8 passes unchanged; a byte that does not start a valid sequence
// is taken as a Latin-1 character.  The result is cut after kMaxTextLength
// characters.
std::string cleanText(std::string_view s)
{
    std::string out;
    std::size_t chars = 0;
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    // While the input is valid nothing is copied. At the first bad byte `out` receives the good
    // part before it, and from then on it is built piece by piece.
    bool copyOnly = true;
    while (i < n && chars < kMaxTextLength) {
        unsigned char c = p[i];
        std::size_t len = 0;
        // 0x80 to 0xC1 and 0xF5 to 0xFF leave len at 0: continuation bytes, leads of overlong
        // pairs and leads beyond U+10FFFF cannot start a sequence.
        if (c < 0x80)
            len = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4;
        // A sequence cut off by the end of the text is not accepted either; its bytes are then
        // taken one at a time.
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len == 3) {
            if (c == 0xE0 && p[i + 1] < 0xA0) ok = false; // overlong
            if (c == 0xED && p[i + 1] >= 0xA0) ok = false; // surrogates
        }
        if (ok && len == 4) {
            // After 0xF0 a smaller second byte would be an overlong form; after 0xF4 a larger one
            // would pass U+10FFFF.
            if (c == 0xF0 && p[i + 1] < 0x90) ok = false;
            if (c == 0xF4 && p[i + 1] >= 0x90) ok = false;
        }
        if (ok) {
            if (!copyOnly) out.append(s.substr(i, len));
            i += len;
        } else {
            if (copyOnly) {
                out.assign(s.substr(0, i));
                copyOnly = false;
            }
            // The byte is 0x80 or above here, so two bytes of UTF-8 hold it: 0xE9 (é) becomes 0xC3
            // 0xA9. Just this byte is consumed, and the next one is tested afresh.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            ++i;
        }
        ++chars;
    }
    if (copyOnly) return std::string(s.substr(0, i));
    return out;
}

// For values that are not finite; callers test that first, since a finite number would come out as
// an infinity here.
std::string numberText(double v)
{
    if (std::isnan(v)) return "NaN";
    return v > 0 ? "Infinity" : "-Infinity";
}

// Turns days since 1970-01-01 into a Gregorian date. The count is moved to start on 1 March of
// year 0, so that a leap day falls at the end of its year, and split into eras of 400 years
// (146097 days). For z = 0: 719468 gives era 4 and day 135080 in it, year 369 of the era, day 306
// of that year, month index 10, hence 1 January 1970.
void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    // Rounds down for negative counts too, so the day within the era is never negative.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they get one year more.
    y = static_cast<int>(yy + (m <= 2));
}

// Whole seconds of a day-based value, rounded.
std::int64_t totalSeconds(double v) { return static_cast<std::int64_t>(std::llround(v * 86400.0)); }

// Works on rounded seconds, so a value a fraction of a second short of midnight counts as a plain
// date: 2.999999 rounds to 259200 s, exactly 3 days.
bool hasTimeOfDay(double v)
{
    std::int64_t s = totalSeconds(v);
    return s % 86400 != 0;
}

std::string dateText(double v)
{
    std::int64_t secs = totalSeconds(v);
    // Rounds down, so that the time of day stays within 0 to 86399 before the epoch as well: -0.25
    // is -21600 s, giving day -1 and 64800 s, shown as 29/12/1899 18:00:00.
    std::int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    std::int64_t sod = secs - days * 86400;
    int y, m, d;
    // 1899-12-30 is 693 594 days before... counted from 1970-01-01 it is -25569.
    civilFromDays(days - 25569, y, m, d);
    char buf[64];
    if (sod == 0)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d, m, y, static_cast<int>(sod / 3600),
                      static_cast<int>(sod / 60 % 60), static_cast<int>(sod % 60));
    return buf;
}


// Folds ASCII letters only; bytes of 0x80 and above must match exactly, so "É" and "é" count as
// different.
bool sameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x < 0x80) x = static_cast<unsigned char>(std::tolower(x));
        if (y < 0x80) y = static_cast<unsigned char>(std::tolower(y));
        if (x != y) return false;
    }
    return true;
}

// Columns and rows are 0-based. The casts to the library's unsigned types at save time rely on
// negative positions having been refused here.
void checkCell(int col, int row)
{
    if (col < 0 || col >= kMaxColumns || row < 0 || row >= kMaxRows)
        throw Error("Célula fora dos limites da planilha (coluna " + std::to_string(col) + ", linha " +
                    std::to_string(row) + ")");
}

// Sorts a row's cells by column; of two writes to one cell the later stays.
void settleRow(Row& r)
{
    bool ordered = true; // the common case: written left to right, once each
    for (std::size_t i = 1; ordered && i < r.size(); ++i) ordered = r[i - 1].col < r[i].col;
    if (ordered) return;
    // The sort must be stable: cells of one column stay in the order written, so the last of them
    // replaces the others below. Columns 2, 0, 2 become 0, 2, 2 and then 0, 2 with the second
    // write to column 2.
    std::stable_sort(r.begin(), r.end(), [](const Cell& a, const Cell& b) { return a.col < b.col; });
    Row out;
    out.reserve(r.size());
    for (auto& c : r) {
        if (!out.empty() && out.back().col == c.col)
            out.back() = std::move(c);
        else
            out.push_back(std::move(c));
    }
    r.swap(out);
}

} // namespace

std::string cellName(int col, int row, bool absolute)
{
    checkCell(col, row);
    std::string letters;
    // Column letters count from 1 without a zero digit, hence the c - 1 in both places. Column 27:
    // c = 28 gives 'B', then c = 1 puts 'A' before it, "AB".
    for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    const std::string dollar = absolute ? "$" : "";
    return dollar + letters + dollar + std::to_string(row + 1);
}

std::string rangeName(const CellRange& r, bool absolute)
{
    return cellName(r.firstCol, r.firstRow, absolute) + ":" + cellName(r.lastCol, r.lastRow, absolute);
}

// Returns the reason as a message, empty when the name is fine, so that callers can throw it or
// add their own context.
std::string checkSheetName(const std::string& name)
{
    if (name.empty()) return "O nome da planilha não pode ser vazio";
    // Counts characters, not bytes, so accented names get the full 31.
    if (text::utf8Length(name) > 31) return "O nome da planilha \"" + name + "\" tem mais de 31 caracteres";
    if (name.find_first_of("[]:*?/\\") != std::string::npos)
        return "O nome da planilha \"" + name + "\" contém um caractere não permitido ([ ] : * ? / \\)";
    if (name.front() == '\'' || name.back() == '\'')
        return "O nome da planilha \"" + name + "\" não pode começar nem terminar com apóstrofo";
    // cleanText changes a text when it repairs a byte or cuts it, so an unequal result at this
    // length means invalid UTF-8.
    if (cleanText(name) != name) return "O nome da planilha não é um texto UTF-8 válido";
    return {};
}

// ------------------------------------------------------------------ worksheet

struct Worksheet::Data {
    // Holds at most kWindowRows rows between writes. Cells stand in the order written, possibly
    // with duplicates, until settleRow sorts them for a spill or a save.
    std::map<int, Row> pending; // rows above lastSpilled, in memory
    std::map<int, Row> late; // cells of rows already spilled
    // Starts at -1 so that no row counts as spilled. It only grows until clear(), because rows at
    // or below it never enter `pending`.
    int lastSpilled = -1;
    // The highest row written plus one, not the number of rows that hold cells.
    int rows = 0;
    std::size_t widest = 0; // most cells seen in one row (room made for new rows)
    std::int64_t writes = 0;
    std::map<int, double> widths;
    // Holds just the rows whose options differ from the defaults; see setRowOptions.
    std::map<int, RowOptions> rowOptions;
    int freezeRow = 0, freezeCol = 0;
    bool filtered = false;
    // Has a meaning only while `filtered` is true.
    CellRange filter;
    PageSetup page;
    struct PlacedChart {
        int col, row;
        Chart chart;
    };
    std::vector<PlacedChart> charts;
    std::FILE* spill = nullptr; // anonymous temporary file
    std::string buffer; // spill records not yet written
    std::int64_t spilledBytes = 0;

    ~Data()
    {
        // Closing a stream from tmpfile() also deletes its file.
        if (spill) std::fclose(spill);
    }

    // Every cell write ends here, after the setter's checks. A second write to a cell is appended,
    // not looked up, which keeps writing cheap; settleRow later keeps the newest.
    void put(int row, Cell&& c)
    {
        ++writes;
        rows = std::max(rows, row + 1);
        // Records in the spill file are packed and of varying length, so a spilled row is not
        // changed in place. Its new cells wait in `late` and are merged in at save time. These
        // rows do not count towards the window.
        if (row <= lastSpilled) {
            late[row].push_back(std::move(c));
            return;
        }
        auto [it, added] = pending.try_emplace(row);
        if (added) it->second.reserve(widest);
        it->second.push_back(std::move(c));
        widest = std::max(widest, it->second.size());
        while (pending.size() > kWindowRows) spillLowest();
    }

    // Writes the bytes as they lie in memory, so T must be trivially copyable. SpillReader::read
    // is the counterpart and must use the same types.
    template <class T> void append(const T& v) { buffer.append(reinterpret_cast<const char*>(&v), sizeof v); }

    // Record layout: row, number of cells, then per cell column, kind and style, followed by
    // length and bytes for a text or formula and by the number for anything but a text.
    // SpillReader::next reads the same order, so the two must change together.
    void spillLowest()
    {
        auto it = pending.begin();
        Row& r = it->second;
        settleRow(r);
        append(static_cast<std::int32_t>(it->first));
        append(static_cast<std::int32_t>(r.size()));
        for (const Cell& c : r) {
            append(c.col);
            append(c.kind);
            append(c.style);
            if (c.kind == Kind::Text || c.kind == Kind::Formula) {
                append(static_cast<std::uint32_t>(c.text.size()));
                buffer.append(c.text);
            }
            if (c.kind != Kind::Text) append(c.number);
        }
        // Taken before erase() ends the iterator. After rows 0 to 32 are written in order, row 0
        // is spilled and this becomes 0, so a later write to row 0 goes to `late`.
        lastSpilled = it->first;
        pending.erase(it);
        if (buffer.size() >= kSpillBuffer) flushBuffer();
    }

    // Runs when the buffer is full and at the start of a save. The temporary file is made on the
    // first flush with data, so a sheet that stays within the window needs none.
    void flushBuffer()
    {
        if (buffer.empty()) return;
        if (!spill) {
            spill = std::tmpfile();
            if (!spill) throw Error("Não foi possível criar um arquivo temporário: " + systemError(errno));
        }
        // A save may have read the file back since the last write.
        std::fseek(spill, 0, SEEK_END);
        if (std::fwrite(buffer.data(), 1, buffer.size(), spill) != buffer.size())
            throw Error("Não foi possível gravar o arquivo temporário da planilha: " + systemError(errno));
        spilledBytes += static_cast<std::int64_t>(buffer.size());
        buffer.clear();
    }

    // Drops the cells and the layout alike. The sheet keeps its name and its place in the
    // workbook, and style ids stay valid because the workbook owns the styles.
    void clear()
    {
        pending.clear();
        late.clear();
        widths.clear();
        rowOptions.clear();
        freezeRow = freezeCol = 0;
        filtered = false;
        page = PageSetup{};
        charts.clear();
        // Without this reset, new cells in low rows would be taken for late writes to spilled
        // rows.
        lastSpilled = -1;
        rows = 0;
        widest = 0;
        writes = 0;
        buffer.clear();
        buffer.shrink_to_fit();
        spilledBytes = 0;
        if (spill) {
            std::fclose(spill);
            spill = nullptr;
        }
    }
};

Worksheet::Worksheet(Workbook& book, std::string name)
    : book_(book), name_(std::move(name)), d(std::make_unique<Data>())
{
}

Worksheet::~Worksheet() = default;

// Found by searching the workbook, so the index is not stored and cannot go stale.
int Worksheet::index() const { return book_.indexOf(*this); }

void Worksheet::setName(const std::string& name)
{
    std::string why = checkSheetName(name);
    if (!why.empty()) throw Error(why);
    for (int i = 0; i < book_.count(); ++i) {
        const Worksheet& other = book_.sheet(i);
        // The sheet itself is skipped, so that a change of case alone, such as "Dados" to "DADOS",
        // is allowed.
        if (&other != this && sameNameIgnoringCase(other.name(), name))
            throw Error("Já existe uma planilha com o nome \"" + name + "\"");
    }
    name_ = name;
}

void Worksheet::clear() { d->clear(); }

void Worksheet::setText(int col, int row, std::string_view value, int style)
{
    checkCell(col, row);
    // Called for its exception: an unknown style id is refused at the write, not at the save. The
    // other setters do the same.
    book_.style(style);
    Cell c;
    c.col = col;
    c.kind = Kind::Text;
    c.style = style;
    c.text = cleanText(value);
    d->put(row, std::move(c));
}

void Worksheet::setFloat(int col, int row, double value, int style)
{
    // The file format has no number for NaN or the infinities, so they are written as text in the
    // same style.
    if (!std::isfinite(value)) {
        setText(col, row, numberText(value), style);
        return;
    }
    checkCell(col, row);
    book_.style(style);
    Cell c;
    c.col = col;
    c.kind = Kind::Number;
    c.style = style;
    c.number = value;
    d->put(row, std::move(c));
}

void Worksheet::setInteger(int col, int row, std::int64_t value, int style)
{
    checkCell(col, row);
    book_.style(style);
    Cell c;
    c.col = col;
    c.kind = Kind::Number;
    c.style = style;
    // Cells hold doubles, which are exact for integers up to 2^53; beyond that the nearest double
    // is stored.
    c.number = static_cast<double>(value);
    d->put(row, std::move(c));
}

void Worksheet::setFormula(int col, int row, std::string_view formula, double cachedValue, int style)
{
    checkCell(col, row);
    book_.style(style);
    std::string f = cleanText(formula);
    // The formula is kept without its equals sign, so "=A1+B1" and "A1+B1" store the same. One
    // sign is removed at most.
    if (!f.empty() && f.front() == '=') f.erase(0, 1);
    if (f.empty()) throw Error("Fórmula vazia na célula " + cellName(col, row));
    Cell c;
    c.col = col;
    c.kind = Kind::Formula;
    c.style = style;
    c.text = std::move(f);
    // The cached value is the result shown by programs that do not recalculate. It is written as a
    // number, so a value that is not finite becomes 0.
    c.number = std::isfinite(cachedValue) ? cachedValue : 0;
    d->put(row, std::move(c));
}

void Worksheet::setRowOptions(int row, const RowOptions& o)
{
    checkCell(0, row);
    if (o.outlineLevel < 0 || o.outlineLevel > 7)
        throw Error("Nível de agrupamento inválido: " + std::to_string(o.outlineLevel));
    // Written as a negated range test so that NaN is refused too. A height of 0 stands for the
    // default one, as writeSheet applies it.
    if (!(o.height >= 0 && o.height <= 409)) throw Error("Altura de linha inválida: " + std::to_string(o.height));
    // Setting the defaults removes the entry, so the map does not grow with rows that need nothing
    // special.
    if (o == RowOptions{})
        d->rowOptions.erase(row);
    else
        d->rowOptions[row] = o;
}

RowOptions Worksheet::rowOptions(int row) const
{
    auto it = d->rowOptions.find(row);
    return it == d->rowOptions.end() ? RowOptions{} : it->second;
}

// The numbers say how many rows and columns stay fixed: (1, 0) holds the first row, and (0, 0)
// leaves the sheet without panes.
void Worksheet::freezePanes(int row, int col)
{
    checkCell(col, row);
    d->freezeRow = row;
    d->freezeCol = col;
}

namespace {

// Both corners are inclusive, so one cell is a valid range.
void checkRange(const CellRange& r)
{
    checkCell(r.firstCol, r.firstRow);
    checkCell(r.lastCol, r.lastRow);
    if (r.lastRow < r.firstRow || r.lastCol < r.firstCol)
        throw Error("Intervalo de células invertido: " + rangeName(r));
}

} // namespace

void Worksheet::setAutoFilter(const CellRange& range)
{
    checkRange(range);
    d->filter = range;
    d->filtered = true;
}

void Worksheet::setPageSetup(const PageSetup& setup)
{
    // The upper limit keeps the value within the 16 bits it is cast to in layOut.
    if (setup.fitWidth < 0 || setup.fitWidth > 32767)
        throw Error("Número de páginas na largura inválido: " + std::to_string(setup.fitWidth));
    // A negative first row means no title rows, and the last row is then not looked at.
    if (setup.repeatFirstRow >= 0) {
        checkCell(0, setup.repeatFirstRow);
        checkCell(0, setup.repeatLastRow);
        if (setup.repeatLastRow < setup.repeatFirstRow) throw Error("Linhas de título invertidas");
    }
    if (!(setup.marginMm >= 0 && setup.marginMm <= 100))
        throw Error("Margem inválida: " + std::to_string(setup.marginMm));
    // size() counts bytes, so an accented letter in UTF-8 uses two of the 255.
    if (setup.header.size() > 255 || setup.footer.size() > 255)
        throw Error("Cabeçalho ou rodapé de página com mais de 255 caracteres");
    d->page = setup;
}

const PageSetup& Worksheet::pageSetup() const { return d->page; }

void Worksheet::insertChart(int col, int row, const Chart& chart)
{
    checkCell(col, row);
    if (chart.series.empty()) throw Error("Gráfico sem séries");
    if (chart.widthPx <= 0 || chart.heightPx <= 0) throw Error("Tamanho de gráfico inválido");
    // Number of cells in a range of one row or one column. One of the two differences is 0, so the
    // larger plus one is the count: A2:A5 gives 3 and 0, hence 4.
    auto length = [](const CellRange& r) {
        checkRange(r);
        if (r.firstRow != r.lastRow && r.firstCol != r.lastCol)
            throw Error("O intervalo " + rangeName(r) + " não é uma linha nem uma coluna");
        return std::max(r.lastRow - r.firstRow, r.lastCol - r.firstCol) + 1;
    };
    for (const Chart::Series& s : chart.series) {
        // Only the counts must agree: values may lie along a row and their categories down a
        // column.
        if (length(s.values) != length(s.categories))
            throw Error("Valores e categorias de tamanhos diferentes na série \"" + s.name + "\"");
        // The form of the name is checked, not whether such a sheet exists. An empty name stands
        // for the chart's own sheet, under the name it has at the save.
        if (!s.sheet.empty() && !checkSheetName(s.sheet).empty())
            throw Error("Planilha inválida na série \"" + s.name + "\": " + s.sheet);
    }
    d->charts.push_back({col, row, chart});
}

void Worksheet::setDateTime(int col, int row, double value)
{
    if (!std::isfinite(value)) {
        setText(col, row, numberText(value));
        return;
    }
    // Spreadsheets count a 29 February 1900 that never existed, so below 61 their dates differ
    // from a count that starts at 1899-12-30. Such values are stored as text to show the intended
    // day: 1 becomes "31/12/1899". From 61, which is 01/03/1900, both agree. Zero is let through
    // as a number.
    if (value != 0 && value < 61) {
        setText(col, row, dateText(value));
        return;
    }
    checkCell(col, row);
    Cell c;
    c.col = col;
    // The style stays 0. Whether the cell shows a date or a date with time is decided when it is
    // written, from the value.
    c.kind = Kind::DateTime;
    c.number = value;
    d->put(row, std::move(c));
}

void Worksheet::setColumnWidth(int col, double width)
{
    checkCell(col, 0);
    if (!(width >= 0 && width <= 255)) throw Error("Largura de coluna inválida: " + std::to_string(width));
    d->widths[col] = width;
}

double Worksheet::columnWidth(int col) const
{
    auto it = d->widths.find(col);
    // Widths that were never set are not stored; the default is supplied on reading.
    return it == d->widths.end() ? kDefaultColumnWidth : it->second;
}

int Worksheet::rowCount() const { return d->rows; }
std::int64_t Worksheet::cellWrites() const { return d->writes; }

// ------------------------------------------------------------------ workbook

struct Workbook::Data {
    // Held by pointer so that a reference from add() or sheet() stays valid when more sheets are
    // added.
    std::vector<std::unique_ptr<Worksheet>> sheets;
    // Entries are never removed or reordered, so an id stays valid for the life of the workbook.
    std::vector<CellStyle> styles{CellStyle{}}; // 0: the default look
};

int Workbook::addStyle(const CellStyle& s)
{
    if (!(s.fontSize >= 0 && s.fontSize <= 409)) throw Error("Tamanho de fonte inválido");
    if (s.fill != kNoColor && s.fill > 0xFFFFFF) throw Error("Cor inválida");
    // An equal style gives back its existing id, so the same look can be added again at no cost; a
    // default style gives 0.
    for (std::size_t i = 0; i < d->styles.size(); ++i)
        if (d->styles[i] == s) return static_cast<int>(i);
    if (d->styles.size() >= 60000) throw Error("Estilos de célula demais");
    d->styles.push_back(s);
    return static_cast<int>(d->styles.size() - 1);
}

const CellStyle& Workbook::style(int id) const
{
    if (id < 0 || id >= static_cast<int>(d->styles.size()))
        throw Error("Estilo de célula desconhecido: " + std::to_string(id));
    return d->styles[static_cast<std::size_t>(id)];
}

Workbook::Workbook() : d(std::make_unique<Data>())
{
    // A new workbook already has a sheet, so sheet(0) works from the start.
    d->sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet(*this, "Sheet1")));
}

Workbook::~Workbook() = default;

int Workbook::count() const { return static_cast<int>(d->sheets.size()); }

Worksheet& Workbook::sheet(int index)
{
    if (index < 0 || index >= count()) throw Error("Índice de planilha fora dos limites: " + std::to_string(index));
    return *d->sheets[static_cast<std::size_t>(index)];
}

// The cast is harmless because the other overload changes nothing.
const Worksheet& Workbook::sheet(int index) const { return const_cast<Workbook*>(this)->sheet(index); }

// Compares addresses; -1 means that the sheet is not in this workbook.
int Workbook::indexOf(const Worksheet& ws) const
{
    for (std::size_t i = 0; i < d->sheets.size(); ++i)
        if (d->sheets[i].get() == &ws) return static_cast<int>(i);
    return -1;
}

Worksheet& Workbook::add()
{
    // Starts at the number the new sheet would have and goes up until a name is free: with
    // "Sheet1" and "Sheet3" it tries "Sheet3", finds it taken and uses "Sheet4".
    for (int n = count() + 1;; ++n) {
        std::string name = "Sheet" + std::to_string(n);
        bool used = false;
        for (auto& s : d->sheets) used = used || sameNameIgnoringCase(s->name(), name);
        if (!used) return add(name);
    }
}

Worksheet& Workbook::add(const std::string& name)
{
    std::string why = checkSheetName(name);
    if (!why.empty()) throw Error(why);
    for (auto& s : d->sheets)
        if (sameNameIgnoringCase(s->name(), name)) throw Error("Já existe uma planilha com o nome \"" + name + "\"");
    d->sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet(*this, name)));
    return *d->sheets.back();
}

// saveAs refuses an empty name, and it does not itself change fileName_.
void Workbook::save() { saveAs(fileName_); }

namespace {

// Reads the spill records of a worksheet back in order.
class SpillReader {
public:
    // A null file means that nothing was spilled, and next() then returns false at once. Rewinding
    // moves the position shared with flushBuffer, which therefore seeks to the end before it
    // writes.
    explicit SpillReader(std::FILE* f) : f_(f)
    {
        if (f_) {
            std::fflush(f_);
            std::rewind(f_);
        }
    }
    bool next(int& row, Row& cells)
    {
        std::int32_t r, n;
        // Running out of data at the start of a record is the normal end; anywhere later the
        // record is cut short and an Error follows.
        if (!read(r)) return false;
        if (!read(n)) throw Error("Arquivo temporário da planilha incompleto");
        row = r;
        // The caller passes the same row each time, so cells and their strings are reused. That is
        // why the text is cleared for each cell below.
        cells.resize(static_cast<std::size_t>(n));
        for (Cell& c : cells) {
            if (!read(c.col) || !read(c.kind) || !read(c.style))
                throw Error("Arquivo temporário da planilha incompleto");
            c.text.clear();
            if (c.kind == Kind::Text || c.kind == Kind::Formula) {
                std::uint32_t len;
                if (!read(len)) throw Error("Arquivo temporário da planilha incompleto");
                c.text.resize(len);
                if (len && !readBytes(c.text.data(), len)) throw Error("Arquivo temporário da planilha incompleto");
            }
            if (c.kind != Kind::Text && !read(c.number)) throw Error("Arquivo temporário da planilha incompleto");
        }
        return true;
    }

private:
    template <class T> bool read(T& v) { return readBytes(reinterpret_cast<char*>(&v), sizeof v); }
    // Copies n bytes even across a refill: with 3 bytes left in the buffer, an 8-byte number takes
    // those 3, reads the next block and takes 5 more.
    bool readBytes(char* out, std::size_t n)
    {
        while (n > 0) {
            if (pos_ == buf_.size()) {
                if (!f_) return false;
                buf_.resize(kSpillBuffer);
                std::size_t got = std::fread(buf_.data(), 1, buf_.size(), f_);
                buf_.resize(got);
                pos_ = 0;
                if (got == 0) return false;
            }
            std::size_t k = std::min(n, buf_.size() - pos_);
            std::memcpy(out, buf_.data() + pos_, k);
            pos_ += k;
            out += k;
            n -= k;
        }
        return true;
    }
    std::FILE* f_;
    std::vector<char> buf_;
    std::size_t pos_ = 0;
};

struct Formats {
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;
    // The position must equal the style id, so saveTo fills the list in the order of
    // Workbook::Data::styles.
    std::vector<lxw_format*> styles; // by style id; [0] is null (the default look)
    lxw_format* of(std::int32_t id) const { return styles.at(static_cast<std::size_t>(id)); }
};

// The format belongs to the library's workbook and is freed with it, so it serves one save and
// must not be kept.
lxw_format* makeFormat(lxw_workbook* wb, const CellStyle& s)
{
    lxw_format* f = workbook_add_format(wb);
    if (!f) throw Error("Não foi possível criar um estilo de célula");
    if (!s.numberFormat.empty()) format_set_num_format(f, s.numberFormat.c_str());
    if (s.bold) format_set_bold(f);
    if (s.italic) format_set_italic(f);
    // Size 0 leaves the library's default size.
    if (s.fontSize > 0) format_set_font_size(f, s.fontSize);
    switch (s.align) {
    case CellStyle::Align::General: break;
    case CellStyle::Align::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
    case CellStyle::Align::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
    case CellStyle::Align::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
    }
    if (s.fill != kNoColor) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, s.fill);
    }
    if (s.borderTop) format_set_top(f, LXW_BORDER_THIN);
    if (s.borderBottom) format_set_bottom(f, LXW_BORDER_THIN);
    return f;
}

// Turns the library's error codes into exceptions, so that a failure anywhere in the writing
// reaches saveTo's handlers, which free the workbook.
void check(lxw_error e, const char* what)
{
    if (e != LXW_NO_ERROR) throw Error(std::string(what) + ": " + lxw_strerror(e));
}

// The C library's numbers in the C locale on this thread while it lives: the
// file's numbers (cell values, widths) are written with printf, and a
// program that set LC_NUMERIC (a Qt application under pt_BR does) would get
// "0,7" where the format wants "0.7".
class CNumbers {
public:
    CNumbers()
    {
        // Starts from a copy of the program's locale, so that the categories other than numbers
        // stay as they are. If either step fails c_ stays zero, the thread keeps its locale and
        // the destructor does nothing.
        locale_t base = ::duplocale(LC_GLOBAL_LOCALE);
        if (base == locale_t(0)) return;
        c_ = ::newlocale(LC_NUMERIC_MASK, "C", base); // takes base, or leaves it on failure
        if (c_ == locale_t(0)) {
            ::freelocale(base);
            return;
        }
        // uselocale() affects this thread alone. The object must therefore be destroyed on the
        // thread that made it.
        previous_ = ::uselocale(c_);
    }
    ~CNumbers()
    {
        if (c_ == locale_t(0)) return;
        ::uselocale(previous_);
        ::freelocale(c_);
    }
    // A copy would free the same locale twice.
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t c_ = locale_t(0);
    locale_t previous_ = locale_t(0);
};

// Whether "_x", one to four hex digits and "_" start at s[i]: what
// spreadsheets read as an escaped character in a text (Excel: four digits;
// LibreOffice also fewer).
bool startsEscape(std::string_view s, std::size_t i)
{
    if (s.compare(i, 2, "_x") != 0) return false;
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    // k passes over up to four hex digits and must then stand on "_". "_x41_" matches; "_x_" has
    // no digit, and "_x12345_" has a fifth digit where the "_" should be.
    std::size_t k = i + 2;
    while (k < s.size() && k - i - 2 < 4 && hex(s[k])) ++k;
    return k > i + 2 && k < s.size() && s[k] == '_';
}

// A cell's text as the file holds it: a literal escape has its "_" written
// as "_x005F_", so that the text read back is the text given (kept in `out`
// when it differs).  A text that would grow past the cell limit loses its
// last characters instead.

const char* escapedText(const std::string& text, std::string& out)
{
    // The usual case needs no copy. The pointer returned leads into `text` or into `out`, so it is
    // good only until that string changes.
    if (text.find("_x") == std::string::npos) return text.c_str();
    out.clear();
    out.reserve(text.size() + 12);
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Characters are counted at their first byte, as UTF-8 continuation bytes have the form
        // 10xxxxxx. The limit is tested there too, so a character is never cut in half.
        const bool lead = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        const bool escape = startsEscape(text, i);
        if (lead) {
            // An escaped "_" takes seven characters, six added before it and the "_" itself:
            // "_x41_" becomes "_x005F_x41_".
            chars += escape ? 7 : 1;
            if (chars > kMaxTextLength) break;
        }
        if (escape) out += "_x005F";
        out += text[i];
    }
    return out.c_str();
}

// Expects a settled row: ascending columns, each once.
void writeRow(lxw_worksheet* ws, const Formats& f, int row, const Row& cells)
{
    std::string escaped;
    for (const Cell& c : cells) {
        const auto r = static_cast<lxw_row_t>(row);
        const auto col = static_cast<lxw_col_t>(c.col);
        lxw_format* style = f.of(c.style);
        switch (c.kind) {
        case Kind::Text:
            // An empty text is written as a blank cell so that its style still shows; without a
            // format the library leaves such a cell out.
            if (c.text.empty())
                check(worksheet_write_blank(ws, r, col, style), "Erro ao gravar célula");
            else
                check(worksheet_write_string(ws, r, col, escapedText(c.text, escaped), style), "Erro ao gravar célula");
            break;
        case Kind::Number: check(worksheet_write_number(ws, r, col, c.number, style), "Erro ao gravar célula"); break;
        case Kind::DateTime:
            // 45000.5 gets the format with a time, 45000 the one without.
            check(worksheet_write_number(ws, r, col, c.number, hasTimeOfDay(c.number) ? f.dateTime : f.date),
                  "Erro ao gravar célula");
            break;
        case Kind::Formula:
            check(worksheet_write_formula_num(ws, r, col, c.text.c_str(), style, c.number), "Erro ao gravar fórmula");
            break;
        }
    }
}

// Merges the spilled rows, the cells written late to spilled rows and the
// rows still in memory, in row order.
void writeSheet(lxw_worksheet* ws, const Formats& f, Worksheet::Data& d);

// Panes, filter, page setup and charts of a worksheet.
void layOut(lxw_workbook* wb, lxw_worksheet* ws, const std::string& name, const Worksheet::Data& d);

// A zip archive ends with its end-of-central-directory record (22 bytes, no
// archive comment here): a workbook cut short by a failed write lacks it.
bool endsAsZip(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char tail[22];
    struct stat st { };
    // The size is tested first, so the offset cannot be negative. The signature must stand exactly
    // 22 bytes before the end.
    const bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 22 &&
        ::pread(fd, tail, sizeof tail, st.st_size - 22) == static_cast<ssize_t>(sizeof tail) && tail[0] == 'P' &&
        tail[1] == 'K' && tail[2] == 5 && tail[3] == 6;
    ::close(fd);
    return ok;
}

} // namespace

void Workbook::saveAs(const std::string& path)
{
    if (path.empty()) throw Error("Nome do arquivo não informado");
    if (path.back() == '/') throw Error("Caminho inválido: \"" + path + "\"");
    try {
        // commit() is reached only when saveTo has returned normally. The handler covers file
        // errors from opening and committing; saveTo turns its own into Error, which passes
        // through with its message.
        text::AtomicFile out(path);
        saveTo(out);
        out.commit();
    } catch (const text::FileError& e) {
        throw Error("Não foi possível gravar o arquivo \"" + path + "\": " + e.reason());
    }
}

void Workbook::saveTo(text::AtomicFile& out)
{
    const CNumbers cNumbers; // libxlsxwriter prints numbers with the C library
    auto cannotWrite = [&](const std::string& reason) {
        return Error("Não foi possível gravar o arquivo \"" + out.target() + "\": " + reason);
    };
    lxw_workbook* wb = nullptr;
    try {
        // SpillReader reads the file and not the buffer, so records still in memory would be lost
        // from the output without this.
        for (auto& s : d->sheets) s->d->flushBuffer();

        // libxlsxwriter writes the file aside by its name.
        lxw_workbook_options opts{};
        // In this mode the library writes rows out as it goes and does not hold them all, which
        // saves memory but demands ascending rows; writeSheet keeps to that.
        opts.constant_memory = LXW_TRUE;
        opts.tmpdir = nullptr;
        opts.use_zip64 = LXW_FALSE;
        wb = workbook_new_opt(out.tempPath().c_str(), &opts);
        if (!wb) throw Error("Não foi possível criar a pasta de trabalho \"" + out.target() + "\"");

        Formats f;
        f.date = workbook_add_format(wb);
        format_set_num_format(f.date, "dd/mm/yyyy");
        f.dateTime = workbook_add_format(wb);
        format_set_num_format(f.dateTime, "dd/mm/yyyy hh:mm:ss");

        // Style 0 has no format, and its null entry keeps the positions equal to the ids.
        f.styles.push_back(nullptr);
        for (std::size_t i = 1; i < d->styles.size(); ++i) f.styles.push_back(makeFormat(wb, d->styles[i]));

        for (auto& s : d->sheets) {
            lxw_worksheet* ws = workbook_add_worksheet(wb, s->name().c_str());
            if (!ws) throw Error("Não foi possível criar a planilha \"" + s->name() + "\"");
            for (auto& [col, width] : s->d->widths)
                check(
                    worksheet_set_column(ws, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width, nullptr),
                    "Erro ao definir a largura da coluna");
            layOut(wb, ws, s->name(), *s->d);
            writeSheet(ws, f, *s->d);
        }

        lxw_error e = workbook_close(wb);
        // workbook_close() frees the workbook even when it fails. Clearing the pointer keeps the
        // handlers below from freeing it again.
        wb = nullptr;
        if (e != LXW_NO_ERROR) throw cannotWrite(lxw_strerror(e));
        if (!endsAsZip(out.tempPath())) throw cannotWrite("arquivo incompleto");
        out.finish();
    } catch (const text::FileError& e) {
        if (wb) lxw_workbook_free(wb);
        throw cannotWrite(e.reason());
    } catch (...) {
        // Reached with wb set when something failed while the workbook was being filled: it is
        // freed without being written.
        if (wb) lxw_workbook_free(wb);
        throw;
    }
}

namespace {

void writeSheet(lxw_worksheet* ws, const Formats& f, Worksheet::Data& d)
{
    // Rows go out in order (the format's constant-memory writing needs
    // it); a row's options before its cells, rows with options and no cells
    // in their places.
    auto options = d.rowOptions.begin();
    // Moves one cursor forward through the options, so each row's are set once and in order. With
    // options on rows 2 and 5 and cells on row 3, emitting row 3 sets row 2 first, and the last
    // call of writeSheet sets row 5.
    auto optionsUpTo = [&](int row) {
        for (; options != d.rowOptions.end() && options->first <= row; ++options) {
            const RowOptions& o = options->second;
            lxw_row_col_options lo{};
            lo.hidden = o.hidden ? LXW_TRUE : LXW_FALSE;
            lo.level = static_cast<std::uint8_t>(o.outlineLevel);
            lo.collapsed = o.collapsed ? LXW_TRUE : LXW_FALSE;
            // Height 0 is replaced by the library's default, since the call sets height and
            // options together.
            check(worksheet_set_row_opt(ws, static_cast<lxw_row_t>(options->first),
                                        o.height > 0 ? o.height : LXW_DEF_ROW_HEIGHT, nullptr, &lo),
                  "Erro ao definir as opções da linha");
        }
    };
    auto emit = [&](int row, const Row& cells) {
        optionsUpTo(row);
        writeRow(ws, f, row, cells);
    };
    auto late = d.late.begin();
    auto emitLateBefore = [&](int row) {
        for (; late != d.late.end() && late->first < row; ++late) {
            // Settles a copy, so the sheet's own data stays as it was for further writes and
            // saves.
            Row r = late->second;
            settleRow(r);
            emit(late->first, r);
        }
    };
    SpillReader reader(d.spill);
    int row;
    Row cells;
    // Records come back in ascending rows because spillLowest takes the lowest row each time and
    // rows at or below the last one spilled no longer enter `pending`.
    while (reader.next(row, cells)) {
        emitLateBefore(row);
        if (late != d.late.end() && late->first == row) {
            // Late cells go after the spilled ones, so that settleRow lets them win: a spilled B4
            // and a late B4 leave the late one.
            for (const Cell& c : late->second) cells.push_back(c);
            settleRow(cells);
            // The row is done; otherwise emitLateBefore would write it a second time.
            ++late;
        }
        emit(row, cells);
    }
    // Records still in the buffer were flushed before the save began.
    emitLateBefore(kMaxRows);
    // Pending rows lie above every spilled or late one, so they can follow without a merge.
    for (auto& [r, cellsOfRow] : d.pending) {
        Row copy = cellsOfRow;
        settleRow(copy);
        emit(r, copy);
    }
    // Sets the options of rows below the last one with cells.
    optionsUpTo(kMaxRows);
}

// Quotes a sheet name for a reference and doubles apostrophes inside it: Q1's becomes 'Q1''s'.
// Quoting each name also covers spaces and other signs.
std::string quotedSheet(const std::string& name)
{
    std::string q = "'";
    for (char c : name) {
        if (c == '\'') q += '\'';
        q += c;
    }
    return q + "'";
}

void layOut(lxw_workbook* wb, lxw_worksheet* ws, const std::string& name, const Worksheet::Data& d)
{
    if (d.freezeRow > 0 || d.freezeCol > 0)
        worksheet_freeze_panes(ws, static_cast<lxw_row_t>(d.freezeRow), static_cast<lxw_col_t>(d.freezeCol));
    if (d.filtered)
        check(worksheet_autofilter(ws, static_cast<lxw_row_t>(d.filter.firstRow),
                                   static_cast<lxw_col_t>(d.filter.firstCol), static_cast<lxw_row_t>(d.filter.lastRow),
                                   static_cast<lxw_col_t>(d.filter.lastCol)),
              "Erro ao definir o filtro");
    // Groups are summed below their rows (the outline's buttons on the
    // summary rows).
    worksheet_outline_settings(ws, LXW_TRUE, LXW_TRUE, LXW_TRUE, LXW_FALSE);

    const PageSetup& p = d.page;
    worksheet_set_paper(ws, p.paper == PageSetup::Paper::A4 ? 9 : 1);
    if (p.landscape)
        worksheet_set_landscape(ws);
    else
        worksheet_set_portrait(ws);
    // The 0 leaves the number of pages down open: the sheet is fitted to the width and runs over
    // as many pages as it needs.
    if (p.fitWidth > 0) worksheet_fit_to_pages(ws, static_cast<std::uint16_t>(p.fitWidth), 0);
    if (p.repeatFirstRow >= 0)
        check(worksheet_repeat_rows(ws, static_cast<lxw_row_t>(p.repeatFirstRow),
                                    static_cast<lxw_row_t>(p.repeatLastRow)),
              "Erro ao definir as linhas de título");
    // The library takes margins in inches: 12.7 mm gives 0.5.
    const double inches = p.marginMm / 25.4;
    worksheet_set_margins(ws, inches, inches, inches, inches);
    if (p.centerHorizontally) worksheet_center_horizontally(ws);
    if (!p.header.empty()) check(worksheet_set_header(ws, p.header.c_str()), "Erro ao definir o cabeçalho");
    if (!p.footer.empty()) check(worksheet_set_footer(ws, p.footer.c_str()), "Erro ao definir o rodapé");

    for (const auto& placed : d.charts) {
        const Chart& c = placed.chart;
        std::uint8_t kind = LXW_CHART_BAR_STACKED;
        switch (c.kind) {
        case Chart::Kind::Bar: kind = LXW_CHART_BAR; break;
        case Chart::Kind::BarStacked: kind = LXW_CHART_BAR_STACKED; break;
        case Chart::Kind::Column: kind = LXW_CHART_COLUMN; break;
        case Chart::Kind::ColumnStacked: kind = LXW_CHART_COLUMN_STACKED; break;
        }
        lxw_chart* chart = workbook_add_chart(wb, kind);
        if (!chart) throw Error("Não foi possível criar o gráfico");
        for (const Chart::Series& series : c.series) {
            const std::string sheet = quotedSheet(series.sheet.empty() ? name : series.sheet);
            // The references are absolute, such as ='Dados'!$A$2:$A$5.
            const std::string categories = "=" + sheet + "!" + rangeName(series.categories, true);
            const std::string values = "=" + sheet + "!" + rangeName(series.values, true);
            lxw_chart_series* cs = chart_add_series(chart, categories.c_str(), values.c_str());
            if (!cs) throw Error("Não foi possível criar a série \"" + series.name + "\" do gráfico");
            if (!series.name.empty()) chart_series_set_name(cs, series.name.c_str());
            if (series.color != kNoColor) {
                lxw_chart_fill fill{};
                fill.color = series.color;
                chart_series_set_fill(cs, &fill);
            }
        }
        // With no title given, the title is turned off explicitly, because a chart with a single
        // series would otherwise show that series' name as its title.
        if (!c.title.empty())
            chart_title_set_name(chart, c.title.c_str());
        else
            chart_title_off(chart);
        switch (c.legend) {
        case Chart::Legend::None: chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE); break;
        case Chart::Legend::Right: chart_legend_set_position(chart, LXW_CHART_LEGEND_RIGHT); break;
        case Chart::Legend::Bottom: chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM); break;
        case Chart::Legend::Top: chart_legend_set_position(chart, LXW_CHART_LEGEND_TOP); break;
        case Chart::Legend::Left: chart_legend_set_position(chart, LXW_CHART_LEGEND_LEFT); break;
        }
        // Horizontal bars swap the axes: their x axis is the values' one
        // (drawn across), y the categories' (drawn down).
        const bool bars = c.kind == Chart::Kind::Bar || c.kind == Chart::Kind::BarStacked;
        lxw_chart_axis* categoryAxis = bars ? chart->y_axis : chart->x_axis;
        lxw_chart_axis* valueAxis = bars ? chart->x_axis : chart->y_axis;
        if (!c.valueFormat.empty()) chart_axis_set_num_format(valueAxis, c.valueFormat.c_str());
        if (!c.valueAxisTitle.empty()) chart_axis_set_name(valueAxis, c.valueAxisTitle.c_str());
        if (!c.categoryAxisTitle.empty()) chart_axis_set_name(categoryAxis, c.categoryAxisTitle.c_str());
        if (bars && c.firstCategoryOnTop) {
            // Bar charts draw the first category at the bottom; reversing the axis puts it on top,
            // but would also carry the values' axis up there.
            chart_axis_set_reverse(categoryAxis);
            chart_axis_set_crossing_max(categoryAxis); // the values' axis stays at the bottom
        }
        lxw_chart_options opts{};
        // The size is given as a scale of the default: 960 x 576 pixels gives 2 in both
        // directions.
        opts.x_scale = c.widthPx / 480.0; // the format's default chart is 480 x 288
        opts.y_scale = c.heightPx / 288.0;
        check(worksheet_insert_chart_opt(ws, static_cast<lxw_row_t>(placed.row), static_cast<lxw_col_t>(placed.col),
                                         chart, &opts),
              "Erro ao inserir o gráfico");
    }
}

} // namespace

} // namespace sheet
