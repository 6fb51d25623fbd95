#include "report/viewer.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace report {

namespace {
constexpr int kMargin = 30;     // empty space around the page, px
constexpr int kLineStep = 20;   // scroll bar line increment, px

// Whole pixels a page side of `mm` covers.  The scale of "whole page" is
// the free space divided by the page's side, and multiplying back may come
// out a hair above the whole number it started from; rounding that hair up
// would make the content a pixel taller than the view, with a pixel to
// scroll before the page turns.
int pagePixels(double mm, double ppm)
{
    return static_cast<int>(std::ceil(mm * ppm - 1e-6));
}
}

struct Viewer::Cache {
    int page = 0;
    double ppm = 0;
    QImage image;
};

Viewer::Viewer(QWidget* parent) : QAbstractScrollArea(parent), cache_(std::make_unique<Cache>())
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    status_ = QStringLiteral("...");
}

Viewer::~Viewer()
{
    if (report_)
        report_->detachScreen(this);
}

void Viewer::setReport(Report* r)
{
    if (report_ == r)
        return;
    if (report_)
        report_->detachScreen(this);
    report_ = r;
    page_ = 0;
    cache_->page = 0;
    if (report_) {
        report_->attachScreen(this);
        if (report_->prepared())
            reportGenerated(*report_);
    }
    relayout();
    viewport()->update();
}

int Viewer::pageCount() const
{
    return report_ ? report_->pageCount() : 0;
}

void Viewer::firstPage() { gotoPage(1); }
void Viewer::priorPage() { gotoPage(page_ - 1); }
void Viewer::nextPage() { gotoPage(page_ + 1); }
void Viewer::lastPage() { gotoPage(pageCount()); }

void Viewer::gotoPage(int n)
{
    const int count = pageCount();
    if (count == 0)
        return;
    n = std::clamp(n, 1, count);
    if (n == page_)
        return;
    page_ = n;
    viewport()->update();
    setStatusText(QStringLiteral("Página %1 de %2").arg(page_).arg(count));
    emit pageChanged(page_);
}

void Viewer::setStatusText(const QString& s)
{
    if (s == status_)
        return;
    status_ = s;
    emit statusTextChanged(status_);
}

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

double Viewer::pixelsPerMm() const
{
    const PageSetup ps = report_ ? report_->page : PageSetup();
    const double natural = logicalDpiX() / 25.4;
    const double w = viewport()->width() - 2 * kMargin;
    const double h = viewport()->height() - 2 * kMargin;
    switch (zoom_) {
    case ZoomSetting::PageWidth:
        return std::max(0.05, w / ps.width);
    case ZoomSetting::WholePage:
        return std::max(0.05, std::min(w / ps.width, h / ps.height));
    case ZoomSetting::Percentage:
        break;
    }
    return natural * percent_ / 100.0;
}

double Viewer::effectiveZoom() const
{
    return pixelsPerMm() / (logicalDpiX() / 25.4) * 100.0;
}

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

int Viewer::visibleHeight() const
{
    return viewport()->height();
}

void Viewer::relayout()
{
    if (relayingOut_)
        return;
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

bool Viewer::print()
{
    if (!report_)
        return false;
    return report_->printTo(DeviceType::Printer);
}

void Viewer::reportGenerated(Report& r)
{
    if (&r != report_)
        return;
    cache_->page = 0;
    page_ = 0;
    relayout();
    gotoPage(1);
}

void Viewer::reportReset(Report& r)
{
    if (&r != report_)
        return;
    cache_->page = 0;
    page_ = 0;
    viewport()->update();
}

void Viewer::reportDestroyed(Report& r)
{
    if (&r != report_)
        return;
    report_ = nullptr;
    cache_->page = 0;
    page_ = 0;
    viewport()->update();
}

void Viewer::statusChanged(Report& r)
{
    if (&r == report_)
        setStatusText(QString::fromStdString(r.statusText()));
}

void Viewer::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (!report_ || page_ < 1 || page_ > pageCount())
        return;
    const double ppm = pixelsPerMm();
    const PageSetup ps = report_->page;
    const int pw = pagePixels(ps.width, ppm);
    const int ph = pagePixels(ps.height, ppm);
    if (cache_->page != page_ || cache_->ppm != ppm || cache_->image.size() != QSize(pw, ph) * devicePixelRatioF()) {
        const qreal dpr = devicePixelRatioF();
        QImage img(QSize(pw, ph) * dpr, QImage::Format_RGB32);
        img.setDevicePixelRatio(dpr);
        img.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        img.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        img.fill(palette().color(QPalette::Base));
        {
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing);
            ip.setRenderHint(QPainter::TextAntialiasing);
            report_->renderPage(page_, ip, ppm);
        }
        cache_->image = std::move(img);
        cache_->page = page_;
        cache_->ppm = ppm;
    }
    int x = kMargin - horizontalScrollBar()->value();
    const int content = pw + 2 * kMargin;
    if (content < viewport()->width())
        x = (viewport()->width() - pw) / 2;
    const int y = kMargin - verticalScrollBar()->value();
    p.drawImage(QPoint(x, y), cache_->image);
}

void Viewer::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    relayout();
}

void Viewer::scrollContentsBy(int, int)
{
    viewport()->update();
}

} // namespace report
