// A laid-out page: positioned drawing operations in millimetres.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace report {

struct DrawOp {
    enum Kind { Text, Line, Rect, Image, CheckBox };
    Kind kind = Text;
    QRectF box; // mm from the page's top left corner
    QString text; // one line of text (Text)
    QFont font; // point size as designed (Text)
    double baseline = 0; // mm from box.top() to the baseline (Text)
    QRectF clip; // mm; when not empty, the text is cut to it (Text wider than its element)
    double weight = 0; // line width in points (Line, CheckBox)
    std::uint32_t color = 0; // 0xRRGGBB
    bool checked = false; // CheckBox
    std::shared_ptr<const class QImage> image; // Image
};

// A node of the outline of the pages (a group's place, a page).
struct OutlineNode {
    std::string text;
    int page = 0; // 1-based
    std::vector<OutlineNode> children;
    double top = 0; // mm from the page's top edge where the node's place starts
};

// Where a band that names itself (Band::pick) printed on a page, and the
// rows of the report's pipeline it stands for (positions, first and last
// included): a detail band its row; a group header the first row of its
// group (the group's end is not known yet); a group footer every row of
// its group; the summary every row (none in a report without rows).  A
// band split over two pages has an area on each.
struct PageArea {
    std::string name; // the band's pick
    QRectF box; // mm from the page's top left corner, across the printable width
    std::size_t firstRow = 0, lastRow = 0;
};

class Report;

// Lays out page `pageNo` (1-based), counting the pages first when needed;
// std::out_of_range for a page the report does not have.
std::vector<DrawOp> pageOps(Report& r, int pageNo);
// The areas of page `pageNo` (laid out again), in the order they print.
std::vector<PageArea> pageAreas(Report& r, int pageNo);

// Paints laid-out operations, `pixelsPerMm` device pixels per millimetre,
// the page's top left corner at the painter's origin.
void drawOps(const std::vector<DrawOp>& ops, QPainter& painter, double pixelsPerMm);

} // namespace report
