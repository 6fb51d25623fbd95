// Spreadsheet writer: Office Open XML workbooks (.xlsx) built cell by cell
// and saved to a file, over libxlsxwriter.
//
// A Workbook lives as long as its owner and can be saved any number of
// times; it starts with one empty worksheet "Sheet1".  Cells are addressed by
// column and row, both counted from 0, and are text, float, integer or
// date-time.  Rows are streamed: only a small window of recent rows is kept
// in memory, the rest goes to a temporary spill file, so memory does not
// grow with the row count.  Cells may still be written in any order (a cell
// of a row that already went to disk is kept aside and merged when saving).
//
// Beyond plain cells, a worksheet can be laid out for reading and printing:
// cell styles (number format, font, alignment, fill, borders), formulas with
// their computed value, row outline levels (collapsible groups), frozen
// panes, an autofilter range, the page setup (paper, orientation, fit to the
// page width, repeated title rows, margins, header and footer) and native
// charts bound to cell ranges.
//
// Saving writes a temporary file in the target's folder and renames it over
// the target only when the workbook is complete: a failed save leaves no
// partial file behind and an earlier file at that path as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace text {
class AtomicFile;
}

namespace sheet {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& msg) : std::runtime_error(msg) { }
};

// Limits of the file format.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr std::size_t kMaxTextLength = 32767; // characters in one cell
constexpr double kDefaultColumnWidth = 8.43; // characters of the standard font

class Workbook;

// A rectangle of cells, rows and columns counted from 0, both ends included.
struct CellRange {
    int firstRow = 0;
    int firstCol = 0;
    int lastRow = 0;
    int lastCol = 0;
    bool operator==(const CellRange&) const = default;
};

// "A1"-style reference of a cell ("$A$1" when absolute) and of a range
// ("A1:C9"); sheet::Error outside the sheet's limits.
std::string cellName(int col, int row, bool absolute = false);
std::string rangeName(const CellRange& range, bool absolute = false);

constexpr std::uint32_t kNoColor = 0xFFFFFFFFu;

// How a cell looks.  Registered with Workbook::addStyle, which gives the id
// that cell writes take (0: the default look).
struct CellStyle {
    enum class Align : std::uint8_t { General, Left, Center, Right };
    std::string numberFormat; // e.g. "#,##0.000"; empty: General
    bool bold = false;
    bool italic = false;
    double fontSize = 0; // points; 0: the workbook's default (11)
    Align align = Align::General;
    std::uint32_t fill = kNoColor; // background colour, 0xRRGGBB
    bool borderTop = false; // thin lines
    bool borderBottom = false;
    bool operator==(const CellStyle&) const = default;
};

// Options of one row.
struct RowOptions {
    int outlineLevel = 0; // 0 to 7: the row's group depth
    bool hidden = false;
    bool collapsed = false; // set on the summary row of a collapsed group
    double height = 0; // points; 0: the default height
    bool operator==(const RowOptions&) const = default;
};

// Page setup for printing.
struct PageSetup {
    enum class Paper : std::uint8_t { A4, Letter };
    Paper paper = Paper::A4;
    bool landscape = false;
    // Fitting: all columns on `fitWidth` pages across, any number of pages
    // down (0: not fitted, printed at 100%).
    int fitWidth = 0;
    // Rows printed at the top of every page (firstRow < 0: none).
    int repeatFirstRow = -1;
    int repeatLastRow = -1;
    double marginMm = 6.35; // left, right, top and bottom
    bool centerHorizontally = false;
    // Header and footer texts in the format's codes ("&P" page, "&N"
    // pages, "&L"/"&C"/"&R" sections); empty: none.
    std::string header;
    std::string footer;
};

// A native chart bound to cell ranges.
struct Chart {
    enum class Kind : std::uint8_t { Bar, BarStacked, Column, ColumnStacked };
    enum class Legend : std::uint8_t { None, Right, Bottom, Top, Left };
    struct Series {
        std::string name; // as the legend shows it
        CellRange values; // one row or one column
        CellRange categories; // the same length as values
        std::string sheet; // sheet of the ranges; empty: the chart's own
        std::uint32_t color = kNoColor; // fill, 0xRRGGBB; kNoColor: automatic
    };
    Kind kind = Kind::BarStacked;
    std::string title; // empty: no title
    std::vector<Series> series;
    Legend legend = Legend::Right;
    std::string valueFormat; // number format of the value axis; empty: General
    std::string valueAxisTitle;
    std::string categoryAxisTitle;
    // Bars: the first category at the top (spreadsheets draw it at the bottom).
    bool firstCategoryOnTop = true;
    int widthPx = 720;
    int heightPx = 400;
};

