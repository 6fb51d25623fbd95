/*
 * Shows a report one page at a time in a scroll area, beside an outline tree and a thumbnail list
 * that can move it. When the report's pages are generated, reset or destroyed, the viewer drops
 * its page image, areas and found text and emits pagesChanged, on which both side views reload.
 * Painting, hit testing and scrolling all convert millimetres to pixels with pixelsPerMm(). Page 0
 * means no page is shown; real pages count from 1 and are reached through gotoPage().
 */
#include "report/viewer.h"

#include "report/page.h"

#include <QAbstractListModel>
#include <QCache>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace report {

namespace {
constexpr int kMargin = 30; // empty space around the page, px
constexpr int kLineStep = 20; // scroll bar line increment, px

// Whole pixels a page side of `mm` covers.  The scale of "whole page" is
// the free space divided by the page's side, and multiplying back may come
// out a hair above the whole number it started from; rounding that hair up
// would make the content a pixel taller than the view, with a pixel to
// scroll before the page turns.
int pagePixels(double mm, double ppm) { return static_cast<int>(std::ceil(mm * ppm - 1e-6)); }
} // namespace

// The last page drawn, with the page number and scale it was drawn for. Page 0 matches no real
// page, so setting it makes the next paint draw afresh.
struct Viewer::Cache {
    int page = 0;
    double ppm = 0;
    QImage image;
};

Viewer::Viewer(QWidget* parent) : QAbstractScrollArea(parent), cache_(std::make_unique<Cache>())
{
    // With the vertical bar permanently shown, a change of its range can't alter the viewport
    // width, from which the page-width scale is computed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    status_ = QStringLiteral("...");
}

Viewer::~Viewer()
{
    // The report keeps plain pointers to its screens, so the viewer must leave that list before it
    // dies. If the report went first, reportDestroyed() has already cleared report_.
    if (report_) report_->detachScreen(this);
}

void Viewer::setReport(Report* r)
{
    if (report_ == r) return;
    if (report_) report_->detachScreen(this);
    report_ = r;
    page_ = 0;
    cache_->page = 0;
    found_ = {};
    forgetAreas();
    if (report_) {
        report_->attachScreen(this);
        // A report counted earlier is taken to page 1 here; otherwise page_ stays 0 until
        // reportGenerated() runs.
        if (report_->prepared()) reportGenerated(*report_);
    }
    relayout();
    viewport()->update();
    emit pagesChanged();
}

int Viewer::pageCount() const { return report_ ? report_->pageCount() : 0; }

void Viewer::firstPage() { gotoPage(1); }
void Viewer::priorPage() { gotoPage(page_ - 1); }
void Viewer::nextPage() { gotoPage(page_ + 1); }
void Viewer::lastPage() { gotoPage(pageCount()); }

void Viewer::gotoPage(int n)
{
    const int count = pageCount();
    if (count == 0) return;
    // Clamping lets priorPage() and nextPage() ask without checking: on page 1 a request for page
    // 0 becomes 1 and returns below as no change.
    n = std::clamp(n, 1, count);
    if (n == page_) return;
    page_ = n;
    // The hover index belongs to the old page's area list and means nothing on the new page.
    setHovered(-1);
    viewport()->update();
    setStatusText(QStringLiteral("Página %1 de %2").arg(page_).arg(count));
    emit pageChanged(page_);
}

void Viewer::setStatusText(const QString& s)
{
    if (s == status_) return;
    status_ = s;
    emit statusTextChanged(status_);
}

// Only the mode is stored; pixelsPerMm() works the scale out at each call. The page image needs no
// explicit reset, because paintEvent() compares its scale.
void Viewer::setZoomSetting(ZoomSetting z)
{
    zoom_ = z;
    relayout();
    viewport()->update();
}

void Viewer::setZoomPercentage(int percent)
{
    percent_ = std::clamp(percent, 5, 1000);
    zoom_ = ZoomSetting::Percentage;
    relayout();
    viewport()->update();
}

