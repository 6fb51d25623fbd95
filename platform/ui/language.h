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
    // Qt's own dialogs and menus (print and file dialogs, the context menu of
    // text fields) follow it too: Qt's translations of the language are
    // loaded on every call, also when the language stays the same.
    void setActiveLanguage(int language);

    // Listeners are called with the new active language.  The id is for
    // removeListener; a listener must not outlive what it captures.  Late
    // listeners are called after all others, when every text has been
    // switched (for work on the texts' sizes).
    enum class Order { Normal, Late };
    int addListener(std::function<void(int)> fn, Order order = Order::Normal);
    void removeListener(int id);

private:
    LanguageDispatcher() = default;
    struct Listener {
        int id;
        Order order;
        std::function<void(int)> fn;
    };
    int active_ = LangPortuguese;
    int nextId_ = 1;
    std::vector<Listener> listeners_;
};

// Loads Qt's own translations ("qtbase_pt_BR", "qtbase_es"; English is Qt's
// built-in language) from Qt's translations folder for a language of the
// dispatcher and installs them in the application, in place of the ones
// loaded before.  Returns false when the language's file is missing or no
// application exists (Qt then speaks English).
bool loadQtTranslations(int language);
// The language whose Qt translations are installed (0 when none are).
int qtTranslationsLanguage();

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
