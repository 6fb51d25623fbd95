// The per-form translation component: switches captions and hints of
// registered controls when the language dispatcher's language changes.
#pragma once

#include "ui/language.h"

#include <memory>

class QObject;
class QWidget;

namespace ui {

// Translation component of a form (siLang_...).  Controls are registered with
// their texts per language; the component applies the dispatcher's language
// at once and again whenever it changes.  A caption goes to the window title
// of a window, to the text of a button, label, action, group box or line edit;
// a hint goes to the tool tip (and status tip of an action).  Controls that
// are destroyed are forgotten.  The component belongs to its creator (keep
// it as a member of the form); it stops following the dispatcher when it is
// destroyed, and a form destroyed before it leaves nothing dangling.
class FormTranslator {
public:
    explicit FormTranslator(QWidget* form, LanguageDispatcher& dispatcher = LanguageDispatcher::main());
    ~FormTranslator();
    FormTranslator(const FormTranslator&) = delete;
    FormTranslator& operator=(const FormTranslator&) = delete;

    void addCaption(QObject* control, Translations texts);
    void addHint(QObject* control, Translations texts);
    // Applies the given language now (normally called by the dispatcher).
    void apply(int language);
    int appliedLanguage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ui
