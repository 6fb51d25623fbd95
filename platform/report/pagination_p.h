// Pagination of a report: the walk over the rows that decides where every
// page starts, and the laying out of one page from its start.  Internal to
// the report engine.
#pragma once

#include "report/design.h"
#include "report/format.h"
#include "report/page.h"

#include <functional>
#include <memory>
#include <vector>

namespace report {

class Pagination {
public:
    // Binds the report's fields to its pipeline.  std::invalid_argument when
    // a calc restarts at a group of another report.
    Pagination(ReportDesign& r, DateTime printTime);
    ~Pagination();
    Pagination(const Pagination&) = delete;
    Pagination& operator=(const Pagination&) = delete;

    // Walks the rows once, recording where every page starts;
    // `pageStarts(n)` is told of each page first.  Reads only the fields
    // that decide the layout (groups, calcs, stretching memos).  False when
    // the report's cancel was requested.
    bool count(const std::function<void(int)>& pageStarts);

    int pageCount() const;
    const std::vector<OutlineNode>& outline() const;

    // Lays page `pageNo` (1-based, counted) out from its start, reading the
    // rows it prints; the page's areas (bands with a pick) go to `areas`
    // when given.
    std::vector<DrawOp> lay(int pageNo, std::vector<PageArea>* areas = nullptr);

private:
    struct Walk;
    std::unique_ptr<Walk> w_;
};

} // namespace report
