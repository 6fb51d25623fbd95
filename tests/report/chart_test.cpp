// Charts (horizontal stacked bars) laid out as vectors, and bands that start
// a new page: in the laid-out page, on a raster and in a real PDF.
#include "report/format.h"
#include "report/layout_p.h"
#include "report/page.h"
#include "report/report.h"
#include "support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

using report::DrawOp;

report::Chart sampleChart()
{
    report::Chart c;
    c.categories = {"01 Bovinos", "02 Suínos", "03 Aves"};
    c.series = {{"0 a 30", 0xFF0000, {1000.5, 200, 0}},
                {"31 a 60", 0x00FF00, {500, 0, 40}},
                {"acima de 60", 0x0000FF, {250.25, 300, 10}}};
    c.format = "#,0.000;-#,0.000";
    c.axisFormat = "#,0";
    return c;
}

report::Element chartElement(report::Chart c)
{
    return {.name = "chart", .left = 10, .top = 5, .width = 180, .height = 90, .content = std::move(c)};
}

std::vector<DrawOp> rectsOf(const std::vector<DrawOp>& ops, std::uint32_t color)
{
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops)
        if (op.kind == DrawOp::Rect && op.color == color) out.push_back(op);
    return out;
}

const DrawOp* textOp(const std::vector<DrawOp>& ops, const QString& t)
{
    for (const DrawOp& op : ops)
        if (op.kind == DrawOp::Text && op.text == t) return &op;
    return nullptr;
}

TEST(Chart, SegmentsAreProportionalAndBarsEndAtTheirSums)
{
    const report::Element e = chartElement(sampleChart());
    const report::Chart& c = e.as<report::Chart>();
    const auto ops = report::layout::layChart(e, c, e.top, report::FormatSettings{});

    // Every segment's width over its value is one scale; a bar's segments
    // follow each other from 0 in series order.
    double scale = 0;
    std::map<double, std::vector<DrawOp>> bars; // by top
    for (const auto& s : c.series)
        for (const DrawOp& r : rectsOf(ops, s.color))
            if (r.box.height() > 5) bars[r.box.top()].push_back(r); // not the legend's swatch
    ASSERT_EQ(bars.size(), 3u) << "one bar per category";
    std::size_t i = 0;
    for (auto& [top, segs] : bars) {
        double sum = 0, right = segs.front().box.left();
        for (const DrawOp& r : segs) {
            EXPECT_NEAR(r.box.left(), right, 1e-9) << "segments side by side";
            right = r.box.right();
        }
        for (const auto& s : c.series) sum += s.values[i];
        const double width = right - segs.front().box.left();
        if (scale == 0) scale = width / sum;
        EXPECT_NEAR(width / sum, scale, 1e-9) << c.categories[i];
        // The bar's sum printed after its end, with the report's separators.
        const DrawOp* total = textOp(ops, QString::fromStdString(report::formatNumber(sum, c.format, {})));
        ASSERT_NE(total, nullptr) << c.categories[i];
        EXPECT_GT(total->box.left(), right);
        EXPECT_LE(total->box.right(), e.left + e.width + 1e-6);
        ASSERT_NE(textOp(ops, QString::fromStdString(c.categories[i])), nullptr);
        ++i;
    }
    EXPECT_NE(textOp(ops, "1.750,750"), nullptr) << "first bar: 1000.5 + 500 + 250.25";
    // Legend: a swatch and the name of every series; axis ticks in the axis format.
    for (const auto& s : c.series) {
        EXPECT_NE(textOp(ops, QString::fromStdString(s.name)), nullptr) << s.name;
        EXPECT_EQ(
            rectsOf(ops, s.color).size(),
            static_cast<std::size_t>(std::count_if(s.values.begin(), s.values.end(), [](double v) { return v != 0; })) +
                1)
            << "segments and the legend's swatch of " << s.name;
    }
    EXPECT_NE(textOp(ops, "0"), nullptr);
    EXPECT_NE(textOp(ops, "2.000"), nullptr) << "the axis reaches a round value past the longest bar";
    for (const DrawOp& op : ops) {
        EXPECT_GE(op.box.left(), e.left - 1e-6);
        EXPECT_LE(op.box.right(), e.left + e.width + 1e-6);
        EXPECT_GE(op.box.top(), e.top - 1e-6);
        EXPECT_LE(op.box.bottom(), e.top + e.height + 1e-6);
    }
}

