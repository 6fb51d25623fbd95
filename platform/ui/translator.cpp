/*
 * Keeps the texts of registered controls in step with the current language. Registering a control
 * stores its texts and shows them at once in the language last applied; the dispatcher's listener
 * later runs apply(), which goes through the stored entries again in registration order. Entries
 * hold weak pointers, so a control may be destroyed between two switches.
 */
#include "ui/translator.h"

#include "ui/guard.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace ui {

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
        // A hint for an object that is neither an action nor a widget has nowhere to go and is
        // dropped.
        if (e.hint) {
            if (auto* a = qobject_cast<QAction*>(o)) {
                a->setToolTip(text);
                a->setStatusTip(text);
            } else if (auto* w = qobject_cast<QWidget*>(o)) {
                w->setToolTip(text);
            }
            return;
        }
        // The first matching cast wins. The plain QWidget test comes last because menus, buttons
        // and labels are widgets too. A widget of no listed class that is not a window gets the
        // text as a property named "text".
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
    // The listener captures this, so its id is kept for the destructor to remove it; otherwise a
    // later language change would call into a destroyed object.
    d->listenerId = dispatcher.addListener([this](int lang) { guarded([&] { apply(lang); }); });
}

// Reaches the dispatcher through the stored pointer, so the dispatcher must outlive this object.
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
