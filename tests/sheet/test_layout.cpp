// The writer's layout of a sheet for reading and printing: styles, formulas,
// row outline levels, frozen panes, autofilter, page setup and native
// charts, saved to real files and read back by openpyxl (xlsx_layout.py);
// formulas recalculated by LibreOffice Calc (recalc_libreoffice.py).
#include "sheet/sheet.h"
#include "xlsx_readback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using sheet::CellRange;
using sheet::CellStyle;
using sheet::Chart;
using sheet::Workbook;

namespace {

// Builds workbooks, saves them into a temporary folder and judges the writer by what other
// programs find in the result. runJson() runs a Python script on the saved file and parses the
// JSON it prints; layoutOf() and cellOf() narrow that to one sheet and one cell. Coordinates for
// the writer count from zero, while the JSON is keyed by A1 references and one-based row numbers,
// so expectations add one where they cross over. Cells are addressed column first, but a CellRange
// is first row, first column, last row, last column.
const std::string kScripts = EST026_SHEET_SCRIPTS;

class TempDir {
public:
    TempDir()
    {
        // mkdtemp() overwrites the six X in place, so the template has to be a writable local;
        // path_ then takes a copy of the finished name.
        std::string t = (fs::temp_directory_path() / "est026-sheet-layout-XXXXXX").string();
        path_ = ::mkdtemp(t.data());
    }
    ~TempDir()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

// Joins stderr to stdout so that a script's traceback appears in the failure message; the price is
// that a mere warning on stderr breaks the JSON parse. The checks are EXPECT because ASSERT cannot
// be used in a function that returns a value. Output that is not a JSON object comes back as an
// empty one.
QJsonObject runJson(const std::string& script, const std::string& path)
{
    std::string out;
    const int rc = xlsxcheck::run(std::string(EST026_PYTHON) + " " + xlsxcheck::shellQuote(kScripts + "/" + script) +
                                      " " + xlsxcheck::shellQuote(path) + " 2>&1",
                                  out);
    EXPECT_EQ(rc, 0) << out;
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(out), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << out;
    return d.object();
}

// Runs the script again on each call, so keep the result when several values are needed. A sheet
// index past the end yields an empty object instead of a crash.
QJsonObject layoutOf(const std::string& path, int sheet = 0)
{
    return runJson("xlsx_layout.py", path).value("sheets").toArray().at(sheet).toObject();
}

// A missing cell gives an empty object, whose fields read as "", 0 or false. An expectation of one
// of those values therefore does not prove that the cell exists.
QJsonObject cellOf(const QJsonObject& sheet, const char* ref) { return sheet["cells"].toObject()[ref].toObject(); }

} // namespace

TEST(SheetNames, CellsAndRangesInA1Notation)
{
    // Column letters have no zero digit: 25 is Z, 26 rolls over to AA, 701 is ZZ and 702 is the
    // first with three letters. The last entry is the far corner of the sheet.
    const struct {
        int col, row;
        bool absolute;
        const char* name;
    } cells[] = {
        {0, 0, false, "A1"},    {25, 9, false, "Z10"},    {26, 0, false, "AA1"},
        {701, 1, false, "ZZ2"}, {702, 2, true, "$AAA$3"}, {16383, 1048575, false, "XFD1048576"},
    };
    for (const auto& c : cells) EXPECT_EQ(sheet::cellName(c.col, c.row, c.absolute), c.name);
    // The range is row first: rows 4 to 9 and columns 3 to 6 become D5:G10. Swapping the pairs
    // would give E4:J7.
    EXPECT_EQ(sheet::rangeName({4, 3, 9, 6}), "D5:G10");
    EXPECT_EQ(sheet::rangeName({0, 0, 0, 0}, true), "$A$1:$A$1");
    // One column past XFD, the last one accepted above, and one row before the first.
    EXPECT_THROW(sheet::cellName(16384, 0), sheet::Error);
    EXPECT_THROW(sheet::cellName(0, -1), sheet::Error);
}

TEST(SheetLayout, StylesFormulasAndOutlineLevelsAcrossTheStreamedRows)
{
    TempDir dir;
    Workbook wb;
    auto& ws = wb.sheet(0);
    ws.setName("Estoque");
    const int titulo = wb.addStyle({.bold = true, .fontSize = 14});
    const int caixas = wb.addStyle({.numberFormat = "#,##0"});
    const int peso = wb.addStyle({.numberFormat = "#,##0.000", .align = CellStyle::Align::Right});
    const int total = wb.addStyle(
        {.numberFormat = "#,##0.000", .bold = true, .fill = 0xD7D7D7, .borderTop = true, .borderBottom = true});
    EXPECT_EQ(wb.addStyle({.numberFormat = "#,##0"}), caixas); // the same style, the same id
    EXPECT_EQ(wb.style(total).fill, 0xD7D7D7u);

    ws.setText(0, 0, "Título", titulo);
    // Two groups of 30 rows each (more than the rows kept in memory): a
    // header row, the details at level 1, a total at level 0.
    int row = 2;
    std::vector<int> totalRows;
    for (int g = 0; g < 2; ++g) {
        ws.setText(0, row, "Linha " + std::to_string(g));
        ws.setRowOptions(row, {.outlineLevel = 1});
        // Steps past the header, so first is the index of the first detail row: 3 in the first
        // group, 35 in the second.
        const int first = ++row;
        double sum = 0;
        for (int i = 0; i < 30; ++i, ++row) {
            ws.setInteger(1, row, i + 1, caixas);
            ws.setFloat(2, row, (i + 1) * 1.5, peso);
            // Adds up to 1.5 * (1 + ... + 30) = 697.5, the figure that the recalculated subtotals
            // must match.
            sum += (i + 1) * 1.5;
            ws.setRowOptions(row, {.outlineLevel = 1, .hidden = g == 1});
        }
        // In the first group first is 3 and row has reached 33, which gives C4:C33 with the
        // formula itself in C34. The sum goes along as the cached value.
        ws.setFormula(2, row, "=SUBTOTAL(9," + sheet::rangeName({first, 2, row - 1, 2}) + ")", sum, total);
        // The collapsed mark belongs on the total row below the hidden details, not on the
        // details. For the first group it is false, which leaves that row with default options.
        ws.setRowOptions(row, {.collapsed = g == 1});
        totalRows.push_back(row++);
    }
    // Options of a row without cells, set after everything else, and of a
    // row written long before (already spilled).
    ws.setRowOptions(row + 3, {.height = 30});
    ws.setRowOptions(0, {.height = 24});
    // Given without the leading "=", unlike the subtotals; both forms must read back with exactly
    // one.
    ws.setFormula(2, row, "SUBTOTAL(9,C3:C" + std::to_string(row) + ")", 2 * 697.5, total);
    // The refused calls aim at A1, which must still hold its title and style when the file is read
    // back below.
    EXPECT_THROW(ws.setText(0, 0, "x", 99), sheet::Error);
    EXPECT_THROW(ws.setFormula(0, 0, "=", 0), sheet::Error);
    EXPECT_THROW(ws.setRowOptions(1, {.outlineLevel = 8}), sheet::Error);
    EXPECT_EQ(ws.rowOptions(5).outlineLevel, 1);
    // Row 1 was the target of the refused level 8, so default options here show that the refusal
    // changed nothing.
    EXPECT_EQ(ws.rowOptions(1), sheet::RowOptions{});

    const std::string path = dir.file("layout.xlsx");
    wb.saveAs(path);
    const QJsonObject s = layoutOf(path);
    const QJsonObject a1 = cellOf(s, "A1");
    EXPECT_EQ(a1["value"].toString(), "Título");
    EXPECT_TRUE(a1["bold"].toBool());
    EXPECT_EQ(a1["size"].toDouble(), 14);
    EXPECT_EQ(cellOf(s, "B4")["format"].toString(), "#,##0");
    // B4 is the first detail row, where i is 0; C5 below is the second, with 2 * 1.5 = 3.
    EXPECT_EQ(cellOf(s, "B4")["value"].toDouble(), 1);
    EXPECT_EQ(cellOf(s, "C5")["format"].toString(), "#,##0.000");
    EXPECT_EQ(cellOf(s, "C5")["align"].toString(), "right");
    EXPECT_EQ(cellOf(s, "C5")["value"].toDouble(), 3);
    const QJsonObject t1 = cellOf(s, ("C" + std::to_string(totalRows[0] + 1)).c_str());
    EXPECT_EQ(t1["type"].toString(), "f");
    EXPECT_EQ(t1["value"].toString(), "=SUBTOTAL(9,C4:C33)");
    EXPECT_TRUE(t1["bold"].toBool());
    // The fill is read back as ARGB: the RGB value given, preceded by an opaque alpha byte.
    EXPECT_EQ(t1["fill"].toString(), "FFD7D7D7");
    EXPECT_EQ(t1["top"].toString(), "thin");
    EXPECT_EQ(t1["bottom"].toString(), "thin");
    EXPECT_EQ(cellOf(s, ("C" + std::to_string(row + 1)).c_str())["value"].toString(),
              QString::fromStdString("=SUBTOTAL(9,C3:C" + std::to_string(row) + ")"));

    const QJsonObject rows = s["rows"].toObject();
    EXPECT_EQ(rows["3"].toObject()["level"].toInt(), 1); // the first group's header
    EXPECT_EQ(rows["4"].toObject()["level"].toInt(), 1);
    EXPECT_FALSE(rows["4"].toObject()["hidden"].toBool());
    // The second group's details occupy rows 36 to 65 of the file, so row 40 lies inside them.
    EXPECT_TRUE(rows["40"].toObject()["hidden"].toBool()); // the second group's details
    EXPECT_TRUE(rows[QString::number(totalRows[1] + 1)].toObject()["collapsed"].toBool());
    // A total row with default options has no entry at all, so this fails if the first group's
    // total is given a level or a mark.
    EXPECT_FALSE(rows.contains(QString::number(totalRows[0] + 1)));
    EXPECT_TRUE(s["outline_below"].toBool());

    // LibreOffice calculates the formulas itself (their cached values are
    // taken out first) and gets the sums of the rows.
    const QJsonObject lo = runJson("recalc_libreoffice.py", path).value("sheets").toArray().at(0).toObject();
    const QJsonObject values = lo["cells"].toObject();
    EXPECT_DOUBLE_EQ(values[QString::fromStdString("C" + std::to_string(totalRows[0] + 1))].toDouble(), 697.5);
    // These details are hidden, yet they count: function 9 of SUBTOTAL leaves out filtered rows
    // but not rows hidden by hand.
    EXPECT_DOUBLE_EQ(values[QString::fromStdString("C" + std::to_string(totalRows[1] + 1))].toDouble(), 697.5);
    // The grand total ignores the subtotals inside its range.
    EXPECT_DOUBLE_EQ(values[QString::fromStdString("C" + std::to_string(row + 1))].toDouble(), 1395);
}

TEST(SheetLayout, FrozenPanesFilterAndPageSetup)
{
    TempDir dir;
    Workbook wb;
    auto& ws = wb.sheet(0);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 4; ++c) ws.setInteger(c, r, r * 10 + c);
    // Four rows and no columns stay fixed, so the first cell that scrolls is A5.
    ws.freezePanes(4, 0);
    ws.setAutoFilter({3, 0, 9, 3});
    ws.setAutoFilter({3, 0, 9, 2}); // replaces the first
    // Repeated rows count from zero and include the last, so 0 to 3 become $1:$4. The margin is in
    // millimetres and 12.7 of them make half an inch.
    ws.setPageSetup({.fitWidth = 1,
                     .repeatFirstRow = 0,
                     .repeatLastRow = 3,
                     .marginMm = 12.7,
                     .centerHorizontally = true,
                     .footer = "&CPágina &P de &N"});
    // A range whose last column precedes its first. The filter and page setup accepted earlier
    // must survive these refusals, as the read-back shows.
    EXPECT_THROW(ws.setAutoFilter({3, 2, 9, 1}), sheet::Error);
    EXPECT_THROW(ws.setPageSetup({.repeatFirstRow = 3, .repeatLastRow = 1}), sheet::Error);
    EXPECT_THROW(ws.setPageSetup({.fitWidth = -1}), sheet::Error);
    auto& other = wb.add("Paisagem");
    other.setText(0, 0, "x");
    other.setPageSetup({.landscape = true});