TEST(Chart, NegativeValuesRunLeftOfZeroAndOddInputsDrawSafely)
{
    struct Case {
        const char* what;
        report::Chart chart;
        std::size_t rects; // segments and swatches
    };
    report::Chart negative;
    negative.categories = {"a", "b"};
    negative.series = {{"x", 0x111111, {-50, 100}}, {"y", 0x222222, {150, -20}}};
    report::Chart zeros;
    zeros.categories = {"a"};
    zeros.series = {{"x", 0x111111, {0}}};
    report::Chart shortValues;
    shortValues.categories = {"a", "b", "c"};
    shortValues.series = {{"x", 0x111111, {5}}};
    report::Chart none;
    const Case cases[] = {
        {"negative and positive", negative, 4 + 2},
        {"only zeros", zeros, 0 + 1},
        {"fewer values than categories", shortValues, 1 + 1},
        {"no category", none, 0},
    };
    for (const Case& k : cases) {
        const report::Element e = chartElement(k.chart);
        const auto ops = report::layout::layChart(e, k.chart, 0, report::FormatSettings{});
        std::size_t rects = 0;
        for (const DrawOp& op : ops) {
            if (op.kind == DrawOp::Rect) ++rects;
            EXPECT_TRUE(std::isfinite(op.box.left()) && std::isfinite(op.box.width())) << k.what;
        }
        EXPECT_EQ(rects, k.rects) << k.what;
    }
    // Negative segments end at zero, positive ones start there.
    const report::Element e = chartElement(negative);
    const auto ops = report::layout::layChart(e, negative, 0, report::FormatSettings{});
    const auto x = rectsOf(ops, 0x111111), y = rectsOf(ops, 0x222222);
    EXPECT_NEAR(x[0].box.right(), y[0].box.left(), 1e-9) << "bar a: -50 left of zero, 150 right of it";
    EXPECT_NEAR(x[1].box.left(), y[1].box.right(), 1e-9) << "bar b: 100 right of zero, -20 left of it";
    EXPECT_NE(textOp(ops, "80"), nullptr) << "bar b's sum, 100 - 20, empty format";
}

// Not stacked: a bar a series in each category's place, one under another
// in the series' order, each from 0 to its value on one scale, its value
// after its end.
TEST(Chart, BarsSideBySideStartAtZeroEachWithItsValue)
{
    report::Chart c;
    c.categories = {"1 - Central", "2 - Expedição"};
    c.series = {{"30/11/2026", 0xFF0000, {410.5, 155.25}}, {"31/12/2026", 0x0000FF, {505.125, -45.5}}};
    c.format = "#,0.000;-#,0.000";
    c.stacked = false;
    const report::Element e = chartElement(c);
    const auto ops = report::layout::layChart(e, c, e.top, report::FormatSettings{});

    auto bars = [&](std::uint32_t color) {
        std::vector<DrawOp> out;
        for (const DrawOp& r : rectsOf(ops, color))
            if (r.box.height() > 3) out.push_back(r); // not the legend's swatch
        return out;
    };
    const auto first = bars(0xFF0000), second = bars(0x0000FF);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    const double zero = first[0].box.left();
    const double scale = first[0].box.width() / 410.5;
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(c.categories[i]);
        // One under the other in the category's place, the first series on top.
        EXPECT_NEAR(first[i].box.bottom(), second[i].box.top(), 1e-9);
        EXPECT_NEAR(first[i].box.height(), second[i].box.height(), 1e-9);
        for (const auto& [bar, value] :
             {std::pair{first[i], c.series[0].values[i]}, {second[i], c.series[1].values[i]}}) {
            EXPECT_NEAR(bar.box.width(), std::abs(value) * scale, 1e-9);
            EXPECT_NEAR(value > 0 ? bar.box.left() : bar.box.right(), zero, 1e-9) << "from 0";
            const DrawOp* v = textOp(ops, QString::fromStdString(report::formatNumber(value, c.format, {})));
            ASSERT_NE(v, nullptr) << value;
            EXPECT_NEAR(v->box.center().y(), bar.box.center().y(), 0.5) << "the value beside its bar";
        }
    }
    EXPECT_LT(first[0].box.bottom(), first[1].box.top()) << "the categories one under another";
    EXPECT_NE(textOp(ops, "30/11/2026"), nullptr) << "the legend names the series";
}