// The fitting modes divide the viewport, less a margin on both sides, by the page size. For a 210
// by 297 mm page in a 690 by 654 px viewport, the width gives 630 / 210 = 3 px per mm and the
// height 594 / 297 = 2, so the whole page is shown at 2. The floor of 0.05 keeps the scale
// positive when the viewport is smaller than its margins.
double Viewer::pixelsPerMm() const
{
    const PageSetup ps = report_ ? report_->page : PageSetup();
    const double natural = logicalDpiX() / 25.4;
    const double w = viewport()->width() - 2 * kMargin;
    const double h = viewport()->height() - 2 * kMargin;
    switch (zoom_) {
    case ZoomSetting::PageWidth: return std::max(0.05, w / ps.width);
    case ZoomSetting::WholePage: return std::max(0.05, std::min(w / ps.width, h / ps.height));
    case ZoomSetting::Percentage: break;
    }
    return natural * percent_ / 100.0;
}

// Expresses the current scale as a percentage of natural size in every mode: at 96 dpi natural is
// about 3.78 px per mm, so 3 px per mm is about 79.
double Viewer::effectiveZoom() const { return pixelsPerMm() / (logicalDpiX() / 25.4) * 100.0; }

// Gives the full content height with both margins, not the scroll bar's maximum; relayout()
// subtracts the visible height. A 297 mm page at 2 px per mm gives 594 + 60 = 654, which leaves
// nothing to scroll in a 654 px viewport.
int Viewer::scrollRange() const
{
    const PageSetup ps = report_ ? report_->page : PageSetup();
    return pagePixels(ps.height, pixelsPerMm()) + 2 * kMargin;
}

int Viewer::horizontalRange() const
{
    const PageSetup ps = report_ ? report_->page : PageSetup();
    return pagePixels(ps.width, pixelsPerMm()) + 2 * kMargin;
}

int Viewer::visibleHeight() const { return viewport()->height(); }

