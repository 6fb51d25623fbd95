// Layout into pages: page counts, growing bands, page breaks, group state,
// outline, reads done only for the pages drawn, cancelling.
#include "report/page.h"
#include "report/report.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using report::Element;
using report::Report;

namespace {

// 100 mm page, 10 mm margins: 80 mm printable; header and footer 10 mm
// leave a 60 mm body, twelve 5 mm detail lines.
void smallPage(Report& r)
{
    // Many tests filter out this header's "Cabeçalho" and the footer's text, which starts with
    // "Página", to keep only body text. Changing either text means changing those filters as well.
    rt::fixFormats(r);
    r.page = {100, 100, 10, 10, 10, 10};
    r.pageHeader.height = 10;
    r.pageHeader.add(Element{.name = "title", .width = 60, .content = report::Label{"Cabeçalho"}});
    r.pageFooter.height = 10;
    r.pageFooter.add(
        Element{.name = "page", .top = 2, .width = 80, .content = report::Variable{report::SystemVariable::PageNofM}});
}

// N runs from 1 to rows, so row i prints as i and the column adds up to rows * (rows + 1) / 2.
// With rows at 0 both columns exist but are empty.
report::ColumnPipeline numbers(int rows)
{
    std::vector<report::Value> n, txt;
    for (int i = 0; i < rows; ++i) {
        n.emplace_back(i + 1);
        txt.emplace_back("linha " + std::to_string(i + 1));
    }
    report::ColumnPipeline p;
    p.addColumn("N", n);
    p.addColumn("TXT", txt);
    return p;
}

// Keeps the order of the ops, which the tests compare with the order in which bands and their
// elements should print.
std::vector<QString> texts(const std::vector<report::DrawOp>& ops)
{
    std::vector<QString> t;
    for (const auto& op : ops)
        if (op.kind == report::DrawOp::Text) t.push_back(op.text);
    return t;
}

// Returns the first op whose whole text matches, or null. The pointer goes into the caller's
// vector, so that vector must outlive it and stay unchanged.
const report::DrawOp* findText(const std::vector<report::DrawOp>& ops, const QString& text)
{
    for (const auto& op : ops)
        if (op.kind == report::DrawOp::Text && op.text == text) return &op;
    return nullptr;
}

TEST(ReportLayout, PageCountFollowsRowsAndSummary)
{
    struct Case {
        int rows;
        bool summary;
        int pages;
    };
    // With twelve 5 mm lines to a page, 30 rows take 12 + 12 + 6, and the summary still fits on
    // page 3. 36 rows fill three pages exactly, so a summary needs a fourth; 12 rows plus a
    // summary need two pages for the same reason. No rows at all still make one page.
    const Case cases[] = {
        {0, false, 1},  {1, false, 1}, {12, false, 1}, {13, false, 2},
        {30, false, 3}, {30, true, 3}, {36, false, 3}, {36, true, 4}, // summary alone on page 4
        {11, true, 1},  {12, true, 2},
    };
    for (const auto& c : cases) {
        Report r;
        smallPage(r);
        auto p = numbers(c.rows);
        // The report gets only a pointer. Drawing a page reads rows again, so the pipeline must
        // live until the last pageOps call, not just until prepare returns.
        r.setPipeline(&p);
        r.detail.height = 5;
        r.detail.add(Element{.name = "n", .width = 20, .content = report::DataText{.field = "N"}});
        if (c.summary) {
            r.summary.height = 5;
            r.summary.add(Element{
                .name = "total", .width = 20, .align = report::Align::Right, .content = report::Calc{.field = "N"}});
        }
        ASSERT_TRUE(r.prepare());
        EXPECT_EQ(r.pageCount(), c.pages) << c.rows << " rows, summary " << c.summary;

        // every row printed exactly once, in order, across the pages
        std::vector<QString> seen;
        // The texts of all pages go into one list, so a row lost, repeated or swapped at a page
        // break shows up as a difference from the expected sequence.
        for (int pg = 1; pg <= r.pageCount(); ++pg)
            for (const QString& t : texts(report::pageOps(r, pg)))
                if (!t.startsWith(QStringLiteral("Página")) && t != QStringLiteral("Cabeçalho")) seen.push_back(t);
        std::vector<QString> expected;
        for (int i = 1; i <= c.rows; ++i) expected.push_back(QString::number(i));
        // The summary's total comes last and covers all pages: for 30 rows it is 30 * 31 / 2 =
        // 465.
        if (c.summary) expected.push_back(QString::number(c.rows * (c.rows + 1) / 2));
        EXPECT_EQ(seen, expected) << c.rows << " rows";
    }
}

TEST(ReportLayout, PageNumberOfCountOnEveryPage)
{
    Report r;
    smallPage(r);
    // 40 rows fill three pages of 12 and leave 4 rows for the fourth. Page 1 must already print
    // the final count, which is known only once prepare has laid out every page.
    auto p = numbers(40);
    r.setPipeline(&p);
    r.detail.height = 5;
    r.detail.add(Element{.name = "n", .width = 20, .content = report::DataText{.field = "N"}});
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 4);
    // The ops are a temporary here. The pointer findText returns into them is tested before the
    // statement ends, while they still exist.
    for (int pg = 1; pg <= 4; ++pg)
        EXPECT_TRUE(findText(report::pageOps(r, pg), QStringLiteral("Página %1 de 4").arg(pg))) << pg;
}

