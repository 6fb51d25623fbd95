/*
 * Reads translated control texts from an INI file into one key-to-text table per language and
 * answers lookups from the table of the selected language. A lookup gives a translation only after
 * a load, a selection and an activation, in that order, since loading resets the other two.
 * loadLocalizerFrom does all three.
 */
#include "ui/localizer.h"

#include "text/strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace ui {

namespace {

std::string trim(const std::string& s) { return text::trimmed(s); }
std::string lower(const std::string& s) { return text::toLowerAscii(s); }

// Scans left to right and consumes both characters of a known pair, so an escaped backslash
// followed by n gives a backslash and an n, not a line break. An unknown pair or a lone backslash
// at the end stays as written.
std::string unescape(const std::string& v)
{
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            const char n = v[i + 1];
            if (n == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (n == 't') {
                out += '\t';
                ++i;
                continue;
            }
            if (n == '\\') {
                out += '\\';
                ++i;
                continue;
            }
        }
        out += v[i];
    }
    return out;
}

} // namespace

Localizer& Localizer::main()
{
    static Localizer l;
    return l;
}

void Localizer::clear()
{
    names_.clear();
    sections_.clear();
    selected_ = -1;
    active_ = false;
}

bool Localizer::load(const std::string& path)
{
    clear();
    QFile f(QString::fromStdString(path));
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
    std::string content = f.readAll().toStdString();
    // A UTF-8 byte order mark would keep a header on the first line from starting with '['. The
    // bytes are compared as unsigned because a signed char never equals 0xEF.
    if (content.size() >= 3 && static_cast<unsigned char>(content[0]) == 0xEF &&
        static_cast<unsigned char>(content[1]) == 0xBB && static_cast<unsigned char>(content[2]) == 0xBF)
        content.erase(0, 3);

    // Sections are kept by name (case ignored); the language list is the
    // [Languages] section in file order.
    std::map<std::string, std::map<std::string, std::string>> byLowerName;
    std::istringstream in(content);
    std::string line, section;
    bool inLanguages = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[' && t.back() == ']') {
            section = lower(trim(t.substr(1, t.size() - 2)));
            inLanguages = section == "languages";
            continue;
        }
        const size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(t.substr(0, eq));
        // Trimming comes before unescaping, so a line break or tab written as an escape at either
        // end of the value survives.
        const std::string value = unescape(trim(t.substr(eq + 1)));
        if (inLanguages) {
            if (!value.empty()) names_.push_back(value);
        } else if (!section.empty() && !key.empty()) {
            byLowerName[section].emplace(key, value); // first occurrence wins
        }
    }
    // Matched only after the whole file is read, as a language's section may stand before
    // [Languages]. A language without a section gets an empty table, so its lookups give the
    // defaults.
    for (const std::string& n : names_) {
        auto it = byLowerName.find(lower(n));
        sections_[n] = it != byLowerName.end() ? it->second : std::map<std::string, std::string>{};
    }
    return true;
}

int Localizer::selectLanguage(int index)
{
    // Handled apart because std::clamp needs a low bound no greater than the high one. With three
    // names, index 5 gives 2 and -4 gives 0.
    if (names_.empty())
        selected_ = -1;
    else
        selected_ = std::clamp(index, 0, static_cast<int>(names_.size()) - 1);
    return selected_;
}

std::string Localizer::text(const std::string& key, const std::string& defaultText) const
{
    if (!active_ || selected_ < 0 || selected_ >= static_cast<int>(names_.size())) return defaultText;
    auto sec = sections_.find(names_[selected_]);
    if (sec == sections_.end()) return defaultText;
    auto it = sec->second.find(key);
    return it == sec->second.end() ? defaultText : it->second;
}

std::string localizerFilePath()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("traducaodevexpress.ini"))
        .toStdString();
}

bool loadLocalizerFrom(Localizer& localizer, const std::string& path)
{
    // Checked before load(), which clears first: a missing file leaves the localizer's current
    // table and state alone.
    if (!QFileInfo::exists(QString::fromStdString(path))) return false;
    if (!localizer.load(path)) return false;
    localizer.selectLanguage(1);
    localizer.activate();
    return true;
}

} // namespace ui