void Viewer::relayout()
{
    // Setting a range can show or hide the horizontal bar, which resizes the viewport and brings
    // resizeEvent() back here; the flag stops that recursion.
    if (relayingOut_) return;
    relayingOut_ = true;
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    v->setRange(0, std::max(0, scrollRange() - visibleHeight()));
    v->setPageStep(visibleHeight());
    v->setSingleStep(kLineStep);
    h->setRange(0, std::max(0, horizontalRange() - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(kLineStep);
    relayingOut_ = false;
}

// Prints without changing the report's deviceType. False means no report, or that printTo() was
// cancelled; a DeviceError passes on to the caller.
bool Viewer::print()
{
    if (!report_) return false;
    return report_->printTo(DeviceType::Printer);
}

void Viewer::reportGenerated(Report& r)
{
    if (&r != report_) return;
    // The new pages may repeat the old page number and scale with other content, so the image has
    // to be voided explicitly.
    cache_->page = 0;
    // Starting from 0 makes gotoPage(1) below a real change; had page 1 been showing, it would
    // return early without emitting pageChanged.
    page_ = 0;
    found_ = {};
    forgetAreas();
    relayout();
    // This must precede gotoPage(1): the thumbnail list resets its rows on this signal and looks
    // up the page's row on pageChanged.
    emit pagesChanged();
    gotoPage(1);
}

void Viewer::reportReset(Report& r)
{
    if (&r != report_) return;
    cache_->page = 0;
    page_ = 0;
    found_ = {};
    forgetAreas();
    viewport()->update();
    emit pagesChanged();
}

void Viewer::reportDestroyed(Report& r)
{
    if (&r != report_) return;
    // Cleared before pagesChanged goes out, because the side views then call report() and
    // pageCount() and must not reach an object being destroyed.
    report_ = nullptr;
    cache_->page = 0;
    page_ = 0;
    found_ = {};
    forgetAreas();
    viewport()->update();
    emit pagesChanged();
}

void Viewer::statusChanged(Report& r)
{
    if (&r == report_) setStatusText(QString::fromStdString(r.statusText()));
}

// Paints in layers: background, page image, selection and hover frames, and the found text on top.
// Scrolling and hovering only repaint the stored image; renderPage() runs when the page, the scale
// or the image size has changed.
void Viewer::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (!report_ || page_ < 1 || page_ > pageCount()) return;
    const double ppm = pixelsPerMm();
    const PageSetup ps = report_->page;
    const int pw = pagePixels(ps.width, ppm);
    const int ph = pagePixels(ps.height, ppm);
    // Sizes are compared in device pixels, so a move to a screen with another pixel ratio also
    // redraws: a 420 by 594 page at ratio 2 needs an 840 by 1188 image.
    if (cache_->page != page_ || cache_->ppm != ppm || cache_->image.size() != QSize(pw, ph) * devicePixelRatioF()) {
        const qreal dpr = devicePixelRatioF();
        QImage img(QSize(pw, ph) * dpr, QImage::Format_RGB32);
        img.setDevicePixelRatio(dpr);
        // Font sizes in points are resolved through the image's resolution, so it gets the
        // widget's: 96 dpi / 0.0254 rounds to 3780 dots per metre.
        img.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        img.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        img.fill(palette().color(QPalette::Base));
        {
            // The inner scope ends this painter before the image is moved into the cache.
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing);
            ip.setRenderHint(QPainter::TextAntialiasing);
            report_->renderPage(page_, ip, ppm);
        }
        cache_->image = std::move(img);
        cache_->page = page_;
        cache_->ppm = ppm;
    }
    const QPoint origin = pageOrigin();
    const int x = origin.x(), y = origin.y();
    p.drawImage(origin, cache_->image);
    // The selected area and the one under the pointer.
    auto areaRect = [&](const PageArea& a) {
        return QRectF(x + a.box.left() * ppm, y + a.box.top() * ppm, a.box.width() * ppm, a.box.height() * ppm);
    };
    if (picking_) {
        const std::vector<PageArea>& list = areasOn(page_);
        if (selected_.page == page_ && selected_.index >= 0 && selected_.index < static_cast<int>(list.size())) {
            const QRectF r = areaRect(list[static_cast<std::size_t>(selected_.index)]);
            p.fillRect(r, QColor(51, 153, 255, 60));
            p.setPen(QColor(0, 90, 200));
            // drawRect() puts its right and bottom lines one pixel beyond the fill, so the frame
            // is drawn one pixel smaller.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
        // An area that is both selected and hovered keeps only the solid frame.
        if (hovered_ >= 0 && hovered_ < static_cast<int>(list.size()) &&
            !(selected_.page == page_ && selected_.index == hovered_)) {
            p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DotLine));
            p.drawRect(areaRect(list[static_cast<std::size_t>(hovered_)]).adjusted(0, 0, -1, -1));
        }
    }
    if (found_.page == page_) {
        const QRectF b = found_.box;
        const QRectF hl(x + b.left() * ppm - 1, y + b.top() * ppm - 1, b.width() * ppm + 2, b.height() * ppm + 2);
        p.fillRect(hl, QColor(255, 200, 0, 110));
        p.setPen(QColor(230, 120, 0));
        p.drawRect(hl);
    }
}

// Finds the viewport pixel of the page's top left corner. Scrolling moves it up and left from the
// margin; a page that fits with its margins is centred across, so 420 px in a 1000 px viewport
// starts at x = 290. It is not centred vertically.
QPoint Viewer::pageOrigin() const
{
    const PageSetup ps = report_ ? report_->page : PageSetup();
    const int pw = pagePixels(ps.width, pixelsPerMm());
    int x = kMargin - horizontalScrollBar()->value();
    if (pw + 2 * kMargin < viewport()->width()) x = (viewport()->width() - pw) / 2;
    return QPoint(x, kMargin - verticalScrollBar()->value());
}

// Converts page millimetres to a viewport pixel, the reverse of what areaAt() does: at 2 px per mm
// with the origin at (30, 30), the place (10, 5) gives (50, 40).
QPoint Viewer::viewportPoint(double xMm, double yMm) const
{
    const double ppm = pixelsPerMm();
    const QPoint o = pageOrigin();
    return QPoint(o.x() + static_cast<int>(std::lround(xMm * ppm)), o.y() + static_cast<int>(std::lround(yMm * ppm)));
}

