// Layout of a report into pages, and drawing of laid-out pages.
#include "fonts.h"
#include "report/format.h"
#include "report/page.h"
#include "report/report.h"

#include <QColor>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace report {

// ---------------------------------------------------------------- elements

Element Element::label(std::string name, std::string text, double left, double top, double width,
                       Font font, Align align)
{
    // Height is not set here: for one-line texts textOp takes the height from the font, and memo
    // sets its own afterwards.
    Element e;
    e.kind = ElementKind::Label;
    e.name = std::move(name);
    e.text = std::move(text);
    e.left = left, e.top = top, e.width = width;
    e.font = std::move(font);
    e.align = align;
    return e;
}

Element Element::dataText(std::string name, std::string field, double left, double top, double width,
                          Font font, Align align, std::string format, bool blankWhenZero)
{
    // The text stays empty because elementText reads the field, not the text, for this kind.
    Element e = label(std::move(name), {}, left, top, width, std::move(font), align);
    e.kind = ElementKind::DataText;
    e.field = std::move(field);
    e.displayFormat = std::move(format);
    e.blankWhenZero = blankWhenZero;
    return e;
}

Element Element::calcSum(std::string name, std::string field, int resetGroup, double left, double top,
                         double width, Font font, Align align, std::string format, bool blankWhenZero)
{
    Element e = dataText(std::move(name), std::move(field), left, top, width, std::move(font), align,
                         std::move(format), blankWhenZero);
    e.kind = ElementKind::Calc;
    e.calc = CalcKind::Sum;
    // The group's level, compared in resetSums with the level of the header being printed; a
    // negative one matches no header, so the sum runs over the whole report.
    e.resetGroup = resetGroup;
    return e;
}

Element Element::memo(std::string name, std::string text, std::string field, double left, double top,
                      double width, double height, Font font, bool stretch)
{
    Element e = label(std::move(name), std::move(text), left, top, width, std::move(font));
    e.kind = ElementKind::Memo;
    // When both are given, the field wins: elementText uses the fixed text only while the field
    // name is empty.
    e.field = std::move(field);
    e.height = height;
    e.stretch = stretch;
    return e;
}

Element Element::line(std::string name, double top, double weight)
{
    Element e;
    e.kind = ElementKind::Line;
    e.name = std::move(name);
    e.top = top;
    e.lineWeight = weight;
    // With this set, layoutBand ignores the left and width, so neither is filled in; the rule runs
    // from 0 to the printable width.
    e.fullWidth = true;
    return e;
}

Element Element::shape(std::string name, double left, double top, double width, double height,
                       std::uint32_t fill)
{
    Element e;
    e.kind = ElementKind::Shape;
    e.name = std::move(name);
    e.left = left, e.top = top, e.width = width, e.height = height;
    e.color = fill;
    return e;
}

Element Element::picture(std::string name, double left, double top, double width, double height)
{
    Element e = shape(std::move(name), left, top, width, height, 0);
    e.kind = ElementKind::Image;
    return e;
}

Element Element::checkBox(std::string name, double left, double top, double width, double height,
                          bool checked)
{
    // The 0 is black, the colour in which drawOps strokes the box and its tick.
    Element e = shape(std::move(name), left, top, width, height, 0);
    e.kind = ElementKind::CheckBox;
    e.checked = checked;
    return e;
}

Element Element::variableText(std::string name, SystemVariable v, double left, double top, double width,
                              Font font, Align align, std::string dateFormat)
{
    // The date format travels in the element's text; elementText reads it there and takes the
    // report's default when it is empty.
    Element e = label(std::move(name), std::move(dateFormat), left, top, width, std::move(font), align);
    e.kind = ElementKind::SystemVariable;
    e.variable = v;
    return e;
}

void Element::setImageData(const std::string& bytes)
{
    // Dropped before decoding, so empty or unreadable bytes leave no picture rather than the
    // previous one, and layoutBand then makes no operation for it.
    image.reset();
    if (bytes.empty())
        return;
    auto img = std::make_shared<QImage>();
    if (img->loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))
        && !img->isNull())
        image = std::move(img);
}

Element& Band::add(Element e)
{
    // The deque keeps earlier elements at their addresses when one is added at its end. Engine
    // relies on that: its slot and sum tables are keyed by element address.
    elements_.push_back(std::move(e));
    return elements_.back();
}

Element* Band::find(std::string_view name)
{
    // The first match in insertion order wins, so a second element of the same name cannot be
    // reached this way.
    for (auto& e : elements_)
        if (e.name == name)
            return &e;
    return nullptr;
}

Element& Band::operator[](std::string_view name)
{
    if (Element* e = find(name))
        return *e;
    throw std::out_of_range("report element not found: " + std::string(name));
}

const char* deviceTypeName(DeviceType t)
{
    switch (t) {
    case DeviceType::Screen: return "Screen";
    case DeviceType::Printer: return "Printer";
    case DeviceType::PDFFile: return "PDFFile";
    }
    // Reached only by a value outside the enumeration.
    return "Screen";
}

std::optional<DeviceType> deviceTypeFromName(std::string_view n)
{
    // Compares without regard to case, so "pdffile" gives PDFFile. The casts to unsigned char are
    // needed because tolower is undefined for negative values, which plain char may hold for bytes
    // above 127.
    auto eq = [&](std::string_view w) {
        if (w.size() != n.size())
            return false;
        for (std::size_t i = 0; i < w.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(w[i])) != std::tolower(static_cast<unsigned char>(n[i])))
                return false;
        return true;
    };
    if (eq("Screen")) return DeviceType::Screen;
    if (eq("Printer")) return DeviceType::Printer;
    if (eq("PDFFile")) return DeviceType::PDFFile;
    return std::nullopt;
}

ScreenDevice::~ScreenDevice() = default;

// ------------------------------------------------------------------ engine