TEST(ReportLayout, StretchingMemoPushesBandDownAndWrapsAtBlanks)
{
    Report r;
    smallPage(r);
    report::ColumnPipeline p;
    const std::string longText = "Estoque sem contabilização por falta de conta contábil configurada para a espécie "
                                 "de movimento informada no documento";
    // The first row wraps and the second is a single word, so the second row's position shows how
    // far the first one grew.
    p.addColumn("DESCRICAO", {report::Value(longText), report::Value("curta")});
    p.addColumn("N", {report::Value(1), report::Value(2)});
    r.setPipeline(&p);
    r.detail.height = 5;
    r.detail.add(Element{.name = "n", .width = 8, .content = report::DataText{.field = "N"}});
    r.detail.add(Element{.name = "memo",
                         .left = 10,
                         .width = 30,
                         .height = 4,
                         .font = report::Font{"Arial", 8},
                         .content = report::Memo{.field = "DESCRICAO"}});
    ASSERT_TRUE(r.prepare());
    auto ops = report::pageOps(r, 1);

    const auto* row1 = findText(ops, "1");
    const auto* row2 = findText(ops, "2");
    ASSERT_TRUE(row1 && row2);
    // lines of the first memo
    std::vector<const report::DrawOp*> lines;
    // The memo starts 10 mm into the band, after the 10 mm margin, so its lines begin at 20 mm.
    // The left limit drops the page header and the row numbers, and the comparison with row 2
    // drops everything from that row down, the page footer included.
    for (const auto& op : ops)
        if (op.kind == report::DrawOp::Text && op.box.left() >= 19.9 && op.text != "curta" &&
            op.box.top() < row2->box.top())
            lines.push_back(&op);
    // Stops the test before lines.back() is used below, which would be undefined on an empty
    // vector.
    ASSERT_GE(lines.size(), 4u);
    QStringList words;
    for (const auto* l : lines) {
        EXPECT_LE(l->box.width(), 30.0 + 1e-6) << l->text.toStdString();
        // The blank at which a line breaks must not stay in its text. A line ending in a blank
        // would split into an extra empty word, and the join would then hold two blanks where the
        // original has one.
        words += l->text.split(' ');
    }
    // the words come back whole and in order
    EXPECT_EQ(words.join(' ').toStdString(), longText);
    // the next row starts below the last memo line
    EXPECT_GE(row2->box.top() + 1e-6, lines.back()->box.bottom());
    // Three times the design height: the band must really have grown, not just moved the next row
    // by a little.
    EXPECT_GT(row2->box.top() - row1->box.top(), 5.0 * 3);
}