// ------------------------------------------------------------------ picking

void Viewer::setPicking(bool on)
{
    if (picking_ == on) return;
    picking_ = on;
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    viewport()->setMouseTracking(on);
    if (!on) {
        setHovered(-1);
        clearSelection();
    }
    viewport()->update();
}

// The selection and the hover are indexes into area lists, so they are dropped along with the
// list.
void Viewer::forgetAreas()
{
    areas_ = {};
    selected_ = {};
    setHovered(-1);
}

// Keeps the areas of one page, laid out on first request. Asking for another page replaces the
// list, so pointers and references into it hold only until then or until forgetAreas(). A page
// that can't be served gives an empty list filed under page 0, so a later call tries again.
const std::vector<PageArea>& Viewer::areasOn(int page)
{
    if (areas_.page != page) {
        areas_.list.clear();
        areas_.page = 0;
        if (report_ && report_->prepared() && page >= 1 && page <= pageCount()) {
            areas_.list = pageAreas(*report_, page);
            areas_.page = page;
        }
    }
    return areas_.list;
}

// Takes the pointer position back to millimetres and returns the first area that contains it. The
// result points into the areasOn() list of the current page, which lets the mouse handlers get its
// index by subtracting data().
const PageArea* Viewer::areaAt(const QPoint& pos)
{
    if (!picking_ || !report_ || page_ < 1) return nullptr;
    const double ppm = pixelsPerMm();
    const QPoint o = pageOrigin();
    const QPointF mm((pos.x() - o.x()) / ppm, (pos.y() - o.y()) / ppm);
    for (const PageArea& a : areasOn(page_))
        if (a.box.contains(mm)) return &a;
    return nullptr;
}