namespace {

// The walk goes through the headers from outer to inner, then details. A change of group runs
// footers from inner to outer and then headers again; the end of the rows runs all footers and the
// summary. Page header and footer are no phases: runPage lays them out on every page it completes.
enum class Phase { Start, GroupHeader, Detail, GroupFooter, Summary, Done };

// Where generation stands; a copy is kept for the start of every page.
struct Cursor {
    Phase phase = Phase::Start;
    int level = 0;            // group level of a header/footer phase
    int breakLevel = 0;       // footers run down to this level, headers up from it
    std::size_t row = 0;      // pipeline position
    // Kept in the copy saved for the next page, so a band that was entered but did not fit is not
    // summed a second time there.
    bool entered = false;     // the pending band's sums/resets are applied
    double offset = 0;        // mm of the pending band already printed
    // One total per entry of Engine::calcs, in the same order. Being part of the cursor, they let
    // a page be drawn without adding up the rows before it.
    std::vector<double> sums;
    std::vector<Value> keys;  // group values of the current groups
};

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

// Works in two passes that share runPage. prepare() binds the fields and walks all rows with
// `draw` off, saving a cursor per page; pageOps() restores one cursor and runs that single page
// with `draw` on to collect its operations. Both passes must find the same page breaks, so
// whatever affects a band's height or the sums has to be loaded and computed while counting too.
struct Report::Engine {
    Report& r;
    DataPipeline* pipe = nullptr;
    bool draw = false;                 // false while counting pages
    std::vector<Cursor> pages;         // start of every page
    std::vector<OutlineNode> outline;
    bool ready = false;
    DateTime printTime;

    // Fields: every field the report refers to gets a slot; `cur` holds the
    // current row, `prev` the row before (read by footers and the summary).
    std::vector<std::string> fieldNames;
    // Negative for a field without a pipeline behind it; load then stores a null value.
    std::vector<int> pipeIndex;
    std::vector<bool> neededToCount;   // groups, calcs, stretching memos
    // Keyed by address, so the elements must stay where they are from bind() until the last page
    // is drawn.
    std::unordered_map<const Element*, int> slotOf;
    std::unordered_map<const Element*, int> calcOf;
    std::vector<const Element*> calcs;
    std::vector<int> groupSlot;
    std::vector<Value> cur, prev;
    bool footerContext = false;

    Cursor c;
    int pageNo = 0;
    // Points at the local vector of pageOps during that call only; put() uses it only while
    // drawing.
    std::vector<DrawOp>* ops = nullptr;

    explicit Engine(Report& rep) : r(rep) {}

    // Elements naming the same field share one slot. The counting flag can be raised later but is
    // never lowered: a field first met in a data text and then in a sum ends up loaded in both
    // passes.
    int slot(const std::string& name, bool counting)
    {
        for (std::size_t i = 0; i < fieldNames.size(); ++i)
            if (fieldNames[i] == name) {
                if (counting)
                    neededToCount[i] = true;
                return static_cast<int>(i);
            }
        fieldNames.push_back(name);
        pipeIndex.push_back(pipe ? pipe->fieldIndex(name) : -1);
        neededToCount.push_back(counting);
        return static_cast<int>(fieldNames.size() - 1);
    }

    template <typename F> void forEachBand(F f)
    {
        f(r.pageHeader);
        for (auto& g : r.groups_) {
            f(g.header);
            f(g.footer);
        }
        f(r.detail);
        f(r.summary);
        f(r.pageFooter);
    }

    void bind()
    {
        // Must come before the first slot() call, which asks the pipeline for the field's index.
        pipe = r.pipeline_;
        fieldNames.clear();
        pipeIndex.clear();
        neededToCount.clear();
        slotOf.clear();
        calcOf.clear();
        calcs.clear();
        groupSlot.clear();
        for (auto& g : r.groups_)
            groupSlot.push_back(slot(g.field, true));
        forEachBand([&](Band& b) {
            for (auto& e : b.elements()) {
                if (e.field.empty())
                    continue;
                // Sums are stored in the page cursors, and a stretching memo's text decides its
                // band's height, so both are needed while counting. Data texts and fixed memos
                // change no height and can wait for drawing.
                bool counting = e.kind == ElementKind::Calc || (e.kind == ElementKind::Memo && e.stretch);
                if (e.kind == ElementKind::DataText || e.kind == ElementKind::Calc || e.kind == ElementKind::Memo)
                    slotOf[&e] = slot(e.field, counting);
                if (e.kind == ElementKind::Calc) {
                    // The index serves both `calcs` and the cursor's sums, so start() sizes the
                    // sums from `calcs`.
                    calcOf[&e] = static_cast<int>(calcs.size());
                    calcs.push_back(&e);
                }
            }
        });
        for (auto& g : r.groups_)
            if (!g.outlineField.empty())
                slot(g.outlineField, true);
        cur.assign(fieldNames.size(), Value());
        prev.assign(fieldNames.size(), Value());
    }

    // While counting, slots without the flag are skipped and keep old contents; no page break
    // depends on them. Drawing loads every slot.
    void load(std::vector<Value>& into)
    {
        for (std::size_t i = 0; i < fieldNames.size(); ++i)
            if (draw || neededToCount[i])
                into[i] = pipeIndex[i] >= 0 ? pipe->fieldValue(pipeIndex[i]) : Value();
    }

    bool atEof() const { return !pipe || pipe->eof(); }

    // Value of a field for an element: footers and the summary (and anything
    // printed after the last row) read the last row of what they close.
    const Value& fieldFor(const Element& e)
    {
        // Static, because the function returns a reference that has to outlive the call.
        static const Value none;
        auto it = slotOf.find(&e);
        if (it == slotOf.end())
            return none;
        // When a group breaks, `cur` already holds the first row of the next group. With rows A,
        // A, B the footer of A is printed while `cur` is B, so it must read `prev`, the second A.
        return (footerContext || atEof()) ? prev[static_cast<std::size_t>(it->second)]
                                          : cur[static_cast<std::size_t>(it->second)];
    }

