// Localizer of the standard control texts ("traducaodevexpress.ini").
//
// File format (UTF-8 INI, see README.md): a [Languages] section whose entries,
// in file order, name the languages (the value of each key=name line; keys
// are free); then one section per language name holding key=translated-text
// pairs.  Lines starting with ';' or '#' are comments; "\n" in a value is a
// line break.  A missing file is not an error: nothing is loaded.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ui {

class Localizer {
public:
    // The module's localizer (cxLocalizer); controls that have standard texts
    // ask it through text().
    static Localizer& main();

    // Reads the file; returns false (and keeps an empty table) when the file
    // does not exist or cannot be read.  Loading deactivates the localizer.
    bool load(const std::string& path);
    void clear();

    const std::vector<std::string>& languageNames() const { return names_; }
    int languageCount() const { return static_cast<int>(names_.size()); }

    // Selects the language at `index` (from 0) of the file's list; an index
    // past the end takes the last language, a negative one the first; with no
    // languages none is selected (-1).  Returns the selected index.
    int selectLanguage(int index);
    int selectedLanguage() const { return selected_; }

    void activate() { active_ = true; }
    void deactivate() { active_ = false; }
    bool active() const { return active_; }

    // The translated text of `key` in the selected language when the
    // localizer is active and the key is present; `defaultText` otherwise.
    std::string text(const std::string& key, const std::string& defaultText) const;

private:
    std::vector<std::string> names_;
    std::map<std::string, std::map<std::string, std::string>> sections_; // by language name
    int selected_ = -1;
    bool active_ = false;
};

// Path of "traducaodevexpress.ini" in the folder of the host executable.
std::string localizerFilePath();

// Start-up loading of the data module: when the file exists, load it, select
// the language at index 1 and activate.  Returns whether a file was loaded.
bool loadLocalizerFrom(Localizer& localizer, const std::string& path);

} // namespace ui