class Worksheet {
public:
    ~Worksheet();
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;

    int index() const;
    const std::string& name() const { return name_; }
    // 1 to 31 characters, none of [ ] : * ? / \, not starting or ending with
    // an apostrophe, unique in the workbook without regard to case.
    void setName(const std::string& name);

    // Removes every cell, column width, row option, frozen pane, filter,
    // page setup and chart; the name stays.
    void clear();

    // Cells.  A second write to the same cell replaces the first.  Texts are
    // UTF-8 (bytes that are not valid UTF-8 are read as Latin-1) and are cut
    // at kMaxTextLength characters.  A float that is not finite is written as
    // its text.  Date-times are day numbers from 1899-12-30 (the time of day
    // as the fraction), shown as dd/mm/yyyy, with hh:mm:ss when the time is
    // not midnight.  Spreadsheet programs disagree on days before 1900-03-01
    // (Excel counts a 29 February 1900 that never was), so such a date-time is
    // written as its text; 0 (the origin, 30/12/1899) stays a date-time.
    // `style`: an id from Workbook::addStyle (0: default look;
    // sheet::Error for an unknown id).
    void setText(int col, int row, std::string_view value, int style = 0);
    void setFloat(int col, int row, double value, int style = 0);
    void setInteger(int col, int row, std::int64_t value, int style = 0);
    void setDateTime(int col, int row, double value);
    // A formula (with or without its leading "="), e.g. "SUBTOTAL(9,D5:D9)",
    // in the format's English function names and "A1" references, and the
    // value it computes now: readers that do not calculate show that value,
    // spreadsheet programs calculate the formula again when they open the
    // file.  A cached value that is not finite is written as 0.
    void setFormula(int col, int row, std::string_view formula, double cachedValue, int style = 0);

    // Row options (outline level, hidden, collapsed, height).  Rows may be
    // given in any order, before or after their cells.
    void setRowOptions(int row, const RowOptions& options);
    RowOptions rowOptions(int row) const;

    // Freezes the rows above `row` and the columns left of `col` (0, 0: none).
    void freezePanes(int row, int col);
    // An autofilter over the range (its first row holds the titles);
    // replaces an earlier one.
    void setAutoFilter(const CellRange& range);
    void setPageSetup(const PageSetup& setup);
    const PageSetup& pageSetup() const;
    // A chart placed with its top left corner on the cell; sheet::Error
    // when a series has no values, ranges of different lengths or a range
    // that is neither one row nor one column.
    void insertChart(int col, int row, const Chart& chart);

    // Column widths in characters of the standard font (0 to 255).
    void setColumnWidth(int col, double width);
    double columnWidth(int col) const; // kDefaultColumnWidth when never set

    // One more than the highest row written (0 when empty).
    int rowCount() const;
    // Cells written so far (a replaced cell counts once per write).
    std::int64_t cellWrites() const;

    // internal
    struct Data;

private:
    friend class Workbook;
    Worksheet(Workbook& book, std::string name);
    Workbook& book_;
    std::string name_;
    std::unique_ptr<Data> d;
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int count() const;
    // Registers a cell style and returns its id for the cell writes; the
    // same style twice gives the same id.  0 is the default look.
    int addStyle(const CellStyle& style);
    const CellStyle& style(int id) const; // sheet::Error for an unknown id
    // Worksheet by index from 0; sheet::Error when out of range.
    Worksheet& sheet(int index);
    const Worksheet& sheet(int index) const;
    Worksheet& operator[](int index) { return sheet(index); }
    // Appends a worksheet with the default name "SheetN" (the first N that
    // makes the name unique, starting at the new count).
    Worksheet& add();
    // Appends a worksheet with the given name.
    Worksheet& add(const std::string& name);
    int indexOf(const Worksheet& ws) const;

    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string path) { fileName_ = std::move(path); }

    // Saves to fileName() / to `path` (which does not change fileName()),
    // replacing an existing file.  sheet::Error tells why a save failed; the
    // file at the path is then as it was before.
    void save();
    void saveAs(const std::string& path);
    // Writes the workbook into `out`, a file written aside
    // (text/atomic_file.h), complete and not yet in place: the caller puts
    // it in place, alone or with others.  sheet::Error when it cannot be
    // written (`out` is then to be dropped).
    void saveTo(text::AtomicFile& out);

private:
    friend class Worksheet;
    struct Data;
    std::string fileName_;
    std::unique_ptr<Data> d;
};

// Validates a worksheet name as Worksheet::setName does (uniqueness aside);
// an empty string when valid, else the reason.
std::string checkSheetName(const std::string& name);

} // namespace sheet
