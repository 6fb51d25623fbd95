// Real PDF files written by the PDF and printer devices, read back with
// poppler (pdftotext, pdffonts, pdfinfo).
#include "report/page.h"
#include "report/report.h"
#include "support.h"
#include "support/number_cases.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "text/numbers.h"
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <map>

#include <sys/resource.h>
#include <sys/stat.h>

using report::Align;
using report::Element;
using report::Font;
using report::Report;
using report::Value;

namespace {

// One product row of the made-up stock list. `line` is the group key; `unit` is the price per unit
// of weight, since the row's value is taken as weight * unit in pipelineOf and again in the
// expected sums.
struct Row {
    int line;
    const char* product;
    double boxes, weight, unit;
};

// Product lines of a stock list; line 2 has one row, a zero row in line 3.
std::vector<Row> stockRows()
{
    // Rows of one line stand together and the lines come in rising order, 10, 20, 30. The sum test
    // relies on both: it expects one printed footer per distinct line and pairs the footers with a
    // std::map, which walks its keys upwards.
    std::vector<Row> rows;
    // Boxes run 1 to 9 and start over, so the 40 rows hold four full rounds of 45 plus 1+2+3+4,
    // 190 boxes in all, and 190 * 17.345 = 3295.55 of weight. The price rises with i, so no two
    // rows here share a price.
    for (int i = 0; i < 40; ++i) rows.push_back({10, "COSTELA", double(i % 9 + 1), (i % 9 + 1) * 17.345, 21.5 + i});
    rows.push_back({20, "PICANHA", 3, 45.1, 59.9});
    // Multiplying by 37 scatters the box counts between 1 and 1000: i = 1 gives 38, i = 27 gives
    // 999 + 1 = 1000, and i = 28 wraps to 37. The large rows bring weights such as 18001.5, which
    // need a thousands separator.
    for (int i = 0; i < 35; ++i)
        rows.push_back({30, "ACEM", double(i * 37 % 1000 + 1), (i * 37 % 1000 + 1) * 18.0015, 15.75});
    // Adds nothing to any sum, so the totals test is indifferent to it; the blank-cell test looks
    // it up by its name.
    rows.push_back({30, "ZERADO", 0, 0, 0});
    return rows;
}

// Turns the rows into parallel columns, one value per row in each, under the field names that
// stockLayout refers to. The pipeline is returned by value and the callers hand its address to
// setPipeline, so they keep it in a variable that lives through the printing.
report::ColumnPipeline pipelineOf(const std::vector<Row>& rows)
{
    std::vector<Value> seq, desc, code, prod, boxes, weight, unit, total;
    // Numbers the rows across all lines without starting over, which makes each product code and
    // description unique: PICANHA is row 41 and ZERADO row 77.
    int n = 0;
    for (const auto& r : rows) {
        seq.emplace_back(r.line);
        desc.emplace_back(std::to_string(r.line) + " LINHA " + std::to_string(r.line));
        code.emplace_back(++n);
        // The description ends in the running number, so a pattern looking for a row's cells has
        // to step over it, as `ZERADO \d+` does.
        prod.emplace_back(std::string(r.product) + " " + std::to_string(n));
        boxes.emplace_back(r.boxes);
        weight.emplace_back(r.weight);
        unit.emplace_back(r.unit);
        // The product is stored unrounded. The expected sums multiply the same two doubles, so a
        // difference in the totals points at the report's adding or formatting and not at the
        // data.
        total.emplace_back(r.weight * r.unit);
    }
    report::ColumnPipeline p;
    p.addColumn("SEQUENCIAL_LINHA", seq);
    p.addColumn("DESCRICAO_LINHA", desc);
    p.addColumn("CODIGO_PRODUTO", code);
    p.addColumn("DESCRICAO_PRODUTO", prod);
    p.addColumn("CAIXAS", boxes);
    p.addColumn("PESO", weight);
    p.addColumn("VALOR_UNITARIO", unit);
    p.addColumn("VALOR_TOTAL", total);
    return p;
}

// The stock list's bands, columns and formats.
void stockLayout(Report& r)
{
    // The tests compare literal texts such as "2.701,490", so the formats are fixed here before
    // anything is laid out or printed.
    rt::fixFormats(r);
    const Font f8{"Arial", 8}, f8b{"Arial", 8, true}, f7{"Arial", 7}, f7b{"Arial", 7, true}, f6{"Arial", 6};
    // The part after the semicolon is the pattern for negative numbers. The `0` before the decimal
    // point keeps a digit in front of it, so zero prints as "0,000" under `num` unless the element
    // asks for a blank.
    const std::string boxes = "#,0;-#,0", num = "#,0.000;-#,0.000";
    r.pageHeader.height = 20;
    r.pageHeader.add(Element{.name = "title",
                             .left = 59.8,
                             .top = 3,
                             .width = 136,
                             .font = Font{"Arial", 14, true},
                             .align = Align::Right,
                             .content = report::Label{"Estoque Físico Valorizado"}});
    r.pageHeader.add(Element{.name = "l1", .top = 10, .content = report::Line{.fullWidth = true}});
    r.pageHeader.add(Element{
        .name = "box", .left = 182.8, .top = 11, .width = 14.6, .height = 5, .content = report::Shape{0xD7D7D7}});
    r.pageHeader.add(Element{.name = "code",
                             .left = 184.5,
                             .top = 11.8,
                             .width = 12.2,
                             .font = Font{"Arial", 10, true},
                             .content = report::Label{"EST026"}});
    r.pageHeader.add(
        Element{.name = "chk", .left = 114, .top = 11, .width = 5.6, .height = 5, .content = report::CheckBox{true}});
    r.pageHeader.add(
        Element{.name = "c1", .left = 1.6, .top = 16, .width = 11.6, .font = f8b, .content = report::Label{"Produto"}});
    r.pageHeader.add(Element{.name = "c2",
                             .left = 127.9,
                             .top = 16,
                             .width = 9.5,
                             .font = f8b,
                             .align = Align::Right,
                             .content = report::Label{"Caixas"}});
    // Keep this a reference: the footer's Calc elements below store `&g`, and the address must be
    // that of the group inside the report, not of a local copy.
    auto& g = r.addGroup("SEQUENCIAL_LINHA");
    g.outlineField = "DESCRICAO_LINHA";
    g.header.height = 5.8;
    g.header.add(Element{
        .name = "linha", .top = 0.5, .width = 10, .font = Font{"Arial", 9, true}, .content = report::Label{"Linha"}});
    g.header.add(Element{.name = "desc",
                         .left = 16.4,
                         .top = 0.5,
                         .width = 180.4,
                         .font = Font{"Arial", 9, true},
                         .content = report::DataText{.field = "DESCRICAO_LINHA"}});
    g.header.add(Element{.name = "gl", .top = 4.8, .content = report::Line{.fullWidth = true}});
    g.footer.height = 5.3;
    g.footer.add(Element{
        .name = "tl", .left = 13.5, .top = 0.5, .width = 30, .font = f7b, .content = report::Label{"Total Linha"}});
    // The group's sums use the same left, width and alignment as the detail columns they add up:
    // boxes 128 to 137.6 mm, weight 140 to 155.9, value 175 to 196.5. That puts each total under
    // its column and gives the text read back the order boxes, weight, value, which totalsLine
    // depends on.
    g.footer.add(Element{.name = "sc",
                         .left = 128,
                         .top = 0.5,
                         .width = 9.6,
                         .font = f7b,
                         .align = Align::Right,
                         .content = report::Calc{.field = "CAIXAS", .group = &g, .format = boxes}});
    g.footer.add(Element{.name = "sp",
                         .left = 140,
                         .top = 0.5,
                         .width = 15.9,
                         .font = f7b,
                         .align = Align::Right,
                         .content = report::Calc{.field = "PESO", .group = &g, .format = num}});
    g.footer.add(Element{.name = "sv",
                         .left = 175,
                         .top = 0.5,
                         .width = 21.5,
                         .font = f7b,
                         .align = Align::Right,
                         .content = report::Calc{.field = "VALOR_TOTAL", .group = &g, .format = num}});
    r.detail.height = 4;
    r.detail.add(Element{.name = "cod",
                         .width = 12.4,
                         .font = f6,
                         .align = Align::Right,
                         .content = report::DataText{.field = "CODIGO_PRODUTO"}});
    r.detail.add(Element{.name = "prod",
                         .left = 13.5,
                         .width = 58.7,
                         .font = f6,
                         .content = report::DataText{.field = "DESCRICAO_PRODUTO"}});
    // Boxes and weight blank out at zero, while unit price and total value further down leave the
    // flag unset and print "0,000". ZeroBoxesAndWeightPrintBlankZeroValuesPrintZero checks exactly
    // this split, so the flags and that test change together.
    r.detail.add(Element{.name = "cx",
                         .left = 128,
                         .width = 9.6,
                         .font = f7,
                         .align = Align::Right,
                         .content = report::DataText{.field = "CAIXAS", .format = boxes, .blankWhenZero = true}});
    r.detail.add(Element{.name = "peso",
                         .left = 140,
                         .width = 15.9,
                         .font = f7,
                         .align = Align::Right,
                         .content = report::DataText{.field = "PESO", .format = num, .blankWhenZero = true}});
    r.detail.add(Element{.name = "vu",
                         .left = 158.8,
                         .width = 14.8,
                         .font = f7,
                         .align = Align::Right,
                         .content = report::DataText{.field = "VALOR_UNITARIO", .format = num}});
    r.detail.add(Element{.name = "vt",
                         .left = 175,
                         .width = 21.5,
                         .font = f7,
                         .align = Align::Right,
                         .content = report::DataText{.field = "VALOR_TOTAL", .format = num}});
    r.summary.height = 4.8;
    r.summary.add(Element{.name = "s1", .content = report::Line{.fullWidth = true}});
    r.summary.add(Element{
        .name = "tg", .left = 13.5, .top = 0.5, .width = 30, .font = f7b, .content = report::Label{"Total Geral"}});
    // With no `.group` set, a Calc runs over the whole report instead of one line. Boxes and
    // weight would blank at a zero total, and the "Total Geral" line would then no longer offer
    // the three numbers that totalsLine looks for; the stock data sums to 15243 boxes, so this
    // does not arise.
    r.summary.add(Element{.name = "gc",
                          .left = 128,
                          .top = 0.5,
                          .width = 9.6,
                          .font = f7b,
                          .align = Align::Right,
                          .content = report::Calc{.field = "CAIXAS", .format = boxes, .blankWhenZero = true}});
    r.summary.add(Element{.name = "gp",
                          .left = 140,
                          .top = 0.5,
                          .width = 15.9,
                          .font = f7b,
                          .align = Align::Right,
                          .content = report::Calc{.field = "PESO", .format = num, .blankWhenZero = true}});
    r.summary.add(Element{.name = "gv",
                          .left = 175,
                          .top = 0.5,
                          .width = 21.5,
                          .font = f7b,
                          .align = Align::Right,
                          .content = report::Calc{.field = "VALOR_TOTAL", .format = num}});
    r.summary.add(Element{.name = "s2", .top = 4.6, .content = report::Line{.fullWidth = true}});
    r.pageFooter.height = 4.8;
    r.pageFooter.add(Element{.name = "f1", .content = report::Line{.fullWidth = true}});
    r.pageFooter.add(Element{
        .name = "q", .left = 2.4, .top = 1, .width = 40, .font = f8, .content = report::Label{"QUILTERA Software"}});
    // In this pattern `mm` is the month and `nn` the minutes: the footer reads "07/03/2024 14:05".
    r.pageFooter.add(Element{.name = "em",
                             .left = 145.5,
                             .top = 1,
                             .width = 30,
                             .font = f8,
                             .content = report::Variable{report::SystemVariable::PrintDateTime, "dd/mm/yyyy hh:nn"}});
    // The "de M" part needs the page total while page 1 is still being written, so the pages have
    // to be counted before the first one is printed.
    r.pageFooter.add(Element{.name = "pg",
                             .left = 150,
                             .top = 1,
                             .width = 46.6,
                             .font = f8,
                             .align = Align::Right,
                             .content = report::Variable{report::SystemVariable::PageNofM}});
}

// Holds both the totals expected from the rows and those read back from the page. The zero
// defaults matter because the sums are built up with `+=` from a fresh entry.
struct Sums {
    double boxes = 0, weight = 0, value = 0;
};

// Matches a marker followed by three numbers at the end of a line and captures them in order, for
// example "Total Linha 3 45,100 2.701,490". The marker goes into the pattern unescaped, so it must
// not hold regular expression characters that are meant literally. A blanked total leaves too few
// numbers and the line is not recognised.
QRegularExpression totalsLine(const QString& marker)
{
    return QRegularExpression(marker + QStringLiteral("\\s+([-\\d.,]+)\\s+([-\\d.,]+)\\s+([-\\d.,]+)\\s*$"),
                              QRegularExpression::MultilineOption);
}

// Adds the rows up independently of the report and compares with the totals read from the PDF
// text, so that calculation, formatting and placing are all tested in one pass.
TEST(ReportPdf, GroupSumsAndGrandTotalReadBackEqualTheData)
{
    const auto rows = stockRows();
    auto p = pipelineOf(rows);
    Report r;
    stockLayout(r);
    r.setPipeline(&p);
    r.deviceType = report::DeviceType::PDFFile;
    r.outputFileName = rt::tempPath("stock.pdf").toStdString();
    ASSERT_TRUE(r.printToDevices());
    const QString file = QString::fromStdString(r.outputFileName);
    ASSERT_EQ(rt::pdfPages(file), r.pageCount());
    EXPECT_GE(r.pageCount(), 2);

    std::map<int, Sums> byLine;
    Sums grand;
    for (const auto& row : rows) {
        Sums& s = byLine[row.line];
        s.boxes += row.boxes, s.weight += row.weight, s.value += row.weight * row.unit;
        grand.boxes += row.boxes, grand.weight += row.weight, grand.value += row.weight * row.unit;
    }
    const QString text = rt::pdfText(file);
    std::vector<Sums> printed;
    auto it = totalsLine(QStringLiteral("Total Linha")).globalMatch(text);
    while (it.hasNext()) {
        auto m = it.next();
        printed.push_back(
            {rt::parseNumber(m.captured(1)), rt::parseNumber(m.captured(2)), rt::parseNumber(m.captured(3))});
    }
    // Has to stop the test on a mismatch: the loop below walks byLine and indexes `printed` with
    // the same counter, so a missing footer would read past the end.
    ASSERT_EQ(printed.size(), byLine.size());
    std::size_t i = 0;
    for (const auto& [line, s] : byLine) {
        EXPECT_DOUBLE_EQ(printed[i].boxes, s.boxes) << "line " << line;
        // The page shows three decimals, so rounding alone can move a value by half of the last
        // digit, 0.0005. Box counts are whole numbers and are compared without that allowance.
        EXPECT_NEAR(printed[i].weight, s.weight, 0.0005) << "line " << line;
        EXPECT_NEAR(printed[i].value, s.value, 0.0005) << "line " << line;
        ++i;
    }
    auto g = totalsLine(QStringLiteral("Total Geral")).match(text);
    // The captures below mean nothing without a match, hence an ASSERT; on failure it shows the
    // last 500 characters, where the summary is expected to be.
    ASSERT_TRUE(g.hasMatch()) << text.right(500).toStdString();
    EXPECT_DOUBLE_EQ(rt::parseNumber(g.captured(1)), grand.boxes);
    EXPECT_NEAR(rt::parseNumber(g.captured(2)), grand.weight, 0.0005);
    EXPECT_NEAR(rt::parseNumber(g.captured(3)), grand.value, 0.0005);

    // thousands grouping with the fixed separators
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\d\\.\\d{3},\\d{3}"))));
    // "page N of M" on every page, print time in the footer
    for (int pg = 1; pg <= r.pageCount(); ++pg) {
        // Reads one page at a time, so that a header or footer missing from a single page is
        // noticed; in the text of the whole file another page's copy would hide it.
        const QString t = rt::pdfText(file, pg);
        EXPECT_TRUE(t.contains(QStringLiteral("Página %1 de %2").arg(pg).arg(r.pageCount()))) << pg;
        EXPECT_TRUE(t.contains(QStringLiteral("07/03/2024 14:05"))) << pg;
        EXPECT_TRUE(t.contains(QStringLiteral("Estoque Físico Valorizado"))) << pg;
    }
}

TEST(ReportPdf, ZeroBoxesAndWeightPrintBlankZeroValuesPrintZero)
{
    auto p = pipelineOf(stockRows());
    Report r;
    stockLayout(r);
    r.setPipeline(&p);
    r.deviceType = report::DeviceType::PDFFile;
    r.outputFileName = rt::tempPath("zero.pdf").toStdString();
    ASSERT_TRUE(r.printToDevices());
    const QString text = rt::pdfText(QString::fromStdString(r.outputFileName));
    // Captures what follows the running number on the product's line. Splitting on spaces and
    // dropping empty parts makes a blank cell vanish, so the number of cells left tells how many
    // columns printed.
    auto m = QRegularExpression(QStringLiteral("ZERADO \\d+(.*)$"), QRegularExpression::MultilineOption).match(text);
    ASSERT_TRUE(m.hasMatch());
    const QStringList cells = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_EQ(cells, (QStringList{"0,000", "0,000"})); // unit and total value only
    // The counterpart with no zeros: all four cells show up, which proves that the two missing
    // from the ZERADO row were blanked and not lost in reading. Its value is 45.1 * 59.9 =
    // 2701.49.
    auto picanha =
        QRegularExpression(QStringLiteral("PICANHA \\d+(.*)$"), QRegularExpression::MultilineOption).match(text);
    ASSERT_TRUE(picanha.hasMatch());
    EXPECT_EQ(picanha.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts),
              (QStringList{"3", "45,100", "59,900", "2.701,490"}));
}