    QString valueText(const Element& e, const Value& v)
    {
        if (v.isNull())
            return {};
        // Tests for exactly 0: a value such as 0.001 that only rounds to zero under its pattern is
        // still printed.
        if (e.blankWhenZero && v.isNumber() && v.toNumber() == 0)
            return {};
        if (v.isNumber())
            return qs(formatNumber(v.toNumber(), e.displayFormat, r.format));
        return qs(v.text());
    }

    QString elementText(const Element& e)
    {
        switch (e.kind) {
        case ElementKind::Label:
            return qs(e.text);
        case ElementKind::DataText:
            return valueText(e, fieldFor(e));
        case ElementKind::Memo:
            return e.field.empty() ? qs(e.text) : valueText(e, fieldFor(e));
        case ElementKind::Calc: {
            // runPage calls enter() before laying a band out, so a sum placed in the detail band
            // already includes the current row: rows 5 and 7 print 5 and 12.
            double v = c.sums[static_cast<std::size_t>(calcOf[&e])];
            if (e.blankWhenZero && v == 0)
                return {};
            return qs(formatNumber(v, e.displayFormat, r.format));
        }
        case ElementKind::SystemVariable:
            switch (e.variable) {
            case SystemVariable::PrintDateTime:
                return qs(formatDateTime(printTime, e.text.empty() ? r.format.dateTimeFormat : e.text));
            case SystemVariable::PrintDate:
                return qs(formatDateTime(printTime, e.text.empty() ? r.format.dateFormat : e.text));
            case SystemVariable::PrintTime:
                return qs(formatDateTime(printTime, e.text.empty() ? r.format.timeFormat : e.text));
            case SystemVariable::PageNumber:
                return QString::number(pageNo);
            case SystemVariable::PageCount:
                // The count is final only after prepare() has finished. That suffices, as
                // layoutBand builds these texts only while drawing.
                return QString::number(pages.size());
            case SystemVariable::PageNofM:
                // arg() fills the lowest-numbered place marker first, so the page number goes to
                // the lower marker of the pattern and the page count to the higher one.
                return qs(r.format.pageNofM).arg(pageNo).arg(static_cast<qsizetype>(pages.size()));
            }
            return {};
        default:
            return {};
        }
    }

    // Word wrapping at blanks; a word wider than the box keeps a line of its own.
    static std::vector<QString> wrap(const QString& text, const FontInfo& fi, double width)
    {
        // Fills lines greedily, adding up word widths instead of measuring the whole line again.
        // With a width of 20, a blank of 1 and words of 8, 9 and 5, the first two make 18 and stay
        // together; the third would make 24 and starts a new line. Runs of blanks collapse into
        // one.
        std::vector<QString> lines;
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        for (QString para : paragraphs) {
            if (para.endsWith(QLatin1Char('\r')))
                para.chop(1);
            const QStringList words = para.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QString line;
            double lineW = 0;
            for (const QString& w : words) {
                double ww = fi.width(w);
                if (line.isEmpty()) {
                    line = w;
                    lineW = ww;
                } else if (lineW + fi.spaceWidth + ww <= width + 1e-6) {
                    line += QLatin1Char(' ');
                    line += w;
                    lineW += fi.spaceWidth + ww;
                } else {
                    lines.push_back(line);
                    line = w;
                    lineW = ww;
                }
            }
            // Also runs for a paragraph without words, which is how blank lines between paragraphs
            // survive.
            lines.push_back(line);
        }
        // Trailing blank lines are dropped, but one line is left, so an empty memo still counts as
        // one line high.
        while (lines.size() > 1 && lines.back().isEmpty())
            lines.pop_back();
        return lines;
    }

    struct Laid {
        double height = 0;
        // stretching memos: top and line height and line count, for cuts
        struct Memo { double top, lh; int n; };
        // Filled in both passes, since cuts are decided while counting as well; a band without
        // entries here is not split at a line.
        std::vector<Memo> memos;
        std::vector<DrawOp> ops;   // band coordinates (drawing only)
    };

    // A line of text placed in its element by the alignment.  Memos and
    // field columns keep their text inside the element: what is wider (a
    // word longer than the column never breaks) is cut at the element's
    // edges instead of running over its neighbours or off the page.
    void textOp(Laid& out, const Element& e, const FontInfo& fi, const QString& t, double top)
    {
        // An empty memo line makes no operation but still takes its height, because layoutBand
        // places lines by their index.
        if (t.isEmpty())
            return;
        DrawOp op;
        op.kind = DrawOp::Text;
        double w = fi.width(t);
        // Text wider than its element starts left of it when right-aligned or centred. At left 10
        // and width 20, a text of 26 starts at 4 or at 7, and the clip below then shows only 10 to
        // 30.
        double x = e.left;
        if (e.align == Align::Right)
            x = e.left + e.width - w;
        else if (e.align == Align::Center)
            x = e.left + (e.width - w) / 2;
        op.box = QRectF(x, top, w, fi.lineHeight);
        op.baseline = fi.ascent;
        op.text = t;
        op.font = fi.font;
        op.color = e.color;
        const bool keepsInside = e.kind == ElementKind::Memo || e.kind == ElementKind::DataText
                                 || e.kind == ElementKind::Calc;
        // An element of width 0 has no box to keep to and is not clipped.
        if (keepsInside && e.width > 0 && w > e.width + 1e-6)
            op.clip = QRectF(e.left, top, e.width, fi.lineHeight);
        out.ops.push_back(std::move(op));
    }

