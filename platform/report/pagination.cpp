// Pagination: the walk over the rows, band by band, that fills pages.
#include "report/pagination_p.h"

#include "report/format.h"
#include "report/layout_p.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <variant>

namespace report {

namespace {

// A band printed in the last millimetre above the footer is still printed
// when nothing else fits on an empty page: at least this much of it goes
// on each page, so an oversized band always ends.
constexpr double kMinSliceMm = 1.0;

enum class Phase { Start, GroupHeader, Detail, GroupFooter, Summary, Done };

// Where the walk stands; a copy is kept for the start of every page.
struct Cursor {
    Phase phase = Phase::Start;
    int level = 0; // group level of a header/footer phase
    int breakLevel = 0; // footers run down to this level, headers up from it
    std::size_t row = 0; // pipeline position
    bool entered = false; // the pending band's sums/resets are applied
    double offset = 0; // mm of the pending band already printed
    std::vector<double> sums;
    std::vector<Value> keys; // group values of the current groups
    std::vector<std::size_t> groupStart; // first row of each current group
};

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

template <typename... F> struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

// The row field an element reads, when it reads one.
const std::string* fieldRead(const Element& e)
{
    if (auto* d = std::get_if<DataText>(&e.content)) return &d->field;
    if (auto* c = std::get_if<Calc>(&e.content)) return &c->field;
    if (auto* m = std::get_if<Memo>(&e.content)) return &m->field;
    return nullptr;
}

// What a walk over a page does with the bands it meets: counting measures
// them and notes the outline, laying out places their drawing on the page.
class Pass {
public:
    virtual ~Pass() = default;
    virtual bool cancelled() const = 0;
    virtual void pageStarts(int pageNo) = 0;
    // Sizes `b` (its before-print handler has run) and keeps what place() needs.
    virtual const layout::BandSize& take(const Band& b, const layout::TextOf& textOf) = 0;
    // Puts the part [from, to) of the band last taken at `y` on the page.
    virtual void place(double y, double from, double to) = 0;
    // A group header starts printing on the page, `y` mm from its top edge.
    virtual void groupHeaderPlaced(const std::string& text, int pageNo, double y) = 0;
    // The part [from, to) of the band last taken, a band with a pick, went
    // to `y` on the page; it stands for the rows `first` to `last`.
    virtual void areaPlaced(const std::string&, double /*y*/, double /*from*/, double /*to*/, std::size_t /*first*/,
                            std::size_t /*last*/)
    {
    }
};

} // namespace

struct Pagination::Walk {
    ReportDesign& r;
    DataPipeline* pipe = nullptr;
    DateTime printTime;
    std::vector<Cursor> pages; // start of every page
    std::vector<OutlineNode> outline;

    // Fields: every field the report refers to gets a slot; `cur` holds the
    // current row, `prev` the row before (read by footers and the summary).
    std::vector<std::string> fieldNames;
    std::vector<int> pipeIndex;
    std::vector<std::size_t> countSlots; // fields that decide the layout
    std::vector<std::size_t> allSlots;
    const std::vector<std::size_t>* loaded = &allSlots; // slots read in the running pass
    std::unordered_map<const Element*, std::size_t> slotOf;
    std::unordered_map<const Element*, std::size_t> calcOf;
    std::vector<const Element*> calcs;
    std::vector<std::optional<std::size_t>> calcLevel; // group level a calc restarts at
    std::vector<std::size_t> groupSlot;
    std::vector<Value> cur, prev;
    bool footerContext = false;

    Cursor c;
    int pageNo = 0;

    Walk(ReportDesign& rep, DateTime t) : r(rep), pipe(rep.pipeline()), printTime(t) { bind(); }

    std::deque<Group>& groups() { return r.groups(); }
    Group& group(int level) { return groups()[static_cast<std::size_t>(level)]; }