// A band that does not fit where the page ends is cut between its lines,
// never inside its chart: the chart goes whole to the next page, its title
// with it.
TEST(Chart, ABandIsNeverCutInsideItsChart)
{
    report::ColumnPipeline rows;
    rows.addColumn("N", {report::Value(1)});
    report::Report r;
    r.setPipeline(&rows);
    rt::fixFormats(r);
    r.pageHeader.height = 10;
    r.pageHeader.add({.name = "t", .content = report::Label{"Cabeçalho"}});
    r.detail.height = 5;
    r.detail.add({.name = "n", .width = 20, .content = report::DataText{.field = "N"}});
    // Lines of a memo past the first page's body (about 83 lines of 8 pt),
    // then a chart that fits an empty page but not what is left of the
    // second one under the memo's last lines.
    std::string linhas;
    for (int i = 0; i < 100; ++i) linhas += "linha " + std::to_string(i) + "\n";
    r.summary.height = 250;
    r.summary.add({.name = "memo", .width = 100, .height = 4, .content = report::Memo{.text = linhas}});
    report::Chart chart = sampleChart();
    chart.title = "Valor por linha";
    r.summary.add(
        {.name = "chart", .top = 8, .width = 190, .height = 240, .content = chart, .shiftRelativeTo = "memo"});
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 3);
    int paginasComGrafico = 0;
    for (int p = 1; p <= r.pageCount(); ++p) {
        const auto red = rectsOf(report::pageOps(r, p), 0xFF0000);
        if (red.empty()) continue;
        ++paginasComGrafico;
        EXPECT_EQ(p, 3) << "the chart on the page after the memo's last lines";
        EXPECT_EQ(red.size(), 3u) << "all its segments and swatch";
        // Its title with it, over the bars.
        const auto ops = report::pageOps(r, p);
        const DrawOp* titulo = textOp(ops, "Valor por linha");
        ASSERT_NE(titulo, nullptr);
        for (const DrawOp& bar : red) {
            if (bar.box.height() > 5) { EXPECT_LT(titulo->box.bottom(), bar.box.top()); }
        }
    }
    EXPECT_EQ(paginasComGrafico, 1);
    // The memo's lines were cut between two lines, each on one page.
    bool ultima = false;
    for (const DrawOp& op : report::pageOps(r, 2))
        if (op.kind == DrawOp::Text && op.text == "linha 99") ultima = true;
    EXPECT_TRUE(ultima);
}

// A report whose summary starts a page of its own and holds a chart.
struct ChartReport {
    report::ColumnPipeline rows;
    report::Report r;
    explicit ChartReport(int n, report::Chart chart = sampleChart())
    {
        std::vector<report::Value> v;
        for (int i = 0; i < n; ++i) v.emplace_back(i);
        rows.addColumn("N", v);
        r.setPipeline(&rows);
        rt::fixFormats(r);
        r.pageHeader.height = 10;
        r.pageHeader.add({.name = "t", .content = report::Label{"Cabeçalho"}});
        r.detail.height = 5;
        r.detail.add({.name = "n", .width = 20, .content = report::DataText{.field = "N"}});
        r.summary.height = 120;
        r.summary.newPage = true;
        r.summary.add({.name = "chart", .top = 5, .width = 190, .height = 110, .content = std::move(chart)});
    }
};

