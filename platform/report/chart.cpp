// Charts: horizontal bars, stacked or side by side, laid out as rectangles,
// lines and texts.
#include "report/format.h"
#include "report/layout_p.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace report::layout {

namespace {

constexpr double kGapMm = 1.0; // between a text and what it names
constexpr double kBarShare = 0.65; // bar height, share of its slot
constexpr double kSwatchShare = 0.7; // legend swatch side, share of a text line
constexpr double kLegendGapMm = 4.0; // between two legend items
constexpr double kLegendLine = 1.3; // legend line height, in text lines
constexpr double kAxisWeight = 0.5; // points
constexpr double kGridWeight = 0.25;
constexpr std::uint32_t kGridColor = 0xC0C0C0;
constexpr int kTicks = 5; // about this many steps on the axis
constexpr double kMaxCategoryShare = 0.3; // of the box's width, for the category names

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// `x` and `y` are the top left corner of the text; the baseline is given as a distance below that
// top, and the box is as wide as the measured text.
DrawOp text(const FontInfo& fi, const QString& t, double x, double y, std::uint32_t color)
{
    DrawOp op;
    op.kind = DrawOp::Text;
    op.box = QRectF(x, y, fi.width(t), fi.lineHeight);
    op.baseline = fi.ascent;
    op.text = t;
    op.font = fi.font;
    op.color = color;
    return op;
}

// The two x values may come in either order, but `y0` must not be below `y1`.
DrawOp rect(double x0, double y0, double x1, double y1, std::uint32_t color)
{
    DrawOp op;
    op.kind = DrawOp::Rect;
    op.box = QRectF(std::min(x0, x1), y0, std::abs(x1 - x0), y1 - y0);
    op.color = color;
    return op;
}

DrawOp line(double x0, double y0, double x1, double y1, double weight, std::uint32_t color)
{
    DrawOp op;
    op.kind = DrawOp::Line;
    op.box = QRectF(x0, y0, x1 - x0, y1 - y0);
    op.weight = weight;
    op.color = color;
    return op;
}

// A round step (1, 2 or 5 times a power of ten) near `span` / kTicks.
double niceStep(double span)
{
    // `span` must be above zero for the logarithm. A span of 37 gives raw 7.4 and power 1; 1, 2
    // and 5 are too small, so the step is 10.
    const double raw = span / kTicks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}

// Missing, NaN and infinite values count as 0, so a series may be shorter than the category list
// and the axis range stays finite.
double valueOf(const ChartSeries& s, std::size_t category)
{
    return category < s.values.size() && std::isfinite(s.values[category]) ? s.values[category] : 0;
}

} // namespace

