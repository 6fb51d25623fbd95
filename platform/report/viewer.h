// Page viewer: shows a report's pages one at a time on the screen, zoomed to
// the page width, the whole page or a percentage, on a dark background with
// 30 px of space around the page.  The report's "Screen" device: when the
// report is generated (Report::printToDevices with device "Screen") the
// viewer shows page 1; later pages are drawn only when shown.
//
// Scroll bars are Qt's: verticalScrollBar()/horizontalScrollBar() give the
// position (value()), line increment (singleStep()) and the furthest
// position (maximum()).  scrollRange() is the full height of the scrolled
// content and visibleHeight() the height of the visible part, so the bottom
// position is scrollRange() - visibleHeight().
#pragma once

#include "report/report.h"

#include <QAbstractScrollArea>
#include <QListView>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace report {

class Viewer : public QAbstractScrollArea, public ScreenDevice {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit Viewer(QWidget* parent = nullptr);
    ~Viewer() override;

    void setReport(Report* r); // attaches the viewer as the report's screen
    Report* report() const { return report_; }

    // Navigation; page numbers are absolute and 1-based.  Numbers outside
    // the report go to the nearest page.
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void gotoPage(int absolutePage);
    int currentPage() const { return page_; } // 0 when nothing is shown
    int pageCount() const;

    QString statusText() const { return status_; }

    void setZoomSetting(ZoomSetting z);
    ZoomSetting zoomSetting() const { return zoom_; }
    // Sets the percentage and the zoom setting Percentage.
    void setZoomPercentage(int percent);
    int zoomPercentage() const { return percent_; }
    // Scale in use, in percent of the page's real size on this screen.
    double effectiveZoom() const;

    int scrollRange() const; // full content height, px
    int visibleHeight() const; // visible height of the scroll area, px
    int horizontalRange() const; // full content width, px

    // Prints the report shown to the printer, with the report's printer
    // settings and print dialog switch.  Returns false when cancelled.
    bool print();

    // Goes to a page and scrolls so that `topMm` (mm from the page's top
    // edge) is at the top of the view, as far as the scroll range allows.
    void showPlace(int absolutePage, double topMm);

    // Text search over the pages' texts, without regard to case.  The next
    // (or previous) occurrence after the one found last (or from the top of
    // the current page) becomes the found one: the viewer goes to its page,
    // scrolls it into view and highlights it.  The search goes round the
    // report once; false (and nothing found) when the text is not there.
    bool findText(const QString& text, bool forward = true);
    void clearFound();
    bool hasFound() const { return found_.page > 0; }
    int foundPage() const { return found_.page; }
    QRectF foundBox() const { return found_.box; } // mm from the page's top left corner

    // Picking: the places where bands with a pick printed (report/page.h)
    // can be opened.  With picking on, the pointer becomes a hand over
    // them, a click selects one (a click elsewhere clears the selection), a
    // double click or Enter opens it (areaActivated), and Up and Down move
    // the selection to the area above or below, through the pages.  Off by
    // default.
    void setPicking(bool on);
    bool picking() const { return picking_; }
    // The areas of a page (laid out once and kept while the pages stay).
    const std::vector<PageArea>& areasOn(int page);
    // The area under a point of the viewport; null when none (or picking is off).
    const PageArea* areaAt(const QPoint& viewportPos);
    // The point of the viewport where a place of the current page shows
    // (mm from the page's top left corner).
    QPoint viewportPoint(double xMm, double yMm) const;
    // Selects area `index` of page `page` (going to that page and scrolling
    // it into view); false when there is no such area.
    bool selectArea(int page, int index);
    void clearSelection();
    // The selected area; null when none.
    const PageArea* selectedArea();
    int selectedPage() const { return selected_.page; }

    // ScreenDevice
    void reportGenerated(Report& r) override;
    void reportReset(Report& r) override;
    void statusChanged(Report& r) override;
    void reportDestroyed(Report& r) override;

signals:
    void pageChanged(int page);
    void statusTextChanged(const QString& text);
    void pagesChanged(); // the report was generated, reset or replaced
    void areaActivated(const report::PageArea& area); // double click or Enter on an area
    void areaHovered(bool over); // the pointer came over an area or left the areas

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    void relayout();
    void setStatusText(const QString& s);
    double pixelsPerMm() const;
    QPoint pageOrigin() const; // the page's top left corner in the viewport
    void forgetAreas(); // the pages changed
    void setHovered(int index); // -1: none
    bool stepSelection(int delta);

    struct Match {
        int page = 0;
        int index = -1; // in the page's matches, in reading order
        QRectF box;
    };
    std::vector<QRectF> matchesOn(int page, const QString& text);
    void scrollIntoView(const QRectF& boxMm);

    Report* report_ = nullptr;
    Match found_;
    bool picking_ = false;
    struct Areas {
        int page = 0;
        std::vector<PageArea> list;
    } areas_;
    struct Selected {
        int page = 0;
        int index = -1;
    } selected_;
    int hovered_ = -1; // area of the current page under the pointer
    QString foundText_;
    int page_ = 0;
    ZoomSetting zoom_ = ZoomSetting::PageWidth;
    int percent_ = 100;
    QString status_;
    struct Cache;
    std::unique_ptr<Cache> cache_;
    bool relayingOut_ = false;
};

// The report's outline beside the pages: a node per page and, under it, a
// node per group that starts on that page.  Clicking a node shows its place.
class OutlineView : public QTreeWidget {
    Q_OBJECT
public:
    explicit OutlineView(Viewer* viewer, QWidget* parent = nullptr);
    void refill(); // from the viewer's report; empty before generation

private:
    Viewer* viewer_;
};

// Small pictures of the pages, drawn when they come into view; clicking one
// shows its page, and the current page is the selected one.
class ThumbnailView : public QListView {
    Q_OBJECT
public:
    explicit ThumbnailView(Viewer* viewer, QWidget* parent = nullptr);
    ~ThumbnailView() override;
    QSize thumbnailSize() const;

private:
    class Model;
    Viewer* viewer_;
    Model* model_;
};

} // namespace report