TEST(ReportLayout, MemoLongerThanThePageContinuesOnTheNext)
{
    Report r;
    smallPage(r);
    std::string text;
    // The text ends with a blank, but the expected words below include no empty one, so that last
    // blank must not produce a word or a line of its own.
    for (int i = 1; i <= 60; ++i) text += "palavra" + std::to_string(i) + " ";
    report::ColumnPipeline p;
    p.addColumn("DESCRICAO", {report::Value("antes"), report::Value(text), report::Value("depois")});
    r.setPipeline(&p);
    r.detail.height = 5;
    r.detail.add(Element{.name = "memo",
                         .width = 20,
                         .height = 4,
                         .font = report::Font{"Arial", 8},
                         .content = report::Memo{.field = "DESCRICAO"}});
    ASSERT_TRUE(r.prepare());
    ASSERT_GE(r.pageCount(), 2);

    QStringList all;
    std::vector<int> pageOf;
    for (int pg = 1; pg <= r.pageCount(); ++pg) {
        auto ops = report::pageOps(r, pg);
        // Starts again on each page, because positions are measured from the top of the page;
        // within a page, each line must begin at or below the end of the one before.
        double lastBottom = 0;
        for (const auto& op : ops) {
            if (op.kind != report::DrawOp::Text || op.text.startsWith("Página") || op.text == "Cabeçalho") continue;
            // body text stays between header and footer
            EXPECT_GE(op.box.top(), 20.0 - 1e-6);
            // 80 is the 100 mm page less the 10 mm bottom margin and the 10 mm footer; the 20
            // above is the top margin plus the header.
            EXPECT_LE(op.box.bottom(), 80.0 + 1e-6);
            EXPECT_GE(op.box.top() + 1e-6, lastBottom);
            lastBottom = op.box.bottom();
            // The comma operator puts both steps in the loop's single statement, so pageOf[i] is
            // the page of all[i].
            for (const QString& w : op.text.split(' ')) all << w, pageOf.push_back(pg);
        }
    }
    QStringList expected{"antes"};
    for (int i = 1; i <= 60; ++i) expected << QStringLiteral("palavra%1").arg(i);
    expected << "depois";
    EXPECT_EQ(all, expected);
    // the memo starts on page 1 right after "antes" and goes on over the break
    EXPECT_EQ(pageOf[1], 1);
    EXPECT_GT(pageOf.back(), 1);
}

TEST(ReportLayout, PageHeaderGrowsWithItsMemo)
{
    // One number fits the memo's 4 mm, which ends at 9 mm inside the 10 mm header, so the header
    // must not grow. Forty numbers wrap over many lines and must push the body down.
    for (int words : {1, 40}) {
        Report r;
        smallPage(r);
        std::string sif;
        for (int i = 0; i < words; ++i) sif += std::to_string(1000 + i) + ", ";
        r.pageHeader.add(Element{.name = "sif",
                                 .top = 5,
                                 .width = 40,
                                 .height = 4,
                                 .font = report::Font{"Arial", 8},
                                 .content = report::Memo{.text = sif}});
        auto p = numbers(3);
        r.setPipeline(&p);
        r.detail.height = 5;
        r.detail.add(Element{.name = "n", .width = 20, .content = report::DataText{.field = "N"}});
        ASSERT_TRUE(r.prepare());
        auto ops = report::pageOps(r, 1);
        const auto* first = findText(ops, "1");
        ASSERT_TRUE(first);
        double lastHeader = 0;
        // Every number in the memo carries its own comma and lines break at blanks, so each memo
        // line holds a comma. The title, the row numbers and the page footer have none.
        for (const auto& op : ops)
            if (op.kind == report::DrawOp::Text && op.text.contains(','))
                lastHeader = std::max(lastHeader, op.box.bottom());
        if (words == 1)
            EXPECT_NEAR(first->box.top(), 20.0, 1e-6); // design height kept
        else
            EXPECT_GE(first->box.top() + 1e-6, lastHeader); // header grew past the memo
        // Without this, a memo that was not drawn at all would leave lastHeader at 0 and satisfy
        // the comparison above.
        EXPECT_GT(lastHeader, 0);
    }
}

