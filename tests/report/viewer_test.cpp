// The page viewer offscreen: generation through the screen device,
// navigation, zoom, scroll bars, status and printing.
#include "report/viewer.h"
#include "support.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using report::Element;
using report::Report;
using report::Viewer;

namespace {

struct ViewerFixture : ::testing::Test {
    rt::GeneratedPipeline pipe{600, 40};
    Report r;
    Viewer v;

    void SetUp() override
    {
        rt::fixFormats(r);
        r.setPipeline(&pipe);
        auto& g = r.addGroup("SEQUENCIAL_LINHA");
        g.header.height = 5;
        g.header.add(Element{.name = "d", .width = 80, .font = report::Font{"Arial", 9, true}, .content = report::DataText{.field = "DESCRICAO_LINHA"}});
        r.detail.height = 4;
        r.detail.add(Element{.name = "p", .width = 50, .content = report::DataText{.field = "DESCRICAO_PRODUTO"}});
        r.pageFooter.height = 5;
        r.pageFooter.add(Element{.name = "n", .left = 150, .width = 46, .align = report::Align::Right, .content = report::Variable{report::SystemVariable::PageNofM}});
        v.resize(800, 600);
        v.show();
        v.setReport(&r);
        r.deviceType = report::DeviceType::Screen;
    }
};

TEST_F(ViewerFixture, GenerationShowsPageOneAndNavigates)
{
    QSignalSpy pages(&v, &Viewer::pageChanged);
    QSignalSpy statuses(&v, &Viewer::statusTextChanged);
    EXPECT_EQ(v.currentPage(), 0);
    ASSERT_TRUE(r.printToDevices());
    const int count = v.pageCount();
    ASSERT_GT(count, 5);
    EXPECT_EQ(v.currentPage(), 1);
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(v.statusText(), QStringLiteral("Página 1 de %1").arg(count));
    EXPECT_GT(statuses.count(), 1);   // generation progress, then the page

    struct Step { std::function<void()> act; int page; };
    const Step steps[] = {
        {[&] { v.nextPage(); }, 2},      {[&] { v.nextPage(); }, 3},
        {[&] { v.priorPage(); }, 2},     {[&] { v.lastPage(); }, count},
        {[&] { v.nextPage(); }, count},  {[&] { v.firstPage(); }, 1},
        {[&] { v.priorPage(); }, 1},     {[&] { v.gotoPage(4); }, 4},
        {[&] { v.gotoPage(count + 10); }, count}, {[&] { v.gotoPage(-3); }, 1},
    };
    int expectedSignals = 0, last = 1;
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(v.currentPage(), s.page);
        if (s.page != last)
            ++expectedSignals;
        last = s.page;
    }
    EXPECT_EQ(pages.count(), expectedSignals);   // a signal per real change only
    EXPECT_EQ(v.statusText(), QStringLiteral("Página 1 de %1").arg(count));
}

