// The page viewer offscreen: generation through the screen device,
// navigation, zoom, scroll bars, status and printing; the places of bands
// that name themselves and the rows they stand for, picked with the mouse
// and the keys.
#include "report/viewer.h"
#include "support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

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
        g.header.add(Element{.name = "d",
                             .width = 80,
                             .font = report::Font{"Arial", 9, true},
                             .content = report::DataText{.field = "DESCRICAO_LINHA"}});
        r.detail.height = 4;
        r.detail.add(Element{.name = "p", .width = 50, .content = report::DataText{.field = "DESCRICAO_PRODUTO"}});
        r.pageFooter.height = 5;
        r.pageFooter.add(Element{.name = "n",
                                 .left = 150,
                                 .width = 46,
                                 .align = report::Align::Right,
                                 .content = report::Variable{report::SystemVariable::PageNofM}});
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
    EXPECT_GT(statuses.count(), 1); // generation progress, then the page

    struct Step {
        std::function<void()> act;
        int page;
    };
    const Step steps[] = {
        {[&] { v.nextPage(); }, 2},     {[&] { v.nextPage(); }, 3},     {[&] { v.priorPage(); }, 2},
        {[&] { v.lastPage(); }, count}, {[&] { v.nextPage(); }, count}, {[&] { v.firstPage(); }, 1},
        {[&] { v.priorPage(); }, 1},    {[&] { v.gotoPage(4); }, 4},    {[&] { v.gotoPage(count + 10); }, count},
        {[&] { v.gotoPage(-3); }, 1},
    };
    int expectedSignals = 0, last = 1;
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(v.currentPage(), s.page);
        if (s.page != last) ++expectedSignals;
        last = s.page;
    }
    EXPECT_EQ(pages.count(), expectedSignals); // a signal per real change only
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
    EXPECT_GT(v.horizontalScrollBar()->maximum(), 0); // 150% is wider than the window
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
    const QSize sizes[] = {{800, 600}, {640, 480}, {1024, 768},  {979, 692}, {1280, 1003},
                           {500, 997}, {333, 901}, {1920, 1080}, {700, 757}, {450, 455}};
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
            << s.width() << "x" << s.height() << ": " << v.scrollRange() << "/" << vh << ", " << v.horizontalRange()
            << "/" << vw;
    }
    // every height from a small window to a tall one
    for (int h = 300; h <= 1200; ++h) {
        v.resize(1600, h); // a shown widget gets its resize at once
        ASSERT_LE(v.scrollRange(), v.visibleHeight()) << "height " << h;
        ASSERT_EQ(v.scrollRange(), v.visibleHeight()) << "height " << h; // height limits here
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
    EXPECT_EQ(shot.pixel(5, 5), background.rgb()); // the margin around the page
    EXPECT_EQ(shot.pixel(shot.width() / 2, 31), paper.rgb()); // page top edge area
    // some ink on the page: text of page 1
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 100 && shot.pixel(x, y) != background.rgb()) ++dark;
    EXPECT_GT(dark, 50);
}

TEST_F(ViewerFixture, PrintSendsTheShownReportToThePrinterDevice)
{
    ASSERT_TRUE(r.printToDevices());
    r.showPrintDialog = false;
    r.outputFileName = rt::tempPath("viewer-print.pdf").toStdString();
    ASSERT_TRUE(v.print());
    EXPECT_EQ(rt::pdfPages(QString::fromStdString(r.outputFileName)), v.pageCount());
    EXPECT_EQ(r.deviceType, report::DeviceType::Screen); // printing leaves the device as it was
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
    v.nextPage(); // nothing to show, nothing breaks
    QApplication::processEvents();
    EXPECT_EQ(v.pageCount(), 0);
}

} // namespace