    std::size_t slot(const std::string& name, bool decidesLayout)
    {
        std::size_t i = 0;
        while (i < fieldNames.size() && fieldNames[i] != name) ++i;
        if (i == fieldNames.size()) {
            fieldNames.push_back(name);
            pipeIndex.push_back(pipe ? pipe->fieldIndex(name) : -1);
            allSlots.push_back(i);
        }
        if (decidesLayout && std::find(countSlots.begin(), countSlots.end(), i) == countSlots.end())
            countSlots.push_back(i);
        return i;
    }

    template <typename F> void forEachBand(F f)
    {
        f(r.pageHeader);
        for (auto& g : groups()) {
            f(g.header);
            f(g.footer);
        }
        f(r.detail);
        f(r.summary);
        f(r.pageFooter);
    }

    std::optional<std::size_t> groupLevel(const Element& e, const Group* g)
    {
        if (!g) return std::nullopt;
        for (std::size_t i = 0; i < groups().size(); ++i)
            if (&groups()[i] == g) return i;
        throw std::invalid_argument("report element " + e.name + " restarts at a group of another report");
    }

    void bind()
    {
        for (auto& g : groups()) groupSlot.push_back(slot(g.field, true));
        forEachBand([&](Band& b) {
            for (auto& e : b.elements()) {
                const Calc* calc = std::get_if<Calc>(&e.content);
                if (calc) {
                    calcOf[&e] = calcs.size();
                    calcs.push_back(&e);
                    calcLevel.push_back(groupLevel(e, calc->group));
                }
                const std::string* field = fieldRead(e);
                if (!field || field->empty()) continue;
                const Memo* memo = std::get_if<Memo>(&e.content);
                slotOf[&e] = slot(*field, calc || (memo && memo->stretch));
            }
        });
        for (auto& g : groups())
            if (!g.outlineField.empty()) slot(g.outlineField, true);
        cur.assign(fieldNames.size(), Value());
        prev.assign(fieldNames.size(), Value());
    }

    void load(std::vector<Value>& into)
    {
        for (std::size_t i : *loaded) into[i] = pipeIndex[i] >= 0 ? pipe->fieldValue(pipeIndex[i]) : Value();
    }

    bool atEof() const { return !pipe || pipe->eof(); }

    // --- what elements show

    // Value of a field for an element: footers and the summary (and anything
    // printed after the last row) read the last row of what they close.
    const Value& fieldFor(const Element& e)
    {
        static const Value none;
        auto it = slotOf.find(&e);
        if (it == slotOf.end()) return none;
        return (footerContext || atEof()) ? prev[it->second] : cur[it->second];
    }

    QString valueText(const Value& v, const std::string& format, bool blankWhenZero)
    {
        if (v.isNull()) return {};
        if (blankWhenZero && v.isNumber() && v.toNumber() == 0) return {};
        if (v.isNumber()) return qs(formatNumber(v.toNumber(), format, r.format));
        return qs(v.text());
    }

    QString variableText(const Variable& v)
    {
        switch (v.which) {
        case SystemVariable::PrintDateTime:
            return qs(formatDateTime(printTime, v.format.empty() ? r.format.dateTimeFormat : v.format));
        case SystemVariable::PrintDate:
            return qs(formatDateTime(printTime, v.format.empty() ? r.format.dateFormat : v.format));
        case SystemVariable::PrintTime:
            return qs(formatDateTime(printTime, v.format.empty() ? r.format.timeFormat : v.format));
        case SystemVariable::PageNumber: return QString::number(pageNo);
        case SystemVariable::PageCount: return QString::number(pages.size());
        case SystemVariable::PageNofM:
            return qs(r.format.pageNofM).arg(pageNo).arg(static_cast<qsizetype>(pages.size()));
        }
        return {};
    }