// Groups on a field: headers, footers with sums that restart, and the outline.
TEST(ReportLayout, GroupSumsRestartAndOutlineHasPagesAndGroups)
{
    Report r;
    smallPage(r);
    report::ColumnPipeline p;
    p.addColumn(
        "G",
        {report::Value(1), report::Value(1), report::Value(2), report::Value(3), report::Value(3), report::Value(3)});
    p.addColumn("V",
                {report::Value(1.5), report::Value(2), report::Value(10), report::Value(0), report::Value(4),
                 report::Value(5)});
    r.setPipeline(&p);
    // Must be a reference to the report's own group: the calc below names its group by address,
    // and a calc naming a group that is not the report's makes prepare throw.
    auto& g = r.addGroup("G");
    g.header.height = 5;
    g.header.add(Element{.name = "g", .width = 10, .content = report::DataText{.field = "G"}});
    g.footer.height = 5;
    g.footer.add(Element{.name = "t", .width = 10, .content = report::Label{"soma"}});
    // A footer prints after its group's last row, and G must still have that group's value there:
    // the first footer shows 1, not the 2 of the row that follows.
    g.footer.add(Element{.name = "gf", .left = 12, .width = 10, .content = report::DataText{.field = "G"}});
    g.footer.add(Element{.name = "s",
                         .left = 30,
                         .width = 20,
                         .align = report::Align::Right,
                         .content = report::Calc{.field = "V", .group = &g, .format = "#,0.000;-#,0.000"}});
    r.detail.height = 5;
    r.detail.add(Element{.name = "v", .width = 20, .content = report::DataText{.field = "V", .format = "#,0.0"}});
    r.summary.height = 5;
    r.summary.add(Element{.name = "total",
                          .left = 30,
                          .width = 20,
                          .align = report::Align::Right,
                          .content = report::Calc{.field = "V", .format = "#,0.000;-#,0.000"}});
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 2); // 3 headers + 6 details + 3 footers + summary = 13 bands

    std::vector<QString> seq;
    for (int pg = 1; pg <= 2; ++pg)
        for (const QString& t : texts(report::pageOps(r, pg)))
            if (!t.startsWith("Página") && t != "Cabeçalho") seq.push_back(t);
    // The sums are 1.5 + 2 = 3.5, then 10, then 0 + 4 + 5 = 9, each starting from zero. The
    // summary's calc names no group and gives 22.5 over all rows.
    const std::vector<QString> expected{"1",      "1,5", "2,0", "soma", "1",   "3,500", "2", "10,0",  "soma",  "2",
                                        "10,000", "3",   "0,0", "4,0",  "5,0", "soma",  "3", "9,000", "22,500"};
    EXPECT_EQ(seq, expected);

    const auto& outline = r.outline();
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[0].text, "Página 1");
    EXPECT_EQ(outline[1].page, 2);
    // The outline has one node per page, with the groups that start on that page as its children.
    // All three headers are among the twelve bands of page 1, so page 2 adds no group.
    std::vector<std::pair<std::string, int>> groups;
    for (const auto& pn : outline)
        for (const auto& gn : pn.children) groups.emplace_back(gn.text, gn.page);
    EXPECT_EQ(groups, (std::vector<std::pair<std::string, int>>{{"1", 1}, {"2", 1}, {"3", 1}}));

    // drawing a page again gives the same page
    auto page2 = texts(report::pageOps(r, 2));
    // Page 2 holds only the summary. If drawing it carried its sum over to the next drawing, the
    // second result would no longer be 22,500.
    EXPECT_EQ(texts(report::pageOps(r, 2)), page2);
}

TEST(ReportLayout, GroupHeaderIsNotLeftAloneAtThePageFoot)
{
    Report r;
    smallPage(r);
    // group 1: header and 10 rows fill 55 mm; group 2's header alone would
    // fit in the last 5 mm, with its first row it does not
    std::vector<report::Value> g(10, report::Value(1));
    // A single row of group 2 is enough: its header and row need 10 mm together, and page 1 has 5
    // mm left.
    g.push_back(report::Value(2));
    report::ColumnPipeline p;
    p.addColumn("G", g);
    r.setPipeline(&p);
    auto& grp = r.addGroup("G");
    grp.header.height = 5;
    grp.header.add(Element{.name = "h", .width = 20, .content = report::Label{"grupo"}});
    r.detail.height = 5;
    r.detail.add(Element{.name = "g", .width = 10, .content = report::DataText{.field = "G"}});
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 2);
    auto t1 = texts(report::pageOps(r, 1));
    auto t2 = texts(report::pageOps(r, 2));
    // One "grupo" on page 1 is group 1's own header. The one on page 2 has moved there together
    // with its row, checked by the "2" below.
    EXPECT_EQ(std::count(t1.begin(), t1.end(), "grupo"), 1);
    EXPECT_EQ(std::count(t2.begin(), t2.end(), "grupo"), 1);
    EXPECT_EQ(std::count(t2.begin(), t2.end(), "2"), 1);
}