TEST(Chart, SummaryOnANewPageWithTheChartInTheViewerAndThePdf)
{
    for (int rows : {3, 0}) {
        ChartReport k(rows);
        ASSERT_TRUE(k.r.prepare());
        const int pages = rows ? 2 : 1;
        ASSERT_EQ(k.r.pageCount(), pages) << rows << " rows: the summary starts a page unless nothing is printed";
        const auto last = report::pageOps(k.r, pages);
        EXPECT_EQ(rectsOf(last, 0xFF0000).size(), 3u);
        if (rows) { EXPECT_TRUE(rectsOf(report::pageOps(k.r, 1), 0xFF0000).empty()); }

        // On a raster: the red segment of the first bar is painted.
        const double k4 = 4;
        QImage img(static_cast<int>(210 * k4), static_cast<int>(297 * k4), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            k.r.renderPage(pages, p, k4);
        }
        const DrawOp red = rectsOf(last, 0xFF0000).front();
        const QPoint mid((red.box.center() * k4).toPoint());
        EXPECT_EQ(img.pixel(mid) & 0xFFFFFF, 0xFF0000u);
    }
    ChartReport k(3);
    k.r.deviceType = report::DeviceType::PDFFile;
    k.r.outputFileName = rt::tempPath("chart.pdf").toStdString();
    ASSERT_TRUE(k.r.printToDevices());
    const QString file = QString::fromStdString(k.r.outputFileName);
    ASSERT_EQ(rt::pdfPages(file), 2);
    const QString chartPage = rt::pdfText(file, 2);
    for (const char* t : {"01 Bovinos", "02 Suínos", "0 a 30", "acima de 60", "1.750,750", "500,000", "50,000"})
        EXPECT_TRUE(chartPage.contains(QString::fromUtf8(t))) << t << "\n" << chartPage.toStdString();
    EXPECT_FALSE(rt::pdfText(file, 1).contains("Bovinos"));
}

// The chart's page as a PDF reader draws it: poppler's raster without
// smoothing (every pixel is one of the drawing's colours) and its word boxes,
// on one scale.
struct DrawnPage {
    QImage image;
    std::vector<rt::Word> words;
    double pxPerPt = 0;
};

DrawnPage drawnPage(const QString& pdf, int page)
{
    DrawnPage d;
    const int dpi = 300;
    d.pxPerPt = dpi / 72.0;
    const QString png = rt::tempPath("drawn.png"); // none left from an earlier run
    rt::run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-aa"), QStringLiteral("no"),
             QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf,
             png.chopped(4)});
    d.image = QImage(png).convertToFormat(QImage::Format_RGB32);
    d.words = rt::pdfWords(pdf, page);
    return d;
}