    const std::string path = dir.file("page.xlsx");
    wb.saveAs(path);
    const QJsonObject s = layoutOf(path);
    EXPECT_EQ(s["freeze"].toString(), "A5");
    EXPECT_EQ(s["filter"].toString(), "A4:C10");
    const QJsonObject page = s["page"].toObject();
    EXPECT_EQ(page["paper"].toInt(), 9); // A4
    EXPECT_EQ(page["orientation"].toString(), "portrait");
    EXPECT_TRUE(page["fit_to_page"].toBool());
    EXPECT_EQ(page["fit_width"].toInt(), 1);
    EXPECT_EQ(page["fit_height"].toInt(), 0); // as many pages down as needed
    EXPECT_EQ(page["title_rows"].toString(), "$1:$4");
    EXPECT_NEAR(page["margins"].toArray().at(0).toDouble(), 0.5, 1e-9); // inches
    EXPECT_TRUE(page["center"].toBool());
    // "&C" only selects the centre section of the footer, so it is not part of the text read from
    // there; &P and &N remain as page codes.
    EXPECT_EQ(page["footer"].toString(), "Página &P de &N");

    // The second sheet has its own setup, with nothing of the first sheet's fit or frozen rows.
    const QJsonObject p2 = layoutOf(path, 1)["page"].toObject();
    EXPECT_EQ(p2["orientation"].toString(), "landscape");
    EXPECT_FALSE(p2["fit_to_page"].toBool());
    EXPECT_TRUE(layoutOf(path, 1)["freeze"].isNull());

