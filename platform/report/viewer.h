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
#include <QString>

#include <memory>

namespace report {

class Viewer : public QAbstractScrollArea, public ScreenDevice {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit Viewer(QWidget* parent = nullptr);
    ~Viewer() override;

    void setReport(Report* r);     // attaches the viewer as the report's screen
    Report* report() const { return report_; }

    // Navigation; page numbers are absolute and 1-based.  Numbers outside
    // the report go to the nearest page.
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void gotoPage(int absolutePage);
    int currentPage() const { return page_; }     // 0 when nothing is shown
    int pageCount() const;

    QString statusText() const { return status_; }

    void setZoomSetting(ZoomSetting z);
    ZoomSetting zoomSetting() const { return zoom_; }
    // Sets the percentage and the zoom setting Percentage.
    void setZoomPercentage(int percent);
    int zoomPercentage() const { return percent_; }
    // Scale in use, in percent of the page's real size on this screen.
    double effectiveZoom() const;

    int scrollRange() const;      // full content height, px
    int visibleHeight() const;    // visible height of the scroll area, px
    int horizontalRange() const;  // full content width, px

    // Prints the report shown to the printer, with the report's printer
    // settings and print dialog switch.  Returns false when cancelled.
    bool print();

    // ScreenDevice
    void reportGenerated(Report& r) override;
    void reportReset(Report& r) override;
    void statusChanged(Report& r) override;
    void reportDestroyed(Report& r) override;

signals:
    void pageChanged(int page);
    void statusTextChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void setStatusText(const QString& s);
    double pixelsPerMm() const;

    Report* report_ = nullptr;
    int page_ = 0;
    ZoomSetting zoom_ = ZoomSetting::PageWidth;
    int percent_ = 100;
    QString status_;
    struct Cache;
    std::unique_ptr<Cache> cache_;
    bool relayingOut_ = false;
};

} // namespace report
