// Glyph tables and glyph runs: texts of Latin-1 characters are drawn as
// runs of cached glyphs instead of through Qt's text layout.  Internal to
// the report engine's painting.
#pragma once

#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <array>
#include <vector>

class QPainter;

namespace report {

// Glyphs of the Latin-1 characters in one font at one pixel size.  Kerning
// is off and these characters need no shaping, so a text made of them is
// its characters' glyphs side by side: drawn as a glyph run, it skips Qt's
// text layout, which costs more than the drawing itself.
struct GlyphTable {
    QRawFont raw;
    std::array<quint32, 256> glyph{}; // 0: draw through Qt's text layout
    std::array<double, 256> advance{}; // px; < 0 until first used
};

// The table of `font` at `pixelSize` device pixels, from a per-thread
// cache that holds at most kGlyphCacheSize tables (a viewer resized at page
// width asks for a new size each time).  A table stays valid until the next
// call.
inline constexpr std::size_t kGlyphCacheSize = 64;
GlyphTable* glyphTable(const QFont& font, double pixelSize);

// Glyph runs collected from texts of one font, colour and baseline and
// drawn as one: a row of a list goes to the device in a single call.
class GlyphRuns {
public:
    explicit GlyphRuns(QPainter& p) : p_(p) { }

    // Adds a text at `origin` (device pixels); false when the text has
    // characters the table does not cover (nothing is added then).
    bool add(GlyphTable* t, QPointF origin, const QString& text);
    void flush();

private:
    QPainter& p_;
    GlyphTable* table_ = nullptr;
    double baseline_ = 0;
    std::vector<quint32> glyphs_;
    std::vector<QPointF> positions_;
};

} // namespace report
