// Fonts and their measures, shared by layout and drawing (internal).
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <memory>
#include <string>

namespace report {

struct Font;

struct FontInfo {
    QFont font; // at the designed point size
    std::unique_ptr<QFontMetricsF> metrics; // measured at `dpi`
    double mmPerUnit = 0; // millimetres per metrics unit
    double lineHeight = 0; // mm
    double ascent = 0; // mm
    double spaceWidth = 0; // mm
    // Width of a text in mm: sums cached advances of Latin-1 characters
    // (kerning is off, so that is what gets drawn); other texts are measured.
    double width(const QString& s) const;
    mutable double latin1[256];
};

// Cached measures of a font; "Arial" resolves to Liberation Sans when the
// system has no Arial (the Liberation files are registered on first use).
const FontInfo& fontInfo(const Font& f);
QString resolveFamily(const std::string& family);

} // namespace report