TEST(ReportPdf, FontsEmbeddedAsSubsetsAndNoEncryption)
{
    auto p = pipelineOf(stockRows());
    Report r;
    stockLayout(r);
    r.setPipeline(&p);
    r.deviceType = report::DeviceType::PDFFile;
    r.outputFileName = rt::tempPath("fonts.pdf").toStdString();
    ASSERT_TRUE(r.printToDevices());
    const QString file = QString::fromStdString(r.outputFileName);
    const QStringList lines = rt::run("pdffonts", {file}).split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2); // two title lines, then the fonts
    int fonts = 0;
    // The font type in this listing can be two words, as in "CID TrueType", so a column's position
    // counted from the left varies. Counted from the right it holds: of nine parts, embedded is
    // the fifth and subset the sixth.
    for (const QString& l : lines.mid(2)) {
        const QStringList cols = l.split(' ', Qt::SkipEmptyParts);
        // Guards the indexes below: with at least seven parts, n - 5 and n - 4 stay clear of the
        // font's name.
        ASSERT_GE(cols.size(), 7) << l.toStdString();
        ++fonts;
        // The layout asks for Arial, and the file is expected to carry Liberation Sans in its
        // place, so the test needs a system whose font matching makes that substitution. Six
        // capitals and a plus sign form the tag that PDF puts before the name of a subset font.
        EXPECT_TRUE(cols[0].contains(QRegularExpression("^[A-Z]{6}\\+LiberationSans"))) << l.toStdString();
        // columns from the right: object id (2), uni, sub, emb
        const int n = cols.size();
        EXPECT_EQ(cols[n - 5], "yes") << "embedded: " << l.toStdString();
        EXPECT_EQ(cols[n - 4], "yes") << "subset: " << l.toStdString();
    }
    EXPECT_GE(fonts, 2); // regular and bold at least
    const QString info = rt::run("pdfinfo", {file});
    EXPECT_TRUE(info.contains(QRegularExpression("Encrypted:\\s+no"))) << info.toStdString();
    // A4 in points: 210 mm * 72 / 25.4 = 595.28 and 297 mm gives 841.89. The height may show as
    // 841 or 842, depending on rounding.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12]"))) << info.toStdString();
}