    layout::ElementText elementText(const Element& e)
    {
        using Shown = layout::ElementText;
        return std::visit(
            Overloaded{
                [](const Label& l) { return Shown(qs(l.text)); },
                [&](const DataText& d) {
                    const Value& v = fieldFor(e);
                    return Shown(valueText(v, d.format, d.blankWhenZero), v.isNumber());
                },
                [&](const Memo& m) { return Shown(m.field.empty() ? qs(m.text) : valueText(fieldFor(e), {}, false)); },
                [&](const Calc& k) {
                    const double v = c.sums[calcOf[&e]];
                    if (k.blankWhenZero && v == 0) return Shown();
                    return Shown(qs(formatNumber(v, k.format, r.format)), true);
                },
                [&](const Variable& v) { return Shown(variableText(v)); },
                [](const Line&) { return Shown(); },
                [](const Shape&) { return Shown(); },
                [](const Picture&) { return Shown(); },
                [](const CheckBox&) { return Shown(); },
                [](const Chart&) { return Shown(); },
            },
            e.content);
    }

    const layout::TextOf textOf = [this](const Element& e) { return elementText(e); };

    // --- the walk over the rows

    void resetSums(int fromLevel)
    {
        for (std::size_t i = 0; i < calcs.size(); ++i)
            if (calcLevel[i] && static_cast<int>(*calcLevel[i]) >= fromLevel) c.sums[i] = 0;
    }

    void addRow()
    {
        for (std::size_t i = 0; i < calcs.size(); ++i) {
            const Element& e = *calcs[i];
            if (e.as<Calc>().kind == CalcKind::Count) {
                c.sums[i] += 1;
            } else {
                auto it = slotOf.find(&e);
                if (it != slotOf.end()) c.sums[i] += cur[it->second].toNumber();
            }
        }
    }

    std::vector<Value> groupValues()
    {
        std::vector<Value> k;
        for (std::size_t s : groupSlot) k.push_back(cur[s]);
        return k;
    }

    Band* pendingBand()
    {
        switch (c.phase) {
        case Phase::GroupHeader: return &group(c.level).header;
        case Phase::Detail: return &r.detail;
        case Phase::GroupFooter: return &group(c.level).footer;
        case Phase::Summary: return &r.summary;
        default: return nullptr;
        }
    }

    void enter()
    {
        if (c.entered) return;
        c.entered = true;
        if (c.phase == Phase::GroupHeader)
            resetSums(c.level);
        else if (c.phase == Phase::Detail)
            addRow();
    }

    // Moves past the band just printed.
    void advance()
    {
        const int n = static_cast<int>(groups().size());
        c.entered = false;
        c.offset = 0;
        switch (c.phase) {
        case Phase::GroupHeader:
            if (++c.level >= n) c.phase = Phase::Detail;
            break;
        case Phase::Detail:
            // The row just printed becomes the previous one; every slot of
            // the new row that is read in this pass is loaded again.
            std::swap(prev, cur);
            pipe->next();
            ++c.row;
            if (pipe->eof()) {
                cur = prev;
                c.breakLevel = 0;
            } else {
                load(cur);
                c.breakLevel = n;
                for (int i = 0; i < n; ++i)
                    if (cur[groupSlot[static_cast<std::size_t>(i)]] != c.keys[static_cast<std::size_t>(i)]) {
                        c.breakLevel = i;
                        break;
                    }
            }
            if (c.breakLevel < n) {
                c.phase = Phase::GroupFooter;
                c.level = n - 1;
            } else if (pipe->eof()) {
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
                    c.keys = groupValues();
                    for (std::size_t i = static_cast<std::size_t>(c.breakLevel); i < c.groupStart.size(); ++i)
                        c.groupStart[i] = c.row;
                }
            }
            break;
        case Phase::Summary: c.phase = Phase::Done; break;
        default: break;
        }
    }

    void start()
    {
        c = Cursor();
        c.sums.assign(calcs.size(), 0);
        c.groupStart.assign(groups().size(), 0);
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
        c.phase = groups().empty() ? Phase::Detail : Phase::GroupHeader;
        c.level = 0;
    }

    // Puts the pipeline and the row buffers where cursor `k` stands.
    void restore(const Cursor& k)
    {
        c = k;
        if (!pipe) return;
        if (k.row > 0) {
            pipe->seek(k.row - 1);
            load(prev);
            pipe->next();
        } else {
            pipe->seek(0);
        }
        if (!pipe->eof()) load(cur);
    }

