// Numbers of every magnitude in narrow number columns, written by the PDF
// and printer devices and drawn on the screen: a number never loses a
// digit.  Read back as word boxes (pdftotext -bbox) and as pixels
// (pdftoppm, and the screen's own drawing).
#include "report/report.h"
#include "support.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>

using report::Align;
using report::Font;
using report::Report;
using report::Value;

namespace {

constexpr double kPt = 72 / 25.4; // points per millimetre
constexpr double kPxPerMm = 20; // pictures read back at 508 dpi
constexpr double kPictureHeight = 100; // mm of the page's top read back

// How a number is drawn in its column.
enum class Fit {
    Same, // at its font's size
    Smaller, // at a smaller size, whole inside the column
    Beyond
}; // at the least size, whole, running past the column's left edge

struct Case {
    double value;
    const char* pattern;
    const char* text; // as printed
    Fit wide; // in the weight column: 15.9 mm
    Fit narrow; // in the box column: 9.6 mm
};

// Digits of Liberation Sans are 0.556 em wide, '.' and ',' 0.278 em and '-'
// 0.333 em: at 7 pt 1.373, 0.687 and 0.822 mm, at 4 pt 4/7 of that.
const Case kCases[] = {
    {0.001, "#,##0.000", "0,001", Fit::Same, Fit::Same},
    {-0.5, "#,##0.000", "-0,500", Fit::Same, Fit::Same},
    {1234.5, "#,##0.000", "1.234,500", Fit::Same, Fit::Smaller},
    {-999999.999, "#,##0.000", "-999.999,999", Fit::Same, Fit::Smaller},
    {9999999.999, "#,##0.000", "9.999.999,999", Fit::Same, Fit::Smaller}, // 15.79 mm
    {-9999999.999, "#,##0.000", "-9.999.999,999", Fit::Smaller, Fit::Smaller}, // 9.49 mm at 4 pt
    {23572112.55, "#,##0.000", "23.572.112,550", Fit::Smaller, Fit::Beyond}, // 9.81 mm at 4 pt
    {-23572112.55, "#,0.000;-#,0.000", "-23.572.112,550", Fit::Smaller, Fit::Beyond},
    {123456789.123, "#,##0.000", "123.456.789,123", Fit::Smaller, Fit::Beyond},
    {1e9, "#,0.000;-#,0.000", "1.000.000.000,000", Fit::Smaller, Fit::Beyond},
    {-98765432109.876, "#,##0.000", "-98.765.432.109,876", Fit::Smaller, Fit::Beyond},
    {1e12, "#,##0.000", "1.000.000.000.000,000", Fit::Smaller, Fit::Beyond},
    {-1e12, "#,0.000;-#,0.000", "-1.000.000.000.000,000", Fit::Smaller, Fit::Beyond},
};

// The grand total of weight at a plant of a million boxes, summed from rows.
constexpr double kGrandWeight = 23572112.55;
constexpr const char* kGrandText = "23.572.112,550";

struct Column {
    const char* name;
    double left, width;
};
const Column kWide{"wide", 140, 15.9}, kNarrow{"narrow", 100, 9.6};

// One row per case, its number in both columns, each with its own pattern;
// a summary sums the weights of the rows in bold.
void build(Report& r, report::ColumnPipeline& p)
{
    rt::fixFormats(r);
    const std::size_t rows = std::size(kCases);
    std::vector<Value> keys, weight;
    for (std::size_t i = 0; i < rows; ++i) {
        keys.emplace_back("linha" + std::to_string(i));
        weight.emplace_back(i == 0 ? kGrandWeight - 0.45 : i == 1 ? 0.45 : 0.0);
    }
    p.addColumn("K", keys);
    p.addColumn("PESO", weight);
    for (std::size_t i = 0; i < rows; ++i) { // case i's number on row i only
        std::vector<Value> v(rows);
        v[i] = kCases[i].value;
        p.addColumn("V" + std::to_string(i), v);
    }
    r.setPipeline(&p);
    const Font f7{"Arial", 7}, f7b{"Arial", 7, true};
    r.detail.height = 5;
    r.detail.add(
        {.name = "k", .left = 2, .top = 0.5, .width = 20, .font = f7, .content = report::DataText{.field = "K"}});
    // each case's pattern in an element of its own, empty on other rows
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const std::string n = std::to_string(i);
        for (const Column* c : {&kWide, &kNarrow})
            r.detail.add({.name = c->name + n,
                          .left = c->left,
                          .top = 0.5,
                          .width = c->width,
                          .font = f7,
                          .align = Align::Right,
                          .content = report::DataText{.field = "V" + n, .format = kCases[i].pattern}});
    }
    r.summary.height = 5;
    r.summary.add(
        {.name = "tg", .left = 2, .top = 0.5, .width = 30, .font = f7b, .content = report::Label{"Total Geral"}});
    r.summary.add({.name = "gp",
                   .left = kWide.left,
                   .top = 0.5,
                   .width = kWide.width,
                   .font = f7b,
                   .align = Align::Right,
                   .content = report::Calc{.field = "PESO", .format = "#,0.000;-#,0.000", .blankWhenZero = true}});
}