TEST(ReportPdf, PrinterWithOutputFileNameWritesThePdf)
{
    auto p = pipelineOf(stockRows());
    Report r;
    stockLayout(r);
    r.setPipeline(&p);
    r.deviceType = report::DeviceType::Printer;
    // An unattended run cannot answer a print dialog, so it is turned off for the printer device.
    r.showPrintDialog = false;
    r.outputFileName = rt::tempPath("printer.pdf").toStdString();
    ASSERT_TRUE(r.printToDevices());
    const QString file = QString::fromStdString(r.outputFileName);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(rt::pdfPages(file), r.pageCount());
    const QString text = rt::pdfText(file);
    EXPECT_TRUE(text.contains("Total Geral"));
    EXPECT_TRUE(text.contains(QStringLiteral("Página 1 de %1").arg(r.pageCount())));
    EXPECT_EQ(r.deviceType, report::DeviceType::Printer); // the device stays as set
}

// The three runs share one Report on purpose: neither a thrown error nor a cancelled run may keep
// the next one from working.
TEST(ReportPdf, FailedOrCancelledExportLeavesTheEarlierFile)
{
    auto p = pipelineOf(stockRows());
    Report r;
    stockLayout(r);
    r.setPipeline(&p);
    r.deviceType = report::DeviceType::PDFFile;

    // The folder does not exist, so the output cannot be created. This is reported by an
    // exception, whereas the cancelled run below returns false.
    r.outputFileName = rt::tempPath("no-such-folder/x.pdf").toStdString();
    EXPECT_THROW(r.printToDevices(), report::DeviceError);

    const QString file = rt::tempPath("kept.pdf");
    {
        // The inner block closes the file, so its bytes are on disk before the report turns to the
        // same name.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    r.outputFileName = file.toStdString();
    // Cancels at page 2, when page 1 has already been printed and there is partial output to throw
    // away. `rfind(..., 0) == 0` means "starts with", and the space after the 2 keeps pages 20 to
    // 29 from matching.
    r.onStatus = [&](const std::string& s) {
        if (s.rfind("Imprimindo página 2 ", 0) == 0) r.cancel();
    };
    EXPECT_FALSE(r.printToDevices());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));

    // The handler would cancel again if it stayed set. The successful run that follows also shows
    // that a cancel does not carry over.
    r.onStatus = nullptr;
    EXPECT_TRUE(r.printToDevices()); // a later run writes it
    EXPECT_EQ(rt::pdfPages(file), r.pageCount());
}

