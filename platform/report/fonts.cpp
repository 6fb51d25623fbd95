/*
 * Turns a requested font into a Qt font with its measures in millimetres. A lookup goes through
 * the cache in fontInfo first; on a miss the family name is resolved, after the Liberation Sans
 * files have been registered if that family is absent, and the font is measured on a tiny
 * in-memory image. FontInfo::width then fills in character advances as texts ask for them.
 */
#include "report/fonts_p.h"

#include "report/elements.h"

#include <QDir>
#include <QFontDatabase>
#include <QImage>

#include <map>
#include <mutex>
#include <vector>

namespace report {

namespace {

const char* const kLiberationDir = "/usr/share/fonts/truetype/liberation";

void ensureLiberation()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (QFontDatabase::families().contains(QStringLiteral("Liberation Sans"))) return;
        QDir dir(QString::fromLatin1(kLiberationDir));
        for (const QString& f : dir.entryList({QStringLiteral("LiberationSans-*.ttf")}, QDir::Files))
            QFontDatabase::addApplicationFont(dir.filePath(f));
    });
}

} // namespace

QString resolveFamily(const std::string& family)
{
    ensureLiberation();
    // Answers are remembered per requested spelling, so a family added to the system later does
    // not change one already resolved.
    static std::map<std::string, QString> resolved;
    auto it = resolved.find(family);
    if (it != resolved.end()) return it->second;
    QString name = QString::fromStdString(family);
    const QStringList known = QFontDatabase::families();
    QString use = name;
    // An installed family wins, whatever its case. Otherwise "Helvetica" becomes Liberation Sans,
    // while a name outside the lists below is returned unchanged.
    if (!known.contains(name, Qt::CaseInsensitive)) {
        const QString lower = name.toLower();
        if (lower == "arial" || lower == "helvetica" || lower == "ms sans serif" || lower.isEmpty())
            use = QStringLiteral("Liberation Sans");
        else if (lower == "times new roman" || lower == "times")
            use = QStringLiteral("Liberation Serif");
        else if (lower == "courier new" || lower == "courier")
            use = QStringLiteral("Liberation Mono");
    }
    resolved.emplace(family, use);
    return use;
}

const FontInfo& fontInfo(const Font& f)
{
    // Asked for every text element of every band printed: a report has a
    // handful of fonts, so a short list searched from the last one used
    // beats building a key each time.
    struct Entry {
        Font font;
        // Held by pointer so that references handed out by fontInfo stay valid when the vector
        // grows and moves its entries.
        std::unique_ptr<FontInfo> info;
    };
    static std::vector<Entry> cache;
    static std::size_t lastUsed = 0;
    auto same = [&](const Font& a) {
        return a.size == f.size && a.bold == f.bold && a.italic == f.italic && a.family == f.family;
    };
    if (lastUsed < cache.size() && same(cache[lastUsed].font)) return *cache[lastUsed].info;
    for (std::size_t i = 0; i < cache.size(); ++i)
        if (same(cache[i].font)) {
            lastUsed = i;
            return *cache[i].info;
        }

    // Measured on a 720 dpi image without hinting: fractional advances that
    // match what the PDF and the printer get.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(28346);
        img.setDotsPerMeterY(28346);
        return img;
    }();
    auto info = std::make_unique<FontInfo>();
    QFont font(resolveFamily(f.family));
    // A zero or negative size is measured as 8 pt, but the cache entry keeps the size that was
    // asked for.
    font.setPointSizeF(f.size > 0 ? f.size : 8);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    info->font = font;
    info->metrics = std::make_unique<QFontMetricsF>(font, &device);
    // At 720 dpi a unit is 25.4 / 720, about 0.0353 mm, so a 10 pt font is 100 units or 3.53 mm.
    info->mmPerUnit = 25.4 / device.logicalDpiY();
    info->lineHeight = info->metrics->height() * info->mmPerUnit;
    info->ascent = info->metrics->ascent() * info->mmPerUnit;
    info->spaceWidth = info->metrics->horizontalAdvance(QLatin1Char(' ')) * info->mmPerUnit;
    // Negative marks an advance not yet measured; zero could be a real width.
    for (double& w : info->latin1) w = -1;
    const FontInfo& ref = *info;
    cache.push_back({f, std::move(info)});
    lastUsed = cache.size() - 1;
    return ref;
}

double FontInfo::width(const QString& s) const
{
    double w = 0;
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        // One character beyond Latin-1 discards the partial sum and has the whole text measured at
        // once.
        if (u >= 256) return metrics->horizontalAdvance(s) * mmPerUnit;
        double& a = latin1[u];
        if (a < 0) a = metrics->horizontalAdvance(ch) * mmPerUnit;
        w += a;
    }
    return w;
}

} // namespace report