// The word `text` whose box ends between `minX` and `maxX` (points) and
// whose middle lies on the line of `row` (any line when null).
const rt::Word* findWord(const std::vector<rt::Word>& words, const QString& text, double minX = 0, double maxX = 1e9,
                         const rt::Word* row = nullptr)
{
    for (const rt::Word& w : words) {
        const double middle = (w.yMin + w.yMax) / 2;
        if (w.text == text && w.xMax > minX && w.xMax < maxX && (!row || (middle > row->yMin && middle < row->yMax)))
            return &w;
    }
    return nullptr;
}

// What a number should look like, and where: its expected fit in its
// column, against the key word at the row's left in the row's font.
struct Expected {
    QString text;
    Fit fit;
    const Column* column;
    const rt::Word* key;
    std::string what;
};

// The word of `e` on the page, checked: whole, right-aligned on its
// column's edge, the size its fit asks for, centred on its row's line.
std::optional<rt::Word> checkWord(const std::vector<rt::Word>& words, const Expected& e, double marginLeft)
{
    const double left = (marginLeft + e.column->left) * kPt, right = left + e.column->width * kPt;
    if (!e.key) return std::nullopt;
    const rt::Word* w = findWord(words, e.text, right - 1, right + 1, e.key);
    EXPECT_TRUE(w) << e.what << ": no word " << e.text.toStdString() << " ending at the column's right edge";
    if (!w) return std::nullopt;
    EXPECT_NEAR(w->xMax, right, 0.3) << e.what;
    const double h = w->yMax - w->yMin, keyH = e.key->yMax - e.key->yMin;
    EXPECT_NEAR((w->yMin + w->yMax) / 2, (e.key->yMin + e.key->yMax) / 2, 0.2) << e.what << ": off its line";
    switch (e.fit) {
    case Fit::Same:
        EXPECT_NEAR(h, keyH, 0.05) << e.what << ": not at its font's size";
        EXPECT_GE(w->xMin, left - 0.3) << e.what;
        break;
    case Fit::Smaller:
        EXPECT_LT(h, keyH * 0.99) << e.what << ": not made smaller";
        EXPECT_GE(h, keyH * 4 / 7 - 0.05) << e.what << ": smaller than 4 pt";
        EXPECT_GE(w->xMin, left - 0.3) << e.what << ": starts before its column";
        break;
    case Fit::Beyond:
        EXPECT_NEAR(h, keyH * 4 / 7, 0.05) << e.what << ": not at 4 pt";
        EXPECT_LT(w->xMin, left) << e.what;
        break;
    }
    return *w;
}

QImage pdfPicture(const QString& pdf, const QString& name)
{
    const QString prefix = rt::tempPath(name);
    rt::run(QStringLiteral("pdftoppm"),
            {"-r", QString::number(kPxPerMm * 25.4), "-gray", "-f", "1", "-l", "1", "-x", "0", "-y", "0", "-W",
             QString::number(210 * kPxPerMm), "-H", QString::number(kPictureHeight * kPxPerMm), "-singlefile", pdf,
             prefix});
    return QImage(prefix + ".pgm");
}

} // namespace