// The stock report printing without a dialog, and an empty folder of the
// test's own.
struct FileRun {
    // Sets up the report in the members themselves: `r` is given the address of this object's own
    // `p`, so a copied or moved FileRun would leave its report pointing at the pipeline of the
    // other one.
    explicit FileRun(const QString& folder) : p(pipelineOf(stockRows())), dir(rt::tempPath(folder))
    {
        stockLayout(r);
        r.setPipeline(&p);
        r.showPrintDialog = false;
        // Clears what an earlier run left behind. The tests compare the full folder listing, and a
        // leftover FIFO would make mkfifo fail.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }
    // Declared before `r` so that it is built first and destroyed last; the report holds a pointer
    // to it. The decltype names the return type without calling anything.
    decltype(pipelineOf(stockRows())) p;
    Report r;
    QString dir;
};

// Every write of the PDF is checked: a disk that fills up (a file-size limit
// here, SIGXFSZ ignored so that writes fail) is an error for the "PDFFile"
// device and for the printer writing a file; the earlier file stays byte for
// byte, with its permissions, and nothing is left aside.
TEST(ReportPdf, AFullDiskIsAnErrorAndTheEarlierFileStays)
{
    FileRun run("full-disk");
    Report& r = run.r;
    const QString& dir = run.dir;
    const QString file = dir + "/r.pdf";
    for (report::DeviceType device : {report::DeviceType::PDFFile, report::DeviceType::Printer}) {
        SCOPED_TRACE(report::deviceTypeName(device));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("earlier");
        }
        // Owner-only permissions differ from what a newly created file usually gets, so a file
        // replaced without carrying them over would show in the check at the end of the loop.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        r.deviceType = device;
        r.outputFileName = file.toStdString();

        // The limit and the signal handling belong to the whole process, so both old values are
        // kept and put back right after the one call under test.
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        // Lowers the soft limit to 4096 bytes, which the report outgrows, and leaves the hard
        // limit alone. An unprivileged process could not raise a lowered hard limit again, and the
        // second run of this loop needs the room back.
        rlimit small{4096, old.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The error is only stored here and examined once the limit is restored. A failed ASSERT
        // returns from the test, and inside this stretch it would leave the rest of the program
        // with the small limit. If nothing is thrown the text stays empty and the searches below
        // fail.
        std::string error;
        try {
            r.printToDevices();
        } catch (const report::DeviceError& e) {
            error = e.what();
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
        EXPECT_NE(error.find("Não foi possível gravar o arquivo"), std::string::npos) << error;
        // EFBIG is what a write past the size limit returns once the signal is ignored; its system
        // text has to reach the message, so that the user learns the reason and not merely that
        // saving failed.
        EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("earlier"));
        // Hidden files are listed too, since a temporary file left by the failed write might have
        // a name beginning with a dot.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"r.pdf"});

        // Room enough: written, the permissions kept.
        ASSERT_TRUE(r.printToDevices());
        EXPECT_EQ(rt::pdfPages(file), r.pageCount());
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        // The mask drops the file type bits that st_mode also carries, leaving the permissions to
        // compare with 0600.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"r.pdf"});
    }
}

// A file asked for is never sent to a printer: a name that cannot be a file
// is an error of the file, for both devices, and nothing is touched.
TEST(ReportPdf, TargetsThatAreNotFilesAreRefused)
{
    FileRun run("not-files");
    Report& r = run.r;
    const QString& dir = run.dir;
    ASSERT_TRUE(QDir().mkpath(dir + "/pasta"));
    // Opening a FIFO for writing normally waits until somebody reads from it, so a device that
    // just opened the name would hang here. The refusal has to come from looking at what the name
    // is.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0644), 0);
    // Each target is paired with the reason its message must contain. The last name has 256
    // characters, one more than the 255 that common Linux file systems allow, so the system itself
    // turns it down.
    const std::pair<QString, const char*> cases[] = {
        {dir + "/pasta", "é uma pasta"},
        {dir + "/fifo", "não é um arquivo comum"},
        {dir + "/" + QString(256, QLatin1Char('n')), std::strerror(ENAMETOOLONG)},
    };
    for (report::DeviceType device : {report::DeviceType::PDFFile, report::DeviceType::Printer})
        for (const auto& [name, reason] : cases) {
            SCOPED_TRACE(std::string(report::deviceTypeName(device)) + " " + name.toStdString());
            r.deviceType = device;
            r.outputFileName = name.toStdString();
            std::string error;
            try {
                r.printToDevices();
            } catch (const report::DeviceError& e) {
                error = e.what();
            }
            EXPECT_NE(error.find(reason), std::string::npos) << error;
            // The System flag is needed for the FIFO to be listed at all. The expected names are
            // in QDir's default order, by name, and show that neither target was replaced and no
            // new file appeared.
            EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                      (QStringList{"fifo", "pasta"}));
        }
}