    Laid layoutBand(Band& b)
    {
        Laid out;
        // The handler runs first, so that its changes to visibility and texts count in this
        // layout. It runs at every layout: in both passes, again on each page a band carries over
        // to, and twice a page for the page footer. It should therefore give the same result
        // however often it is called.
        if (b.beforePrint)
            b.beforePrint(b);
        out.height = b.height;
        // A hidden band takes no space, but runPage still enters and advances it, so the rows of a
        // hidden detail are summed.
        if (!b.visible) {
            out.height = 0;
            return out;
        }
        const double fullW = r.page.printableWidth();
        if (draw)
            out.ops.reserve(b.elements().size());
        // Elements that moved down or grew, by how much (for shiftRelativeTo).
        std::vector<std::pair<const std::string*, double>> moved;
        // Elements are handled in insertion order, so shiftRelativeTo finds only elements added
        // earlier; a name that comes later gives no shift.
        for (const Element& e : b.elements()) {
            if (!e.visible)
                continue;
            double shift = 0;
            if (!e.shiftRelativeTo.empty()) {
                // Runs on to the last match on purpose. A memo moved by 4 that also grows by 6 is
                // listed twice, with 4 and then 10, and its followers must move by 10.
                for (const auto& m : moved)
                    if (*m.first == e.shiftRelativeTo)
                        shift = m.second;
                if (shift > 0) {
                    moved.emplace_back(&e.name, shift);
                    // The band grows by its largest shift, not by the sum of them.
                    out.height = std::max(out.height, b.height + shift);
                }
            }
            const double top = e.top + shift;
            switch (e.kind) {
            case ElementKind::Memo: {
                const FontInfo& fi = fontInfo(e.font);
                std::vector<QString> lines = wrap(elementText(e), fi, e.width);
                double textH = static_cast<double>(lines.size()) * fi.lineHeight;
                if (e.stretch) {
                    // A memo 5 high with three lines of 4 grows by 12 - 5 = 7; if it was also
                    // moved by 2, `grown` is 9 and a band of 20 becomes at least 29. Free space
                    // below the memo in the design is not used up first.
                    const double grown = shift + std::max(0.0, textH - e.height);
                    out.height = std::max(out.height, b.height + grown);
                    out.memos.push_back({top, fi.lineHeight, static_cast<int>(lines.size())});
                    if (grown > shift)
                        moved.emplace_back(&e.name, grown);
                } else {
                    // At least one line is kept, however low the box. A height of 10 with lines of
                    // 4 keeps two; the tolerance lets a height of 12 count as three despite
                    // rounding.
                    std::size_t fit = static_cast<std::size_t>(std::max(1.0, std::floor(e.height / fi.lineHeight + 1e-6)));
                    if (lines.size() > fit)
                        lines.resize(fit);
                }
                if (draw)
                    for (std::size_t i = 0; i < lines.size(); ++i)
                        textOp(out, e, fi, lines[i], top + static_cast<double>(i) * fi.lineHeight);
                break;
            }
            case ElementKind::Label:
            case ElementKind::DataText:
            case ElementKind::Calc:
            case ElementKind::SystemVariable:
                // These texts do not affect the band's height, so the counting pass skips
                // measuring them.
                if (draw) {
                    const FontInfo& fi = fontInfo(e.font);
                    textOp(out, e, fi, elementText(e), top);
                }
                break;
            case ElementKind::Line:
                if (draw) {
                    DrawOp op;
                    op.kind = DrawOp::Line;
                    double left = e.fullWidth ? 0 : e.left;
                    double width = e.fullWidth ? fullW : e.width;
                    // Only a line of width 0 that is not full width gets a height; drawOps takes a
                    // height above 0 as the sign of a vertical line.
                    op.box = QRectF(left, top, width, e.width == 0 && !e.fullWidth ? e.height : 0);
                    op.weight = e.lineWeight;
                    op.color = e.color;
                    out.ops.push_back(op);
                }
                break;
            case ElementKind::Shape:
            case ElementKind::Image:
            case ElementKind::CheckBox:
                if (draw && (e.kind != ElementKind::Image || e.image)) {
                    DrawOp op;
                    op.kind = e.kind == ElementKind::Shape ? DrawOp::Rect
                              : e.kind == ElementKind::Image ? DrawOp::Image
                                                             : DrawOp::CheckBox;
                    op.box = QRectF(e.left, top, e.width, e.height);
                    op.color = e.color;
                    op.checked = e.checked;
                    op.weight = e.lineWeight;
                    op.image = e.image;
                    out.ops.push_back(op);
                }
                break;
            }
        }
        return out;
    }

    // Largest cut at or below `want` that splits no memo line.
    static double cutAt(const Laid& l, double want)
    {
        // Moving the cut up to a line of one memo may put it inside a line of another, hence the
        // repeated passes. Take memos of three lines each, one at 0 with lines of 4 and one at 1
        // with lines of 3, and a wanted cut of 10: the first pass moves it to 8 and then 7, the
        // second to 4, where both memos have a line edge.
        double cut = want;
        for (int pass = 0; pass < 4; ++pass) {
            bool moved = false;
            for (const auto& m : l.memos) {
                double rel = cut - m.top;
                // A cut above or below the memo splits none of its lines.
                if (rel <= 0 || rel >= m.lh * m.n)
                    continue;
                // Whole lines above the cut. Inside the first line this is 0, which puts the cut
                // at the memo's top.
                double k = std::floor(rel / m.lh + 1e-9);
                double line = m.top + k * m.lh;
                if (line < cut - 1e-9) {
                    cut = line;
                    moved = true;
                }
            }
            if (!moved)
                break;
        }
        return cut;
    }

    // Moves the band's operations that start between `from` and `to` onto
    // the page, the band's top at `y`.
    void put(Laid& l, double y, double from, double to)
    {
        if (!draw)
            return;
        // An operation belongs to the part its top lies in and is never divided, so a tall shape
        // that starts above the cut is printed whole on the first page. Operations are moved out
        // of the layout, so each one can be placed once.
        for (DrawOp& op : l.ops) {
            double top = op.box.top();
            if (top + 1e-9 < from || top >= to - 1e-9)
                continue;
            DrawOp& o = ops->emplace_back(std::move(op));
            // The point `from` of the band lands at `y`: with `from` 30 and `y` 10, something at
            // 34 is printed at 14.
            o.box.translate(r.page.marginLeft, y - from);
            if (!o.clip.isEmpty())
                o.clip.translate(r.page.marginLeft, y - from);
        }
    }

    // --- the walk over the rows