TEST_F(ViewerFixture, ZoomSettingsAndScrollBars)
{
    ASSERT_TRUE(r.printToDevices());
    QApplication::processEvents();
    EXPECT_EQ(v.zoomSetting(), Viewer::ZoomSetting::PageWidth);
    EXPECT_EQ(v.zoomPercentage(), 100);

    // page width: the page and its margins fill the width, no horizontal scrolling
    EXPECT_LE(v.horizontalRange(), v.viewport()->width() + 1);
    EXPECT_GE(v.horizontalRange(), v.viewport()->width() - 2);
    EXPECT_EQ(v.verticalScrollBar()->maximum(), v.scrollRange() - v.visibleHeight());
    EXPECT_GT(v.verticalScrollBar()->maximum(), 0);
    EXPECT_GT(v.verticalScrollBar()->singleStep(), 0);

    // whole page: all of it visible
    v.setZoomSetting(Viewer::ZoomSetting::WholePage);
    EXPECT_LE(v.scrollRange(), v.visibleHeight());
    EXPECT_EQ(v.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(v.zoomSetting(), Viewer::ZoomSetting::WholePage);

    // percentages against the page's real size on this screen
    const double pxPerMm = v.logicalDpiX() / 25.4;
    for (int pct : {10, 25, 50, 75, 100, 150}) {
        v.setZoomPercentage(pct);
        EXPECT_EQ(v.zoomSetting(), Viewer::ZoomSetting::Percentage);
        EXPECT_NEAR(v.effectiveZoom(), pct, 0.01);
        EXPECT_NEAR(v.scrollRange(), 297 * pxPerMm * pct / 100 + 60, 2) << pct;
    }
    EXPECT_GT(v.horizontalScrollBar()->maximum(), 0);   // 150% is wider than the window
    v.verticalScrollBar()->setValue(v.verticalScrollBar()->maximum());
    EXPECT_EQ(v.verticalScrollBar()->value(), v.scrollRange() - v.visibleHeight());
}

// Whole page fits the scroll area exactly, whatever the window's size: no
// pixel left to scroll (the preview turns the page on the first Page Down
// at the bottom), and the page fills the limiting dimension.
TEST_F(ViewerFixture, WholePageLeavesNothingToScroll)
{
    ASSERT_TRUE(r.printToDevices());
    v.setZoomSetting(Viewer::ZoomSetting::WholePage);
    const QSize sizes[] = {{800, 600}, {640, 480}, {1024, 768}, {979, 692}, {1280, 1003}, {500, 997},
                           {333, 901}, {1920, 1080}, {700, 757}, {450, 455}};
    for (const QSize& s : sizes) {
        v.resize(s);
        QApplication::processEvents();
        const int vh = v.visibleHeight(), vw = v.viewport()->width();
        EXPECT_LE(v.scrollRange(), vh) << s.width() << "x" << s.height();
        EXPECT_LE(v.horizontalRange(), vw) << s.width() << "x" << s.height();
        EXPECT_EQ(v.verticalScrollBar()->maximum(), 0) << s.width() << "x" << s.height();
        EXPECT_EQ(v.horizontalScrollBar()->maximum(), 0) << s.width() << "x" << s.height();
        // the limiting side is filled to the pixel, not a pixel short
        EXPECT_TRUE(v.scrollRange() == vh || v.horizontalRange() == vw)
            << s.width() << "x" << s.height() << ": " << v.scrollRange() << "/" << vh << ", "
            << v.horizontalRange() << "/" << vw;
    }
    // every height from a small window to a tall one
    for (int h = 300; h <= 1200; ++h) {
        v.resize(1600, h);   // a shown widget gets its resize at once
        ASSERT_LE(v.scrollRange(), v.visibleHeight()) << "height " << h;
        ASSERT_EQ(v.scrollRange(), v.visibleHeight()) << "height " << h;   // height limits here
    }
}

TEST_F(ViewerFixture, DrawsThePageOnTheBackground)
{
    ASSERT_TRUE(r.printToDevices());
    v.setZoomSetting(Viewer::ZoomSetting::WholePage);
    QApplication::processEvents();
    const QImage shot = v.viewport()->grab().toImage();
    const QColor background = v.palette().color(QPalette::Dark);
    const QColor paper = v.palette().color(QPalette::Base);
    EXPECT_EQ(shot.pixel(5, 5), background.rgb());             // the margin around the page
    EXPECT_EQ(shot.pixel(shot.width() / 2, 31), paper.rgb());  // page top edge area
    // some ink on the page: text of page 1
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 100 && shot.pixel(x, y) != background.rgb())
                ++dark;
    EXPECT_GT(dark, 50);
}

TEST_F(ViewerFixture, PrintSendsTheShownReportToThePrinterDevice)
{
    ASSERT_TRUE(r.printToDevices());
    r.showPrintDialog = false;
    r.outputFileName = rt::tempPath("viewer-print.pdf").toStdString();
    ASSERT_TRUE(v.print());
    EXPECT_EQ(rt::pdfPages(QString::fromStdString(r.outputFileName)), v.pageCount());
    EXPECT_EQ(r.deviceType, report::DeviceType::Screen);   // printing leaves the device as it was
    EXPECT_TRUE(rt::pdfText(QString::fromStdString(r.outputFileName), 2).contains("PRODUTO"));
}

TEST_F(ViewerFixture, ReportGoneLeavesAnEmptyViewer)
{
    {
        Report other;
        rt::GeneratedPipeline small(10, 5);
        other.setPipeline(&small);
        other.detail.height = 4;
        v.setReport(&other);
        ASSERT_TRUE(other.printToDevices());
        EXPECT_EQ(v.currentPage(), 1);
    }
    EXPECT_EQ(v.report(), nullptr);
    EXPECT_EQ(v.currentPage(), 0);
    v.nextPage();   // nothing to show, nothing breaks
    QApplication::processEvents();
    EXPECT_EQ(v.pageCount(), 0);
}

} // namespace