// The inconsistency list: header, a detail whose description stretches,
// footer with the page number.
TEST(ReportPdf, StretchingDescriptionPrintsInFullWithPageNumbers)
{
    std::vector<Value> company, desc;
    std::string longest;
    for (int i = 0; i < 30; ++i) {
        std::string d = "Documento " + std::to_string(i) + ":";
        // Row i gets 20 + 3i words, from 20 in the first to 107 in the last. Each word carries its
        // row and its position, as in "conta29x106", so no two are alike and a word lost from one
        // row cannot be covered by another.
        for (int w = 0; w < 20 + i * 3; ++w) d += " conta" + std::to_string(i) + "x" + std::to_string(w);
        company.emplace_back(i + 1);
        desc.emplace_back(d);
        if (d.size() > longest.size()) longest = d;
    }
    // Makes sure that the data really forces stretching: the longest text, about 1190 characters,
    // cannot fit on one line of a 116 mm column.
    ASSERT_GT(longest.size(), 250u);
    report::ColumnPipeline p;
    p.addColumn("CODIGO_EMPRESA", company);
    p.addColumn("DESCRICAO_ERRO", desc);
    Report r;
    rt::fixFormats(r);
    r.page.marginBottom = 19.05;
    r.pageHeader.height = 38.1;
    r.pageHeader.add(Element{.name = "t",
                             .left = 60,
                             .top = 2,
                             .width = 136,
                             .font = Font{"Arial", 14, true},
                             .align = Align::Right,
                             .content = report::Label{"Relação Inconsistências Contabilização"}});
    r.pageHeader.add(Element{.name = "e",
                             .top = 20,
                             .width = 20,
                             .font = Font{"Arial", 8, false, true},
                             .content = report::Label{"Empresa:"}});
    r.pageHeader.add(Element{.name = "pplbEmpresa",
                             .left = 22,
                             .top = 20,
                             .width = 100,
                             .font = Font{"Arial", 8, false, true},
                             .content = report::Label{"-"}});
    // Fills in the company name when the header is about to print, in place of the "-" set in the
    // layout. The element is found by its name, so the string here must match the one given above,
    // and it must hold a Label for `as` to fit.
    r.pageHeader.beforePrint = [](report::Band& b) {
        b["pplbEmpresa"].as<report::Label>().text = "FRIGORÍFICO MODELO";
    };
    r.detail.height = 4;
    r.detail.add(Element{.name = "emp",
                         .width = 12,
                         .font = Font{"Arial", 7},
                         .align = Align::Right,
                         .content = report::DataText{.field = "CODIGO_EMPRESA"}});
    // The 4 mm are one line's height and equal the band's own. Long descriptions need far more, so
    // both memo and band have to grow for the text to print in full.
    r.detail.add(Element{.name = "desc",
                         .left = 80,
                         .width = 116,
                         .height = 4,
                         .font = Font{"Arial", 7},
                         .content = report::Memo{.field = "DESCRICAO_ERRO"}});
    r.pageFooter.height = 5;
    r.pageFooter.add(Element{.name = "l", .content = report::Line{.fullWidth = true}});
    r.pageFooter.add(Element{.name = "pag", .left = 170, .top = 1, .width = 10, .content = report::Label{"Pag.:"}});
    r.pageFooter.add(Element{.name = "n",
                             .left = 181,
                             .top = 1,
                             .width = 15,
                             .align = Align::Right,
                             .content = report::Variable{report::SystemVariable::PageNumber}});
    r.setPipeline(&p);
    r.deviceType = report::DeviceType::PDFFile;
    r.outputFileName = rt::tempPath("inconsistencias.pdf").toStdString();
    ASSERT_TRUE(r.printToDevices());
    const QString file = QString::fromStdString(r.outputFileName);
    const int pages = rt::pdfPages(file);
    EXPECT_EQ(pages, r.pageCount());
    EXPECT_GE(pages, 2);
    QString all;
    for (int pg = 1; pg <= pages; ++pg) {
        const QString t = rt::pdfText(file, pg);
        EXPECT_TRUE(t.contains(
            QRegularExpression(QStringLiteral("Pag\\.:\\s+%1\\s*$").arg(pg), QRegularExpression::MultilineOption)))
            << pg;
        EXPECT_TRUE(t.contains(QStringLiteral("FRIGORÍFICO MODELO")));
        all += t;
    }
    // every word of every description, whole
    const QStringList words = all.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    // Looking up words rather than whole descriptions allows for line breaks, and for a
    // description that continues on the next page, without caring where they fall.
    const QSet<QString> printed(words.begin(), words.end());
    for (const auto& d : desc)
        for (const QString& w : QString::fromStdString(d.toText()).split(' '))
            ASSERT_TRUE(printed.contains(w)) << w.toStdString();
}

} // namespace