    void resetSums(int fromLevel)
    {
        // A header clears the sums of its own group and of the groups inside it. With groups 0 and
        // 1, header 1 clears only sums of group 1, while header 0 clears both.
        for (std::size_t i = 0; i < calcs.size(); ++i)
            if (calcs[i]->resetGroup >= fromLevel || fromLevel < 0)
                c.sums[i] = 0;
    }

    void addRow()
    {
        for (std::size_t i = 0; i < calcs.size(); ++i) {
            const Element& e = *calcs[i];
            // A count ignores the field's value, so rows with a null there count too.
            if (e.calc == CalcKind::Count) {
                c.sums[i] += 1;
            } else {
                auto it = slotOf.find(&e);
                if (it != slotOf.end())
                    c.sums[i] += cur[static_cast<std::size_t>(it->second)].toNumber();
            }
        }
    }

    // Copies the values, because `cur` is overwritten by later rows while the keys must last until
    // the group breaks.
    std::vector<Value> groupValues()
    {
        std::vector<Value> k;
        for (int s : groupSlot)
            k.push_back(cur[static_cast<std::size_t>(s)]);
        return k;
    }

    Band* pendingBand()
    {
        switch (c.phase) {
        case Phase::GroupHeader: return &r.groups_[static_cast<std::size_t>(c.level)].header;
        case Phase::Detail: return &r.detail;
        case Phase::GroupFooter: return &r.groups_[static_cast<std::size_t>(c.level)].footer;
        case Phase::Summary: return &r.summary;
        // runPage uses the result without a test: start() has always left the Start phase, and the
        // loop ends at Done.
        default: return nullptr;
        }
    }

    void enter()
    {
        // Makes sure a band changes the sums once, even when it is laid out again on the next
        // page. Must run before layoutBand, so that a header prints restarted sums and a detail
        // prints sums with its own row.
        if (c.entered)
            return;
        c.entered = true;
        if (c.phase == Phase::GroupHeader)
            resetSums(c.level);
        else if (c.phase == Phase::Detail)
            addRow();
    }

    // Moves past the band just printed.
    void advance()
    {
        const int n = static_cast<int>(r.groups_.size());
        c.entered = false;
        c.offset = 0;
        switch (c.phase) {
        case Phase::GroupHeader:
            // Headers run from outer to inner, and the details follow the innermost one.
            if (++c.level >= n)
                c.phase = Phase::Detail;
            break;
        case Phase::Detail:
            // The row just printed becomes the previous one; every slot of
            // the new row that is read in this pass is loaded again.
            std::swap(prev, cur);
            pipe->next();
            ++c.row;
            if (pipe->eof()) {
                // There is no new row, so both buffers hold the last one. Break level 0 closes all
                // groups.
                cur = prev;
                c.breakLevel = 0;
            } else {
                load(cur);
                // A level of n stands for no break at all.
                c.breakLevel = n;
                // Compares from the outermost group inwards. The first difference also closes the
                // groups inside it, even if their own values are the same: with three groups and a
                // change in group 1, footers 2 and 1 are printed, then headers 1 and 2.
                for (int i = 0; i < n; ++i)
                    if (cur[static_cast<std::size_t>(groupSlot[static_cast<std::size_t>(i)])] != c.keys[static_cast<std::size_t>(i)]) {
                        c.breakLevel = i;
                        break;
                    }
            }
            if (c.breakLevel < n) {
                c.phase = Phase::GroupFooter;
                // Footers start at the innermost group and run outwards to the break level.
                c.level = n - 1;
            } else if (pipe->eof()) {
                // Reached only in a report without groups, where break level 0 is not below n.
                c.phase = Phase::Summary;
            }
            break;
        case Phase::GroupFooter:
            if (--c.level < c.breakLevel) {
                if (pipe->eof()) {
                    c.phase = Phase::Summary;
                } else {
                    c.phase = Phase::GroupHeader;
                    c.level = c.breakLevel;
                    // The keys change only now that the footers are done; inner groups get theirs
                    // here too, as all are taken from the new row.
                    c.keys = groupValues();
                }
            }
            break;
        case Phase::Summary:
            c.phase = Phase::Done;
            break;
        default:
            break;
        }
    }

    void start()
    {
        c = Cursor();
        c.sums.assign(calcs.size(), 0);
        // Without a pipeline or without rows the report goes straight to the summary, so it still
        // has one page with header, summary and footer.
        if (!pipe) {
            c.phase = Phase::Summary;
            return;
        }
        pipe->first();
        if (pipe->eof()) {
            c.phase = Phase::Summary;
            return;
        }
        load(cur);
        c.keys = groupValues();
        c.phase = r.groups_.empty() ? Phase::Detail : Phase::GroupHeader;
        c.level = 0;
    }

    // Puts the pipeline and the row buffers where cursor `k` stands.
    void restore(const Cursor& k)
    {
        c = k;
        if (!pipe)
            return;
        // Starts one row early to fill `prev`, which a pending footer or the summary reads. For
        // row 5 it seeks to 4, loads `prev`, steps on and loads `cur`.
        if (k.row > 0) {
            pipe->seek(k.row - 1);
            load(prev);
            pipe->next();
        } else {
            pipe->seek(0);
        }
        // Past the last row `cur` is left alone, because fieldFor then reads `prev`.
        if (!pipe->eof())
            load(cur);
    }

    void addOutline(const Band* band, double y)
    {
        // The outline is built once, while counting. A header continued from the previous page has
        // an offset above 0 and gets no second node.
        if (draw || c.phase != Phase::GroupHeader || c.offset > 0)
            return;
        (void)band;
        const Group& g = r.groups_[static_cast<std::size_t>(c.level)];
        const std::string& f = g.outlineField.empty() ? g.field : g.outlineField;
        std::string text;
        // bind() has given the group's field and its outline field a slot, so the name is found
        // among them.
        for (std::size_t i = 0; i < fieldNames.size(); ++i)
            if (fieldNames[i] == f)
                text = cur[i].toText();
        OutlineNode node{text, pageNo, {}, y};
        if (outline.empty() || outline.back().page != pageNo)
            outline.push_back({"Página " + std::to_string(pageNo), pageNo, {}});
        outline.back().children.push_back(std::move(node));
    }

