// Painting of laid-out pages: only draws what layout placed.
#include "report/glyphs_p.h"
#include "report/page.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace report {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerInch = 72.0;
constexpr double kMinPenPx = 0.5; // thinnest line a device shows
constexpr double kCheckBoxShare = 0.72; // box side, share of the element's smaller side
constexpr double kCheckFramePt = 0.75; // check box frame
constexpr double kCheckInset = 0.12; // frame inset, share of the side
constexpr double kTickPt = 1.6; // tick stroke
constexpr double kMinTickPx = 1.0;
// The tick, in shares of the frame: from the left arm down to the bottom and
// up to the right.
constexpr double kTick[3][2] = {{0.18, 0.52}, {0.42, 0.78}, {0.84, 0.22}};
constexpr std::uint32_t kNoColor = 0xFFFFFFFF; // no pen colour set yet

} // namespace

void drawOps(const std::vector<DrawOp>& ops, QPainter& p, double k)
{
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96;
    const double ptScale = k * kMmPerInch / dpi; // point size on this device
    const double ptToPx = k * kMmPerInch / kPointsPerInch; // a point in device pixels
    GlyphRuns runs(p);
    QFont lastFont; // design font of the glyph table in use
    GlyphTable* table = nullptr;
    QFont shapedFont; // font set on the painter for shaped text
    bool haveShapedFont = false;
    std::uint32_t lastColor = kNoColor;
    p.save();
    for (const DrawOp& op : ops) {
        if (op.color != lastColor) {
            runs.flush();
            lastColor = op.color;
            p.setPen(QColor::fromRgb(op.color));
        }
        if (op.kind != DrawOp::Text) runs.flush();
        switch (op.kind) {
        case DrawOp::Text: {
            if (!table || !(op.font == lastFont)) {
                runs.flush();
                lastFont = op.font;
                table = glyphTable(op.font, op.font.pointSizeF() * ptToPx);
            }
            const QPointF origin(op.box.left() * k, (op.box.top() + op.baseline) * k);
            const bool clipped = !op.clip.isEmpty();
            if (clipped) {
                runs.flush();
                p.save();
                p.setClipRect(QRectF(op.clip.left() * k, op.clip.top() * k, op.clip.width() * k, op.clip.height() * k));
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
                haveShapedFont = false; // a font set inside went with the restore
            }
            break;
        }
        case DrawOp::Line: {
            QPen pen(QColor::fromRgb(op.color));
            pen.setWidthF(std::max(op.weight * ptToPx, kMinPenPx));
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            double y = op.box.top() * k;
            if (op.box.height() > 0)
                p.drawLine(QPointF(op.box.left() * k, y), QPointF(op.box.left() * k, op.box.bottom() * k));
            else
                p.drawLine(QPointF(op.box.left() * k, y), QPointF(op.box.right() * k, y));
            lastColor = kNoColor;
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
            double side = std::min(op.box.width(), op.box.height()) * k * kCheckBoxShare;
            QRectF sq(op.box.left() * k, op.box.top() * k + (op.box.height() * k - side) / 2, side, side);
            QPen pen(QColor::fromRgb(op.color));
            pen.setWidthF(std::max(kCheckFramePt * ptToPx, kMinPenPx));
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            double inset = side * kCheckInset;
            QRectF box = sq.adjusted(inset, inset, -inset, -inset);
            p.drawRect(box);
            if (op.checked) {
                QPainterPath tick;
                auto at = [&](const double* p) {
                    return QPointF(box.left() + box.width() * p[0], box.top() + box.height() * p[1]);
                };
                tick.moveTo(at(kTick[0]));
                tick.lineTo(at(kTick[1]));
                tick.lineTo(at(kTick[2]));
                QPen tp = pen;
                tp.setWidthF(std::max(kTickPt * ptToPx, kMinTickPx));
                p.strokePath(tick, tp);
            }
            lastColor = kNoColor;
            break;
        }
        }
    }
    runs.flush();
    p.restore();
}

} // namespace report