    std::string groupText(int level)
    {
        const Group& g = group(level);
        const std::string& f = g.outlineField.empty() ? g.field : g.outlineField;
        for (std::size_t i = 0; i < fieldNames.size(); ++i)
            if (fieldNames[i] == f) return cur[i].toText();
        return {};
    }

    // A band's size once its before-print handler has run.
    const layout::BandSize& take(Pass& pass, Band& b)
    {
        if (b.beforePrint) b.beforePrint(b);
        return pass.take(b, textOf);
    }

    // Places the part of the pending band from the cursor's offset to `to`.
    void placePending(Pass& pass, double y, double to)
    {
        if (c.phase == Phase::GroupHeader && c.offset == 0) pass.groupHeaderPlaced(groupText(c.level), pageNo, y);
        pass.place(y, c.offset, to);
        const Band* band = pendingBand();
        if (!band || band->pick.empty()) return;
        // The rows the band stands for.
        std::size_t first = c.row, last = c.row;
        switch (c.phase) {
        case Phase::GroupHeader: first = last = c.groupStart[static_cast<std::size_t>(c.level)]; break;
        case Phase::GroupFooter:
            first = c.groupStart[static_cast<std::size_t>(c.level)];
            last = c.row - 1;
            break;
        case Phase::Summary:
            if (c.row == 0) return; // no rows
            first = 0;
            last = c.row - 1;
            break;
        default: break;
        }
        pass.areaPlaced(band->pick, y, c.offset, to, first, last);
    }

    // Fills one page from cursor c.  Returns when the page is full, the
    // report is done or the pass is cancelled.
    void runPage(Pass& pass)
    {
        const double top = r.page.marginTop;
        const double bottom = r.page.height - r.page.marginBottom;
        pass.pageStarts(pageNo);

        footerContext = false;
        const double headerH = take(pass, r.pageHeader).height;
        pass.place(top, 0, headerH);
        double y = top + headerH;

        // The page footer is laid out after the body (its texts may depend
        // on it), but its height is reserved now.
        double footerH = 0;
        if (r.pageFooter.beforePrint) r.pageFooter.beforePrint(r.pageFooter);
        footerH = layout::measure(r.pageFooter, textOf).height;
        const double limit = bottom - footerH;
        bool bodyEmpty = true;

        while (c.phase != Phase::Done) {
            if (pass.cancelled()) return;
            Band* band = pendingBand();
            if (band->newPage && band->visible && c.offset == 0 && !bodyEmpty) break;
            enter();
            footerContext = c.phase == Phase::GroupFooter || c.phase == Phase::Summary;
            const layout::BandSize& l = take(pass, *band);
            const double height = l.height;
            const double rest = height - c.offset;
            const double avail = limit - y;
            double need = rest;
            if (c.phase == Phase::GroupHeader && group(c.level).keepHeaderWithDetail && c.offset == 0 &&
                r.detail.visible)
                need += r.detail.height;
            if (need <= avail + layout::kFitTolerance || (rest <= avail + layout::kFitTolerance && bodyEmpty)) {
                placePending(pass, y, height + 1);
                y += rest;
                bodyEmpty = false;
                advance();
                continue;
            }
            // Does not fit: split a stretching band, or go on next page.
            const double cut = l.memos.empty() ? c.offset : layout::cutAt(l.memos, c.offset + avail);
            const bool wouldFitEmpty = rest <= (limit - (top + headerH)) + layout::kFitTolerance;
            if (cut > c.offset + layout::kFitTolerance && (!wouldFitEmpty || bodyEmpty)) {
                placePending(pass, y, cut);
                c.offset = cut;
                break;
            }
            if (bodyEmpty) { // nothing fits even on an empty page: print what fits
                const double to = c.offset + std::max(avail, kMinSliceMm);
                placePending(pass, y, to);
                if (to >= height - layout::kFitTolerance)
                    advance();
                else
                    c.offset = to;
                break;
            }
            break;
        }
        footerContext = c.phase == Phase::Done;
        const double footerDrawnH = take(pass, r.pageFooter).height;
        pass.place(bottom - footerDrawnH, 0, footerDrawnH);
        footerContext = false;
    }
};