    // Lays out one page from cursor c.  Returns when the page is full or
    // the report is done.
    void runPage()
    {
        const double top = r.page.marginTop;
        const double bottom = r.page.height - r.page.marginBottom;
        // Every page gets a node at the top level, including pages on which no group starts.
        if (!draw && (outline.empty() || outline.back().page != pageNo))
            outline.push_back({"Página " + std::to_string(pageNo), pageNo, {}});

        footerContext = false;
        Laid header = layoutBand(r.pageHeader);
        put(header, top, 0, header.height);
        double y = top + header.height;

        // The page footer is laid out after the body (its texts may depend
        // on it), but its height is reserved now.
        double footerH = r.pageFooter.visible ? r.pageFooter.height : 0;
        {
            // Drawing is switched off for this layout because only the height is wanted; it is
            // restored before the body, which may have to draw.
            bool saveDraw = draw;
            draw = false;
            Laid f = layoutBand(r.pageFooter);
            draw = saveDraw;
            footerH = f.height;
        }
        const double limit = bottom - footerH;
        bool bodyEmpty = true;

        while (c.phase != Phase::Done) {
            // Leaves the page unfinished, without its footer; prepare() then throws the whole
            // engine away.
            if (r.cancel_)
                return;
            Band* band = pendingBand();
            enter();
            footerContext = c.phase == Phase::GroupFooter || c.phase == Phase::Summary;
            Laid l = layoutBand(*band);
            // For a band continued from the previous page, only the part after the cut still needs
            // room.
            double rest = l.height - c.offset;
            double avail = limit - y;
            double need = rest;
            if (c.phase == Phase::GroupHeader && r.groups_[static_cast<std::size_t>(c.level)].keepHeaderWithDetail
                && c.offset == 0 && r.detail.visible)
                need += r.detail.height;
            // The second condition gives up keeping header and detail together on a fresh page: a
            // header that fits there is printed alone, as moving it on again would gain nothing.
            if (need <= avail + 1e-6 || (rest <= avail + 1e-6 && bodyEmpty)) {
                addOutline(band, y);
                // The extra millimetre takes in operations that start right at the band's lower
                // edge, such as a closing line.
                put(l, y, c.offset, l.height + 1);
                y += rest;
                bodyEmpty = false;
                advance();
                continue;
            }
            // Does not fit: split a stretching band, or go on next page.
            double cut = l.memos.empty() ? c.offset : cutAt(l, c.offset + avail);
            bool wouldFitEmpty = rest <= (limit - (top + header.height)) + 1e-6;
            // A band is split only if it would not fit a fresh page either, or if it already
            // stands on one. With 250 of body height and 40 left, a rest of 100 moves over whole,
            // while a rest of 300 is cut at a memo line within the 40.
            if (cut > c.offset + 1e-6 && (!wouldFitEmpty || bodyEmpty)) {
                addOutline(band, y);
                put(l, y, c.offset, cut);
                // Phase and `entered` stay as they are, so the next page goes on with the same
                // band from this point.
                c.offset = cut;
                break;
            }
            if (bodyEmpty) {   // nothing fits even on an empty page: print what fits
                addOutline(band, y);
                // Moves on by at least 1 mm even when header and footer leave no room; otherwise
                // prepare() would add pages for ever.
                double to = c.offset + std::max(avail, 1.0);
                put(l, y, c.offset, to);
                if (to >= l.height - 1e-6)
                    advance();
                else
                    c.offset = to;
                break;
            }
            break;
        }
        // On the last page the footer's fields read the last row. On earlier pages they read the
        // row the walk stands at, which may not be printed yet.
        footerContext = c.phase == Phase::Done;
        Laid footer = layoutBand(r.pageFooter);
        // Placed from the height of this second layout, so the footer ends at the bottom margin.
        put(footer, bottom - footer.height, 0, footer.height);
        footerContext = false;
    }
};

// ----------------------------------------------------------------- drawing

namespace {

// Glyphs of the Latin-1 characters in one font at one pixel size.  Kerning
// is off and these characters need no shaping, so a text made of them is
// its characters' glyphs side by side: drawn as a glyph run, it skips Qt's
// text layout, which costs more than the drawing itself.
struct GlyphTable {
    QRawFont raw;
    std::array<quint32, 256> glyph{};     // 0: draw through Qt's text layout
    std::array<double, 256> advance{};    // px; < 0 until first used
};

using GlyphCache = std::map<std::pair<QString, double>, std::unique_ptr<GlyphTable>>;

GlyphCache& glyphCache()
{
    // Per thread (font engines are), and emptied with the application,
    // before the font system goes.
    thread_local GlyphCache cache;
    thread_local bool registered = false;
    if (!registered) {
        registered = true;
        // Only the application's own thread registers the clean-up; the cache of another thread
        // ends with that thread.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            qAddPostRoutine([] { glyphCache().clear(); });
    }
    return cache;
}

GlyphTable* glyphTable(const QFont& font, double pixelSize)
{
    GlyphCache& cache = glyphCache();
    // The size is part of the key because glyph advances are stored in pixels.
    auto key = std::make_pair(font.key(), pixelSize);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    // A viewer resized at page width asks for a new size each time: keep
    // the cache small.  Callers hold no table across this call.
    if (cache.size() >= 64)
        cache.clear();
    auto t = std::make_unique<GlyphTable>();
    t->advance.fill(-1);
    t->raw = QRawFont::fromFont(font);
    // A font that gives no valid raw font is cached as well, with no glyphs; GlyphRuns::add
    // refuses it, and the text goes through Qt's layout.
    if (t->raw.isValid())
        t->raw.setPixelSize(pixelSize);
    if (t->raw.isValid()) {
        // Controls, the soft hyphen (shown only at a break) and DEL stay
        // with the text layout, as do characters the font has no glyph for.
        for (char16_t u = 0x20; u < 0x100; ++u) {
            if (u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0xAD)
                continue;
            const QChar ch(u);
            quint32 g = 0;
            int n = 1;
            if (t->raw.glyphIndexesForChars(&ch, 1, &g, &n) && n == 1)
                t->glyph[u] = g;
        }
    }
    GlyphTable* ref = t.get();
    cache.emplace(std::move(key), std::move(t));
    return ref;
}

// Glyph runs collected from texts of one font, colour and baseline and
// drawn as one: a row of a list goes to the device in a single call.
class GlyphRuns {
public:
    // Texts added are painted only at flush(), with the pen and clip set at that moment. The
    // caller must flush before changing either, and before painting anything that has to lie above
    // the text.
    explicit GlyphRuns(QPainter& p) : p_(p) {}