// A word longer than its memo or field column is not broken (words never
// are) but cut at the column's edges: nothing of it lands on the next
// column or past the page edge, on paper (the PDF, read back by poppler's
// renderer) as on the screen.  Labels, which grow with their text, are
// left whole.
TEST(ReportPdf, OverlongWordIsCutAtItsColumnsEdges)
{
    Report r;
    rt::fixFormats(r);
    report::ColumnPipeline p;
    p.addColumn("MEMO", {Value("curta " + std::string(60, 'W'))}); // the long word on a line of its own
    p.addColumn("COD", {Value(std::string(40, 'M'))});
    r.setPipeline(&p);
    r.detail.height = 20;
    // The memo covers 20 to 50 mm from the margin and the field below 130 to 155 mm. The gap
    // between them is where the overflow of both would land: the left-aligned memo runs over to
    // the right, the right-aligned field to the left.
    r.detail.add(Element{.name = "memo",
                         .left = 20,
                         .width = 30,
                         .height = 4,
                         .font = Font{"Arial", 10},
                         .content = report::Memo{.field = "MEMO"}});
    r.detail.add(Element{.name = "cod",
                         .left = 130,
                         .top = 12,
                         .width = 25,
                         .font = Font{"Arial", 10},
                         .align = Align::Right,
                         .content = report::DataText{.field = "COD"}});
    r.detail.add(Element{.name = "lbl",
                         .left = 175,
                         .width = 5,
                         .font = Font{"Arial", 8},
                         .content = report::Label{"Rótulo que cresce com o texto"}});
    ASSERT_TRUE(r.prepare());
    // Element positions are relative to the margins, while drawing operations and pictures are
    // measured from the corner of the page, so the margins are added in the checks below.
    const double left = r.page.marginLeft, top = r.page.marginTop;

    // the layout marks the overlong texts only, with their elements' boxes
    const auto ops = report::pageOps(r, 1);
    int clipped = 0;
    for (const auto& op : ops) {
        if (op.kind != report::DrawOp::Text) continue;
        if (op.text.startsWith("WWW")) {
            ++clipped;
            EXPECT_NEAR(op.clip.left(), left + 20, 1e-9);
            EXPECT_NEAR(op.clip.width(), 30, 1e-9);
            // The box keeps the full width of the word, over 100 mm, beside a clip of 30 mm: the
            // text itself is not shortened, and the cutting is left to the drawing.
            EXPECT_GT(op.box.width(), 100);
        } else if (op.text.startsWith("MMM")) {
            ++clipped;
            EXPECT_NEAR(op.clip.left(), left + 130, 1e-9);
            EXPECT_NEAR(op.clip.right(), left + 155, 1e-9);
        } else {
            // An empty clip means that the text is drawn uncut. This takes in "curta", the short
            // first line of the memo, and the label that outgrows its 5 mm.
            EXPECT_TRUE(op.clip.isEmpty()) << op.text.toStdString();
        }
    }
    EXPECT_EQ(clipped, 2);

    // the same page drawn on paper and on the screen
    const QString pdf = rt::tempPath("overlong.pdf");
    r.deviceType = report::DeviceType::PDFFile;
    r.outputFileName = pdf.toStdString();
    ASSERT_TRUE(r.printToDevices());
    const QString prefix = rt::tempPath("overlong");
    // 254 dpi is 10 pixels per millimetre, the scale given for "pdf" in the cases below; the two
    // must change together.
    rt::run(QStringLiteral("pdftoppm"), {"-r", "254", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, prefix});
    const QImage paper(prefix + ".pgm");
    ASSERT_FALSE(paper.isNull());
    // A4 at 4 pixels per millimetre: 210 * 4 = 840 by 297 * 4 = 1188. The same 4 is passed to
    // renderPage and to the "screen" case.
    QImage screen(840, 1188, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        // The painter lives in a block of its own so that painting has ended before the image is
        // examined.
        QPainter painter(&screen);
        r.renderPage(1, painter, 4);
    }
    // Refers to the images without copying them; both are locals that outlive the loop.
    struct Case {
        const char* device;
        const QImage& img;
        double pxPerMm;
    };
    for (const Case& c : {Case{"pdf", paper, 10.0}, Case{"screen", screen, 4.0}}) {
        // Checks the assumed scale first. With a wrong one, the millimetre rectangles below would
        // look at other parts of the page, and the "no ink" checks could pass by accident.
        ASSERT_NEAR(c.img.width(), 210 * c.pxPerMm, 1) << c.device;
        // inside the columns: the start of the memo word and the end of the field
        EXPECT_GT(rt::inkIn(c.img, c.pxPerMm, {left + 20.5, top + 4, 29, 4}), 20) << c.device;
        EXPECT_GT(rt::inkIn(c.img, c.pxPerMm, {left + 130.5, top + 12, 24, 4}), 20) << c.device;
        // between and beyond them: nothing of the two words
        EXPECT_EQ(rt::inkIn(c.img, c.pxPerMm, {left + 50.6, top + 4, 79, 12}), 0) << c.device;
        // From just past the field to the page's edge. The rectangle starts 4 mm down, which keeps
        // it clear of the label on the first line, and the 0.6 mm beyond the column allow for
        // smoothed edges.
        EXPECT_EQ(rt::inkIn(c.img, c.pxPerMm, {left + 155.6, top + 4, 210 - left - 155.6, 12}), 0) << c.device;
        // the label runs on past its 5 mm
        EXPECT_GT(rt::inkIn(c.img, c.pxPerMm, {left + 181, top, 15, 4}), 20) << c.device;
    }
}

