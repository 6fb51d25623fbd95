// The parts of a band report's design: elements (what they are: labels,
// fields, sums, memos, lines, shapes, pictures, check boxes, variables,
// charts), the bands that hold them, groups and the page setup.
// Positions and sizes are in millimetres from the band's top left corner;
// font sizes are in points.  report/report.h shows how a report is declared.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QImage;

namespace report {

enum class Align { Left, Center, Right };

struct Font {
    std::string family = "Arial"; // "Arial" prints as Liberation Sans
    double size = 8; // points
    bool bold = false;
    bool italic = false;
};

enum class SystemVariable { PrintDateTime, PrintDate, PrintTime, PageNumber, PageCount, PageNofM };
enum class CalcKind { Sum, Count };

struct Group;

// What an element is: one description per kind.

struct Label { // fixed text
    std::string text;
};

struct DataText { // a field of the current row
    std::string field;
    std::string format; // numeric pattern, e.g. "#,0.000;-#,0.000"
    bool blankWhenZero = false; // empty when the value is 0
};

struct Calc { // sum or count of a field over a group or the report
    std::string field; // summed field; rows are counted whatever it holds
    CalcKind kind = CalcKind::Sum;
    const Group* group = nullptr; // restarts at this group's header; none: the whole report
    std::string format;
    bool blankWhenZero = false;
};

struct Memo { // multi-line text; wraps at blanks
    std::string text; // printed when no field is named
    std::string field;
    bool stretch = true; // grows downwards with its text (else cut to its height)
};

struct Line { // horizontal rule at the element's top; vertical when its width is 0
    double weight = 0.75; // points
    bool fullWidth = false; // spans the printable width whatever the element's box
};

struct Shape { // filled rectangle, no border
    std::uint32_t fill = 0xFFFFFF;
};

struct Picture { // stretched into the element's box
    std::shared_ptr<const QImage> image; // nothing is drawn when empty
    // From encoded bytes (PNG, BMP, JPEG...); empty or unreadable bytes give no picture.
    static Picture fromData(const std::string& bytes);
};

struct CheckBox { // a square box at the element's left edge, centred in its height,
    // smaller than the element; a tick when checked
    bool checked = false;
};

struct Variable { // print date/time, page number, "page N of M"
    SystemVariable which = SystemVariable::PageNumber;
    std::string format; // date/time format; empty: the report's default for `which`
};

// One series of a chart: a segment of every bar.
struct ChartSeries {
    std::string name; // legend text
    std::uint32_t color = 0x4472C4; // fill (0xRRGGBB)
    std::vector<double> values; // one per category; missing ones count as 0
};

// Horizontal bars, drawn as vectors in the element's box: one place per
// category, top to bottom, its name on the left; stacked, one bar a place
// with the series' values side by side from 0 (positive ones to the right,
// negative ones to the left) and the bar's sum after its end; or not, one
// bar a series in the place, one under another in the series' order, from
// 0 to its value, the value after its end.  A value axis with its ticks
// under the bars and a legend of the series under the axis; a title, when
// given, over it all (the element's font, bold, two points larger).  Texts
// in the element's font and colour, numbers with the report's separators.
// A band is never cut inside a chart: one that does not fit where the page
// ends goes whole to the next page, with its title.
struct Chart {
    std::vector<std::string> categories;
    std::vector<ChartSeries> series;
    std::string format; // numeric pattern of the bar sums (empty: up to 15 digits)
    std::string axisFormat; // numeric pattern of the axis ticks (empty: as `format`)
    bool stacked = true;
    std::string title;
};

using Content = std::variant<Label, DataText, Calc, Memo, Line, Shape, Picture, CheckBox, Variable, Chart>;

// A text wider than its element is cut at the element's edges (memos,
// fields, sums) or runs on past them (labels, variables).  A number (a
// numeric field, a sum, or any text that reads as a formatted number, such
// as "-1.234.567,890") is never cut: it is drawn at the largest smaller
// size that fits, down to 4 pt, in its alignment and centred on its line;
// when even 4 pt is too wide it is drawn whole at 4 pt beyond the element.
struct Element {
    std::string name; // for before-print handlers
    double left = 0, top = 0, width = 0;
    double height = 0; // 0: one line of the font (text elements)
    Font font;
    Align align = Align::Left;
    bool visible = true;
    std::uint32_t color = 0x000000; // text and line colour (0xRRGGBB)
    Content content;

    // Moves the element down by as much as the named element above it on
    // the same band (a stretching memo, or an element moved itself) has
    // moved or grown.
    std::string shiftRelativeTo;

    template <typename K> bool is() const { return std::holds_alternative<K>(content); }
    // The element's description as kind K; std::logic_error naming the
    // element when it is of another kind.
    template <typename K> K& as()
    {
        if (K* k = std::get_if<K>(&content)) return *k;
        wrongKind();
    }
    template <typename K> const K& as() const { return const_cast<Element*>(this)->as<K>(); }

private:
    [[noreturn]] void wrongKind() const;
};

class Band {
public:
    double height = 0; // design height; grows with stretching memos
    bool visible = true;
    // Printed from the top of a new page (under the page header) unless the
    // page has printed nothing under its header yet.
    bool newPage = false;
    // Called before each printing of the band (also while pages are being
    // counted); it may change element texts, visibility and check states.
    std::function<void(Band&)> beforePrint;
    // Not empty: every place where the band prints is a page area of this
    // name with the rows it stands for (report/page.h), which a viewer can
    // offer to open.
    std::string pick;

    Element& add(Element e);
    Element* find(std::string_view name);
    Element& operator[](std::string_view name); // throws std::out_of_range
    std::deque<Element>& elements() { return elements_; }
    const std::deque<Element>& elements() const { return elements_; }

private:
    std::deque<Element> elements_;
};

struct Group {
    std::string field; // the group breaks when this field changes
    std::string outlineField; // text of the group's outline node (default: field)
    Band header, footer;
    bool keepHeaderWithDetail = true; // no header alone at the foot of a page
};

struct PageSetup {
    double width = 210, height = 297; // A4 portrait
    double marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    double printableWidth() const { return width - marginLeft - marginRight; }
    double printableHeight() const { return height - marginTop - marginBottom; }
};

} // namespace report
