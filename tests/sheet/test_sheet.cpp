// The spreadsheet writer: every workbook is saved to a real file and read
// back by openpyxl; one of each kind is opened in LibreOffice Calc.
#include "sheet/sheet.h"
#include "text/atomic_file.h"
#include "xlsx_readback.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using sheet::Workbook;

namespace {

// Exercises the workbook writer through its public calls, then checks the saved file by reading it
// with another program, by comparing raw bytes or by listing the folder. readBack() returns the
// parsed book, where cells are looked up row first although the writer takes the column first.
// Saves that must fail for lack of permission or space run in a forked child through inChild(),
// which keeps user and limit changes away from the test process. Locale tests change a
// process-wide setting and put it back before reading the file.
const std::string kScripts = EST026_SHEET_SCRIPTS;

class TempDir {
public:
    TempDir()
    {
        std::string t = (fs::temp_directory_path() / "est026-sheet-XXXXXX").string();
        path_ = ::mkdtemp(t.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        // Gives the owner full rights on the folder again, since its entries cannot be removed
        // without write and search permission. The error_code forms keep the destructor from
        // throwing.
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }
    const std::string& path() const { return path_; }
    // Names in the folder, hidden ones included.
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (auto& e : fs::directory_iterator(path_)) n.push_back(e.path().filename().string());
        // Directory iteration has no defined order; sorting by bytes lets the tests compare with
        // fixed lists, which must be written in that same order.
        std::sort(n.begin(), n.end());
        return n;
    }

private:
    std::string path_;
};

// Reads the raw bytes. A file that cannot be opened gives an empty string, so comparing with known
// non-empty contents also proves that the file exists.
std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A failed read is recorded but does not stop the test, so callers check the number of sheets
// before they index into them.
xlsxcheck::Book readBack(const std::string& path)
{
    auto b = xlsxcheck::read(path, kScripts);
    EXPECT_TRUE(b.ok) << b.error;
    return b;
}

double serial(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    // Days from 1899-12-30, as the module counts them.
    std::tm t{};
    // std::tm counts years from 1900 and months from zero.
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    // Noon in UTC keeps the division well away from a day boundary, and floor() rounds the
    // negative times before 1970 to the right day.
    t.tm_hour = 12;
    std::time_t tt = ::timegm(&t);
    // 25569 is the number of days from 1899-12-30 to 1970-01-01. For 2024-03-05 the time gives
    // 19787 days, so the serial is 45356.
    double days = std::floor(static_cast<double>(tt) / 86400.0) + 25569.0;
    return days + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// Runs `fn` in a child process, optionally as an unprivileged user (so that
// folder permissions apply even when the tests run as root); true when the
// child reported success.
template <class Fn> bool inChild(bool unprivileged, Fn fn)
{
    // The child works on a copy of the parent's memory, so it can use the captured workbook
    // without altering the parent's.
    pid_t pid = ::fork();
    if (pid == 0) {
        if (unprivileged && ::geteuid() == 0) {
            // The group goes first: once the user id is dropped, the process may no longer change
            // its group.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        }
        bool ok = false;
        // An exception must not reach the test framework inside the child, which would then carry
        // on running the tests a second time. The child leaves through _exit(), so no destructor
        // there deletes the parent's temporary folder.
        try {
            ok = fn();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // A child ended by a signal counts as a failure, as does any non-zero exit code.
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

} // namespace

TEST(Workbook, StartsWithOneSheetAndNamesAddedOnes)
{
    Workbook wb;
    ASSERT_EQ(wb.count(), 1);
    EXPECT_EQ(wb.sheet(0).name(), "Sheet1");
    EXPECT_EQ(wb.add().name(), "Sheet2");
    wb.sheet(0).setName("Relatório");
    // The default name follows the position of the new sheet; "Sheet1" is free again after the
    // rename but is not reused.
    EXPECT_EQ(wb.add().name(), "Sheet3");
    wb.sheet(2).setName("sheet4");
    // The next default name skips one already taken (case ignored).
    EXPECT_EQ(wb.add().name(), "Sheet5");
    EXPECT_EQ(wb.count(), 4);
    EXPECT_EQ(wb.sheet(3).index(), 3);
    // Four sheets have the indexes 0 to 3, so 4 is the first one out of range.
    EXPECT_THROW(wb.sheet(4), sheet::Error);
    EXPECT_THROW(wb.sheet(-1), sheet::Error);
}

TEST(Workbook, RefusesNamesThatSpreadsheetsRefuse)
{
    Workbook wb;
    wb.add("Dados");
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {"", false},
        {"a[1]", false},
        {"a:b", false},
        {"a*", false},
        {"a?", false},
        {"a/b", false},
        {"a\\b", false},
        {"'quoted", false},
        {"quoted'", false},
        {"DADOS", false}, // taken, case ignored
        {std::string(31, 'x'), true},
        {std::string(32, 'x'), false},
        {"Relatório de saída com acentos", true}, // 30 characters, more bytes
        {"Relatório de saída com acentos!", true}, // 31 characters, 33 bytes
        {"Relatório de saída com acentos!!", false}, // 32 characters
        {"it's", true},
    };
    for (auto& c : cases) {
        if (c.ok) {
            EXPECT_NO_THROW(wb.sheet(0).setName(c.name)) << c.name;
            EXPECT_EQ(wb.sheet(0).name(), c.name);
        } else {
            // A refused name must leave the sheet with the one it had, which by then may come from
            // an earlier accepted case.
            std::string before = wb.sheet(0).name();
            EXPECT_THROW(wb.sheet(0).setName(c.name), sheet::Error) << c.name;
            EXPECT_EQ(wb.sheet(0).name(), before);
        }
    }
    // A sheet keeps its own name when renamed to it again.
    EXPECT_NO_THROW(wb.sheet(1).setName("Dados"));
}

TEST(Workbook, CellsKeepTheirTypeAndValue)
{
    TempDir dir;
    Workbook wb;
    auto& ws = wb.sheet(0);
    ws.setName("Tipos");
    ws.setText(0, 0, "texto");
    // Digits and date-like strings given as text must stay text; conversion would drop the leading
    // zeros or turn the next one into a date.
    ws.setText(1, 0, "00123");
    ws.setText(2, 0, "05/03/2024");
    ws.setText(3, 0, "Câmara São João");
    // The byte C7 opens a two-byte UTF-8 sequence, but E3 cannot continue it, so the string is not
    // valid UTF-8.
    ws.setText(4, 0, std::string("Latin-1 \xC7\xE3o", 11)); // not UTF-8: read as Latin-1
    ws.setText(5, 0, ""); // no cell at all
    ws.setText(6, 0, "a\tb\nc");
    ws.setFloat(0, 1, 1234.5678);
    ws.setFloat(1, 1, -0.1);
    ws.setFloat(2, 1, 0);
    // A numeric cell cannot hold NaN or an infinity, so these two are expected back as text.
    ws.setFloat(3, 1, std::numeric_limits<double>::quiet_NaN());
    ws.setFloat(4, 1, std::numeric_limits<double>::infinity());
    ws.setInteger(0, 2, 42);
    ws.setInteger(1, 2, -7);
    // Larger than a signed 32-bit integer can hold.
    ws.setInteger(2, 2, 4000000000LL);
    ws.setDateTime(0, 3, serial(2024, 3, 5));
    ws.setDateTime(1, 3, serial(2024, 3, 5, 14, 30, 15));
    ws.setDateTime(2, 3, 0); // the day-number origin
    // Counted from 1899-12-30 this day is 60, the number Excel gives to its non-existent 29
    // February 1900. Stored as a number it would show the wrong day.
    ws.setDateTime(3, 3, serial(1900, 2, 28)); // before Excel's 29/02/1900: text
    // Day 61 in both counts, and so the first date after the origin day that can be stored as a
    // number without a shift.
    ws.setDateTime(4, 3, serial(1900, 3, 1));
    ws.setDateTime(5, 3, serial(1850, 6, 15)); // before the origin: text
    ws.setText(0, 4, std::string(40000, 'y')); // cut at the cell limit
    const std::string path = dir.file("tipos.xlsx");
    wb.saveAs(path);

    auto b = readBack(path);
    ASSERT_EQ(b.sheets.size(), 1u);
    const auto& s = b.sheets[0];
    EXPECT_EQ(s.name, "Tipos");
    // Row first here, the reverse of the setter calls: {0, 4} is the cell written with setText(4,
    // 0).
    struct Expect {
        int row, col;
        std::string type, text;
    } expect[] = {
        {0, 0, "s", "texto"},
        {0, 1, "s", "00123"},
        {0, 2, "s", "05/03/2024"},
        {0, 3, "s", "Câmara São João"},
        {0, 4, "s", "Latin-1 Ção"},
        {0, 6, "s", "a\tb\nc"},
        {1, 0, "n", "1234.5678"},
        {1, 1, "n", "-0.10000000000000001"},
        {1, 2, "n", "0"},
        {1, 3, "s", "NaN"},
        {1, 4, "s", "Infinity"},
        {2, 0, "n", "42"},
        {2, 1, "n", "-7"},
        {2, 2, "n", "4000000000"},
        {3, 0, "d", "2024-03-05T00:00:00"},
        {3, 1, "d", "2024-03-05T14:30:15"},
        {3, 2, "d", "T00:00:00"}, // openpyxl reads the origin as a time of day
        {3, 3, "s", "28/02/1900"},
        {3, 4, "d", "1900-03-01T00:00:00"},
        {3, 5, "s", "15/06/1850"},
    };
    for (auto& e : expect) {
        const auto* c = s.at(e.row, e.col);
        ASSERT_NE(c, nullptr) << e.row << "," << e.col;
        EXPECT_EQ(c->type, e.type) << e.row << "," << e.col;
        EXPECT_EQ(c->text, e.text) << e.row << "," << e.col;
    }
    // The empty text written to this cell must leave no trace in the file.
    EXPECT_EQ(s.at(0, 5), nullptr);
    ASSERT_NE(s.at(4, 0), nullptr);
    EXPECT_EQ(s.at(4, 0)->text, std::string(sheet::kMaxTextLength, 'y'));
    // The table plus the long text checked just above; any extra cell, such as one for the empty
    // text, breaks the count.
    EXPECT_EQ(s.cells.size(), std::size(expect) + 1);

    EXPECT_EQ(xlsxcheck::libreOfficeDisagrees(path, kScripts), "");
}

TEST(Workbook, CellsMayComeInAnyOrderAcrossTheStreamedRows)
{
    TempDir dir;
    Workbook wb;
    auto& ws = wb.sheet(0);
    const int rows = 3000;
    // Two columns written top-down, a third bottom-up, the first row last
    // and one cell written twice far behind the rows already on disk.
    for (int r = 1; r < rows; ++r) {
        ws.setInteger(0, r, r);
        ws.setText(1, r, "r" + std::to_string(r));
    }
    // Runs back to row 1 after the other columns have reached the last row, so nearly all of these
    // cells belong to rows passed long before.
    for (int r = rows - 1; r >= 1; --r) ws.setFloat(2, r, r + 0.5);
    ws.setText(1, 7, "replaced");
    ws.setText(0, 0, "n");
    ws.setText(1, 0, "texto");
    ws.setText(2, 0, "metade");
    // One past the highest row used, whatever the order in which the rows were filled.
    EXPECT_EQ(ws.rowCount(), rows);
    const std::string path = dir.file("ordem.xlsx");
    wb.saveAs(path);

    auto b = readBack(path);
    ASSERT_EQ(b.sheets.size(), 1u);
    const auto& s = b.sheets[0];
    EXPECT_EQ(s.rows(), rows);
    // Three cells in each of the 3000 rows, so the cell written twice must appear once.
    EXPECT_EQ(s.cells.size(), static_cast<std::size_t>(rows * 3));
    EXPECT_EQ(s.at(0, 0)->text, "n");
    EXPECT_EQ(s.at(0, 2)->text, "metade");
    EXPECT_EQ(s.at(7, 1)->text, "replaced");
    // A sample of rows from the start, the middle and the end; row 7 is exempt from the text check
    // because its text was replaced.
    for (int r : {1, 2, 33, 100, 1234, rows - 1}) {
        EXPECT_EQ(s.at(r, 0)->number, r);
        if (r != 7) { EXPECT_EQ(s.at(r, 1)->text, "r" + std::to_string(r)); }
        EXPECT_EQ(s.at(r, 2)->number, r + 0.5);
    }
}

TEST(Workbook, SavesAgainWithWhatItHoldsAndClearsASheet)
{
    TempDir dir;
    Workbook wb;
    wb.setFileName(dir.file("livro.xlsx"));
    for (int r = 0; r < 500; ++r) wb.sheet(0).setInteger(0, r, r);
    wb.add().setText(0, 0, "segunda");
    wb.save();
    wb.save(); // a second save writes the same workbook
    auto b = readBack(wb.fileName());
    ASSERT_EQ(b.sheets.size(), 2u);
    EXPECT_EQ(b.sheets[0].cells.size(), 500u);
    EXPECT_EQ(b.sheets[1].at(0, 0)->text, "segunda");

    // Cells added after a save go to the next one with the earlier ones.
    wb.sheet(0).setInteger(1, 499, 7);
    wb.sheet(0).setInteger(1, 0, 8);
    wb.saveAs(dir.file("outro.xlsx"));
    // saveAs() writes elsewhere without changing the name that save() uses.
    EXPECT_EQ(wb.fileName(), dir.file("livro.xlsx"));
    b = readBack(dir.file("outro.xlsx"));
    EXPECT_EQ(b.sheets[0].cells.size(), 502u);
    EXPECT_EQ(b.sheets[0].at(499, 1)->number, 7);
    EXPECT_EQ(b.sheets[0].at(0, 1)->number, 8);

    // Sets a width different from the default, so that the check after clear() shows it was reset.
    wb.sheet(0).setColumnWidth(0, 20);
    wb.sheet(0).clear();
    EXPECT_EQ(wb.sheet(0).rowCount(), 0);
    EXPECT_EQ(wb.sheet(0).columnWidth(0), sheet::kDefaultColumnWidth);
    wb.sheet(0).setText(0, 0, "nova");
    wb.save();
    b = readBack(wb.fileName());
    ASSERT_EQ(b.sheets.size(), 2u);
    EXPECT_EQ(b.sheets[0].cells.size(), 1u);
    EXPECT_EQ(b.sheets[0].at(0, 0)->text, "nova");
    // Clearing the first sheet leaves the second as it was.
    EXPECT_EQ(b.sheets[1].at(0, 0)->text, "segunda");
}

TEST(Workbook, ColumnWidthsAreWritten)
{
    TempDir dir;
    Workbook wb;
    auto& ws = wb.sheet(0);
    ws.setColumnWidth(0, 13);
    ws.setColumnWidth(2, 40.5);
    EXPECT_EQ(ws.columnWidth(0), 13);
    EXPECT_EQ(ws.columnWidth(1), sheet::kDefaultColumnWidth);
    // Widths below zero or above 255 are refused; column 1 then stays at its default and gets no
    // entry in the file.
    EXPECT_THROW(ws.setColumnWidth(1, -1), sheet::Error);
    EXPECT_THROW(ws.setColumnWidth(1, 256), sheet::Error);
    ws.setText(0, 0, "a");
    wb.saveAs(dir.file("larguras.xlsx"));
    auto b = readBack(dir.file("larguras.xlsx"));
    ASSERT_EQ(b.sheets.size(), 1u);
    // The file stores the width with the font's padding; openpyxl reads it back as stored.
    ASSERT_EQ(b.sheets[0].widths.size(), 2u);
    // The stored width is about 0.71 more than the one set: 13 becomes 13.71 and 40.5 becomes
    // 41.21.
    EXPECT_NEAR(b.sheets[0].widths.at("A"), 13.71, 0.1);
    EXPECT_NEAR(b.sheets[0].widths.at("C"), 41.21, 0.1);
}

// A spreadsheet reads "_xHHHH_" in a text as an escaped character: texts
// that hold one literally are read back as given, by openpyxl (decoding the
// file's text as the format says) and by LibreOffice.
TEST(Workbook, TextsThatLookEscapedAreReadBackAsGiven)
{
    const std::string texts[] = {
        "_x0041_", "_x005F_",   "a_x1234_b",     "_x12_", "_X0041_",  "__x0041__", "_x005F_x0041_", "_x41_x42_",
        "_x0041",  "x_x00e9_y", "Câmara_x00C3_", "_x_",   "_x12345_", "_xzz_",     "ctl\x01x",      "_x000A_ e _x000a_",
    };
    TempDir dir;
    Workbook wb;
    auto& ws = wb.sheet(0);
    int row = 0;
    for (const std::string& t : texts) ws.setText(0, row++, t);
    // At the cell limit the escapes cannot all fit: the text loses its end.
    std::string longText;
    while (longText.size() + 7 <= sheet::kMaxTextLength) longText += "_x0041_";
    // Goes into column 1, so it does not overwrite the first of the texts in column 0.
    ws.setText(1, 0, longText);
    const std::string path = dir.file("escapes.xlsx");
    wb.saveAs(path);

    auto b = readBack(path);
    ASSERT_EQ(b.sheets.size(), 1u);
    const auto& s = b.sheets[0];
    row = 0;
    for (const std::string& t : texts) {
        const auto* c = s.at(row++, 0);
        ASSERT_NE(c, nullptr) << t;
        EXPECT_EQ(c->type, "s") << t;
        EXPECT_EQ(c->text, t);
    }
    const auto* c = s.at(0, 1);
    ASSERT_NE(c, nullptr);
    const std::string& got = c->text;
    // The text may lose its end but nothing else: what was read must match the start of the
    // original.
    EXPECT_EQ(longText.compare(0, got.size(), got), 0) << "not a start of the text given";
    // What the file holds: every escape of the text read back doubled in
    // length, within the limit, and one more character would not fit.
    auto written = [&](std::size_t n) {
        // Computes the length in the file of the first n characters. An escaped "_x0041_" is
        // written as "_x005F_x0041_", 13 characters instead of 7, hence the 6 extra. An escape
        // counts from its first character, even when n cuts through it.
        std::size_t escapes = 0;
        for (std::size_t i = 0; i < n; ++i) escapes += longText.compare(i, 7, "_x0041_") == 0;
        return n + 6 * escapes;
    };
    EXPECT_LE(written(got.size()), sheet::kMaxTextLength);
    // Together with the check above this pins the cut exactly: the longest start that fits, not
    // merely one that fits.
    EXPECT_GT(written(got.size() + 1), sheet::kMaxTextLength);

    EXPECT_EQ(xlsxcheck::libreOfficeDisagrees(path, kScripts), "");
}

// A program under a locale with a decimal comma (a Qt application sets the
// user's LC_NUMERIC) still writes the format's numbers: values and widths
// read back as written.
TEST(Workbook, NumbersAreWrittenTheSameUnderADecimalCommaLocale)
{
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "pt_BR.UTF-8"))
        GTEST_SKIP() << "no pt_BR.UTF-8 locale (localedef -i pt_BR -f UTF-8 pt_BR.UTF-8)";
    // Puts the locale back on whatever way the test ends, including a failed ASSERT, which returns
    // early.
    struct Restore {
        std::string name;
        ~Restore() { std::setlocale(LC_NUMERIC, name.c_str()); }
    } restore{previous};
    TempDir dir;
    Workbook wb;
    auto& ws = wb.sheet(0);
    // A fraction, a negative number, one small enough to need an exponent and a date-sized one
    // with many decimals.
    const double values[] = {0.7, -1234.5678, 1e-7, 45356.5451967593};
    int row = 0;
    for (double v : values) ws.setFloat(0, row++, v);
    ws.setDateTime(1, 0, serial(2024, 3, 5, 14, 30, 15));
    ws.setColumnWidth(0, 12.5);
    const std::string path = dir.file("virgula.xlsx");
    wb.saveAs(path);
    // Restored here as well, before the read-back, so that parsing the results does not depend on
    // the comma locale.
    std::setlocale(LC_NUMERIC, previous.c_str());

    auto b = readBack(path);
    ASSERT_TRUE(b.ok) << b.error;
    ASSERT_EQ(b.sheets.size(), 1u);
    const auto& s = b.sheets[0];
    row = 0;
    for (double v : values) {
        const auto* c = s.at(row++, 0);
        ASSERT_NE(c, nullptr) << v;
        EXPECT_EQ(c->type, "n") << v;
        // Compared for exact equality: the digits in the file must identify the same double.
        EXPECT_EQ(c->number, v);
    }
    ASSERT_NE(s.at(0, 1), nullptr);
    EXPECT_EQ(s.at(0, 1)->text, "2024-03-05T14:30:15");
    ASSERT_EQ(s.widths.count("A"), 1u);
    EXPECT_NEAR(s.widths.at("A"), 13.21, 0.1);
}

TEST(Workbook, RefusesCellsOutsideTheSheet)
{
    Workbook wb;
    auto& ws = wb.sheet(0);
    EXPECT_THROW(ws.setText(-1, 0, "x"), sheet::Error);
    EXPECT_THROW(ws.setText(0, -1, "x"), sheet::Error);
    // The two limits are counts, so they are themselves the first invalid indexes; the last valid
    // cell is one less in both directions.
    EXPECT_THROW(ws.setFloat(sheet::kMaxColumns, 0, 1), sheet::Error);
    EXPECT_THROW(ws.setInteger(0, sheet::kMaxRows, 1), sheet::Error);
    EXPECT_NO_THROW(ws.setInteger(sheet::kMaxColumns - 1, sheet::kMaxRows - 1, 1));
}

// ------------------------------------------------------------ failed saves

TEST(WorkbookSave, FailureLeavesNoPartialFileAndTheEarlierFileIntact)
{
    TempDir dir;
    Workbook wb;
    // Enough rows for the saved file to outgrow the 64 KiB limit set further down.
    for (int r = 0; r < 20000; ++r) {
        wb.sheet(0).setText(0, r, "linha " + std::to_string(r) + " com algum texto para ocupar espaço");
        wb.sheet(0).setFloat(1, r, r * 1.5);
    }

    // Missing folder.
    EXPECT_THROW(wb.saveAs(dir.file("nao-existe/livro.xlsx")), sheet::Error);
    // A save must not create the folder that is missing.
    EXPECT_FALSE(fs::exists(dir.file("nao-existe")));
    // A path that names a folder, and an empty path.
    fs::create_directory(dir.file("pasta.xlsx"));
    EXPECT_THROW(wb.saveAs(dir.file("pasta.xlsx")), sheet::Error);
    EXPECT_TRUE(fs::is_directory(dir.file("pasta.xlsx")));
    EXPECT_THROW(wb.saveAs(""), sheet::Error);
    EXPECT_THROW(wb.save(), sheet::Error); // no file name set

    // An earlier file at the path, in a folder the user may not write.
    const std::string earlier = "earlier contents";
    fs::create_directory(dir.file("ro"));
    const std::string target = dir.file("ro/livro.xlsx");
    std::ofstream(target) << earlier;
    fs::permissions(dir.file("ro"),
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec);
    // True only when the save fails with sheet::Error: a save that succeeds returns false, and
    // another kind of exception is turned into false by inChild().
    EXPECT_TRUE(inChild(true, [&] {
        try {
            wb.saveAs(target);
            return false;
        } catch (const sheet::Error&) {
            return true;
        }
    }));
    EXPECT_EQ(slurp(target), earlier);
    std::vector<std::string> ro;
    for (auto& e : fs::directory_iterator(dir.file("ro"))) ro.push_back(e.path().filename().string());
    // The earlier file must be alone in its folder, with no temporary file beside it.
    EXPECT_EQ(ro, std::vector<std::string>{"livro.xlsx"});

    // The disk fills up half-way through the file: the temporary file goes,
    // the earlier file stays.
    const std::string full = dir.file("cheio.xlsx");
    std::ofstream(full) << earlier;
    EXPECT_TRUE(inChild(false, [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Stands in for a full disk. Going over the limit normally ends the process with SIGXFSZ;
        // with that signal ignored the write fails with an error that the writer can report. The
        // limit dies with the child.
        struct rlimit lim {
            64 * 1024, 64 * 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
        try {
            wb.saveAs(full);
            return false;
        } catch (const sheet::Error&) {
            return true;
        }
    }));
    EXPECT_EQ(slurp(full), earlier);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"cheio.xlsx", "pasta.xlsx", "ro"}));