TEST(ReportLayout, BeforePrintChangesTextsAndVisibilityPerBand)
{
    Report r;
    smallPage(r);
    auto p = numbers(20);
    r.setPipeline(&p);
    int headerCalls = 0;
    r.pageHeader.add(Element{.name = "hidden", .left = 40, .width = 20, .content = report::Label{"OCULTO"}});
    // The header's callback may run while pages are counted as well as when they are drawn. The
    // test therefore relies on no fixed number of calls and compares with the counter's latest
    // value after page 2 is drawn.
    r.pageHeader.beforePrint = [&](report::Band& b) {
        ++headerCalls;
        b["title"].as<report::Label>().text = "Título " + std::to_string(headerCalls);
        b["hidden"].visible = false;
    };
    r.detail.height = 5;
    r.detail.add(Element{.name = "n", .width = 20, .content = report::DataText{.field = "N"}});
    r.detail.add(Element{.name = "mark", .left = 30, .width = 20, .content = report::Label{""}});
    // While the callback runs, the pipeline stands on the row about to be printed, so fieldValue
    // gives that row's N. The label is set on every call, since the band's elements are reused
    // from row to row.
    r.detail.beforePrint = [&](report::Band& b) {
        int n = static_cast<int>(r.pipeline()->fieldValue("N").toNumber());
        b["mark"].as<report::Label>().text = n % 2 ? "ímpar" : "par";
    };
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 2);
    auto ops = report::pageOps(r, 2);
    EXPECT_FALSE(findText(ops, "OCULTO"));
    EXPECT_TRUE(findText(ops, QString::fromStdString("Título " + std::to_string(headerCalls))));
    // Row 13 is the first on page 2 and is odd. Its mark is found by having the same top as the
    // number, since "ímpar" also appears beside other rows.
    const auto* n13 = findText(ops, "13");
    ASSERT_TRUE(n13);
    bool markFound = false;
    for (const auto& op : ops)
        if (op.text == "ímpar" && std::abs(op.box.top() - n13->box.top()) < 1e-6) markFound = true;
    EXPECT_TRUE(markFound);
}

// Counting pages reads only what decides the layout; drawing a page reads
// the rows of that page and no others.
TEST(ReportLayout, PagesAreDrawnOnDemandFromTheirStart)
{
    Report r;
    rt::fixFormats(r);
    rt::GeneratedPipeline p(5000, 40);
    r.setPipeline(&p);
    auto& g = r.addGroup("SEQUENCIAL_LINHA");
    g.header.height = 5;
    g.header.add(Element{.name = "d", .width = 80, .content = report::DataText{.field = "DESCRICAO_LINHA"}});
    g.footer.height = 5;
    g.footer.add(Element{.name = "s",
                         .left = 100,
                         .width = 30,
                         .align = report::Align::Right,
                         .content = report::Calc{.field = "PESO", .group = &g, .format = "#,0.000;-#,0.000"}});
    r.detail.height = 4;
    r.detail.add(Element{.name = "p", .width = 50, .content = report::DataText{.field = "DESCRICAO_PRODUTO"}});
    r.detail.add(Element{.name = "w",
                         .left = 100,
                         .width = 30,
                         .align = report::Align::Right,
                         .content = report::DataText{.field = "PESO", .format = "#,0.000"}});
    ASSERT_TRUE(r.prepare());
    const int pages = r.pageCount();
    EXPECT_GT(pages, 50);
    EXPECT_EQ(p.reads[3], 0u); // product names are not read to count pages

    auto last = report::pageOps(r, pages);
    // The read counter keeps growing, so its value after the last page is saved and subtracted to
    // get the reads of the middle page alone.
    const std::size_t readsForLast = p.reads[3];
    EXPECT_GT(readsForLast, 0u);
    EXPECT_LT(readsForLast, 80u); // one page of rows, not the report
    // the last page shows the last product
    EXPECT_TRUE(findText(last, "PRODUTO 4999"));
    // Going back from the last page to the middle one must not read from row 1 again: that would
    // take thousands of reads instead of fewer than 80.
    auto middle = report::pageOps(r, pages / 2);
    EXPECT_FALSE(middle.empty());
    EXPECT_LT(p.reads[3] - readsForLast, 80u);
}

TEST(ReportLayout, CancelEndsCountingAndLeavesNoPages)
{
    Report r;
    rt::fixFormats(r);
    rt::GeneratedPipeline p(2000000, 30);
    r.setPipeline(&p);
    r.detail.height = 4;
    r.detail.add(Element{.name = "p", .width = 50, .content = report::DataText{.field = "PESO"}});
    std::vector<std::string> statuses;
    r.onStatus = [&](const std::string& s) {
        statuses.push_back(s);
        // Cancels from inside prepare, through the status callback, at a page far from the end, so
        // counting must notice the request while it is still running.
        if (s == "Gerando página 12") r.cancel();
    };
    EXPECT_FALSE(r.prepare());
    EXPECT_FALSE(r.prepared());
    EXPECT_EQ(r.pageCount(), 0);
    EXPECT_LT(p.position(), 1000u); // stopped early, not at the end of 2 million rows
    // Makes the indexing below valid: the messages for pages 1 to 12 must have arrived before the
    // one about cancelling.
    ASSERT_GE(statuses.size(), 12u);
    EXPECT_EQ(statuses[0], "Gerando página 1");
    EXPECT_EQ(statuses.back(), "Geração cancelada");
    EXPECT_EQ(r.statusText(), "Geração cancelada");

    // a new run starts afresh
    r.onStatus = nullptr;
    rt::GeneratedPipeline small(100, 30);
    r.setPipeline(&small);
    EXPECT_TRUE(r.prepare());
    EXPECT_GT(r.pageCount(), 0);
}

