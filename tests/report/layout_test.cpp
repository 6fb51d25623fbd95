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
    rt::fixFormats(r);
    r.page = {100, 100, 10, 10, 10, 10};
    r.pageHeader.height = 10;
    r.pageHeader.add(Element::label("title", "Cabeçalho", 0, 0, 60));
    r.pageFooter.height = 10;
    r.pageFooter.add(Element::variableText("page", report::SystemVariable::PageNofM, 0, 2, 80));
}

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

std::vector<QString> texts(const std::vector<report::DrawOp>& ops)
{
    std::vector<QString> t;
    for (const auto& op : ops)
        if (op.kind == report::DrawOp::Text)
            t.push_back(op.text);
    return t;
}

const report::DrawOp* findText(const std::vector<report::DrawOp>& ops, const QString& text)
{
    for (const auto& op : ops)
        if (op.kind == report::DrawOp::Text && op.text == text)
            return &op;
    return nullptr;
}

TEST(ReportLayout, PageCountFollowsRowsAndSummary)
{
    struct Case { int rows; bool summary; int pages; };
    const Case cases[] = {
        {0, false, 1},  {1, false, 1},  {12, false, 1}, {13, false, 2},
        {30, false, 3}, {30, true, 3},  {36, false, 3}, {36, true, 4},   // summary alone on page 4
        {11, true, 1},  {12, true, 2},
    };
    for (const auto& c : cases) {
        Report r;
        smallPage(r);
        auto p = numbers(c.rows);
        r.setPipeline(&p);
        r.detail.height = 5;
        r.detail.add(Element::dataText("n", "N", 0, 0, 20));
        if (c.summary) {
            r.summary.height = 5;
            r.summary.add(Element::calcSum("total", "N", -1, 0, 0, 20));
        }
        ASSERT_TRUE(r.prepare());
        EXPECT_EQ(r.pageCount(), c.pages) << c.rows << " rows, summary " << c.summary;

        // every row printed exactly once, in order, across the pages
        std::vector<QString> seen;
        for (int pg = 1; pg <= r.pageCount(); ++pg)
            for (const QString& t : texts(r.pageOps(pg)))
                if (!t.startsWith(QStringLiteral("Página")) && t != QStringLiteral("Cabeçalho"))
                    seen.push_back(t);
        std::vector<QString> expected;
        for (int i = 1; i <= c.rows; ++i)
            expected.push_back(QString::number(i));
        if (c.summary)
            expected.push_back(QString::number(c.rows * (c.rows + 1) / 2));
        EXPECT_EQ(seen, expected) << c.rows << " rows";
    }
}

TEST(ReportLayout, PageNumberOfCountOnEveryPage)
{
    Report r;
    smallPage(r);
    auto p = numbers(40);
    r.setPipeline(&p);
    r.detail.height = 5;
    r.detail.add(Element::dataText("n", "N", 0, 0, 20));
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 4);
    for (int pg = 1; pg <= 4; ++pg)
        EXPECT_TRUE(findText(r.pageOps(pg), QStringLiteral("Página %1 de 4").arg(pg))) << pg;
}

TEST(ReportLayout, StretchingMemoPushesBandDownAndWrapsAtBlanks)
{
    Report r;
    smallPage(r);
    report::ColumnPipeline p;
    const std::string longText =
        "Estoque sem contabilização por falta de conta contábil configurada para a espécie "
        "de movimento informada no documento";
    p.addColumn("DESCRICAO", {report::Value(longText), report::Value("curta")});
    p.addColumn("N", {report::Value(1), report::Value(2)});
    r.setPipeline(&p);
    r.detail.height = 5;
    r.detail.add(Element::dataText("n", "N", 0, 0, 8));
    r.detail.add(Element::memo("memo", {}, "DESCRICAO", 10, 0, 30, 4, report::Font{"Arial", 8}));
    ASSERT_TRUE(r.prepare());
    auto ops = r.pageOps(1);

    const auto* row1 = findText(ops, "1");
    const auto* row2 = findText(ops, "2");
    ASSERT_TRUE(row1 && row2);
    // lines of the first memo
    std::vector<const report::DrawOp*> lines;
    for (const auto& op : ops)
        if (op.kind == report::DrawOp::Text && op.box.left() >= 19.9 && op.text != "curta"
            && op.box.top() < row2->box.top())
            lines.push_back(&op);
    ASSERT_GE(lines.size(), 4u);
    QStringList words;
    for (const auto* l : lines) {
        EXPECT_LE(l->box.width(), 30.0 + 1e-6) << l->text.toStdString();
        words += l->text.split(' ');
    }
    // the words come back whole and in order
    EXPECT_EQ(words.join(' ').toStdString(), longText);
    // the next row starts below the last memo line
    EXPECT_GE(row2->box.top() + 1e-6, lines.back()->box.bottom());
    EXPECT_GT(row2->box.top() - row1->box.top(), 5.0 * 3);
}

