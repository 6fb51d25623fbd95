// Layout of a band's elements: wrapping, measuring, placing, cutting.
#include "report/layout_p.h"

#include <QRectF>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <variant>
#include <vector>

namespace report::layout {

namespace {

template <typename... F> struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

// Lines a memo prints and the room they take: a stretching memo keeps all
// of them, a fixed one what its box shows.
struct MemoText {
    std::vector<QString> lines;
    double height = 0; // of the element as printed
};

MemoText memoText(const Element& e, const Memo& m, const FontInfo& fi, const TextOf& textOf)
{
    MemoText t;
    t.lines = wrap(textOf(e).text, fi, e.width);
    if (m.stretch) {
        t.height = std::max(e.height, static_cast<double>(t.lines.size()) * fi.lineHeight);
    } else {
        t.lines.resize(std::min(t.lines.size(), linesThatFit(e.height, fi.lineHeight)));
        t.height = e.height;
    }
    return t;
}

// A band is not cut inside a chart: to the pagination it is one line as
// tall as the chart.
void keepWhole(BandSize& size, const Element& e, double top) { size.memos.push_back({top, e.height, 1}); }

// Elements of a band that moved down or grew, by how much: an element
// naming one of them in shiftRelativeTo moves down as far.  A moved element
// pushes the band's bottom down with it.
class Moves {
public:
    // How far `e` moves down; records the move.
    double shiftOf(const Element& e, BandSize& size, const Band& b)
    {
        if (e.shiftRelativeTo.empty()) return 0;
        double shift = 0;
        for (const auto& [name, by] : moved_)
            if (*name == e.shiftRelativeTo) shift = by;
        if (shift > 0) {
            moved_.emplace_back(&e.name, shift);
            size.height = std::max(size.height, b.height + shift);
        }
        return shift;
    }

    // A stretching memo, `shift` lower than designed, pushes down the band's
    // bottom, keeping the room the design leaves below it.
    void grow(BandSize& size, const Band& b, const Element& e, double shift, const FontInfo& fi, const MemoText& t)
    {
        const double below = std::max(0.0, b.height - (e.top + e.height));
        const double top = e.top + shift;
        size.height = std::max(size.height, top + t.height + below);
        size.memos.push_back({top, fi.lineHeight, static_cast<int>(t.lines.size())});
        const double grown = shift + (t.height - e.height);
        if (grown > shift + kSamePosition) moved_.emplace_back(&e.name, grown);
    }

private:
    std::vector<std::pair<const std::string*, double>> moved_;
};

} // namespace

std::vector<QString> wrap(const QString& text, const FontInfo& fi, double width)
{
    std::vector<QString> lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString para : paragraphs) {
        if (para.endsWith(QLatin1Char('\r'))) para.chop(1);
        const QStringList words = para.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString line;
        double lineW = 0;
        for (const QString& w : words) {
            const double ww = fi.width(w);
            if (line.isEmpty()) {
                line = w;
                lineW = ww;
            } else if (lineW + fi.spaceWidth + ww <= width + kFitTolerance) {
                line += QLatin1Char(' ');
                line += w;
                lineW += fi.spaceWidth + ww;
            } else {
                lines.push_back(line);
                line = w;
                lineW = ww;
            }
        }
        lines.push_back(line);
    }
    while (lines.size() > 1 && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

std::size_t linesThatFit(double boxHeight, double lineHeight)
{
    if (lineHeight <= 0) return 1;
    return static_cast<std::size_t>(std::max(1.0, std::floor(boxHeight / lineHeight + kFitTolerance)));
}

bool isFormattedNumber(const QString& text)
{
    QStringView s = QStringView(text).trimmed();
    if (s.size() >= 2 && s.front() == u'(' && s.back() == u')')
        s = s.sliced(1, s.size() - 2);
    else if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+' || s.front() == u'\u2212'))
        s = s.sliced(1);
    else if (!s.isEmpty() && s.back() == u'-')
        s.chop(1);
    // runs of digits parted by single separators
    std::vector<qsizetype> runs;
    std::vector<char16_t> seps;
    qsizetype run = 0;
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u >= u'0' && u <= u'9') {
            ++run;
            continue;
        }
        const bool separator = u == u'.' || u == u',' || u == u' ' || u == u'\u00A0' || u == u'\u202F' || u == u'\'';
        if (!separator || (run == 0 && !seps.empty())) return false;
        runs.push_back(run);
        seps.push_back(u);
        run = 0;
    }
    runs.push_back(run);
    if (run == 0) return false; // empty, or ends in a separator
    if (seps.empty()) return true;
    auto isPoint = [](char16_t u) { return u == u'.' || u == u','; };
    // the runs before index `end` grouped in threes by `sep`
    auto grouped = [&](std::size_t end, char16_t sep) {
        if (runs[0] < 1 || runs[0] > 3) return false;
        for (std::size_t i = 1; i < end; ++i)
            if (runs[i] != 3 || seps[i - 1] != sep) return false;
        return true;
    };
    const std::size_t n = seps.size();
    if (grouped(n + 1, seps[0])) // an integer in groups: "1.234.567", "1 234"
        return true;
    if (!isPoint(seps.back())) return false;
    if (n == 1) // "12,5", ",5"
        return true;
    return seps[0] != seps.back() && grouped(n, seps[0]); // "1.234.567,890"
}