    // Adds a text at `origin` (device pixels); false when the text has
    // characters the table does not cover (nothing is added then).
    bool add(GlyphTable* t, QPointF origin, const QString& text)
    {
        if (!t || !t->raw.isValid())
            return false;
        // The whole text is checked before anything is added, so a refusal leaves no half of it in
        // the run.
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u >= 0x100 || t->glyph[u] == 0)
                return false;
        }
        if (table_ && (table_ != t || baseline_ != origin.y()))
            flush();
        table_ = t;
        baseline_ = origin.y();
        double x = origin.x();
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            const quint32 g = t->glyph[u];
            // Advances are asked for at a character's first use and then kept in the table. Design
            // metrics are not hinted, so they scale evenly with the size.
            double& a = t->advance[u];
            if (a < 0) {
                QPointF adv;
                t->raw.advancesForGlyphIndexes(&g, &adv, 1,
                                                QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
                a = adv.x();
            }
            glyphs_.push_back(g);
            positions_.emplace_back(x, baseline_);
            x += a;
        }
        return true;
    }

    void flush()
    {
        if (!glyphs_.empty()) {
            QGlyphRun run;
            run.setRawFont(table_->raw);
            // setRawData does not copy the arrays, so both vectors must stay unchanged until the
            // run has been drawn.
            run.setRawData(glyphs_.data(), positions_.data(), static_cast<int>(glyphs_.size()));
            p_.drawGlyphRun(QPointF(0, 0), run);
            glyphs_.clear();
            positions_.clear();
        }
        // Forgetting the table matters as well: glyphTable() may empty the cache, and a pointer
        // kept here would then dangle.
        table_ = nullptr;
    }

private:
    QPainter& p_;
    GlyphTable* table_ = nullptr;
    double baseline_ = 0;
    std::vector<quint32> glyphs_;
    std::vector<QPointF> positions_;
};

} // namespace

// ------------------------------------------------------------------ report

Report::Report() = default;

Report::~Report()
{
    // Walks a copy, so a device may detach itself while it is being told.
    auto screens = screens_;
    for (ScreenDevice* s : screens)
        s->reportDestroyed(*this);
}

Group& Report::addGroup(std::string field)
{
    // Pages already laid out were bound to the old groups. The new group becomes the innermost, as
    // its level is its index.
    reset();
    groups_.emplace_back();
    groups_.back().field = std::move(field);
    return groups_.back();
}

void Report::setStatus(std::string s)
{
    status_ = std::move(s);
    if (onStatus)
        onStatus(status_);
    for (ScreenDevice* d : screens_)
        d->statusChanged(*this);
}

void Report::attachScreen(ScreenDevice* s)
{
    // Null and devices already attached are ignored, so each device is told once per event.
    if (s && std::find(screens_.begin(), screens_.end(), s) == screens_.end())
        screens_.push_back(s);
}

void Report::detachScreen(ScreenDevice* s)
{
    screens_.erase(std::remove(screens_.begin(), screens_.end(), s), screens_.end());
}

bool Report::prepared() const { return engine_ && engine_->ready; }
int Report::pageCount() const { return prepared() ? static_cast<int>(engine_->pages.size()) : 0; }

const std::vector<OutlineNode>& Report::outline() const
{
    static const std::vector<OutlineNode> none;
    // The reference is good only until reset() or the next prepare() drops the engine.
    return prepared() ? engine_->outline : none;
}

void Report::reset()
{
    // Screens are told only if there were pages to lose, and after the engine is gone, so they
    // already see a page count of 0.
    bool had = prepared();
    engine_.reset();
    if (had)
        for (ScreenDevice* s : screens_)
            s->reportReset(*this);
}

bool Report::prepare()
{
    reset();
    cancel_ = false;
    auto e = std::make_unique<Engine>(*this);
    // Taken once for the whole run, so every page shows the same time whenever it is drawn.
    e->printTime = fixedPrintTime_ ? *fixedPrintTime_ : currentDateTime();
    e->bind();
    e->draw = false;
    e->start();
    for (;;) {
        // Saved before the page is run, since this is the state pageOps() must start from to
        // produce the same page.
        e->pages.push_back(e->c);
        e->pageNo = static_cast<int>(e->pages.size());
        setStatus("Gerando página " + std::to_string(e->pageNo));
        // Tested right after the status callbacks, so a cancel made there stops the run before
        // another page is laid out.
        if (cancel_)
            break;
        e->runPage();
        if (cancel_ || e->c.phase == Phase::Done)
            break;
    }
    if (cancel_) {
        setStatus("Geração cancelada");
        return false;
    }
    e->ready = true;
    // The engine is handed over only when complete. Until then the report counts as not prepared,
    // and a cancelled run leaves nothing behind.
    engine_ = std::move(e);
    return true;
}

