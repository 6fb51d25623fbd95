// Language of the module's windows: the dispatcher that holds the active
// language (1 Portuguese, 2 Spanish, 3 English) and the texts of an item in
// the three languages.  The per-form translation component is in
// ui/translator.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {

enum Language : int { LangPortuguese = 1, LangSpanish = 2, LangEnglish = 3 };

// The module's language dispatcher (siLangDispatcher_Main).  Three languages
// in this order: "Portuguese", "Spanish", "English".  A value outside 1..3
// behaves as 1.
class LanguageDispatcher {
public:
    static LanguageDispatcher& main();

    static const std::vector<std::string>& languageNames();
    static int normalize(int language); // outside 1..3 -> 1

    int activeLanguage() const { return active_; }
    // Stores normalize(language) and notifies every listener when it changed.
    void setActiveLanguage(int language);

    // Listeners are called with the new active language.  The id is for
    // removeListener; a listener must not outlive what it captures.
    int addListener(std::function<void(int)> fn);
    void removeListener(int id);

private:
    LanguageDispatcher() = default;
    int active_ = LangPortuguese;
    int nextId_ = 1;
    std::vector<std::pair<int, std::function<void(int)>>> listeners_;
};

// Shorthands for the main dispatcher.
inline int activeLanguage() { return LanguageDispatcher::main().activeLanguage(); }
inline void setActiveLanguage(int language) { LanguageDispatcher::main().setActiveLanguage(language); }

// Texts of one item in the three languages, in dispatcher order.
struct Translations {
    std::string portuguese;
    std::string spanish;
    std::string english;
    const std::string& forLanguage(int language) const;
};

} // namespace ui
