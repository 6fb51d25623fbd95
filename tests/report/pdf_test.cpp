// Real PDF files written by the PDF and printer devices, read back with
// poppler (pdftotext, pdffonts, pdfinfo).
#include "report/report.h"
#include "support.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using report::Align;
using report::Element;
using report::Font;
using report::Report;
using report::Value;

namespace {

struct Row {
    int line;
    const char* product;
    double boxes, weight, unit;
};

// Product lines of a stock list; line 2 has one row, a zero row in line 3.
std::vector<Row> stockRows()
{
    std::vector<Row> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({10, "COSTELA", double(i % 9 + 1), (i % 9 + 1) * 17.345, 21.5 + i});
    rows.push_back({20, "PICANHA", 3, 45.1, 59.9});
    for (int i = 0; i < 35; ++i)
        rows.push_back({30, "ACEM", double(i * 37 % 1000 + 1), (i * 37 % 1000 + 1) * 18.0015, 15.75});
    rows.push_back({30, "ZERADO", 0, 0, 0});
    return rows;
}

report::ColumnPipeline pipelineOf(const std::vector<Row>& rows)
{
    std::vector<Value> seq, desc, code, prod, boxes, weight, unit, total;
    int n = 0;
    for (const auto& r : rows) {
        seq.emplace_back(r.line);
        desc.emplace_back(std::to_string(r.line) + " LINHA " + std::to_string(r.line));
        code.emplace_back(++n);
        prod.emplace_back(std::string(r.product) + " " + std::to_string(n));
        boxes.emplace_back(r.boxes);
        weight.emplace_back(r.weight);
        unit.emplace_back(r.unit);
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
    rt::fixFormats(r);
    const Font f8{"Arial", 8}, f8b{"Arial", 8, true}, f7{"Arial", 7}, f7b{"Arial", 7, true}, f6{"Arial", 6};
    const std::string boxes = "#,0;-#,0", num = "#,0.000;-#,0.000";
    r.pageHeader.height = 20;
    r.pageHeader.add(Element::label("title", "Estoque Físico Valorizado", 59.8, 3, 136, Font{"Arial", 14, true}, Align::Right));
    r.pageHeader.add(Element::line("l1", 10));
    r.pageHeader.add(Element::shape("box", 182.8, 11, 14.6, 5, 0xD7D7D7));
    r.pageHeader.add(Element::label("code", "EST026", 184.5, 11.8, 12.2, Font{"Arial", 10, true}));
    r.pageHeader.add(Element::checkBox("chk", 114, 11, 5.6, 5, true));
    r.pageHeader.add(Element::label("c1", "Produto", 1.6, 16, 11.6, f8b));
    r.pageHeader.add(Element::label("c2", "Caixas", 127.9, 16, 9.5, f8b, Align::Right));
    auto& g = r.addGroup("SEQUENCIAL_LINHA");
    g.outlineField = "DESCRICAO_LINHA";
    g.header.height = 5.8;
    g.header.add(Element::label("linha", "Linha", 0, 0.5, 10, Font{"Arial", 9, true}));
    g.header.add(Element::dataText("desc", "DESCRICAO_LINHA", 16.4, 0.5, 180.4, Font{"Arial", 9, true}));
    g.header.add(Element::line("gl", 4.8));
    g.footer.height = 5.3;
    g.footer.add(Element::label("tl", "Total Linha", 13.5, 0.5, 30, f7b));
    g.footer.add(Element::calcSum("sc", "CAIXAS", 0, 128, 0.5, 9.6, f7b, Align::Right, boxes));
    g.footer.add(Element::calcSum("sp", "PESO", 0, 140, 0.5, 15.9, f7b, Align::Right, num));
    g.footer.add(Element::calcSum("sv", "VALOR_TOTAL", 0, 175, 0.5, 21.5, f7b, Align::Right, num));
    r.detail.height = 4;
    r.detail.add(Element::dataText("cod", "CODIGO_PRODUTO", 0, 0, 12.4, f6, Align::Right));
    r.detail.add(Element::dataText("prod", "DESCRICAO_PRODUTO", 13.5, 0, 58.7, f6));
    r.detail.add(Element::dataText("cx", "CAIXAS", 128, 0, 9.6, f7, Align::Right, boxes, true));
    r.detail.add(Element::dataText("peso", "PESO", 140, 0, 15.9, f7, Align::Right, num, true));
    r.detail.add(Element::dataText("vu", "VALOR_UNITARIO", 158.8, 0, 14.8, f7, Align::Right, num));
    r.detail.add(Element::dataText("vt", "VALOR_TOTAL", 175, 0, 21.5, f7, Align::Right, num));
    r.summary.height = 4.8;
    r.summary.add(Element::line("s1", 0));
    r.summary.add(Element::label("tg", "Total Geral", 13.5, 0.5, 30, f7b));
    r.summary.add(Element::calcSum("gc", "CAIXAS", -1, 128, 0.5, 9.6, f7b, Align::Right, boxes, true));
    r.summary.add(Element::calcSum("gp", "PESO", -1, 140, 0.5, 15.9, f7b, Align::Right, num, true));
    r.summary.add(Element::calcSum("gv", "VALOR_TOTAL", -1, 175, 0.5, 21.5, f7b, Align::Right, num));
    r.summary.add(Element::line("s2", 4.6));
    r.pageFooter.height = 4.8;
    r.pageFooter.add(Element::line("f1", 0));
    r.pageFooter.add(Element::label("q", "QUILTERA Software", 2.4, 1, 40, f8));
    r.pageFooter.add(Element::variableText("em", report::SystemVariable::PrintDateTime, 145.5, 1, 30, f8, Align::Left, "dd/mm/yyyy hh:nn"));
    r.pageFooter.add(Element::variableText("pg", report::SystemVariable::PageNofM, 150, 1, 46.6, f8, Align::Right));
}

struct Sums { double boxes = 0, weight = 0, value = 0; };

QRegularExpression totalsLine(const QString& marker)
{
    return QRegularExpression(marker + QStringLiteral("\\s+([-\\d.,]+)\\s+([-\\d.,]+)\\s+([-\\d.,]+)\\s*$"),
                              QRegularExpression::MultilineOption);
}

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
        printed.push_back({rt::parseNumber(m.captured(1)), rt::parseNumber(m.captured(2)),
                           rt::parseNumber(m.captured(3))});
    }
    ASSERT_EQ(printed.size(), byLine.size());
    std::size_t i = 0;
    for (const auto& [line, s] : byLine) {
        EXPECT_DOUBLE_EQ(printed[i].boxes, s.boxes) << "line " << line;
        EXPECT_NEAR(printed[i].weight, s.weight, 0.0005) << "line " << line;
        EXPECT_NEAR(printed[i].value, s.value, 0.0005) << "line " << line;
        ++i;
    }
    auto g = totalsLine(QStringLiteral("Total Geral")).match(text);
    ASSERT_TRUE(g.hasMatch()) << text.right(500).toStdString();
    EXPECT_DOUBLE_EQ(rt::parseNumber(g.captured(1)), grand.boxes);
    EXPECT_NEAR(rt::parseNumber(g.captured(2)), grand.weight, 0.0005);
    EXPECT_NEAR(rt::parseNumber(g.captured(3)), grand.value, 0.0005);