namespace {

// A text `w` mm wide placed in `e` by the alignment, its top at `top`, its
// font's line centred in a line `lineHeight` high.
DrawOp textOp(const Element& e, const FontInfo& fi, const QString& text, double top, double w, double lineHeight)
{
    DrawOp op;
    op.kind = DrawOp::Text;
    double x = e.left;
    if (e.align == Align::Right)
        x = e.left + e.width - w;
    else if (e.align == Align::Center)
        x = e.left + (e.width - w) / 2;
    op.box = QRectF(x, top, w, lineHeight);
    op.baseline = (lineHeight - fi.lineHeight) / 2 + fi.ascent;
    op.text = text;
    op.font = fi.font;
    op.color = e.color;
    return op;
}

// The font a number wider than its element (`w` mm at `fi`) is drawn in:
// the largest size of kNumberStepsPerPoint steps, down to
// kMinNumberPoints, at which it fits; that least size when none does (or
// the design size when it is already as small).
const FontInfo& numberFont(const Element& e, const FontInfo& fi, const QString& text, double w)
{
    const double design = fi.font.pointSizeF();
    const int least = static_cast<int>(std::lround(kMinNumberPoints * kNumberStepsPerPoint));
    if (design <= kMinNumberPoints) return fi;
    // Widths grow with the size (no hinting): start one step above the
    // proportional size and go down to the first that fits.
    const int below = static_cast<int>(std::ceil(design * kNumberStepsPerPoint)) - 1;
    const int proportional = static_cast<int>(std::floor(design * e.width / w * kNumberStepsPerPoint));
    Font f = e.font;
    for (int steps = std::min(below, proportional + 1); steps > least; --steps) {
        f.size = static_cast<double>(steps) / kNumberStepsPerPoint;
        const FontInfo& smaller = fontInfo(f);
        if (smaller.width(text) <= e.width + kFitTolerance) return smaller;
    }
    f.size = kMinNumberPoints;
    return fontInfo(f);
}

} // namespace

DrawOp placeText(const Element& e, const FontInfo& fi, const QString& text, double top, bool number)
{
    const double w = fi.width(text);
    const bool wider = e.width > 0 && w > e.width + kFitTolerance;
    if (!wider) return textOp(e, fi, text, top, w, fi.lineHeight);
    if (number || isFormattedNumber(text)) {
        const FontInfo& small = numberFont(e, fi, text, w);
        return textOp(e, small, text, top, small.width(text), fi.lineHeight);
    }
    DrawOp op = textOp(e, fi, text, top, w, fi.lineHeight);
    const bool keepsInside = e.is<Memo>() || e.is<DataText>() || e.is<Calc>();
    if (keepsInside) op.clip = QRectF(e.left, top, e.width, fi.lineHeight);
    return op;
}