    // The same workbook then saves well over the earlier file.
    wb.saveAs(full);
    // This workbook already went through the failed saves made in this process, so it must still
    // hold its 20000 rows after them.
    auto b = readBack(full);
    ASSERT_EQ(b.sheets.size(), 1u);
    EXPECT_EQ(b.sheets[0].rows(), 20000);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"cheio.xlsx", "pasta.xlsx", "ro"}));
}

TEST(WorkbookSave, ReplacedFileKeepsItsPermissionsAndNewOnesFollowTheUmask)
{
    TempDir dir;
    Workbook wb;
    wb.sheet(0).setText(0, 0, "x");
    const std::string existing = dir.file("existente.xlsx");
    std::ofstream(existing) << "old";
    ::chmod(existing.c_str(), 0640);
    wb.saveAs(existing);
    struct stat st { };
    ASSERT_EQ(::stat(existing.c_str(), &st), 0);
    // 0640 differs from what a new file would get under the usual umask, so a replacement that
    // lost the old mode would show.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The umask belongs to the whole process, so it is fixed for this one save and put back at
    // once. A new file's 0666 without the bits of 022 is 0644.
    mode_t old = ::umask(022);
    wb.saveAs(dir.file("novo.xlsx"));
    ::umask(old);
    ASSERT_EQ(::stat(dir.file("novo.xlsx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

namespace {

// Returns the message of a refused save, or an empty string when the save succeeds. Exceptions of
// other types pass through and fail the test.
std::string saveError(Workbook& wb, const std::string& path)
{
    try {
        wb.saveAs(path);
    } catch (const sheet::Error& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(WorkbookSave, TargetsThatAreNotFilesAreRefusedUntouched)
{
    TempDir dir;
    Workbook wb;
    wb.sheet(0).setText(0, 0, "x");
    ASSERT_EQ(::mkfifo(dir.file("fifo.xlsx").c_str(), 0644), 0); // opening it would block
    fs::create_symlink("/dev/null", dir.file("null.xlsx"));
    fs::create_directory(dir.file("pasta.xlsx"));
    // Taken after the targets are in place, so that an unchanged list proves that nothing was
    // removed, added or left over.
    const auto before = dir.names();
    // The last name is 251 + 5 = 256 bytes, one more than the 255 that common file systems allow,
    // and the reason expected is the system's own text.
    const std::pair<std::string, std::string> cases[] = {
        {"fifo.xlsx", "não é um arquivo comum"},
        {"null.xlsx", "não é um arquivo comum"},
        {"pasta.xlsx", "é uma pasta"},
        {std::string(251, 'n') + ".xlsx", std::strerror(ENAMETOOLONG)},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        const std::string error = saveError(wb, dir.file(name));
        EXPECT_NE(error.find("Não foi possível gravar o arquivo"), std::string::npos) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        EXPECT_EQ(dir.names(), before);
    }
    // The list of names would not reveal a FIFO replaced by an ordinary file of the same name, so
    // its type is checked too.
    EXPECT_TRUE(fs::is_fifo(dir.file("fifo.xlsx")));
}

TEST(WorkbookSave, NamesAreKeptByteForByteAndLongOnesFit)
{
    TempDir dir;
    Workbook wb;
    wb.sheet(0).setText(0, 0, "x");
    // The first name holds bytes that are not valid UTF-8 and must not be converted; the second is
    // 250 bytes long, close to the usual limit of 255.
    const std::string names[] = {"planilha-\xe9\xff.xlsx", std::string(245, 'n') + ".xlsx"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        wb.saveAs(dir.file(name));
        auto b = readBack(dir.file(name));
        ASSERT_EQ(b.sheets.size(), 1u);
    }
    // Sorted order puts the name starting with "n" before "planilha", hence the swapped indexes.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{names[1], names[0]}));
}

TEST(WorkbookSave, SavedAsideIsInPlaceOnlyWhenCommitted)
{
    TempDir dir;
    Workbook wb;
    wb.sheet(0).setText(0, 0, "novo");
    const std::string target = dir.file("livro.xlsx");
    std::ofstream(target) << "earlier";
    {
        // The inner block ends without commit(), so the destructor has to discard what was
        // written.
        text::AtomicFile out(target);
        wb.saveTo(out);
        EXPECT_TRUE(out.finished());
        // saveTo() has completed the new contents, yet the target still shows the old ones:
        // finishing and putting in place are separate steps.
        EXPECT_EQ(slurp(target), "earlier");
    } // dropped
    EXPECT_EQ(slurp(target), "earlier");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"livro.xlsx"});
    text::AtomicFile out(target);
    wb.saveTo(out);
    // From here on the target holds the new workbook, with no second file left in the folder.
    out.commit();
    auto b = readBack(target);
    ASSERT_EQ(b.sheets.size(), 1u);
    EXPECT_EQ(b.sheets[0].at(0, 0)->text, "novo");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"livro.xlsx"});
}

// The process may run under a locale with a decimal comma (the plant's own,
// pt_BR): numbers and widths in the file keep the format's decimal point.
TEST(WorkbookSave, NumbersKeepTheirDecimalPointUnderALocaleWithADecimalComma)
{
    // For LC_ALL the returned string describes the whole set of categories, so passing it back
    // restores them together.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "pt_BR.UTF-8")) GTEST_SKIP() << "the pt_BR.UTF-8 locale is not installed";
    TempDir dir;
    Workbook wb;
    wb.sheet(0).setFloat(0, 0, 1603.627);
    wb.sheet(0).setFloat(1, 0, -0.1);
    wb.sheet(0).setColumnWidth(0, 12.5);
    const std::string path = dir.file("virgula.xlsx");
    wb.saveAs(path);
    // Put back before the read-back, so the comma locale covers the writing alone.
    std::setlocale(LC_ALL, before.c_str());
    auto b = readBack(path);
    ASSERT_EQ(b.sheets.size(), 1u);
    ASSERT_TRUE(b.sheets[0].at(0, 0));
    EXPECT_EQ(b.sheets[0].at(0, 0)->type, "n");
    EXPECT_DOUBLE_EQ(b.sheets[0].at(0, 0)->number, 1603.627);
    EXPECT_DOUBLE_EQ(b.sheets[0].at(0, 1)->number, -0.1);
}
