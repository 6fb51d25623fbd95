#include "ui/language.h"

#include "ui/guard.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTranslator>
#include <QVariant>
#include <QWidget>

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
    if (this == &main()) loadQtTranslations(lang);
    if (lang == active_) return;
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
    t.language = 0;
    const char* file = lang == LangSpanish ? "qtbase_es" : lang == LangEnglish ? nullptr : "qtbase_pt_BR";
    if (file) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QLatin1String(file), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
        QCoreApplication::installTranslator(translator.get());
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

struct FormTranslator::Impl {
    struct Entry {
        QPointer<QObject> control;
        Translations texts;
        bool hint = false;
    };
    LanguageDispatcher* dispatcher = nullptr;
    QPointer<QWidget> form;
    std::vector<Entry> entries;
    int listenerId = 0;
    int applied = 0;

    void applyEntry(const Entry& e, int language)
    {
        QObject* o = e.control.data();
        if (!o) return;
        const QString text = QString::fromStdString(e.texts.forLanguage(language));
        if (e.hint) {
            if (auto* a = qobject_cast<QAction*>(o)) {
                a->setToolTip(text);
                a->setStatusTip(text);
            } else if (auto* w = qobject_cast<QWidget*>(o)) {
                w->setToolTip(text);
            }
            return;
        }
        if (auto* a = qobject_cast<QAction*>(o))
            a->setText(text);
        else if (auto* m = qobject_cast<QMenu*>(o))
            m->setTitle(text);
        else if (auto* b = qobject_cast<QAbstractButton*>(o))
            b->setText(text);
        else if (auto* l = qobject_cast<QLabel*>(o))
            l->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(o))
            g->setTitle(text);
        else if (auto* le = qobject_cast<QLineEdit*>(o))
            le->setText(text);
        else if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow())
            w->setWindowTitle(text);
        else
            o->setProperty("text", text);
    }
};

FormTranslator::FormTranslator(QWidget* form, LanguageDispatcher& dispatcher) : d(std::make_unique<Impl>())
{
    d->dispatcher = &dispatcher;
    d->form = form;
    d->applied = dispatcher.activeLanguage();
    d->listenerId = dispatcher.addListener([this](int lang) { guarded([&] { apply(lang); }); });
}

FormTranslator::~FormTranslator() { d->dispatcher->removeListener(d->listenerId); }

void FormTranslator::addCaption(QObject* control, Translations texts)
{
    d->entries.push_back({control, std::move(texts), false});
    d->applyEntry(d->entries.back(), d->applied);
}

void FormTranslator::addHint(QObject* control, Translations texts)
{
    d->entries.push_back({control, std::move(texts), true});
    d->applyEntry(d->entries.back(), d->applied);
}

void FormTranslator::apply(int language)
{
    d->applied = LanguageDispatcher::normalize(language);
    d->entries.erase(
        std::remove_if(d->entries.begin(), d->entries.end(), [](const Impl::Entry& e) { return e.control.isNull(); }),
        d->entries.end());
    for (const auto& e : d->entries) d->applyEntry(e, d->applied);
}

int FormTranslator::appliedLanguage() const { return d->applied; }

} // namespace ui
