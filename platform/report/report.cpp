// The report: its groups, screens, status and pages.
#include "report/report.h"

#include "report/format.h"
#include "report/page.h"
#include "report/pagination_p.h"

#include <QString>

#include <algorithm>

namespace report {

Report::Report() = default;

Report::~Report()
{
    // Iterates over a copy, because a screen that calls detachScreen() from its callback changes
    // `screens_`.
    auto screens = screens_;
    for (ScreenDevice* s : screens) s->reportDestroyed(*this);
}

Group& Report::addGroup(std::string field)
{
    reset();
    groups_.emplace_back();
    groups_.back().field = std::move(field);
    return groups_.back();
}

void Report::setStatus(std::string s)
{
    status_ = std::move(s);
    if (onStatus) onStatus(status_);
    for (ScreenDevice* d : screens_) d->statusChanged(*this);
}

void Report::attachScreen(ScreenDevice* s)
{
    // Null and repeated screens are ignored, so each is notified once per event.
    if (s && std::find(screens_.begin(), screens_.end(), s) == screens_.end()) screens_.push_back(s);
}

void Report::detachScreen(ScreenDevice* s)
{
    screens_.erase(std::remove(screens_.begin(), screens_.end(), s), screens_.end());
}

bool Report::prepared() const { return pages_ != nullptr; }
int Report::pageCount() const { return pages_ ? pages_->pageCount() : 0; }

const std::vector<OutlineNode>& Report::outline() const
{
    static const std::vector<OutlineNode> none;
    return pages_ ? pages_->outline() : none;
}

void Report::reset()
{
    // Screens are told only when there were pages to lose, and after these are gone, so prepared()
    // is already false inside reportReset().
    const bool had = prepared();
    pages_.reset();
    if (had)
        for (ScreenDevice* s : screens_) s->reportReset(*this);
}

bool Report::prepare()
{
    reset();
    cancel_ = false;
    // Kept local until the count completes: a cancelled run leaves the report unprepared, and
    // callbacks during counting see a page count of 0.
    auto p = std::make_unique<Pagination>(*this, fixedPrintTime_ ? *fixedPrintTime_ : currentDateTime());
    const bool done = p->count([this](int pageNo) {
        setStatus(QString::fromStdString(texts.generating).arg(pageNo).toStdString());
        if (onPage) onPage({PageStep::Stage::Counting, pageNo, 0});
    });
    if (!done) {
        setStatus(texts.generationCancelled);
        return false;
    }
    pages_ = std::move(p);
    return true;
}

std::vector<DrawOp> pageOps(Report& r, int pageNo)
{
    // Pages are counted on first use; a cancelled count gives an empty list, so renderPage() then
    // draws nothing.
    if (!r.prepared() && !r.prepare()) return {};
    return r.pages_->lay(pageNo);
}

std::vector<PageArea> pageAreas(Report& r, int pageNo)
{
    std::vector<PageArea> areas;
    if (!r.prepared() && !r.prepare()) return areas;
    // The page is laid out in full, but only its areas are kept.
    r.pages_->lay(pageNo, &areas);
    return areas;
}

void Report::renderPage(int pageNo, QPainter& painter, double pixelsPerMm)
{
    drawOps(pageOps(*this, pageNo), painter, pixelsPerMm);
}

} // namespace report