    // clear() takes the layout too.
    ws.clear();
    wb.saveAs(path);
    const QJsonObject cleared = layoutOf(path);
    EXPECT_TRUE(cleared["freeze"].isNull());
    EXPECT_TRUE(cleared["filter"].isNull());
    EXPECT_FALSE(cleared["page"].toObject()["fit_to_page"].toBool());
}

TEST(SheetChart, StackedBarsBoundToTheSheetsCells)
{
    TempDir dir;
    Workbook wb;
    auto& ws = wb.sheet(0);
    ws.setName("Faixas d'idade"); // a name that needs quoting in a reference
    const char* bands[] = {"0-30", "31-60", "61-90"};
    const char* lines[] = {"Bovinos", "Suínos", "Miúdos", "Aves"};
    // Bands head columns B to D and the lines below fill A2:A5, which puts the numbers in B2:D5.
    for (int b = 0; b < 3; ++b) ws.setText(b + 1, 0, bands[b]);
    for (int l = 0; l < 4; ++l) {
        ws.setText(0, l + 1, lines[l]);
        for (int b = 0; b < 3; ++b) ws.setFloat(b + 1, l + 1, 1000.0 * (l + 1) + 100 * b);
    }
    Chart chart;
    chart.title = "Valor por linha e faixa de idade";
    chart.legend = Chart::Legend::Bottom;
    chart.valueFormat = "#,##0";
    chart.valueAxisTitle = "R$";
    // For b = 0 the values are rows 1 to 4 of column 1, that is B2:B5, and the categories are
    // A2:A5, shared by the three series.
    for (int b = 0; b < 3; ++b)
        chart.series.push_back({.name = bands[b], .values = {1, b + 1, 4, b + 1}, .categories = {1, 0, 4, 0}});
    chart.series[0].color = 0x4472C4;
    ws.insertChart(5, 1, chart);

    // Refused: no series, ranges of different lengths, a range of two
    // columns and two rows.
    Chart empty;
    EXPECT_THROW(ws.insertChart(5, 1, empty), sheet::Error);
    // Works on a copy, so the valid chart stays as inserted; the count of one chart further down
    // shows that no refused one was kept.
    Chart uneven = chart;
    uneven.series[1].categories = {1, 0, 3, 0};
    EXPECT_THROW(ws.insertChart(5, 1, uneven), sheet::Error);
    Chart square = chart;
    square.series[2].values = {1, 1, 2, 2};
    EXPECT_THROW(ws.insertChart(5, 1, square), sheet::Error);

    // Written under a comma-decimal locale: the file's numbers stay plain.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    const bool haveBr = std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") != nullptr;
    const std::string path = dir.file("chart.xlsx");
    wb.saveAs(path);
    std::setlocale(LC_NUMERIC, numeric.c_str());
    if (!haveBr) std::fprintf(stderr, "pt_BR.UTF-8 not available: saved in the current locale\n");

    const QJsonArray charts = layoutOf(path)["charts"].toArray();
    ASSERT_EQ(charts.size(), 1);
    const QJsonObject c = charts.at(0).toObject();
    EXPECT_EQ(c["type"].toString(), "barChart");
    EXPECT_EQ(c["direction"].toString(), "bar"); // horizontal
    EXPECT_EQ(c["grouping"].toString(), "stacked");
    EXPECT_EQ(c["overlap"].toInt(), 100);
    EXPECT_EQ(c["title"].toString(), "Valor por linha e faixa de idade");
    EXPECT_EQ(c["legend"].toString(), "b");
    EXPECT_EQ(c["value_format"].toString(), "#,##0");
    // A horizontal bar chart draws its first category at the bottom; the reversed axis puts the
    // lines in the same order as the rows.
    EXPECT_TRUE(c["category_reversed"].toBool());
    EXPECT_EQ(c["anchor"].toString(), "F2");
    const QJsonArray series = c["series"].toArray();
    ASSERT_EQ(series.size(), 3);
    EXPECT_EQ(series.at(0).toObject()["name"].toString(), "0-30");
    // A sheet name in a reference is quoted, and an apostrophe inside it is doubled.
    EXPECT_EQ(series.at(0).toObject()["values"].toString(), "'Faixas d''idade'!$B$2:$B$5");
    EXPECT_EQ(series.at(2).toObject()["values"].toString(), "'Faixas d''idade'!$D$2:$D$5");
    EXPECT_EQ(series.at(1).toObject()["categories"].toString(), "'Faixas d''idade'!$A$2:$A$5");

    // LibreOffice opens it and shows the cells the chart is bound to.
    EXPECT_EQ(xlsxcheck::libreOfficeDisagrees(path, kScripts), "");
}
