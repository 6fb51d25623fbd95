#include "ui/language.h"

#include <algorithm>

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
    if (lang == active_) return;
    active_ = lang;
    // Copy: a listener may add or remove listeners.
    auto listeners = listeners_;
    for (auto& [id, fn] : listeners)
        if (fn) fn(lang);
}

int LanguageDispatcher::addListener(std::function<void(int)> fn)
{
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void LanguageDispatcher::removeListener(int id)
{
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [id](const auto& p) { return p.first == id; }),
        listeners_.end());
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