TEST(ReportLayout, MemoLongerThanThePageContinuesOnTheNext)
{
    Report r;
    smallPage(r);
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "palavra" + std::to_string(i) + " ";
    report::ColumnPipeline p;
    p.addColumn("DESCRICAO", {report::Value("antes"), report::Value(text), report::Value("depois")});
    r.setPipeline(&p);
    r.detail.height = 5;
    r.detail.add(Element::memo("memo", {}, "DESCRICAO", 0, 0, 20, 4, report::Font{"Arial", 8}));
    ASSERT_TRUE(r.prepare());
    ASSERT_GE(r.pageCount(), 2);

    QStringList all;
    std::vector<int> pageOf;
    for (int pg = 1; pg <= r.pageCount(); ++pg) {
        auto ops = r.pageOps(pg);
        double lastBottom = 0;
        for (const auto& op : ops) {
            if (op.kind != report::DrawOp::Text || op.text.startsWith("Página") || op.text == "Cabeçalho")
                continue;
            // body text stays between header and footer
            EXPECT_GE(op.box.top(), 20.0 - 1e-6);
            EXPECT_LE(op.box.bottom(), 80.0 + 1e-6);
            EXPECT_GE(op.box.top() + 1e-6, lastBottom);
            lastBottom = op.box.bottom();
            for (const QString& w : op.text.split(' '))
                all << w, pageOf.push_back(pg);
        }
    }
    QStringList expected{"antes"};
    for (int i = 1; i <= 60; ++i)
        expected << QStringLiteral("palavra%1").arg(i);
    expected << "depois";
    EXPECT_EQ(all, expected);
    // the memo starts on page 1 right after "antes" and goes on over the break
    EXPECT_EQ(pageOf[1], 1);
    EXPECT_GT(pageOf.back(), 1);
}

TEST(ReportLayout, PageHeaderGrowsWithItsMemo)
{
    for (int words : {1, 40}) {
        Report r;
        smallPage(r);
        std::string sif;
        for (int i = 0; i < words; ++i)
            sif += std::to_string(1000 + i) + ", ";
        r.pageHeader.add(Element::memo("sif", sif, {}, 0, 5, 40, 4, report::Font{"Arial", 8}));
        auto p = numbers(3);
        r.setPipeline(&p);
        r.detail.height = 5;
        r.detail.add(Element::dataText("n", "N", 0, 0, 20));
        ASSERT_TRUE(r.prepare());
        auto ops = r.pageOps(1);
        const auto* first = findText(ops, "1");
        ASSERT_TRUE(first);
        double lastHeader = 0;
        for (const auto& op : ops)
            if (op.kind == report::DrawOp::Text && op.text.contains(','))
                lastHeader = std::max(lastHeader, op.box.bottom());
        if (words == 1)
            EXPECT_NEAR(first->box.top(), 20.0, 1e-6);     // design height kept
        else
            EXPECT_GE(first->box.top() + 1e-6, lastHeader); // header grew past the memo
        EXPECT_GT(lastHeader, 0);
    }
}

// Groups on a field: headers, footers with sums that restart, and the outline.
TEST(ReportLayout, GroupSumsRestartAndOutlineHasPagesAndGroups)
{
    Report r;
    smallPage(r);
    report::ColumnPipeline p;
    p.addColumn("G", {report::Value(1), report::Value(1), report::Value(2), report::Value(3), report::Value(3), report::Value(3)});
    p.addColumn("V", {report::Value(1.5), report::Value(2), report::Value(10), report::Value(0), report::Value(4), report::Value(5)});
    r.setPipeline(&p);
    auto& g = r.addGroup("G");
    g.header.height = 5;
    g.header.add(Element::dataText("g", "G", 0, 0, 10));
    g.footer.height = 5;
    g.footer.add(Element::label("t", "soma", 0, 0, 10));
    g.footer.add(Element::dataText("gf", "G", 12, 0, 10));
    g.footer.add(Element::calcSum("s", "V", 0, 30, 0, 20, {}, report::Align::Right, "#,0.000;-#,0.000"));
    r.detail.height = 5;
    r.detail.add(Element::dataText("v", "V", 0, 0, 20, {}, report::Align::Left, "#,0.0"));
    r.summary.height = 5;
    r.summary.add(Element::calcSum("total", "V", -1, 30, 0, 20, {}, report::Align::Right, "#,0.000;-#,0.000"));
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 2);   // 3 headers + 6 details + 3 footers + summary = 13 bands

    std::vector<QString> seq;
    for (int pg = 1; pg <= 2; ++pg)
        for (const QString& t : texts(r.pageOps(pg)))
            if (!t.startsWith("Página") && t != "Cabeçalho")
                seq.push_back(t);
    const std::vector<QString> expected{"1", "1,5", "2,0", "soma", "1", "3,500",
                                        "2", "10,0", "soma", "2", "10,000",
                                        "3", "0,0", "4,0", "5,0", "soma", "3", "9,000", "22,500"};
    EXPECT_EQ(seq, expected);

    const auto& outline = r.outline();
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[0].text, "Página 1");
    EXPECT_EQ(outline[1].page, 2);
    std::vector<std::pair<std::string, int>> groups;
    for (const auto& pn : outline)
        for (const auto& gn : pn.children)
            groups.emplace_back(gn.text, gn.page);
    EXPECT_EQ(groups, (std::vector<std::pair<std::string, int>>{{"1", 1}, {"2", 1}, {"3", 1}}));

    // drawing a page again gives the same page
    auto page2 = texts(r.pageOps(2));
    EXPECT_EQ(texts(r.pageOps(2)), page2);
}

