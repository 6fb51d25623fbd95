// Band layout as plain functions: wrapping, lines that fit, placing a text
// in its element, cutting between memo lines, measuring a band.
#include "report/layout_p.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <map>

namespace {

namespace layout = report::layout;
using report::Element;

// The tests hold this reference for their whole body, while the Font passed in is a temporary that
// dies with the call, so the FontInfo must not depend on that argument's lifetime.
const report::FontInfo& font8() { return report::fontInfo(report::Font{"Arial", 8}); }

// Copies into a QStringList so that one EXPECT_EQ compares the number of lines, their order and
// their text together.
QStringList asList(const std::vector<QString>& v) { return QStringList(v.begin(), v.end()); }

TEST(BandLayout, WrapKeepsWordsWholeAndBreaksAtBlanks)
{
    // Box widths are measured from the font at run time instead of written as numbers, so the
    // cases hold whatever metrics the platform's font has.
    const auto& fi = font8();
    const double two = fi.width("alfa beta"); // exactly room for two words
    struct Case {
        const char* what;
        QString text;
        double width;
        QStringList lines;
    };
    // A break is taken only at a blank or a line break. The 17-letter word in a box as wide as
    // "alfa" therefore stays whole and overflows, and "x" starts the next line. Empty lines
    // survive between texts but not at the end, yet an empty text still gives one line, so a
    // caller always gets at least one here.
    const Case cases[] = {
        {"fits on one line", "alfa beta", two, {"alfa beta"}},
        {"a hair too narrow", "alfa beta", two - 0.01, {"alfa", "beta"}},
        {"three words, two a line", "alfa beta alfa", two, {"alfa beta", "alfa"}},
        {"runs of blanks collapse", "alfa    beta", two, {"alfa beta"}},
        {"a word wider than the box keeps a line", "alfabetagamadelta x", fi.width("alfa"), {"alfabetagamadelta", "x"}},
        {"line breaks start lines", "alfa\nbeta", 100, {"alfa", "beta"}},
        {"CR LF is one break", "alfa\r\nbeta", 100, {"alfa", "beta"}},
        {"blank line inside is kept", "alfa\n\nbeta", 100, {"alfa", "", "beta"}},
        {"trailing breaks dropped", "alfa\n\n\n", 100, {"alfa"}},
        {"empty text is one empty line", "", 100, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(asList(layout::wrap(c.text, fi, c.width)), c.lines) << c.what;
}

TEST(BandLayout, LinesThatFitAreAtLeastOne)
{
    struct Case {
        double box, line;
        std::size_t n;
    };
    // The count is the box height divided by the line height, rounded down, with a small tolerance
    // and a floor of one. 10 / 3 gives 3 and 8.9 / 3 gives 2, while 9 - 1e-9 still counts as 3. A
    // box lower than one line, or of height 0, gives 1, and so does a line height of 0, which must
    // not end in a division by zero.
    const Case cases[] = {
        {10, 3, 3},  {9, 3, 3}, {9 - 1e-9, 3, 3}, // rounding of sums still fits
        {8.9, 3, 2}, {1, 3, 1}, {0, 3, 1},        {5, 0, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(layout::linesThatFit(c.box, c.line), c.n) << c.box << " / " << c.line;
}

TEST(BandLayout, PlacedTextFollowsAlignmentAndIsCutAtFieldEdges)
{
    const auto& fi = font8();
    const QString text = "Costela 12";
    const double w = fi.width(text);
    struct Case {
        const char* what;
        report::Content content;
        report::Align align;
        double width;
        double left;
        bool clipped;
    };
    // For the narrow right-aligned field the text starts at 10 + w/2 - w, that is w/2 left of the
    // element, and the clip keeps only the part from 10 to 10 + w/2. Data texts, calcs and memos
    // are cut this way; a label is not. Equal widths must not count as too wide.
    const Case cases[] = {
        {"left", report::DataText{}, report::Align::Left, 40, 10, false},
        {"right", report::DataText{}, report::Align::Right, 40, 10 + 40 - w, false},
        {"center", report::DataText{}, report::Align::Center, 40, 10 + (40 - w) / 2, false},
        {"field narrower than its text is cut", report::DataText{}, report::Align::Right, w / 2, 10 + w / 2 - w, true},
        {"calc too", report::Calc{}, report::Align::Left, w / 2, 10, true},
        {"memo too", report::Memo{}, report::Align::Left, w / 2, 10, true},
        {"a label runs on", report::Label{}, report::Align::Left, w / 2, 10, false},
        {"exactly as wide is not cut", report::DataText{}, report::Align::Left, w, 10, false},
    };
    for (const auto& c : cases) {
        // The element's own top is 2 but placeText is handed 3, so the check on op.box.top()
        // proves that the passed position is used and not the element's.
        Element e{.left = 10, .top = 2, .width = c.width, .align = c.align, .color = 0x112233, .content = c.content};
        const report::DrawOp op = layout::placeText(e, fi, text, 3);
        EXPECT_EQ(op.kind, report::DrawOp::Text) << c.what;
        EXPECT_NEAR(op.box.left(), c.left, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(op.box.top(), 3) << c.what;
        EXPECT_NEAR(op.box.width(), w, 1e-9) << c.what;
        EXPECT_EQ(op.color, 0x112233u) << c.what;
        // An empty clip rectangle stands for "not cut", so the clip's edges are checked only in
        // the cases that expect one.
        EXPECT_EQ(!op.clip.isEmpty(), c.clipped) << c.what;
        if (c.clipped) {
            EXPECT_DOUBLE_EQ(op.clip.left(), 10) << c.what;
            EXPECT_DOUBLE_EQ(op.clip.width(), c.width) << c.what;
        }
    }
}

TEST(BandLayout, FormattedNumbersAreRecognised)
{
    struct Case {
        const char* text;
        bool number;
    };
    // A separator that repeats must be grouping: one to three digits first, then groups of exactly
    // three, with at most one different separator for the decimals. So "1.234.567,890" passes,
    // "1234.567,8" fails on its first group of four, "226 3250" on its last, and "1,234.567,8"
    // because the comma stands on both sides of the point. Digits without grouping may be of any
    // length, as in "123456,789". One sign is accepted, in front, behind or as brackets, but not
    // without digits.
    const Case cases[] = {
        {"0", true},
        {"0042", true},
        {"1.234.567,890", true},
        {"-1.234.567,890", true},
        {"1,234,567.890", true},
        {"1.000.000.000.000,000", true},
        {"12,5", true},
        {",5", true},
        {"123456,789", true},
        {"1.234", true},
        {"1 234 567,5", true},
        {"1\u00A0234,5", true},
        {"1'234.5", true},
        {"(1.234,50)", true},
        {"1.234,50-", true},
        {"+7", true},
        {"\u22127,5", true},
        {"  23.572.112,550 ", true},
        {"", false},
        {"-", false},
        {"()", false},
        {"12,", false},
        {"1..2", false},
        {"1.5.6", false},
        {"12.34.567", false},
        {"1.2345.678", false},
        {"1234.567,8", false},
        {"1,234.567,8", false},
        {"226 3250", false},
        {"07/03/2024", false},
        {"14:05", false},
        {"12 kg", false},
        {"R$ 1,00", false},
        {"--5", false},
        {"Costela 12", false},
        {"1e5", false},
    };
    for (const auto& c : cases) EXPECT_EQ(layout::isFormattedNumber(QString::fromUtf8(c.text)), c.number) << c.text;
}

// A number wider than its element is drawn smaller, whole inside it, in
// the largest step that fits and in the element's alignment, centred in the
// design's line; below the least size it is drawn whole beyond the element.
// A number that fits is placed as any text.
TEST(BandLayout, NumberWiderThanItsElementIsDrawnSmallerNotCut)
{
    // The size of 7 points is the design size that the checks below compare with; Smaller and
    // Least are both judged against it.
    const report::Font f7b{"Arial", 7, true};
    const report::FontInfo& fi = report::fontInfo(f7b);
    const QString big = "23.572.112,550";
    const double w = fi.width(big);
    struct Case {
        const char* what;
        report::Content content;
        QString text;
        bool numberFlag; // what the band's text source says of the element
        report::Align align;
        double width;
        // Same keeps the design's 7 points, Smaller is a step between the least size and 7 at
        // which the text fits, and Least is the least size with the text still too wide.
        enum { Same, Smaller, Least } size;
    };
    // Either sign of a number is enough to shrink a text. With the flag set, "23.572.112,550 kg"
    // shrinks although its unit keeps it from being recognised as a number; with the flag off, the
    // bare number shrinks because its text is recognised, in a label or a memo as well.
    const Case cases[] = {
        {"a sum that fits", report::Calc{}, big, true, report::Align::Right, w + 0.01, Case::Same},
        {"a sum as wide as its element", report::Calc{}, big, true, report::Align::Right, w, Case::Same},
        {"a sum a hair too wide", report::Calc{}, big, true, report::Align::Right, w - 0.01, Case::Smaller},
        {"the weight column", report::Calc{}, big, true, report::Align::Right, 15.9, Case::Smaller},
        {"a numeric field, left", report::DataText{}, big, true, report::Align::Left, 12, Case::Smaller},
        {"a numeric field, centred", report::DataText{}, big, true, report::Align::Center, 12, Case::Smaller},
        {"a number with a unit (the field is numeric)", report::DataText{}, big + " kg", true, report::Align::Right,
         15.9, Case::Smaller},
        {"a text field holding a number", report::DataText{}, big, false, report::Align::Right, 15.9, Case::Smaller},
        {"a label holding a number", report::Label{}, big, false, report::Align::Right, 15.9, Case::Smaller},
        {"a memo line holding a number", report::Memo{}, big, false, report::Align::Right, 15.9, Case::Smaller},
        {"a negative trillion", report::Calc{}, "-1.000.000.000.000,000", true, report::Align::Right, 15.9,
         Case::Smaller},
        {"too wide even at the least size", report::Calc{}, "-1.000.000.000.000,000", true, report::Align::Right, 9.6,
         Case::Least},
        {"too wide even at the least size, left", report::DataText{}, "1.000.000.000.000,000", true,
         report::Align::Left, 9.6, Case::Least},
    };
    for (const auto& c : cases) {
        Element e{.left = 140,
                  .top = 1,
                  .width = c.width,
                  .font = f7b,
                  .align = c.align,
                  .color = 0x112233,
                  .content = c.content};
        const report::DrawOp op = layout::placeText(e, fi, c.text, 3, c.numberFlag);
        // No case may be cut, not even those too wide at the least size: a number with digits
        // missing would read as another number.
        EXPECT_TRUE(op.clip.isEmpty()) << c.what;
        EXPECT_EQ(op.text, c.text) << c.what;
        EXPECT_EQ(op.color, 0x112233u) << c.what;
        EXPECT_DOUBLE_EQ(op.box.top(), 3) << c.what;
        EXPECT_DOUBLE_EQ(op.box.height(), fi.lineHeight) << c.what; // the design's line
        EXPECT_EQ(op.font.family(), fi.font.family()) << c.what;
        EXPECT_EQ(op.font.bold(), true) << c.what;
        const double pt = op.font.pointSizeF();
        // The font that was chosen is measured afresh, so the box width and the baseline are
        // checked against what will be drawn and not against the design font.
        const report::FontInfo& drawn = report::fontInfo(report::Font{"Arial", pt, true});
        EXPECT_NEAR(op.box.width(), drawn.width(c.text), 1e-9) << c.what;
        // centred in the design's line
        EXPECT_NEAR(op.baseline - drawn.ascent, (fi.lineHeight - drawn.lineHeight) / 2, 1e-9) << c.what;
        switch (c.size) {
        case Case::Same:
            EXPECT_EQ(pt, 7) << c.what;
            // The baseline counts from the top of the box, not of the band: it equals the ascent
            // alone although the box lies at 3.
            EXPECT_DOUBLE_EQ(op.baseline, fi.ascent) << c.what;
            break;
        case Case::Smaller: {
            EXPECT_LT(pt, 7) << c.what;
            EXPECT_GE(pt, layout::kMinNumberPoints) << c.what;
            // Sizes move on a fixed grid of steps per point, so the size times the steps must come
            // out as a whole number.
            EXPECT_NEAR(pt * layout::kNumberStepsPerPoint, std::round(pt * layout::kNumberStepsPerPoint), 1e-9)
                << c.what;
            EXPECT_LE(op.box.width(), c.width + layout::kFitTolerance) << c.what;
            // the largest step that fits
            const double up = pt + 1.0 / layout::kNumberStepsPerPoint;
            // The next step up must be too wide, or a larger size was missed. When that step
            // reaches 7 there is nothing to test, since 7 is the design size itself.
            if (up < 7) {
                EXPECT_GT(report::fontInfo(report::Font{"Arial", up, true}).width(c.text), c.width) << c.what;
            }
            EXPECT_GE(op.box.left(), 140 - 1e-9) << c.what;
            EXPECT_LE(op.box.right(), 140 + c.width + 1e-9) << c.what;
            break;
        }
        case Case::Least:
            EXPECT_EQ(pt, layout::kMinNumberPoints) << c.what;
            EXPECT_GT(op.box.width(), c.width) << c.what; // whole, beyond the element
            break;
        }
        // The alignment is applied to the shrunken width. A text too wide at the least size
        // therefore spills away from its aligned edge: in an element 9.6 wide, a box of 11.6 would
        // start at 138 if aligned right, and would run from 140 to 151.6 if aligned left.
        const double expectedLeft = c.align == report::Align::Left ? 140
            : c.align == report::Align::Right                      ? 140 + c.width - op.box.width()
                                                                   : 140 + (c.width - op.box.width()) / 2;
        EXPECT_NEAR(op.box.left(), expectedLeft, 1e-9) << c.what;
    }
}

// A text that is no number, wider than its field, is still cut at the
// field's edges, however small the field.
TEST(BandLayout, WideTextThatIsNoNumberIsStillCut)
{
    const auto& fi = font8();
    // The date and "226 3250" consist of digits and separators but fail the number rule, which
    // keeps them on the cutting path. A third of the text's own width makes each field too narrow
    // in any font.
    for (const QString& text :
         {QStringLiteral("PICANHA FATIADA"), QStringLiteral("07/03/2024"), QStringLiteral("226 3250")}) {
        Element e{
            .left = 10, .width = fi.width(text) / 3, .align = report::Align::Right, .content = report::DataText{}};
        const report::DrawOp op = layout::placeText(e, fi, text, 0);
        // The size stays at that of the FontInfo passed in, which shows that the text was cut
        // instead of shrunk.
        EXPECT_EQ(op.font.pointSizeF(), 8) << text.toStdString();
        EXPECT_FALSE(op.clip.isEmpty()) << text.toStdString();
    }
}

TEST(BandLayout, CutsFallBetweenMemoLines)
{
    // memo A: lines of 4 mm from 0; memo B: lines of 3 mm from 1
    const std::vector<layout::MemoLines> ab{{0, 4, 10}, {1, 3, 10}};
    struct Case {
        const char* what;
        std::vector<layout::MemoLines> memos;
        double want, cut;
    };
    // A cut may only move up, and only when it falls inside a memo's lines. 9.5 lies in the third
    // line of 4 mm, which starts at 8; with two lines the memo ends at 8, so 9 stays. With two
    // memos, moving to a line start of one can land inside a line of the other, so the search
    // repeats until neither moves it: 4 is a start of A and also of B, as 1 + 3.
    const Case cases[] = {
        {"on a line start", {{0, 4, 10}}, 8, 8},
        {"inside a line goes up to its start", {{0, 4, 10}}, 9.5, 8},
        {"above the memo", {{5, 4, 10}}, 3, 3},
        {"below the memo's last line", {{0, 4, 2}}, 9, 9},
        // 14 -> 12 (A) -> 10 (B) -> 8 (A) -> 7 (B) -> 4 (A), a start of both
        {"two memos settle on a start of both", ab, 14, 4},
        {"no memos", {}, 7.3, 7.3},
    };
    for (const auto& c : cases) EXPECT_NEAR(layout::cutAt(c.memos, c.want), c.cut, 1e-9) << c.what;
}

TEST(BandLayout, MeasuredHeightGrowsWithStretchingMemosOnly)
{
    const auto& fi = font8();
    const QString longText = "palavra palavra palavra palavra palavra palavra palavra palavra";
    auto textOf = [&](const Element&) { return longText; };
    // Wrapped at 20, the width of the memo added below, so the expected count matches what the
    // band works with.
    const std::size_t lines = layout::wrap(longText, fi, 20).size();
    // The text must really wrap to several lines, or the stretching case would prove no growth.
    ASSERT_GT(lines, 3u);

    struct Case {
        const char* what;
        bool stretch;
        bool visible;
        bool bandVisible;
        double height;
    };
    // The 2 is the design's gap under the memo: band height 8 less memo top 1 and memo height 5.
    // Growth keeps that gap.
    const double grown = 1 + lines * fi.lineHeight + 2; // memo top, its lines, room kept below
    const Case cases[] = {
        {"stretching memo grows the band", true, true, true, grown},
        {"fixed memo keeps the design", false, true, true, 8},
        {"hidden memo counts for nothing", true, false, true, 8},
        {"hidden band takes no room", true, true, false, 0},
    };
    for (const auto& c : cases) {
        report::Band b;
        b.height = 8;
        b.visible = c.bandVisible;
        b.add({.name = "m",
               .top = 1,
               .width = 20,
               .height = 5,
               .visible = c.visible,
               .content = report::Memo{.stretch = c.stretch}});
        const layout::BandSize size = layout::measure(b, textOf);
        EXPECT_NEAR(size.height, c.height, 1e-9) << c.what;
        const layout::LaidBand laid = layout::lay(b, textOf, 100);
        EXPECT_NEAR(laid.height, c.height, 1e-9) << c.what; // laying out agrees with measuring
        // Each memo line becomes one drawing operation. A stretching memo draws all its lines, a
        // fixed one only those that fit its height of 5, and a hidden memo or band draws none.
        const std::size_t drawn =
            c.visible && c.bandVisible ? (c.stretch ? lines : layout::linesThatFit(5, fi.lineHeight)) : 0;
        EXPECT_EQ(laid.ops.size(), drawn) << c.what;
    }
}

TEST(BandLayout, ElementsUnderAGrowingMemoMoveDownWithIt)
{
    const auto& fi = font8();
    const QString longText = "palavra palavra palavra palavra palavra palavra palavra palavra";
    const double memoH = fi.lineHeight; // one line high
    struct Case {
        const char* what;
        QString memoText;
        bool memoVisible;
        double shift;
    };
    // The memo's box holds exactly one line, so the shift is the height of the wrapped lines after
    // the first.
    const double grown = layout::wrap(longText, fi, 20).size() * fi.lineHeight - memoH;
    ASSERT_GT(grown, 0);
    const Case cases[] = {
        {"a long memo pushes its followers down", longText, true, grown},
        {"a memo within its box moves nothing", "palavra", true, 0},
        {"a hidden memo moves nothing", longText, false, 0},
    };
    for (const auto& c : cases) {
        // Elements other than the memo get their own name as text, which lets the drawn operations
        // be found by name further down.
        auto textOf = [&](const Element& e) { return e.name == "m" ? c.memoText : QString::fromStdString(e.name); };
        report::Band b;
        b.height = 10;
        b.add({.name = "m",
               .top = 1,
               .width = 20,
               .height = memoH,
               .visible = c.memoVisible,
               .content = report::Memo{.stretch = true}});
        b.add({.name = "below", .left = 30, .top = 5, .width = 20, .content = report::Label{}, .shiftRelativeTo = "m"});
        // Hangs on "below" and not on the memo, so it moves only if a shift is passed along the
        // chain; "rule" adds a further link. "fixed" has the same top of 7 but no link and must
        // stay there.
        b.add({.name = "chained",
               .left = 30,
               .top = 7,
               .width = 20,
               .content = report::Label{},
               .shiftRelativeTo = "below"});
        b.add({.name = "fixed", .left = 60, .top = 7, .width = 20, .content = report::Label{}});
        b.add({.name = "rule", .top = 9, .content = report::Line{.fullWidth = true}, .shiftRelativeTo = "chained"});
        EXPECT_NEAR(layout::measure(b, textOf).height, 10 + c.shift, 1e-9) << c.what;
        const layout::LaidBand laid = layout::lay(b, textOf, 100);
        EXPECT_NEAR(laid.height, 10 + c.shift, 1e-9) << c.what;
        // Keyed by drawn text, with the line operation, which shows no text, entered as "rule".
        // The memo's own lines land here too, but are not looked up. An element that was not drawn
        // makes at() throw, so it cannot pass unnoticed.
        std::map<QString, double> tops;
        for (const report::DrawOp& op : laid.ops)
            tops[op.kind == report::DrawOp::Line ? QStringLiteral("rule") : op.text] = op.box.top();
        EXPECT_NEAR(tops.at("below"), 5 + c.shift, 1e-9) << c.what;
        EXPECT_NEAR(tops.at("chained"), 7 + c.shift, 1e-9) << c.what;
        EXPECT_NEAR(tops.at("fixed"), 7, 1e-9) << c.what;
        EXPECT_NEAR(tops.at("rule"), 9 + c.shift, 1e-9) << c.what;
    }
}

} // namespace