// Texts land where the layout put them, whichever way they are drawn:
// Latin-1 texts as glyph runs, others (the euro sign, Greek) through Qt's
// text layout.  Read back from the PDF as word boxes: left-aligned words
// start at their element's left edge, right-aligned ones end at its right
// edge, and every text comes back whole.
TEST(ReportPdf, TextsReadBackWholeAtTheirElementsEdges)
{
    // None of the texts holds a space, because the boxes are read back word by word and a text of
    // two words would not be found whole. "WAVE" has letter pairs that are often kerned and
    // "fiflffi" letters that fonts may join into ligatures.
    const std::vector<std::string> texts = {"Descrição", "1.234.567,890", "Ação-Ãé", "€1.234,50",
                                            "Ελληνικά",  "WAVE",          "fiflffi", "0,000"};
    std::vector<Value> col;
    for (const auto& t : texts) col.emplace_back(t);
    report::ColumnPipeline p;
    p.addColumn("T", col);
    Report r;
    rt::fixFormats(r);
    r.setPipeline(&p);
    r.detail.height = 6;
    r.detail.add(Element{
        .name = "l", .left = 10, .width = 60, .font = Font{"Arial", 9}, .content = report::DataText{.field = "T"}});
    r.detail.add(Element{.name = "r",
                         .left = 100,
                         .width = 60,
                         .font = Font{"Arial", 9, true},
                         .align = Align::Right,
                         .content = report::DataText{.field = "T"}});
    r.deviceType = report::DeviceType::PDFFile;
    r.outputFileName = rt::tempPath("edges.pdf").toStdString();
    ASSERT_TRUE(r.printToDevices());

    const QString html =
        rt::run("pdftotext", {"-bbox", "-enc", "UTF-8", QString::fromStdString(r.outputFileName), "-"});
    struct Word {
        double xMin, xMax;
        QString text;
    };
    std::vector<Word> words;
    // Captures the left edge, the right edge and the text of each word, in points; the vertical
    // positions are matched but not kept.
    QRegularExpression re(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    for (auto it = re.globalMatch(html); it.hasNext();) {
        auto m = it.next();
        words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)});
    }
    const double pt = 72 / 25.4;
    // The left column starts at 10 mm from the margin. The right one ends at 100 + 60 = 160 mm,
    // and that is the edge its right-aligned texts must touch.
    const double leftEdge = (r.page.marginLeft + 10) * pt, rightEdge = (r.page.marginLeft + 160) * pt;
    for (const auto& t : texts) {
        // The words come out of HTML and are compared in their escaped form, so the expected text
        // is escaped in the same way.
        const QString q = QString::fromStdString(t).toHtmlEscaped();
        int seen = 0;
        for (const Word& w : words) {
            if (w.text != q) continue;
            ++seen;
            // Tells the two columns apart by where the word starts: left texts begin near 10 mm,
            // while right ones, being narrower than their 60 mm column, begin beyond 100 mm.
            if (w.xMin < 100 * pt)
                EXPECT_NEAR(w.xMin, leftEdge, 0.2) << t;
            else
                EXPECT_NEAR(w.xMax, rightEdge, 0.2) << t;
        }
        // Once per column. Without this count, a text that came back split or altered would match
        // nothing and skip the edge checks unnoticed.
        EXPECT_EQ(seen, 2) << t << "\n" << html.toStdString();
    }
}

// A text cut at its column's edges and drawn through Qt's text layout (it
// has a euro sign) leaves the next such text in its own font and size: each
// word read back from the PDF is as wide as the layout measured it.
TEST(ReportPdf, TextAfterACutTextKeepsItsFont)
{
    report::ColumnPipeline p;
    p.addColumn("A", {Value("€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€")});
    p.addColumn("B", {Value("€12,50")});
    Report r;
    rt::fixFormats(r);
    r.setPipeline(&p);
    r.detail.height = 6;
    r.detail.add(Element{
        .name = "a", .left = 10, .width = 20, .font = Font{"Arial", 9}, .content = report::DataText{.field = "A"}});
    // Elements b and c come after the cut text of a in the band and show the same value in the
    // same font, so any state left behind by the cutting would change their width.
    r.detail.add(Element{
        .name = "b", .left = 100, .width = 40, .font = Font{"Arial", 9}, .content = report::DataText{.field = "B"}});
    r.detail.add(Element{.name = "c",
                         .left = 150,
                         .top = 2,
                         .width = 40,
                         .font = Font{"Arial", 9},
                         .content = report::DataText{.field = "B"}});
    ASSERT_TRUE(r.prepare());
    double laidOut = 0;
    // Takes the width measured by the layout, in millimetres. Both elements with this text have
    // the same font, so it does not matter which one is kept last.
    for (const auto& op : report::pageOps(r, 1))
        if (op.text == QStringLiteral("€12,50")) laidOut = op.box.width();
    // Catches a text that was not found, which leaves 0. At 9 pt the six characters take a little
    // under 10 mm.
    ASSERT_GT(laidOut, 5);
    r.deviceType = report::DeviceType::PDFFile;
    r.outputFileName = rt::tempPath("after-cut.pdf").toStdString();
    ASSERT_TRUE(r.printToDevices());
    const QString html =
        rt::run("pdftotext", {"-bbox", "-enc", "UTF-8", QString::fromStdString(r.outputFileName), "-"});
    QRegularExpression re(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">€12,50</word>)re");
    int seen = 0;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        auto m = it.next();
        ++seen;
        // The word's width in points against the layout's millimetres converted to points. A wrong
        // font or size would change it by more than the 0.3 allowed.
        EXPECT_NEAR(m.captured(2).toDouble() - m.captured(1).toDouble(), laidOut * 72 / 25.4, 0.3)
            << html.toStdString();
    }
    EXPECT_EQ(seen, 2) << html.toStdString();
}