// Counts restart at the group they name; a calc naming a group of another
// report is refused instead of summing over the wrong rows.
TEST(ReportLayout, CalcsCountOverTheirGroupAndRefuseForeignGroups)
{
    Report r;
    smallPage(r);
    report::ColumnPipeline p;
    p.addColumn("G", {report::Value(1), report::Value(1), report::Value(1), report::Value(2), report::Value(2)});
    r.setPipeline(&p);
    auto& g = r.addGroup("G");
    g.footer.height = 5;
    g.footer.add({.name = "n", .width = 20, .content = report::Calc{.kind = report::CalcKind::Count, .group = &g}});
    // The detail prints nothing, yet its rows are still counted. The only body texts are thus the
    // counts: 3 and 2 for the groups, then 5 for the whole report.
    r.detail.height = 5;
    r.summary.height = 5;
    r.summary.add({.name = "all", .width = 20, .content = report::Calc{.kind = report::CalcKind::Count}});
    ASSERT_TRUE(r.prepare());
    std::vector<QString> seq;
    for (const QString& t : texts(report::pageOps(r, 1)))
        if (!t.startsWith("Página") && t != "Cabeçalho") seq.push_back(t);
    EXPECT_EQ(seq, (std::vector<QString>{"3", "2", "5"}));

    Report other;
    // This group has the same field name as the report's own, so only its identity, not its name,
    // can tell that it is foreign.
    auto& foreign = other.addGroup("G");
    r.summary.add({.name = "wrong", .content = report::Calc{.field = "G", .group = &foreign}});
    // Catching by hand instead of using EXPECT_THROW lets the test check that the message names
    // the element at fault. FAIL is reached only if prepare accepts the calc.
    try {
        r.prepare();
        FAIL() << "a calc over another report's group was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("wrong"), std::string::npos) << e.what();
    }
}

TEST(ReportLayout, ElementsAnswerOnlyAsTheirKind)
{
    // A band works without a report here: elements are looked up by name, and as gives access to
    // the content only when the kind asked for is the one held.
    report::Band b;
    b.add({.name = "lbl", .content = report::Label{"texto"}});
    b.add({.name = "chk", .content = report::CheckBox{true}});
    EXPECT_EQ(b["lbl"].as<report::Label>().text, "texto");
    EXPECT_TRUE(b["chk"].as<report::CheckBox>().checked);
    EXPECT_TRUE(b["lbl"].is<report::Label>());
    EXPECT_FALSE(b["lbl"].is<report::Memo>());
    try {
        // A wrong kind must throw, not return null or an empty label, and the message must name
        // the element so that a mistake in a callback can be found.
        b["chk"].as<report::Label>();
        FAIL() << "a check box answered as a label";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("chk"), std::string::npos) << e.what();
    }
}

// The engine's own texts (outline nodes, progress) follow the report's texts.
TEST(ReportLayout, OutlineAndProgressTextsComeFromTheReportsTexts)
{
    Report r;
    smallPage(r);
    // Both texts are set before prepare, which sends the progress messages and builds the outline;
    // %1 stands for the page number.
    r.texts.outlinePage = "Page %1";
    r.texts.generating = "Generating page %1";
    auto p = numbers(20);
    r.setPipeline(&p);
    r.detail.height = 5;
    r.detail.add({.name = "n", .width = 20, .content = report::DataText{.field = "N"}});
    std::vector<std::string> statuses;
    r.onStatus = [&](const std::string& s) { statuses.push_back(s); };
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 2);
    // Twenty rows make two pages, 12 + 8. The whole list is compared, so there must be exactly one
    // message per page and none when the run finishes.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Generating page 1", "Generating page 2"}));
    ASSERT_EQ(r.outline().size(), 2u);
    EXPECT_EQ(r.outline()[0].text, "Page 1");
    EXPECT_EQ(r.outline()[1].text, "Page 2");
}

} // namespace
