// Glyph tables per font and size, and glyph runs drawn in one call.
#include "report/glyphs_p.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QPainter>
#include <QThread>

#include <map>
#include <memory>
#include <utility>

namespace report {

namespace {

using GlyphCache = std::map<std::pair<QString, double>, std::unique_ptr<GlyphTable>>;

GlyphCache& glyphCache()
{
    // Per thread (font engines are), and emptied with the application,
    // before the font system goes.
    thread_local GlyphCache cache;
    thread_local bool registered = false;
    if (!registered) {
        registered = true;
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            qAddPostRoutine([] { glyphCache().clear(); });
    }
    return cache;
}

} // namespace

GlyphTable* glyphTable(const QFont& font, double pixelSize)
{
    GlyphCache& cache = glyphCache();
    auto key = std::make_pair(font.key(), pixelSize);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    if (cache.size() >= kGlyphCacheSize) cache.clear();
    auto t = std::make_unique<GlyphTable>();
    t->advance.fill(-1);
    t->raw = QRawFont::fromFont(font);
    if (t->raw.isValid()) t->raw.setPixelSize(pixelSize);
    if (t->raw.isValid()) {
        // Controls, the soft hyphen (shown only at a break) and DEL stay
        // with the text layout, as do characters the font has no glyph for.
        for (char16_t u = 0x20; u < 0x100; ++u) {
            if (u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0xAD) continue;
            const QChar ch(u);
            quint32 g = 0;
            int n = 1;
            if (t->raw.glyphIndexesForChars(&ch, 1, &g, &n) && n == 1) t->glyph[u] = g;
        }
    }
    GlyphTable* ref = t.get();
    cache.emplace(std::move(key), std::move(t));
    return ref;
}

bool GlyphRuns::add(GlyphTable* t, QPointF origin, const QString& text)
{
    if (!t || !t->raw.isValid()) return false;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 0x100 || t->glyph[u] == 0) return false;
    }
    if (table_ && (table_ != t || baseline_ != origin.y())) flush();
    table_ = t;
    baseline_ = origin.y();
    double x = origin.x();
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        const quint32 g = t->glyph[u];
        double& a = t->advance[u];
        if (a < 0) {
            QPointF adv;
            t->raw.advancesForGlyphIndexes(&g, &adv, 1, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
            a = adv.x();
        }
        glyphs_.push_back(g);
        positions_.emplace_back(x, baseline_);
        x += a;
    }
    return true;
}

void GlyphRuns::flush()
{
    if (!glyphs_.empty()) {
        QGlyphRun run;
        run.setRawFont(table_->raw);
        run.setRawData(glyphs_.data(), positions_.data(), static_cast<int>(glyphs_.size()));
        p_.drawGlyphRun(QPointF(0, 0), run);
        glyphs_.clear();
        positions_.clear();
    }
    table_ = nullptr;
}

} // namespace report