double cutAt(const std::vector<MemoLines>& memos, double want)
{
    double cut = want;
    for (int pass = 0; pass < kCutPasses; ++pass) {
        bool moved = false;
        for (const MemoLines& m : memos) {
            const double rel = cut - m.top;
            if (rel <= 0 || rel >= m.lineHeight * m.count) continue;
            const double lineTop = m.top + std::floor(rel / m.lineHeight + kSamePosition) * m.lineHeight;
            if (lineTop < cut - kSamePosition) {
                cut = lineTop;
                moved = true;
            }
        }
        if (!moved) break;
    }
    return cut;
}

BandSize measure(const Band& b, const TextOf& textOf)
{
    BandSize size;
    if (!b.visible) return size;
    size.height = b.height;
    Moves moves;
    for (const Element& e : b.elements()) {
        if (!e.visible) continue;
        const double shift = moves.shiftOf(e, size, b);
        if (e.is<Chart>()) keepWhole(size, e, e.top + shift);
        const Memo* m = std::get_if<Memo>(&e.content);
        if (!m || !m->stretch) continue;
        const FontInfo& fi = fontInfo(e.font);
        moves.grow(size, b, e, shift, fi, memoText(e, *m, fi, textOf));
    }
    return size;
}

LaidBand lay(const Band& b, const TextOf& textOf, double printableWidth, const FormatSettings& format)
{
    LaidBand out;
    if (!b.visible) return out;
    out.height = b.height;
    out.ops.reserve(b.elements().size());
    Moves moves;
    for (const Element& e : b.elements()) {
        if (!e.visible) continue;
        const double shift = moves.shiftOf(e, out, b);
        const double top = e.top + shift;
        auto text = [&] {
            const ElementText t = textOf(e);
            if (!t.text.isEmpty()) out.ops.push_back(placeText(e, fontInfo(e.font), t.text, top, t.number));
        };
        auto box = [&](DrawOp::Kind kind) -> DrawOp& {
            DrawOp& op = out.ops.emplace_back();
            op.kind = kind;
            op.box = QRectF(e.left, top, e.width, e.height);
            op.color = e.color;
            return op;
        };
        std::visit(Overloaded{
                       [&](const Memo& m) {
                           const FontInfo& fi = fontInfo(e.font);
                           const MemoText t = memoText(e, m, fi, textOf);
                           if (m.stretch) moves.grow(out, b, e, shift, fi, t);
                           for (std::size_t i = 0; i < t.lines.size(); ++i)
                               if (!t.lines[i].isEmpty())
                                   out.ops.push_back(
                                       placeText(e, fi, t.lines[i], top + static_cast<double>(i) * fi.lineHeight));
                       },
                       [&](const Label&) { text(); },
                       [&](const DataText&) { text(); },
                       [&](const Calc&) { text(); },
                       [&](const Variable&) { text(); },
                       [&](const Line& l) {
                           DrawOp& op = box(DrawOp::Line);
                           const bool vertical = e.width == 0 && !l.fullWidth;
                           op.box = l.fullWidth ? QRectF(0, top, printableWidth, 0)
                                                : QRectF(e.left, top, e.width, vertical ? e.height : 0);
                           op.weight = l.weight;
                       },
                       [&](const Shape& s) { box(DrawOp::Rect).color = s.fill; },
                       [&](const Picture& p) {
                           if (p.image) box(DrawOp::Image).image = p.image;
                       },
                       [&](const CheckBox& c) { box(DrawOp::CheckBox).checked = c.checked; },
                       [&](const Chart& c) {
                           keepWhole(out, e, top);
                           std::vector<DrawOp> ops = layChart(e, c, top, format);
                           std::move(ops.begin(), ops.end(), std::back_inserter(out.ops));
                       },
                   },
                   e.content);
    }
    return out;
}

void moveOnto(LaidBand& l, std::vector<DrawOp>& page, double x, double y, double from, double to)
{
    for (DrawOp& op : l.ops) {
        const double top = op.box.top();
        if (top + kSamePosition < from || top >= to - kSamePosition) continue;
        DrawOp& o = page.emplace_back(std::move(op));
        o.box.translate(x, y - from);
        if (!o.clip.isEmpty()) o.clip.translate(x, y - from);
    }
}

} // namespace report::layout