TEST_F(ViewerFixture, OutlineNodesShowTheirPageAndPlace)
{
    report::OutlineView outline(&v);
    EXPECT_EQ(outline.topLevelItemCount(), 0) << "nothing before generation";
    ASSERT_TRUE(r.printToDevices());
    const int count = v.pageCount();
    ASSERT_EQ(outline.topLevelItemCount(), count) << "a node per page";
    int groups = 0;
    QTreeWidgetItem* later = nullptr;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* page = outline.topLevelItem(i);
        EXPECT_EQ(page->text(0), QStringLiteral("Página %1").arg(i + 1));
        for (int k = 0; k < page->childCount(); ++k) {
            ++groups;
            if (i >= 2 && k == page->childCount() - 1 && !later) later = page->child(k);
        }
    }
    EXPECT_EQ(groups, 600 / 40) << "a node per group";
    ASSERT_NE(later, nullptr);
    // The node of a group low on a later page: its page, scrolled to it.
    const int page = later->data(0, Qt::UserRole).toInt();
    const double top = later->data(0, Qt::UserRole + 1).toDouble();
    EXPECT_GT(top, 6.35);
    v.resize(800, 300);
    outline.itemClicked(later, 0);
    EXPECT_EQ(v.currentPage(), page);
    const int want = std::min(v.verticalScrollBar()->maximum(),
                              30 + int(std::floor(top * v.effectiveZoom() / 100.0 * v.logicalDpiX() / 25.4)));
    EXPECT_NEAR(v.verticalScrollBar()->value(), want, 2);
    EXPECT_GT(v.verticalScrollBar()->value(), 0);
    // The node says the group's value (the line number of this fixture).
    EXPECT_GT(later->text(0).toInt(), 2);
}

TEST_F(ViewerFixture, SearchFindsNextAndPreviousAcrossPagesAndGoesRound)
{
    ASSERT_TRUE(r.printToDevices());
    // "LINHA 3" only heads group 3 ("3 LINHA 3"); "PRODUTO 599" is the last row.
    ASSERT_TRUE(v.findText(QStringLiteral("produto 599")));
    EXPECT_EQ(v.currentPage(), v.pageCount());
    EXPECT_EQ(v.foundPage(), v.pageCount());
    EXPECT_GT(v.foundBox().width(), 0);

    // "PRODUTO 10" matches PRODUTO 10, 100..109 and 10x on the same lines.
    v.firstPage();
    v.clearFound();
    ASSERT_TRUE(v.findText(QStringLiteral("PRODUTO 10")));
    const int first = v.foundPage();
    const QRectF firstBox = v.foundBox();
    ASSERT_TRUE(v.findText(QStringLiteral("PRODUTO 10")));
    EXPECT_TRUE(v.foundPage() > first || v.foundBox().top() > firstBox.top());
    ASSERT_TRUE(v.findText(QStringLiteral("PRODUTO 10"), false));
    EXPECT_EQ(v.foundPage(), first);
    EXPECT_EQ(v.foundBox(), firstBox);
    // Back from the first one goes round to the last one in the report.
    ASSERT_TRUE(v.findText(QStringLiteral("PRODUTO 10"), false));
    EXPECT_GT(v.foundPage(), first) << "back from the first goes round to the last (PRODUTO 109)";
    ASSERT_TRUE(v.findText(QStringLiteral("PRODUTO 10")));
    EXPECT_EQ(v.foundPage(), first) << "and on from the last round to the first";
    EXPECT_EQ(v.foundBox(), firstBox);
    v.clearFound();
    v.lastPage();
    ASSERT_TRUE(v.findText(QStringLiteral("3 LINHA 3")));
    EXPECT_LT(v.currentPage(), v.pageCount()) << "went round to the group's page";

    EXPECT_FALSE(v.findText(QStringLiteral("NÃO EXISTE")));
    EXPECT_FALSE(v.hasFound());
}

TEST_F(ViewerFixture, FoundTextIsHighlightedOnItsPage)
{
    ASSERT_TRUE(r.printToDevices());
    v.resize(800, 1300);
    ASSERT_TRUE(v.findText(QStringLiteral("PRODUTO 1")));
    const QImage marked = v.viewport()->grab().toImage();
    v.clearFound();
    const QImage plain = v.viewport()->grab().toImage();
    ASSERT_EQ(marked.size(), plain.size());
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (marked.pixel(x, y) != plain.pixel(x, y)) ++changed;
    EXPECT_GT(changed, 50) << "the highlight shows";
}