// The rounding table every printing path agrees on, read back from the PDF:
// each value printed by a data field with a pattern of its decimals.
TEST(ReportPdf, RoundingTableReadsBackFromThePdf)
{
    // One report per number of decimals, since the pattern belongs to the element and so applies
    // to all rows of a report.
    for (int decimals : {0, 1, 2, 3}) {
        std::vector<Value> keys, values;
        std::map<QString, QString> expected;
        for (const auto& c : numbercases::kRounding) {
            if (c.decimals != decimals) continue;
            // The value's own text, with a "k" in front, serves as the row's key. The line pattern
            // below finds rows by that "k", and a failure then names the value concerned.
            const std::string key = "k" + std::string(c.value);
            keys.emplace_back(key);
            values.emplace_back(text::readDecimal(std::string(c.value)).value());
            expected[QString::fromStdString(key)] = QString::fromUtf8(c.expected.data(), qsizetype(c.expected.size()));
        }
        // If the table had no case for this number of decimals, two empty maps would compare equal
        // and the test would prove nothing.
        ASSERT_FALSE(expected.empty()) << decimals;
        report::ColumnPipeline p;
        p.addColumn("CHAVE", keys);
        p.addColumn("VALOR", values);
        Report r;
        rt::fixFormats(r);
        // Two decimals give "#,0.00"; with none the point is left out as well, giving "#,0".
        const std::string pattern = decimals ? "#,0." + std::string(std::size_t(decimals), '0') : "#,0";
        r.detail.height = 5;
        r.detail.add({.name = "k",
                      .left = 10,
                      .width = 50,
                      .font = Font{"Arial", 9},
                      .content = report::DataText{.field = "CHAVE"}});
        r.detail.add({.name = "v",
                      .left = 80,
                      .width = 60,
                      .font = Font{"Arial", 9},
                      .align = Align::Right,
                      .content = report::DataText{.field = "VALOR", .format = pattern}});
        r.setPipeline(&p);
        r.deviceType = report::DeviceType::PDFFile;
        r.outputFileName = rt::tempPath(QStringLiteral("rounding%1.pdf").arg(decimals)).toStdString();
        ASSERT_TRUE(r.printToDevices());

        std::map<QString, QString> printed;
        const QRegularExpression line(QStringLiteral("^\\s*(k\\S+)\\s+(\\S+)\\s*$"),
                                      QRegularExpression::MultilineOption);
        auto it = line.globalMatch(rt::pdfText(QString::fromStdString(r.outputFileName)));
        while (it.hasNext()) {
            const auto m = it.next();
            printed[m.captured(1)] = m.captured(2);
        }
        // Comparing whole maps also catches rows that are missing or unexpected. A value printed
        // blank does not match the line pattern and so shows up as a missing key.
        EXPECT_EQ(printed, expected) << "decimals " << decimals;
    }
}

// The page handler: told of every page as it is counted and as it is
// written, and able to stop the work before any of them; a stopped export
// leaves the earlier file and nothing aside, and the next run writes it.
TEST(ReportPdf, PageHandlerSeesEveryPageAndCancelsBeforeAny)
{
    using Stage = Report::PageStep::Stage;
    auto p = pipelineOf(stockRows());
    Report r;
    stockLayout(r);
    r.setPipeline(&p);
    r.setPrintTime(report::DateTime{2026, 12, 15, 18, 0, 0}); // the same text in every run
    r.deviceType = report::DeviceType::PDFFile;
    const QString folder = rt::tempPath("pages");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/stock.pdf";
    r.outputFileName = file.toStdString();

    std::vector<Report::PageStep> seen;
    r.onPage = [&](const Report::PageStep& s) { seen.push_back(s); };
    ASSERT_TRUE(r.printToDevices());
    const int n = r.pageCount();
    ASSERT_GE(n, 2);
    // Each page is reported twice, and all the counting steps come before the first printing step:
    // with n pages, entries 0 to n - 1 are counting and n to 2n - 1 printing.
    ASSERT_EQ(seen.size(), static_cast<size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(seen[i].stage, Stage::Counting);
        EXPECT_EQ(seen[i].page, i + 1);
        // The total is still unknown during counting, so it is reported as 0; the printing steps
        // carry the real number.
        EXPECT_EQ(seen[i].pageCount, 0);
        EXPECT_EQ(seen[n + i].stage, Stage::Printing);
        EXPECT_EQ(seen[n + i].page, i + 1);
        EXPECT_EQ(seen[n + i].pageCount, n);
    }
    // Kept as the reference for the last run, which must produce the same text after four
    // cancelled ones.
    const QString whole = rt::pdfText(file);

    struct Stop {
        Stage stage;
        int page;
    };
    // The first and the last page of both stages: from a stop before anything is written to one
    // where all pages but the last are done.
    const Stop stops[] = {{Stage::Counting, 1}, {Stage::Counting, n}, {Stage::Printing, 1}, {Stage::Printing, n}};
    for (const Stop& stop : stops) {
        SCOPED_TRACE(std::string(stop.stage == Stage::Counting ? "counting" : "printing") + " page " +
                     std::to_string(stop.page));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("earlier");
        }
        int after = 0; // pages told of after the stop
        bool stopped = false;
        // The test for `stopped` comes before the cancel, so the page that asks for the stop is
        // not counted, but any step reported after it is. The lambda refers to variables of this
        // loop pass; the next pass replaces it, and after the last one it is cleared before the
        // report runs again.
        r.onPage = [&](const Report::PageStep& s) {
            if (stopped) ++after;
            if (s.stage == stop.stage && s.page == stop.page) {
                r.cancel();
                stopped = true;
            }
        };
        EXPECT_FALSE(r.printToDevices());
        EXPECT_TRUE(stopped);
        EXPECT_EQ(after, 0);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("earlier"));
        // The stopped run must also have removed whatever it wrote beside the target, hidden files
        // included.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"stock.pdf"});
    }
    r.onPage = nullptr;
    ASSERT_TRUE(r.printToDevices());
    EXPECT_EQ(r.pageCount(), n);
    // Compares the text and not the bytes, as a PDF can carry details such as its creation time
    // that differ from run to run.
    EXPECT_EQ(rt::pdfText(file), whole);
}