TEST(Chart, EveryBarEndsAtTheAxisPositionOfItsSum)
{
    // Bars of positive parts, one starting with an empty part, and one of
    // negative parts, which ends left of zero.
    report::Chart c;
    c.categories = {"Bovinos", "Suínos", "Aves", "Devoluções"};
    c.series = {{"jovem", 0xFF0000, {1000.5, 200, 0, -30}},
                {"maduro", 0x00FF00, {500, 0, 40, -20}},
                {"velho", 0x0000FF, {250.25, 300, 10, 0}}};
    c.format = "#,0.000;-#,0.000";
    c.axisFormat = "#,0";
    ChartReport k(3, c);
    k.r.deviceType = report::DeviceType::PDFFile;
    k.r.outputFileName = rt::tempPath("bars.pdf").toStdString();
    ASSERT_TRUE(k.r.printToDevices());
    const DrawnPage d = drawnPage(QString::fromStdString(k.r.outputFileName), 2);
    ASSERT_FALSE(d.image.isNull());
    const int width = d.image.width();
    auto rgb = [&](int x, int y) { return d.image.pixel(x, y) & 0xFFFFFF; };

    // Where each bar is drawn: the row through the middle of its name.
    std::vector<int> rows;
    for (const std::string& name : c.categories) {
        const auto w = std::find_if(d.words.begin(), d.words.end(),
                                    [&](const rt::Word& w) { return w.text == QString::fromStdString(name); });
        ASSERT_NE(w, d.words.end()) << name;
        rows.push_back(static_cast<int>(std::lround((w->yMin + w->yMax) / 2 * d.pxPerPt)));
    }

    // The axis as drawn: its grid lines (and the zero line), seen on a row
    // between two bars, each under the tick label centred on it.
    std::vector<double> lines; // middles of the runs of ink on that row, in pixels
    const int between = (rows[0] + rows[1]) / 2;
    for (int x = 0; x < width;) {
        if (rgb(x, between) == 0xFFFFFF) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width && rgb(x, between) != 0xFFFFFF) ++x;
        lines.push_back((start + x) / 2.0);
    }
    static const QRegularExpression tickText(QStringLiteral(R"(^-?\d{1,3}(\.\d{3})*$)"));
    std::vector<std::pair<double, double>> ticks; // value, pixel
    for (const rt::Word& w : d.words) {
        if (!tickText.match(w.text).hasMatch()) continue;
        const double middle = (w.xMin + w.xMax) / 2 * d.pxPerPt;
        const auto nearest = std::min_element(lines.begin(), lines.end(), [&](double a, double b) {
            return std::abs(a - middle) < std::abs(b - middle);
        });
        ASSERT_NE(nearest, lines.end());
        EXPECT_LT(std::abs(*nearest - middle), 2 * d.pxPerPt) << "a grid line under " << w.text.toStdString();
        ticks.emplace_back(rt::parseNumber(w.text), *nearest);
    }
    ASSERT_GE(ticks.size(), 3u) << "the axis's tick labels";
    std::sort(ticks.begin(), ticks.end());
    const auto [v0, x0] = ticks.front();
    const auto [v1, x1] = ticks.back();
    ASSERT_LT(v0, 0) << "the axis reaches below the negative bar";
    ASSERT_GT(v1, 1750.75) << "... and past the longest one";
    auto xOf = [&](double v) { return x0 + (v - v0) / (v1 - v0) * (x1 - x0); };
    for (const auto& [v, x] : ticks) EXPECT_NEAR(x, xOf(v), 1.5) << "tick " << v << ": one scale";

    // Each part of a bar spans, on the axis, from the sum of the parts
    // before it to that sum and its own value; so the bar ends at the axis
    // position of its sum (of its negative parts, left of zero).
    const double tolerance = 1.5; // pixels, 0.13 mm
    for (std::size_t i = 0; i < c.categories.size(); ++i) {
        SCOPED_TRACE(c.categories[i]);
        double pos = 0, neg = 0;
        for (const report::ChartSeries& s : c.series) {
            const double v = s.values[i];
            if (v == 0) continue;
            const double from = v > 0 ? pos : neg + v, to = v > 0 ? pos + v : neg;
            (v > 0 ? pos : neg) += v;
            int left = -1, right = -1;
            for (int x = 0; x < width; ++x)
                if (rgb(x, rows[i]) == s.color) {
                    if (left < 0) left = x;
                    right = x;
                }
            ASSERT_GE(left, 0) << s.name << " drawn";
            EXPECT_NEAR(left, xOf(from), tolerance) << s.name << " starts at " << from;
            EXPECT_NEAR(right + 1, xOf(to), tolerance) << s.name << " ends at " << to;
        }
        // Nothing of the bar beyond its ends.
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x) {
            const QRgb p = rgb(x, rows[i]);
            if (p == 0xFF0000 || p == 0x00FF00 || p == 0x0000FF) {
                if (first < 0) first = x;
                last = x;
            }
        }
        EXPECT_NEAR(first, xOf(neg), tolerance) << "the bar starts at its negative sum " << neg;
        EXPECT_NEAR(last + 1, xOf(pos), tolerance) << "the bar ends at its sum " << pos;
    }
}

TEST(Chart, PagesWiderThanTallPrintInLandscape)
{
    struct Case {
        double width, height;
        const char* size; // as pdfinfo prints it, in points
    };
    const Case cases[] = {{210, 297, "595 x 842"}, {297, 210, "842 x 595"}};
    for (const Case& c : cases) {
        ChartReport k(3);
        k.r.page.width = c.width;
        k.r.page.height = c.height;
        k.r.deviceType = report::DeviceType::PDFFile;
        k.r.outputFileName = rt::tempPath("orientation.pdf").toStdString();
        ASSERT_TRUE(k.r.printToDevices());
        const QString info = rt::run("pdfinfo", {QString::fromStdString(k.r.outputFileName)});
        EXPECT_TRUE(info.contains(QString::fromLatin1(c.size))) << c.width << " x " << c.height << "\n"
                                                                << info.toStdString();
    }
}

} // namespace