TEST_F(ViewerFixture, ThumbnailsFollowThePages)
{
    report::ThumbnailView thumbs(&v);
    EXPECT_EQ(thumbs.model()->rowCount(), 0);
    ASSERT_TRUE(r.printToDevices());
    ASSERT_EQ(thumbs.model()->rowCount(), v.pageCount());
    const QImage img = thumbs.model()->data(thumbs.model()->index(1, 0), Qt::DecorationRole).value<QImage>();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), thumbs.thumbnailSize().width());
    // A drawn page: more than the white paper and its frame.
    int dark = 0;
    for (int y = 2; y < img.height() - 2; ++y)
        for (int x = 2; x < img.width() - 2; ++x)
            if (qGray(img.pixel(x, y)) < 220) ++dark;
    EXPECT_GT(dark, 20);
    v.gotoPage(3);
    EXPECT_EQ(thumbs.currentIndex().row(), 2);
    thumbs.clicked(thumbs.model()->index(4, 0));
    EXPECT_EQ(v.currentPage(), 5);
}

// Bands with a pick: where they print and the rows they stand for, on
// every page (600 rows in groups of 40).
TEST_F(ViewerFixture, AreasStandForTheRowsTheirBandsPrint)
{
    auto& g = r.groups().front();
    g.header.pick = "head";
    g.footer.height = 5;
    g.footer.pick = "total";
    g.footer.add(Element{.name = "t",
                         .left = 60,
                         .width = 30,
                         .content = report::Calc{.field = "CAIXAS", .group = &g, .format = "#,0"}});
    r.detail.pick = "row";
    r.summary.height = 5;
    r.summary.pick = "all";
    ASSERT_TRUE(r.printToDevices());
    std::vector<int> rowsSeen(600, 0);
    std::vector<std::pair<std::size_t, std::size_t>> totals;
    std::vector<std::size_t> heads;
    int summaries = 0;
    for (int page = 1; page <= r.pageCount(); ++page) {
        const std::vector<report::PageArea> areas = report::pageAreas(r, page);
        ASSERT_FALSE(areas.empty()) << "page " << page;
        const std::vector<report::DrawOp> ops = report::pageOps(r, page);
        double lastTop = 0;
        for (const report::PageArea& a : areas) {
            SCOPED_TRACE(a.name + " on page " + std::to_string(page));
            EXPECT_GE(a.box.top(), lastTop) << "in the order they print";
            lastTop = a.box.top();
            EXPECT_DOUBLE_EQ(a.box.left(), r.page.marginLeft);
            EXPECT_DOUBLE_EQ(a.box.width(), r.page.printableWidth());
            if (a.name == "row") {
                ASSERT_EQ(a.firstRow, a.lastRow);
                ASSERT_LT(a.firstRow, 600u);
                ++rowsSeen[a.firstRow];
                EXPECT_NEAR(a.box.height(), 4, 1e-9);
                // The row's own text is drawn inside its area.
                const QString text = QStringLiteral("PRODUTO %1").arg(a.firstRow);
                bool inside = false;
                for (const report::DrawOp& op : ops)
                    if (op.kind == report::DrawOp::Text && op.text == text) inside = a.box.contains(op.box.center());
                EXPECT_TRUE(inside) << text.toStdString();
            } else if (a.name == "total") {
                totals.emplace_back(a.firstRow, a.lastRow);
            } else if (a.name == "head") {
                EXPECT_EQ(a.firstRow, a.lastRow);
                heads.push_back(a.firstRow);
            } else {
                EXPECT_EQ(a.name, "all");
                EXPECT_EQ(a.firstRow, 0u);
                EXPECT_EQ(a.lastRow, 599u);
                ++summaries;
            }
        }
    }
    EXPECT_EQ(std::count(rowsSeen.begin(), rowsSeen.end(), 1), 600) << "every row once";
    ASSERT_EQ(totals.size(), 15u);
    ASSERT_EQ(heads.size(), 15u);
    for (std::size_t k = 0; k < 15; ++k) {
        EXPECT_EQ(totals[k], std::make_pair(40 * k, 40 * k + 39)) << "group " << k;
        EXPECT_EQ(heads[k], 40 * k);
    }
    EXPECT_EQ(summaries, 1);

    // A report without rows: its summary stands for none.
    report::ColumnPipeline empty;
    empty.addColumn("SEQUENCIAL_LINHA", {});
    r.setPipeline(&empty);
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(report::pageAreas(r, 1).empty());
}