TEST(ReportLayout, GroupHeaderIsNotLeftAloneAtThePageFoot)
{
    Report r;
    smallPage(r);
    // group 1: header and 10 rows fill 55 mm; group 2's header alone would
    // fit in the last 5 mm, with its first row it does not
    std::vector<report::Value> g(10, report::Value(1));
    g.push_back(report::Value(2));
    report::ColumnPipeline p;
    p.addColumn("G", g);
    r.setPipeline(&p);
    auto& grp = r.addGroup("G");
    grp.header.height = 5;
    grp.header.add(Element::label("h", "grupo", 0, 0, 20));
    r.detail.height = 5;
    r.detail.add(Element::dataText("g", "G", 0, 0, 10));
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 2);
    auto t1 = texts(r.pageOps(1));
    auto t2 = texts(r.pageOps(2));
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
    r.pageHeader.add(Element::label("hidden", "OCULTO", 40, 0, 20));
    r.pageHeader.beforePrint = [&](report::Band& b) {
        ++headerCalls;
        b["title"].text = "Título " + std::to_string(headerCalls);
        b["hidden"].visible = false;
    };
    r.detail.height = 5;
    r.detail.add(Element::dataText("n", "N", 0, 0, 20));
    r.detail.add(Element::label("mark", "", 30, 0, 20));
    r.detail.beforePrint = [&](report::Band& b) {
        int n = static_cast<int>(r.pipeline()->fieldValue("N").toNumber());
        b["mark"].text = n % 2 ? "ímpar" : "par";
    };
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 2);
    auto ops = r.pageOps(2);
    EXPECT_FALSE(findText(ops, "OCULTO"));
    EXPECT_TRUE(findText(ops, QString::fromStdString("Título " + std::to_string(headerCalls))));
    const auto* n13 = findText(ops, "13");
    ASSERT_TRUE(n13);
    bool markFound = false;
    for (const auto& op : ops)
        if (op.text == "ímpar" && std::abs(op.box.top() - n13->box.top()) < 1e-6)
            markFound = true;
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
    g.header.add(Element::dataText("d", "DESCRICAO_LINHA", 0, 0, 80));
    g.footer.height = 5;
    g.footer.add(Element::calcSum("s", "PESO", 0, 100, 0, 30, {}, report::Align::Right, "#,0.000;-#,0.000"));
    r.detail.height = 4;
    r.detail.add(Element::dataText("p", "DESCRICAO_PRODUTO", 0, 0, 50));
    r.detail.add(Element::dataText("w", "PESO", 100, 0, 30, {}, report::Align::Right, "#,0.000"));
    ASSERT_TRUE(r.prepare());
    const int pages = r.pageCount();
    EXPECT_GT(pages, 50);
    EXPECT_EQ(p.reads[3], 0u);   // product names are not read to count pages

    auto last = r.pageOps(pages);
    const std::size_t readsForLast = p.reads[3];
    EXPECT_GT(readsForLast, 0u);
    EXPECT_LT(readsForLast, 80u);   // one page of rows, not the report
    // the last page shows the last product
    EXPECT_TRUE(findText(last, "PRODUTO 4999"));
    auto middle = r.pageOps(pages / 2);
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
    r.detail.add(Element::dataText("p", "PESO", 0, 0, 50));
    std::vector<std::string> statuses;
    r.onStatus = [&](const std::string& s) {
        statuses.push_back(s);
        if (s == "Gerando página 12")
            r.cancel();
    };
    EXPECT_FALSE(r.prepare());
    EXPECT_FALSE(r.prepared());
    EXPECT_EQ(r.pageCount(), 0);
    EXPECT_LT(p.position(), 1000u);   // stopped early, not at the end of 2 million rows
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

} // namespace