// The signal tells only whether some area is hovered: going from area 3 to 4 emits nothing, going
// from 4 to -1 emits false.
void Viewer::setHovered(int index)
{
    const bool was = hovered_ >= 0;
    hovered_ = index;
    if (index >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    if (was != (index >= 0)) emit areaHovered(index >= 0);
}

bool Viewer::selectArea(int page, int index)
{
    if (!report_ || page < 1 || page > pageCount()) return false;
    const std::vector<PageArea>& list = areasOn(page);
    if (index < 0 || index >= static_cast<int>(list.size())) return false;
    // The box is copied because gotoPage() emits pageChanged, and a handler that asks for another
    // page's areas would replace the list.
    const QRectF box = list[static_cast<std::size_t>(index)].box;
    selected_ = {page, index};
    gotoPage(page);
    scrollIntoView(box);
    viewport()->update();
    return true;
}

void Viewer::clearSelection()
{
    if (selected_.page == 0) return;
    selected_ = {};
    viewport()->update();
}

// May lay the selected page out again if another page's areas are held, which invalidates pointers
// into that other list.
const PageArea* Viewer::selectedArea()
{
    if (selected_.page < 1) return nullptr;
    const std::vector<PageArea>& list = areasOn(selected_.page);
    if (selected_.index < 0 || selected_.index >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(selected_.index)];
}

// Delta must be 1 or -1, since it steps the page as well as the index. From the last of 3 areas on
// page 2, a step down tries index 3, fails, and goes on to index 0 of page 3; if that page has no
// areas, the loop moves on to page 4. With no selection the page is 0 and the result is false. At
// either end of the report the selection stays as it was.
bool Viewer::stepSelection(int delta)
{
    int page = selected_.page, index = selected_.index + delta;
    // On to the next (or previous) page that has areas.
    while (page >= 1 && page <= pageCount()) {
        const int n = static_cast<int>(areasOn(page).size());
        if (index >= 0 && index < n) return selectArea(page, index);
        page += delta;
        if (page < 1 || page > pageCount()) break;
        index = delta > 0 ? 0 : static_cast<int>(areasOn(page).size()) - 1;
    }
    return false;
}

void Viewer::mouseMoveEvent(QMouseEvent* e)
{
    if (picking_) {
        const PageArea* a = areaAt(e->position().toPoint());
        const int index = a ? static_cast<int>(a - areasOn(page_).data()) : -1;
        if (index != hovered_) {
            setHovered(index);
            viewport()->update();
        }
        e->accept();
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(e);
}

// While picking, a left press selects the area under the pointer, and a press outside every area
// clears the selection.
void Viewer::mousePressEvent(QMouseEvent* e)
{
    if (picking_ && e->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        if (const PageArea* a = areaAt(e->position().toPoint())) {
            selected_ = {page_, static_cast<int>(a - areasOn(page_).data())};
            viewport()->update();
        } else {
            clearSelection();
        }
        e->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(e);
}

void Viewer::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (picking_ && e->button() == Qt::LeftButton) {
        if (const PageArea* a = areaAt(e->position().toPoint())) {
            selected_ = {page_, static_cast<int>(a - areasOn(page_).data())};
            viewport()->update();
            const PageArea opened = *a; // the handler may lay the pages out again
            e->accept();
            emit areaActivated(opened);
            return;
        }
    }
    QAbstractScrollArea::mouseDoubleClickEvent(e);
}

void Viewer::keyPressEvent(QKeyEvent* e)
{
    if (picking_ && e->modifiers() == Qt::NoModifier) {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (const PageArea* a = selectedArea()) {
                if (selected_.page != page_) gotoPage(selected_.page);
                const PageArea opened = *a;
                emit areaActivated(opened);
                return;
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // With a selection the arrow key is consumed even when there is no further area; with
            // none it falls through to the base class and scrolls.
            if (selected_.page > 0) {
                stepSelection(e->key() == Qt::Key_Down ? 1 : -1);
                return;
            }
            break;
        default: break;
        }
    }
    QAbstractScrollArea::keyPressEvent(e);
}

bool Viewer::viewportEvent(QEvent* e)
{
    // No move event follows once the pointer is outside, so the hover has to be ended here.
    if (e->type() == QEvent::Leave && hovered_ >= 0) {
        setHovered(-1);
        viewport()->update();
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void Viewer::showPlace(int absolutePage, double topMm)
{
    gotoPage(absolutePage);
    // The page is still 0 when the report has no pages, and then there is nothing to scroll to.
    if (currentPage() < 1) return;
    // Brings the place to the viewport's upper edge: 100 mm at 2 px per mm gives 30 + 200 = 230.
    // The scroll bar limits the value to its range, so places near the page's end appear lower.
    verticalScrollBar()->setValue(kMargin + static_cast<int>(std::floor(topMm * pixelsPerMm())));
    viewport()->update();
}

// Returns the boxes, in millimetres, of the matches on a page. The caller must ensure a report and
// a non-empty text: an empty one would match at the same position forever. Each text op is
// searched by itself, so a phrase spread over two ops isn't found.
std::vector<QRectF> Viewer::matchesOn(int page, const QString& text)
{
    std::vector<QRectF> boxes;
    for (const DrawOp& op : pageOps(*report_, page)) {
        if (op.kind != DrawOp::Text || op.text.isEmpty()) continue;
        qsizetype at = op.text.indexOf(text, 0, Qt::CaseInsensitive);
        if (at < 0) continue;
        const QFontMetricsF fm(op.font);
        const double whole = fm.horizontalAdvance(op.text);
        // Font advances are scaled so that the whole text fills its box. With an advance of 200
        // and a box 50 mm wide the scale is 0.25, and a match from 40 to 80 lies 10 to 20 mm into
        // the box.
        const double scale = whole > 0 ? op.box.width() / whole : 0;
        // The search resumes after the match, so matches don't overlap: "aa" is found twice in
        // "aaaa".
        for (; at >= 0; at = op.text.indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
            const double x0 = fm.horizontalAdvance(op.text.left(at)) * scale;
            const double x1 = fm.horizontalAdvance(op.text.left(at + text.size())) * scale;
            boxes.emplace_back(op.box.left() + x0, op.box.top(), x1 - x0, op.box.height());
        }
    }
    // Reading order: line by line from the top, left to right.
    std::stable_sort(boxes.begin(), boxes.end(), [](const QRectF& a, const QRectF& b) {
        if (std::abs(a.top() - b.top()) > 0.5) return a.top() < b.top();
        return a.left() < b.left();
    });
    return boxes;
}

void Viewer::scrollIntoView(const QRectF& box)
{
    const double ppm = pixelsPerMm();
    QScrollBar* v = verticalScrollBar();
    const int top = kMargin + static_cast<int>(box.top() * ppm);
    const int bottom = kMargin + static_cast<int>(std::ceil(box.bottom() * ppm));
    // Scrolls only if part of the box is out of view, and then puts its top a third of the way
    // down: with 600 px visible and the top at 900 the value becomes 700, so the box appears 200
    // px down.
    if (top < v->value() || bottom > v->value() + visibleHeight()) v->setValue(top - visibleHeight() / 3);
    QScrollBar* h = horizontalScrollBar();
    const int left = kMargin + static_cast<int>(box.left() * ppm);
    const int right = kMargin + static_cast<int>(std::ceil(box.right() * ppm));
    if (left < h->value() || right > h->value() + viewport()->width()) h->setValue(left - viewport()->width() / 3);
}

bool Viewer::findText(const QString& text, bool forward)
{
    const int count = pageCount();
    if (!report_ || text.isEmpty() || count == 0) {
        clearFound();
        return false;
    }
    int page = std::max(1, page_);
    // INT_MAX stands for the last match of a page, whose number is known only after the page is
    // searched.
    int index = forward ? 0 : INT_MAX;
    // The same text, whatever its case, goes on from the last match; another text starts at the
    // current page.
    if (found_.page > 0 && text.compare(foundText_, Qt::CaseInsensitive) == 0) {
        page = found_.page;
        index = found_.index + (forward ? 1 : -1);
    }
    // Round the report once, back to the starting page's other matches.
    for (int step = 0; step <= count; ++step) {
        const std::vector<QRectF> m = matchesOn(page, text);
        // A page without matches turns this into -1, which fails the test below and moves on.
        if (index == INT_MAX) index = static_cast<int>(m.size()) - 1;
        if (index >= 0 && index < static_cast<int>(m.size())) {
            found_ = {page, index, m[static_cast<std::size_t>(index)]};
            foundText_ = text;
            gotoPage(page);
            scrollIntoView(found_.box);
            viewport()->update();
            return true;
        }
        // Pages wrap round: of 5, forward from 5 gives 5 % 5 + 1 = 1, and backward from 1 gives 5.
        // The loop makes count + 1 passes so that the starting page is searched again from its
        // other end; a sole match is thus found anew.
        page = forward ? page % count + 1 : (page == 1 ? count : page - 1);
        index = forward ? 0 : INT_MAX;
    }
    clearFound();
    return false;
}

void Viewer::clearFound()
{
    if (found_.page == 0) return;
    found_ = {};
    viewport()->update();
}

// ------------------------------------------------------------------ outline

namespace {
// Item data slots for the page and the height on it that a click leads to.
constexpr int kPageRole = Qt::UserRole;
constexpr int kTopRole = Qt::UserRole + 1;

// Fills an item and, recursively, its children. Each child is created with its parent, which then
// owns it, so clear() frees whole branches.
void addNode(QTreeWidgetItem* item, const OutlineNode& node)
{
    item->setText(0, QString::fromStdString(node.text));
    item->setData(0, kPageRole, node.page);
    item->setData(0, kTopRole, node.top);
    for (const OutlineNode& child : node.children) addNode(new QTreeWidgetItem(item), child);
}
} // namespace

OutlineView::OutlineView(Viewer* viewer, QWidget* parent) : QTreeWidget(parent), viewer_(viewer)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    auto show = [this](QTreeWidgetItem* item) {
        if (item) viewer_->showPlace(item->data(0, kPageRole).toInt(), item->data(0, kTopRole).toDouble());
    };
    connect(this, &QTreeWidget::itemClicked, this, show);
    connect(this, &QTreeWidget::itemActivated, this, show);
    connect(viewer_, &Viewer::pagesChanged, this, &OutlineView::refill);
    // The report may have been prepared before this view existed, in which case no pagesChanged
    // would follow to fill it.
    refill();
}

void OutlineView::refill()
{
    clear();
    Report* r = viewer_->report();
    if (!r || !r->prepared()) return;
    QList<QTreeWidgetItem*> top;
    for (const OutlineNode& node : r->outline()) {
        auto* item = new QTreeWidgetItem;
        addNode(item, node);
        top.push_back(item);
    }
    // The tree takes ownership of the items here; until then they have no parent.
    addTopLevelItems(top);
    expandToDepth(0);
}

// --------------------------------------------------------------- thumbnails

namespace {
constexpr int kThumbWidth = 110; // px
}

// Offers one row per page, row 0 being page 1. A thumbnail is drawn when the view first asks for
// that row's decoration, and at most 300 are kept, so memory doesn't grow with the report's
// length.
class ThumbnailView::Model : public QAbstractListModel {
public:
    explicit Model(Viewer* v, QObject* parent) : QAbstractListModel(parent), viewer(v), cache(300) { }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : viewer->pageCount(); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int page = index.row() + 1;
        if (role == Qt::DisplayRole) return QString::number(page);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignHCenter | Qt::AlignTop);
        if (role != Qt::DecorationRole || !viewer->report()) return {};
        if (QImage* hit = cache.object(page)) return *hit;
        Report* r = viewer->report();
        // The width is fixed and the height follows the page: for 210 by 297 mm the scale is 110 /
        // 210, about 0.524 px per mm, and the height rounds up to 156 px.
        const double ppm = kThumbWidth / r->page.width;
        QImage img(kThumbWidth, static_cast<int>(std::ceil(r->page.height * ppm)), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            r->renderPage(page, p, ppm);
            p.setPen(Qt::gray);
            p.drawRect(img.rect().adjusted(0, 0, -1, -1));
        }
        // The cache owns the copy it is given and may delete it later to make room, so the caller
        // gets its own QImage, which shares the pixels.
        cache.insert(page, new QImage(img));
        return img;
    }

    // Clearing inside the model reset makes the view ask for every visible row again, and so get
    // the new pages.
    void reload()
    {
        beginResetModel();
        cache.clear();
        endResetModel();
    }

    Viewer* viewer;
    // Mutable because data() is const yet stores the images it draws.
    mutable QCache<int, QImage> cache;
};

ThumbnailView::ThumbnailView(Viewer* viewer, QWidget* parent)
    : QListView(parent), viewer_(viewer), model_(new Model(viewer, this))
{
    setModel(model_);
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setUniformItemSizes(true);
    setIconSize(thumbnailSize());
    setSpacing(6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& i) { viewer_->gotoPage(i.row() + 1); });
    connect(this, &QListView::activated, this, [this](const QModelIndex& i) { viewer_->gotoPage(i.row() + 1); });
    connect(viewer_, &Viewer::pagesChanged, this, [this] { model_->reload(); });
    connect(viewer_, &Viewer::pageChanged, this, [this](int page) {
        const QModelIndex i = model_->index(page - 1);
        // After a click in the list the page's row is already current, so the list isn't scrolled
        // under the pointer.
        if (i.isValid() && currentIndex() != i) {
            setCurrentIndex(i);
            scrollTo(i);
        }
    });
}

ThumbnailView::~ThumbnailView() = default;

// Uses fixed A4 proportions whatever the report's page: 110 * 297 / 210 rounds up to 156 px.
QSize ThumbnailView::thumbnailSize() const
{
    return QSize(kThumbWidth, static_cast<int>(std::ceil(kThumbWidth * 297.0 / 210.0)));
}

// The fitting modes take their scale from the viewport, so the scroll ranges must be worked out
// anew after each resize.
void Viewer::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    relayout();
}

// Repaints instead of shifting pixels; pageOrigin() reads the new scroll bar values during the
// paint.
void Viewer::scrollContentsBy(int, int) { viewport()->update(); }

} // namespace report