TEST_F(ViewerFixture, PickingOpensAreasWithTheMouseAndTheKeys)
{
    r.detail.pick = "row";
    QSignalSpy opened(&v, &Viewer::areaActivated);
    QSignalSpy hovered(&v, &Viewer::areaHovered);
    ASSERT_TRUE(r.printToDevices());
    const std::vector<report::PageArea> areas = report::pageAreas(r, 1);
    ASSERT_GT(areas.size(), 5u);
    const report::PageArea& third = areas[2];
    const QPoint at = v.viewportPoint(third.box.center().x(), third.box.center().y());
    ASSERT_TRUE(v.viewport()->rect().contains(at));

    // Off by default: no hand, no opening.
    QTest::mouseMove(v.viewport(), at);
    EXPECT_EQ(v.viewport()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseDClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(opened.count(), 0);

    v.setPicking(true);
    QTest::mouseMove(v.viewport(), at + QPoint(1, 0));
    EXPECT_EQ(v.viewport()->cursor().shape(), Qt::PointingHandCursor);
    ASSERT_EQ(hovered.count(), 1);
    EXPECT_TRUE(hovered.takeFirst().at(0).toBool());
    ASSERT_NE(v.areaAt(at), nullptr);
    EXPECT_EQ(v.areaAt(at)->firstRow, third.firstRow);
    // Over the page's margin: no area, the pointer as it was.
    const QPoint margin = v.viewportPoint(2, third.box.center().y());
    QTest::mouseMove(v.viewport(), margin);
    EXPECT_EQ(v.viewport()->cursor().shape(), Qt::ArrowCursor);
    ASSERT_EQ(hovered.count(), 1);
    EXPECT_FALSE(hovered.takeFirst().at(0).toBool());

    // A double click opens the row under it.
    QTest::mouseDClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.takeFirst().at(0).value<report::PageArea>().firstRow, third.firstRow);
    ASSERT_NE(v.selectedArea(), nullptr);

    // A click selects; Down, Enter opens the next row; a click beside the
    // rows clears the selection, and Enter opens nothing.
    QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(v.selectedArea()->firstRow, third.firstRow);
    QTest::keyClick(&v, Qt::Key_Down);
    QTest::keyClick(&v, Qt::Key_Return);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.takeFirst().at(0).value<report::PageArea>().firstRow, areas[3].firstRow);
    QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, margin);
    EXPECT_EQ(v.selectedArea(), nullptr);
    QTest::keyClick(&v, Qt::Key_Return);
    EXPECT_EQ(opened.count(), 0);

    // Down from the last area of a page goes on to the next page; Up comes back.
    ASSERT_TRUE(v.selectArea(1, static_cast<int>(areas.size()) - 1));
    QTest::keyClick(&v, Qt::Key_Down);
    EXPECT_EQ(v.currentPage(), 2);
    ASSERT_NE(v.selectedArea(), nullptr);
    EXPECT_EQ(v.selectedArea()->firstRow, areas.back().firstRow + 1);
    QTest::keyClick(&v, Qt::Key_Up);
    EXPECT_EQ(v.currentPage(), 1);
    EXPECT_EQ(v.selectedArea()->firstRow, areas.back().firstRow);
    // The selection shows on the page.
    const QImage marked = v.viewport()->grab().toImage();
    v.clearSelection();
    EXPECT_NE(marked, v.viewport()->grab().toImage());
}

TEST(PrintToFile, DefaultFileIsReportPdfInTheDocumentsFolder)
{
    Report r;
    EXPECT_EQ(QFileInfo(QString::fromStdString(r.defaultPrintFileName())).fileName(), QStringLiteral("Report.pdf"));
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty()) {
        EXPECT_EQ(QFileInfo(QString::fromStdString(r.defaultPrintFileName())).absolutePath(),
                  QDir(docs).absolutePath());
    }
    r.printFileName = "/tmp/other.pdf";
    EXPECT_EQ(r.defaultPrintFileName(), "/tmp/other.pdf");
}
