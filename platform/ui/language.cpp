/*
 * Tells listeners about language changes and keeps Qt's own texts in step. setActiveLanguage
 * normalizes the code, has loadQtTranslations swap the translator when called on the main
 * dispatcher, and then runs Normal listeners before Late ones, each group in the order it was
 * added. One static record remembers the installed translator, its application and its language.
 */
#include "ui/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <algorithm>
#include <memory>

namespace ui {

LanguageDispatcher& LanguageDispatcher::main()
{
    static LanguageDispatcher d;
    return d;
}

const std::vector<std::string>& LanguageDispatcher::languageNames()
{
    static const std::vector<std::string> names{"Portuguese", "Spanish", "English"};
    return names;
}

int LanguageDispatcher::normalize(int language)
{
    return (language >= LangPortuguese && language <= LangEnglish) ? language : LangPortuguese;
}

void LanguageDispatcher::setActiveLanguage(int language)
{
    const int lang = normalize(language);
    // Done before the equality test, so a call with the unchanged language can still load the
    // texts once an application object exists.
    if (this == &main()) loadQtTranslations(lang);
    if (lang == active_) return;
    // Set before the calls, so a listener that sets the same language again returns early instead
    // of starting another round.
    active_ = lang;
    // Copy: a listener may add or remove listeners.
    auto listeners = listeners_;
    for (Order order : {Order::Normal, Order::Late})
        for (auto& l : listeners)
            if (l.order == order && l.fn) l.fn(lang);
}

int LanguageDispatcher::addListener(std::function<void(int)> fn, Order order)
{
    const int id = nextId_++;
    listeners_.push_back({id, order, std::move(fn)});
    return id;
}

void LanguageDispatcher::removeListener(int id)
{
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; }),
        listeners_.end());
}

namespace {

struct QtTranslations {
    std::unique_ptr<QTranslator> installed; // null for English
    QPointer<QCoreApplication> app; // where the translations are installed
    int language = 0;
};

QtTranslations& qtTranslations()
{
    static QtTranslations t;
    return t;
}

} // namespace

bool loadQtTranslations(int language)
{
    QtTranslations& t = qtTranslations();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    const int lang = LanguageDispatcher::normalize(language);
    if (t.app == app && t.language == lang) return true;
    if (t.installed && t.app == app) QCoreApplication::removeTranslator(t.installed.get());
    t.installed.reset();
    t.app = app;
    // The old translator is gone by now; if the load below fails, its language must not be
    // reported any more.
    t.language = 0;
    // Qt's source texts are English, so that language needs no file.
    const char* file = lang == LangSpanish ? "qtbase_es" : lang == LangEnglish ? nullptr : "qtbase_pt_BR";
    if (file) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QLatin1String(file), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
        QCoreApplication::installTranslator(translator.get());
        // installTranslator() does not take ownership; the static record keeps the object alive
        // while it is in use.
        t.installed = std::move(translator);
    }
    t.language = lang;
    return true;
}

int qtTranslationsLanguage()
{
    const QtTranslations& t = qtTranslations();
    return t.app && t.app == QCoreApplication::instance() ? t.language : 0;
}

const std::string& Translations::forLanguage(int language) const
{
    switch (LanguageDispatcher::normalize(language)) {
    case LangSpanish: return spanish;
    case LangEnglish: return english;
    default: return portuguese;
    }
}

} // namespace ui
