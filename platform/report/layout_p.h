// Layout of a band's elements, as plain functions: wrapping texts at
// blanks, measuring how tall a band grows, placing texts in their elements
// (cut at the element's edges when wider; numbers made smaller instead) and
// cutting a band between two text lines.  Internal to the report engine;
// positions are in millimetres from the band's top left corner.
#pragma once

#include "report/elements.h"
#include "report/fonts_p.h"
#include "report/format.h"
#include "report/page.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace report::layout {

// A text or a band this much larger than its room still fits (mm); it
// absorbs the rounding of sums of font measures.
inline constexpr double kFitTolerance = 1e-6;
// Positions closer than this are the same position (mm).
inline constexpr double kSamePosition = 1e-9;
// Passes of cutAt(): each pass can only move the cut up, to a line start of
// one memo, which may split a line of another; a band rarely holds more than
// two memos side by side, so a few passes settle every cut.
inline constexpr int kCutPasses = 4;
// A number wider than its element is drawn smaller, in steps of
// 1/kNumberStepsPerPoint point (a bounded set of sizes keeps the font and
// glyph caches small), down to kMinNumberPoints.
inline constexpr int kNumberStepsPerPoint = 10;
inline constexpr double kMinNumberPoints = 4;

// Lines of `text` in a box `width` mm wide: words are kept whole, a word
// wider than the box has a line of its own; line breaks in the text start
// new lines; trailing empty lines are dropped (one line remains).
std::vector<QString> wrap(const QString& text, const FontInfo& fi, double width);

// How many lines of `lineHeight` a box of `boxHeight` shows: at least one.
std::size_t linesThatFit(double boxHeight, double lineHeight);

// Whether a text is a number as printed: an optional sign (or parentheses),
// digits grouped in threes by '.', ',', a blank or an apostrophe, and a
// decimal part after '.' or ','.  "1.234.567,890", "-0,5", "(1 234)" and
// "0042" are; "07/03/2024", "226 3250" and "12 kg" are not.
bool isFormattedNumber(const QString& text);

// One line of text placed in its element by the alignment, its top at
// `top`.  A number (`number`: a numeric field or a sum; or any text that
// isFormattedNumber()) is never cut: wider than its element, it is drawn
// at the largest smaller size, down to kMinNumberPoints, at which it fits,
// centred in the height of the design's line; when even that is too wide
// it is drawn whole at that size beyond the element, its alignment kept.
// Other memo and field texts stay inside their element: a text wider than
// the element carries a clip at the element's edges.
DrawOp placeText(const Element& e, const FontInfo& fi, const QString& text, double top, bool number = false);

// The lines of a stretching memo, where a band may be cut (a chart is one
// line: a band is never cut inside it).
struct MemoLines {
    double top = 0;
    double lineHeight = 0;
    int count = 0;
};

// Largest cut at or before `want` (mm from the band top) that splits no
// memo line.
double cutAt(const std::vector<MemoLines>& memos, double want);

// Height of a band as printed (its design height, more when a stretching
// memo needs it, 0 when hidden) and where it may be cut: between the lines
// of its stretching memos, outside its charts.
struct BandSize {
    double height = 0;
    std::vector<MemoLines> memos;
};

// A band laid out: its size and its drawing operations.
struct LaidBand : BandSize {
    std::vector<DrawOp> ops;
};

// The text an element shows in the current row (empty for non-text
// elements), and whether it prints a number (a numeric field, a sum).
struct ElementText {
    ElementText() = default;
    ElementText(QString t, bool n = false) : text(std::move(t)), number(n) { }
    QString text;
    bool number = false;
};
using TextOf = std::function<ElementText(const Element&)>;

// Measures a band without laying out anything but its stretching memos.
BandSize measure(const Band& b, const TextOf& textOf);

// Lays a band out; full-width lines span `printableWidth`; charts print
// their numbers with the separators of `format`.
LaidBand lay(const Band& b, const TextOf& textOf, double printableWidth, const FormatSettings& format = {});

// The drawing of a chart element, its box's top at `top` (band coordinates).
std::vector<DrawOp> layChart(const Element& e, const Chart& c, double top, const FormatSettings& format);

// Moves the operations of `l` that start between `from` and `to` (band
// coordinates) onto `page`, the band's `from` at (`x`, `y`).
void moveOnto(LaidBand& l, std::vector<DrawOp>& page, double x, double y, double from, double to);

} // namespace report::layout