std::vector<DrawOp> Report::pageOps(int pageNo)
{
    // Prepares on demand; a cancelled preparation gives an empty list, not an exception.
    if (!prepared() && !prepare())
        return {};
    Engine& e = *engine_;
    if (pageNo < 1 || pageNo > static_cast<int>(e.pages.size()))
        throw std::out_of_range("page " + std::to_string(pageNo) + " is not in the report");
    std::vector<DrawOp> out;
    // Must be set before restore(), because load() fills all the slots only while drawing.
    e.draw = true;
    e.ops = &out;
    e.pageNo = pageNo;
    e.restore(e.pages[static_cast<std::size_t>(pageNo - 1)]);
    // A cancel left over from elsewhere would make runPage return after the page header, so it is
    // put aside for this page and restored afterwards.
    bool saved = cancel_;
    cancel_ = false;
    e.runPage();
    cancel_ = saved;
    e.ops = nullptr;
    e.draw = false;
    return out;
}

void Report::renderPage(int pageNo, QPainter& painter, double pixelsPerMm)
{
    drawOps(pageOps(pageNo), painter, pixelsPerMm);
}

void Report::drawOps(const std::vector<DrawOp>& ops, QPainter& p, double k)
{
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96;
    // Qt turns points into pixels by the device's resolution, so the scale cancels that out. At 4
    // pixels per mm and 96 dpi, 9 pt becomes 9.525 pt, which is 12.7 pixels; ptToPx gives the same
    // 12.7 for the glyph table, so both ways of drawing text match in size.
    const double ptScale = k * 25.4 / dpi;        // point size on this device
    const double ptToPx = k * 25.4 / 72.0;        // a point in device pixels
    GlyphRuns runs(p);
    QFont lastFont;                // design font of the glyph table in use
    GlyphTable* table = nullptr;
    QFont shapedFont;              // font set on the painter for shaped text
    bool haveShapedFont = false;
    // No 0xRRGGBB value equals this, so the first operation sets the pen.
    std::uint32_t lastColor = 0xFFFFFFFF;
    p.save();
    for (const DrawOp& op : ops) {
        if (op.color != lastColor) {
            // Texts still waiting belong to the old colour and must be painted before the pen
            // changes.
            runs.flush();
            lastColor = op.color;
            p.setPen(QColor::fromRgb(op.color));
        }
        // Keeps the order of painting: waiting texts go out before a shape or picture that may
        // cover them.
        if (op.kind != DrawOp::Text)
            runs.flush();
        switch (op.kind) {
        case DrawOp::Text: {
            if (!table || !(op.font == lastFont)) {
                // Also needed because glyphTable() may clear the cache and with it the table the
                // waiting run refers to.
                runs.flush();
                lastFont = op.font;
                table = glyphTable(op.font, op.font.pointSizeF() * ptToPx);
            }
            const QPointF origin(op.box.left() * k, (op.box.top() + op.baseline) * k);
            const bool clipped = !op.clip.isEmpty();
            if (clipped) {
                // Paints earlier texts outside this clip; the flush after the text paints the
                // clipped one before the clip is lifted.
                runs.flush();
                p.save();
                p.setClipRect(QRectF(op.clip.left() * k, op.clip.top() * k, op.clip.width() * k,
                                     op.clip.height() * k));
            }
            if (!runs.add(table, origin, op.text)) {
                // characters outside the table: Qt shapes the text (and finds
                // fonts for characters this one lacks)
                runs.flush();
                if (!haveShapedFont || !(op.font == shapedFont)) {
                    shapedFont = op.font;
                    haveShapedFont = true;
                    QFont f = op.font;
                    f.setPointSizeF(op.font.pointSizeF() * ptScale);
                    p.setFont(f);
                }
                p.drawText(origin, op.text);
            }
            if (clipped) {
                runs.flush();
                p.restore();
                haveShapedFont = false;   // a font set inside went with the restore
            }
            break;
        }
        case DrawOp::Line: {
            QPen pen(QColor::fromRgb(op.color));
            // At least half a pixel wide, so thin rules do not vanish at small scales.
            pen.setWidthF(std::max(op.weight * ptToPx, 0.5));
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            double y = op.box.top() * k;
            if (op.box.height() > 0)
                p.drawLine(QPointF(op.box.left() * k, y), QPointF(op.box.left() * k, op.box.bottom() * k));
            else
                p.drawLine(QPointF(op.box.left() * k, y), QPointF(op.box.right() * k, y));
            // The pen was replaced here, so the remembered colour is made invalid and the next
            // operation sets its pen again.
            lastColor = 0xFFFFFFFF;
            break;
        }
        case DrawOp::Rect:
            p.fillRect(QRectF(op.box.left() * k, op.box.top() * k, op.box.width() * k, op.box.height() * k),
                       QColor::fromRgb(op.color));
            break;
        case DrawOp::Image:
            if (op.image)
                p.drawImage(QRectF(op.box.left() * k, op.box.top() * k, op.box.width() * k, op.box.height() * k),
                            *op.image);
            break;
        case DrawOp::CheckBox: {
            // a square box, smaller than the element so that a text next to
            // it keeps its distance: at the element's left edge, centred in
            // its height; a tick when checked
            double side = std::min(op.box.width(), op.box.height()) * k * 0.72;
            QRectF sq(op.box.left() * k,
                      op.box.top() * k + (op.box.height() * k - side) / 2, side, side);
            QPen pen(QColor::fromRgb(op.color));
            pen.setWidthF(std::max(0.75 * ptToPx, 0.5));
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            double inset = side * 0.12;
            QRectF box = sq.adjusted(inset, inset, -inset, -inset);
            p.drawRect(box);
            if (op.checked) {
                QPainterPath tick;
                // The points are fractions of the box, so the tick keeps its shape at any scale.
                tick.moveTo(box.left() + box.width() * 0.18, box.top() + box.height() * 0.52);
                tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.78);
                tick.lineTo(box.left() + box.width() * 0.84, box.top() + box.height() * 0.22);
                QPen tp = pen;
                tp.setWidthF(std::max(1.6 * ptToPx, 1.0));
                p.strokePath(tick, tp);
            }
            lastColor = 0xFFFFFFFF;
            break;
        }
        }
    }
    // The last run is still waiting here and needs the pen that restore() takes away.
    runs.flush();
    p.restore();
}

} // namespace report
