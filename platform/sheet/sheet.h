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
// Saving writes a temporary file in the target's folder and renames it over
// the target only when the workbook is complete: a failed save leaves no
// partial file behind and an earlier file at that path as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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

    // Removes every cell and column width; the name stays.
    void clear();

    // Cells.  A second write to the same cell replaces the first.  Texts are
    // UTF-8 (bytes that are not valid UTF-8 are read as Latin-1) and are cut
    // at kMaxTextLength characters.  A float that is not finite is written as
    // its text.  Date-times are day numbers from 1899-12-30 (the time of day
    // as the fraction), shown as dd/mm/yyyy, with hh:mm:ss when the time is
    // not midnight.  Spreadsheet programs disagree on days before 1900-03-01
    // (Excel counts a 29 February 1900 that never was), so such a date-time is
    // written as its text; 0 (the origin, 30/12/1899) stays a date-time.
    void setText(int col, int row, std::string_view value);
    void setFloat(int col, int row, double value);
    void setInteger(int col, int row, std::int64_t value);
    void setDateTime(int col, int row, double value);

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