    // thousands grouping with the fixed separators
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\d\\.\\d{3},\\d{3}"))));
    // "page N of M" on every page, print time in the footer
    for (int pg = 1; pg <= r.pageCount(); ++pg) {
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
    auto m = QRegularExpression(QStringLiteral("ZERADO \\d+(.*)$"), QRegularExpression::MultilineOption).match(text);
    ASSERT_TRUE(m.hasMatch());
    const QStringList cells = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_EQ(cells, (QStringList{"0,000", "0,000"}));   // unit and total value only
    auto picanha = QRegularExpression(QStringLiteral("PICANHA \\d+(.*)$"), QRegularExpression::MultilineOption).match(text);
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
    ASSERT_GT(lines.size(), 2);   // two title lines, then the fonts
    int fonts = 0;
    for (const QString& l : lines.mid(2)) {
        const QStringList cols = l.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 7) << l.toStdString();
        ++fonts;
        EXPECT_TRUE(cols[0].contains(QRegularExpression("^[A-Z]{6}\\+LiberationSans"))) << l.toStdString();
        // columns from the right: object id (2), uni, sub, emb
        const int n = cols.size();
        EXPECT_EQ(cols[n - 5], "yes") << "embedded: " << l.toStdString();
        EXPECT_EQ(cols[n - 4], "yes") << "subset: " << l.toStdString();
    }
    EXPECT_GE(fonts, 2);   // regular and bold at least
    const QString info = rt::run("pdfinfo", {file});
    EXPECT_TRUE(info.contains(QRegularExpression("Encrypted:\\s+no"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12]"))) << info.toStdString();
}

TEST(ReportPdf, PrinterWithOutputFileNameWritesThePdf)
{
    auto p = pipelineOf(stockRows());
    Report r;
    stockLayout(r);
    r.setPipeline(&p);
    r.deviceType = report::DeviceType::Printer;
    r.showPrintDialog = false;
    r.outputFileName = rt::tempPath("printer.pdf").toStdString();
    ASSERT_TRUE(r.printToDevices());
    const QString file = QString::fromStdString(r.outputFileName);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(rt::pdfPages(file), r.pageCount());
    const QString text = rt::pdfText(file);
    EXPECT_TRUE(text.contains("Total Geral"));
    EXPECT_TRUE(text.contains(QStringLiteral("Página 1 de %1").arg(r.pageCount())));
    EXPECT_EQ(r.deviceType, report::DeviceType::Printer);   // the device stays as set
}

TEST(ReportPdf, FailedOrCancelledExportLeavesTheEarlierFile)
{
    auto p = pipelineOf(stockRows());
    Report r;
    stockLayout(r);
    r.setPipeline(&p);
    r.deviceType = report::DeviceType::PDFFile;

    r.outputFileName = rt::tempPath("no-such-folder/x.pdf").toStdString();
    EXPECT_THROW(r.printToDevices(), report::DeviceError);

    const QString file = rt::tempPath("kept.pdf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    r.outputFileName = file.toStdString();
    r.onStatus = [&](const std::string& s) {
        if (s.rfind("Imprimindo página 2 ", 0) == 0)
            r.cancel();
    };
    EXPECT_FALSE(r.printToDevices());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));

    r.onStatus = nullptr;
    EXPECT_TRUE(r.printToDevices());   // a later run writes it
    EXPECT_EQ(rt::pdfPages(file), r.pageCount());
}

// The inconsistency list: header, a detail whose description stretches,
// footer with the page number.
TEST(ReportPdf, StretchingDescriptionPrintsInFullWithPageNumbers)
{
    std::vector<Value> company, desc;
    std::string longest;
    for (int i = 0; i < 30; ++i) {
        std::string d = "Documento " + std::to_string(i) + ":";
        for (int w = 0; w < 20 + i * 3; ++w)
            d += " conta" + std::to_string(i) + "x" + std::to_string(w);
        company.emplace_back(i + 1);
        desc.emplace_back(d);
        if (d.size() > longest.size())
            longest = d;
    }
    ASSERT_GT(longest.size(), 250u);
    report::ColumnPipeline p;
    p.addColumn("CODIGO_EMPRESA", company);
    p.addColumn("DESCRICAO_ERRO", desc);
    Report r;
    rt::fixFormats(r);
    r.page.marginBottom = 19.05;
    r.pageHeader.height = 38.1;
    r.pageHeader.add(Element::label("t", "Relação Inconsistências Contabilização", 60, 2, 136, Font{"Arial", 14, true}, Align::Right));
    r.pageHeader.add(Element::label("e", "Empresa:", 0, 20, 20, Font{"Arial", 8, false, true}));
    r.pageHeader.add(Element::label("pplbEmpresa", "-", 22, 20, 100, Font{"Arial", 8, false, true}));
    r.pageHeader.beforePrint = [](report::Band& b) { b["pplbEmpresa"].text = "FRIGORÍFICO MODELO"; };
    r.detail.height = 4;
    r.detail.add(Element::dataText("emp", "CODIGO_EMPRESA", 0, 0, 12, Font{"Arial", 7}, Align::Right));
    r.detail.add(Element::memo("desc", {}, "DESCRICAO_ERRO", 80, 0, 116, 4, Font{"Arial", 7}));
    r.pageFooter.height = 5;
    r.pageFooter.add(Element::line("l", 0));
    r.pageFooter.add(Element::label("pag", "Pag.:", 170, 1, 10));
    r.pageFooter.add(Element::variableText("n", report::SystemVariable::PageNumber, 181, 1, 15, {}, Align::Right));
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
        EXPECT_TRUE(t.contains(QRegularExpression(QStringLiteral("Pag\\.:\\s+%1\\s*$").arg(pg), QRegularExpression::MultilineOption))) << pg;
        EXPECT_TRUE(t.contains(QStringLiteral("FRIGORÍFICO MODELO")));
        all += t;
    }
    // every word of every description, whole
    const QStringList words = all.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    const QSet<QString> printed(words.begin(), words.end());
    for (const auto& d : desc)
        for (const QString& w : QString::fromStdString(d.toText()).split(' '))
            ASSERT_TRUE(printed.contains(w)) << w.toStdString();
}

} // namespace