// Every number of the table lies whole inside its column, or, when even
// 4 pt is too wide, whole beyond its left edge; numbers that fit keep their
// size.  The same on the PDF device, the printer writing PDF and the screen.
TEST(NumberFit, NumbersOfEveryMagnitudeAreDrawnWhole)
{
    report::ColumnPipeline p;
    Report r;
    build(r, p);
    const QString pdf = rt::tempPath("magnitudes.pdf"), printed = rt::tempPath("magnitudes-printer.pdf");
    r.deviceType = report::DeviceType::PDFFile;
    r.outputFileName = pdf.toStdString();
    ASSERT_TRUE(r.printToDevices());
    r.outputFileName = printed.toStdString();
    r.showPrintDialog = false;
    ASSERT_TRUE(r.printTo(report::DeviceType::Printer));
    ASSERT_EQ(rt::pdfPages(pdf), 1);

    QImage screen(int(210 * kPxPerMm), int(kPictureHeight * kPxPerMm), QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        r.renderPage(1, painter, kPxPerMm);
    }
    const QImage pictures[] = {pdfPicture(pdf, "magnitudes"), pdfPicture(printed, "magnitudes-printer"), screen};
    const char* const pictureNames[] = {"pdf", "printer", "screen"};

    for (const QString& file : {pdf, printed}) {
        const std::vector<rt::Word> words = rt::pdfWords(file);
        std::vector<Expected> expected;
        for (std::size_t i = 0; i < std::size(kCases); ++i) {
            const rt::Word* key = findWord(words, QStringLiteral("linha%1").arg(i));
            EXPECT_TRUE(key) << i;
            for (const Column* c : {&kWide, &kNarrow})
                expected.push_back(
                    {QString::fromUtf8(kCases[i].text), c == &kWide ? kCases[i].wide : kCases[i].narrow, c, key,
                     std::string(kCases[i].text) + " in the " + c->name + " column of " + file.toStdString()});
        }
        const rt::Word* total = findWord(words, QStringLiteral("Geral"));
        EXPECT_TRUE(total);
        // the key's height in bold: "Total Geral" is two words of the same line
        expected.push_back(
            {QString::fromUtf8(kGrandText), Fit::Smaller, &kWide, total, "grand total of " + file.toStdString()});

        for (const Expected& e : expected) {
            const std::optional<rt::Word> w = checkWord(words, e, r.page.marginLeft);
            if (!w) continue;
            // drawn whole: ink at both ends of the word's box, and none
            // left of a column that holds its number
            const double x0 = w->xMin / kPt, x1 = w->xMax / kPt, y0 = w->yMin / kPt, y1 = w->yMax / kPt;
            const double columnLeft = r.page.marginLeft + e.column->left;
            for (std::size_t k = 0; k < std::size(pictures); ++k) {
                const QImage& img = pictures[k];
                ASSERT_FALSE(img.isNull()) << pictureNames[k];
                const std::string where = e.what + " (" + pictureNames[k] + ")";
                EXPECT_GT(rt::inkIn(img, kPxPerMm, {x0, y0, 0.6, y1 - y0}), 0)
                    << where << ": its first character is missing";
                EXPECT_GT(rt::inkIn(img, kPxPerMm, {x1 - 0.6, y0, 0.6, y1 - y0}), 0)
                    << where << ": its last character is missing";
                if (e.fit != Fit::Beyond)
                    EXPECT_EQ(rt::inkIn(img, kPxPerMm, {columnLeft - 2, y0, 1.85, y1 - y0}), 0)
                        << where << ": ink left of its column";
                else
                    EXPECT_GT(rt::inkIn(img, kPxPerMm, {x0, y0, columnLeft - x0 - 0.1, y1 - y0}), 0)
                        << where << ": cut at its column";
            }
        }
    }
}