namespace {

// Counting: sizes bands, draws nothing, notes the outline.
class Counting : public Pass {
public:
    Counting(const ReportDesign& r, std::vector<OutlineNode>& outline) : r_(r), outline_(outline) { }
    bool cancelled() const override { return r_.cancelRequested(); }
    void pageStarts(int pageNo) override { pageNode(pageNo); }
    const layout::BandSize& take(const Band& b, const layout::TextOf& textOf) override
    {
        size_ = layout::measure(b, textOf);
        return size_;
    }
    void place(double, double, double) override { }
    void groupHeaderPlaced(const std::string& text, int pageNo, double y) override
    {
        pageNode(pageNo).children.push_back({text, pageNo, {}, y});
    }

private:
    OutlineNode& pageNode(int pageNo)
    {
        if (outline_.empty() || outline_.back().page != pageNo)
            outline_.push_back({qs(r_.texts.outlinePage).arg(pageNo).toStdString(), pageNo, {}});
        return outline_.back();
    }

    const ReportDesign& r_;
    std::vector<OutlineNode>& outline_;
    layout::BandSize size_;
};

// Laying out: lays bands out and moves their drawing onto the page.
class Laying : public Pass {
public:
    Laying(const ReportDesign& r, std::vector<DrawOp>& page, std::vector<PageArea>* areas)
        : r_(r), page_(page), areas_(areas)
    {
    }
    bool cancelled() const override { return false; }
    void pageStarts(int) override { }
    const layout::BandSize& take(const Band& b, const layout::TextOf& textOf) override
    {
        band_ = layout::lay(b, textOf, r_.page.printableWidth(), r_.format);
        return band_;
    }
    void place(double y, double from, double to) override
    {
        layout::moveOnto(band_, page_, r_.page.marginLeft, y, from, to);
    }
    void groupHeaderPlaced(const std::string&, int, double) override { }
    void areaPlaced(const std::string& name, double y, double from, double to, std::size_t first,
                    std::size_t last) override
    {
        const double height = std::min(to, band_.height) - from;
        if (!areas_ || height <= 0) return;
        areas_->push_back({name, QRectF(r_.page.marginLeft, y, r_.page.printableWidth(), height), first, last});
    }

private:
    const ReportDesign& r_;
    std::vector<DrawOp>& page_;
    std::vector<PageArea>* areas_;
    layout::LaidBand band_;
};

} // namespace

Pagination::Pagination(ReportDesign& r, DateTime printTime) : w_(std::make_unique<Walk>(r, printTime)) { }
Pagination::~Pagination() = default;

int Pagination::pageCount() const { return static_cast<int>(w_->pages.size()); }
const std::vector<OutlineNode>& Pagination::outline() const { return w_->outline; }

bool Pagination::count(const std::function<void(int)>& pageStarts)
{
    Walk& w = *w_;
    Counting pass(w.r, w.outline);
    w.loaded = &w.countSlots;
    w.pages.clear();
    w.outline.clear();
    w.start();
    for (;;) {
        w.pages.push_back(w.c);
        w.pageNo = pageCount();
        pageStarts(w.pageNo);
        if (pass.cancelled()) return false;
        w.runPage(pass);
        if (pass.cancelled()) return false;
        if (w.c.phase == Phase::Done) return true;
    }
}

std::vector<DrawOp> Pagination::lay(int pageNo, std::vector<PageArea>* areas)
{
    Walk& w = *w_;
    if (pageNo < 1 || pageNo > pageCount())
        throw std::out_of_range("page " + std::to_string(pageNo) + " is not in the report");
    std::vector<DrawOp> page;
    Laying pass(w.r, page, areas);
    w.loaded = &w.allSlots;
    w.pageNo = pageNo;
    w.restore(w.pages[static_cast<std::size_t>(pageNo - 1)]);
    w.runPage(pass);
    return page;
}

} // namespace report