// Measures the sums, names and legend first, because the plot area is what they leave over, and
// only then places grid, bars and legend. An empty chart or box gives no operations.
std::vector<DrawOp> layChart(const Element& e, const Chart& c, double top, const FormatSettings& format)
{
    std::vector<DrawOp> ops;
    const std::size_t n = c.categories.size();
    if (n == 0 || e.width <= 0 || e.height <= 0) return ops;
    const FontInfo& fi = fontInfo(e.font);
    const double lh = fi.lineHeight;
    const std::string& axisFormat = c.axisFormat.empty() ? c.format : c.axisFormat;

    // The bars of each category: stacked, one bar with the series' positive
    // and negative runs and its sum; side by side, one bar a series.
    const std::size_t perPlace = c.stacked || c.series.empty() ? 1 : c.series.size();
    // Positive and negative values are summed apart because they grow from zero in opposite
    // directions: a stack of 5, -2 and 3 has pos 8, neg -2 and the sum 6.
    std::vector<double> pos(n * perPlace, 0), neg(n * perPlace, 0);
    for (std::size_t k = 0; k < c.series.size(); ++k)
        for (std::size_t i = 0; i < n; ++i) {
            const double v = valueOf(c.series[k], i);
            // Side by side with 3 series, category 2 and series 1 fall on bar 2 * 3 + 1 = 7;
            // stacked, every series of a category shares one bar.
            const std::size_t bar = i * perPlace + (c.stacked ? 0 : k);
            (v > 0 ? pos[bar] : neg[bar]) += v;
        }
    std::vector<QString> sums(pos.size());
    double sumsWidth = 0, namesWidth = 0;
    for (std::size_t b = 0; b < pos.size(); ++b) {
        sums[b] = qs(formatNumber(pos[b] + neg[b], c.format, format));
        sumsWidth = std::max(sumsWidth, fi.width(sums[b]));
    }
    for (std::size_t i = 0; i < n; ++i) namesWidth = std::max(namesWidth, fi.width(qs(c.categories[i])));

    // The legend's rows, filled left to right.
    const double swatch = lh * kSwatchShare;
    struct Item {
        double x;
        int row;
    };
    std::vector<Item> items;
    int rows = c.series.empty() ? 0 : 1;
    double x = 0;
    for (const ChartSeries& s : c.series) {
        const double w = swatch + kGapMm + fi.width(qs(s.name));
        // `x > 0` lets an item wider than the box keep its row instead of leaving an empty one
        // before it.
        if (x > 0 && x + w > e.width) {
            ++rows;
            x = 0;
        }
        items.push_back({x, rows - 1});
        x += w + kLegendGapMm;
    }
    const double legendH = rows * lh * kLegendLine;

    // The plot area.
    const double namesW = std::min(namesWidth + kGapMm, e.width * kMaxCategoryShare);
    // The right side keeps room for the widest sum, which is written after the end of its bar.
    const double x0 = e.left + namesW, x1 = e.left + e.width - sumsWidth - kGapMm;
    // The title over the bars.
    double titleH = 0;
    if (!c.title.empty()) {
        const FontInfo& tfi = fontInfo(Font{e.font.family, e.font.size + 2, true, e.font.italic});
        ops.push_back(text(tfi, qs(c.title), e.left, top, e.color));
        titleH = tfi.lineHeight + 2 * kGapMm;
    }
    // Below the plot there is room for one line of tick labels, two gaps and the legend.
    const double y0 = top + titleH, y1 = top + e.height - legendH - lh - 2 * kGapMm;
    // When nothing is left for the bars, a title already placed is still returned.
    if (x1 <= x0 || y1 <= y0) return ops;

    // Both lists start from 0, so lo <= 0 <= hi and the zero line always falls inside the plot.
    double lo = *std::min_element(neg.begin(), neg.end()), hi = *std::max_element(pos.begin(), pos.end());
    // With all values zero, a range of 0 to 1 keeps niceStep and the division in `at` defined.
    if (hi - lo <= 0) hi = 1;
    const double step = niceStep(hi - lo);
    // The ends move outward to whole steps: 0 to 37 with step 10 becomes 0 to 40.
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
    auto at = [&](double v) { return x0 + (v - lo) / (hi - lo) * (x1 - x0); };

    // Grid and axis with its ticks.
    const int steps = static_cast<int>(std::lround((hi - lo) / step));
    for (int k = 0; k <= steps; ++k) {
        const double v = lo + k * step;
        const double gx = at(v);
        ops.push_back(line(gx, y0, gx, y1, kGridWeight, kGridColor));
        // A tick meant to be zero can come out as a tiny remainder, so anything within half a step
        // of zero prints as 0.
        const QString t = qs(formatNumber(std::abs(v) < step / 2 ? 0 : v, axisFormat, format));
        const double w = fi.width(t);
        ops.push_back(text(fi, t, std::clamp(gx - w / 2, e.left, e.left + e.width - w), y1 + kGapMm, e.color));
    }
    ops.push_back(line(x0, y1, x1, y1, kAxisWeight, e.color));
    ops.push_back(line(at(0), y0, at(0), y1, kAxisWeight, e.color));

    // The bars.
    const double slot = (y1 - y0) / static_cast<double>(n);
    const double barsH = slot * kBarShare;
    const double barH = barsH / static_cast<double>(perPlace);
    for (std::size_t i = 0; i < n; ++i) {
        const double top = y0 + slot * static_cast<double>(i) + (slot - barsH) / 2;
        std::vector<DrawOp> values; // after the category's name
        for (std::size_t j = 0; j < perPlace; ++j) {
            const double by = top + barH * static_cast<double>(j);
            // `p` and `m` are the ends reached so far on each side of zero. Values 5, -2 and 3
            // draw 0 to 5, -2 to 0 and 5 to 8.
            double p = 0, m = 0;
            for (std::size_t k = 0; k < c.series.size(); ++k) {
                if (!c.stacked && k != j) continue;
                const ChartSeries& s = c.series[k];
                const double v = valueOf(s, i);
                if (v > 0) {
                    ops.push_back(rect(at(p), by, at(p + v), by + barH, s.color));
                    p += v;
                } else if (v < 0) {
                    ops.push_back(rect(at(m + v), by, at(m), by + barH, s.color));
                    m += v;
                }
            }
            // The sum stands after the positive end, which is the zero line when the bar has only
            // negative values.
            values.push_back(text(fi, sums[i * perPlace + j], at(p) + kGapMm, by + (barH - lh) / 2, e.color));
        }
        const double ty = top + (barsH - lh) / 2;
        const QString name = qs(c.categories[i]);
        DrawOp label = text(fi, name, e.left + namesW - kGapMm - fi.width(name), ty, e.color);
        // Names are aligned right against the plot; one that is too long starts at the left edge
        // instead, so that its beginning stays readable.
        if (fi.width(name) > namesW - kGapMm) { // cut at the plot area's edge
            label.box.moveLeft(e.left);
            label.clip = QRectF(e.left, ty, namesW - kGapMm, lh);
        }
        ops.push_back(label);
        std::move(values.begin(), values.end(), std::back_inserter(ops));
    }

    // The legend.
    const double ly = y1 + kGapMm + lh + kGapMm;
    for (std::size_t k = 0; k < c.series.size(); ++k) {
        // `items` was filled in series order, so `k` indexes both.
        const double ix = e.left + items[k].x, iy = ly + items[k].row * lh * kLegendLine;
        ops.push_back(rect(ix, iy + (lh - swatch) / 2, ix + swatch, iy + (lh + swatch) / 2, c.series[k].color));
        ops.push_back(text(fi, qs(c.series[k].name), ix + swatch + kGapMm, iy, e.color));
    }
    return ops;
}

} // namespace report::layout
