/*
 * Shows message boxes with titles and button captions in the active language, or hands them to an
 * installed script. messageBox first settles the title and the buttons, so a script records what a
 * user would have seen. Without a script it builds a Qt box from the button table and maps the
 * clicked button back to a result.
 */
#include "ui/messages.h"

#include "ui/application.h"
#include "ui/language.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <array>

namespace ui {

namespace {

// Returned by reference so that the script's constructor and destructor can write the pointer.
// Null means real boxes are shown.
MessageScript*& scriptSlot()
{
    static MessageScript* s = nullptr;
    return s;
}

const Translations& iconTitle(MsgIcon icon)
{
    static const Translations warning{"Warning", "Advertencia", "Warning"};
    static const Translations error{"Error", "Error", "Error"};
    static const Translations info{"Information", "Información", "Information"};
    static const Translations confirm{"Confirm", "Confirmar", "Confirm"};
    static const Translations none{"", "", ""};
    switch (icon) {
    case MsgIcon::Warning: return warning;
    case MsgIcon::Error: return error;
    case MsgIcon::Information: return info;
    case MsgIcon::Question: return confirm;
    case MsgIcon::None: break;
    }
    return none;
}

struct ButtonInfo {
    MsgButton bit;
    MsgResult result;
    Translations caption;
    QMessageBox::ButtonRole role;
};

// Buttons in the order they are laid out, with their captions by language.
const std::array<ButtonInfo, 11>& buttonTable()
{
    static const std::array<ButtonInfo, 11> t{{
        {BtnYes, MsgResult::Yes, {"&Yes", "&Sí", "&Yes"}, QMessageBox::YesRole},
        {BtnNo, MsgResult::No, {"&No", "&No", "&No"}, QMessageBox::NoRole},
        {BtnOk, MsgResult::Ok, {"OK", "OK", "OK"}, QMessageBox::AcceptRole},
        {BtnCancel, MsgResult::Cancel, {"Cancel", "Cancelar", "Cancel"}, QMessageBox::RejectRole},
        {BtnAbort, MsgResult::Abort, {"&Abort", "&Abortar", "&Abort"}, QMessageBox::RejectRole},
        {BtnRetry, MsgResult::Retry, {"&Retry", "&Reintente", "&Retry"}, QMessageBox::AcceptRole},
        {BtnIgnore, MsgResult::Ignore, {"&Ignore", "&Pasar por alto", "&Ignore"}, QMessageBox::AcceptRole},
        {BtnAll, MsgResult::All, {"&All", "&Todo", "&All"}, QMessageBox::YesRole},
        {BtnNoToAll, MsgResult::NoToAll, {"N&o to All", "N&o a todo", "N&o to All"}, QMessageBox::NoRole},
        {BtnYesToAll, MsgResult::YesToAll, {"Yes to &All", "Sí &a todo", "Yes to &All"}, QMessageBox::YesRole},
        {BtnHelp, MsgResult::Help, {"&Help", "&Ayudar", "&Help"}, QMessageBox::HelpRole},
    }};
    return t;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

std::string standardTitle(MsgIcon icon, int language) { return iconTitle(icon).forLanguage(language); }

std::string buttonCaption(MsgButton button, int language)
{
    for (const auto& b : buttonTable())
        if (b.bit == button) return b.caption.forLanguage(language);
    return {};
}

MsgResult messageBox(const std::string& text, const std::string& title, MsgIcon icon, MsgButtons buttons)
{
    const int lang = activeLanguage();
    // A call without buttons still needs a way to close the box, and a script sees BtnOk as well.
    if (buttons == 0) buttons = BtnOk;
    ShownMessage m;
    m.text = text;
    m.title = title.empty() ? standardTitle(icon, lang) : title;
    m.icon = icon;
    m.buttons = buttons;

    // Leaves before any widget is looked up or built.
    if (MessageScript* s = scriptSlot()) return s->take(m);

    // A modal window comes first, so that the box belongs to the dialog the user is in; the
    // application's handle window is the last resort.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    if (!parent) parent = Application::instance().handleWindow();
    QMessageBox box(qtIcon(icon), QString::fromStdString(m.title), QString::fromStdString(text), QMessageBox::NoButton,
                    parent);
    std::vector<std::pair<QAbstractButton*, MsgResult>> made;
    QPushButton* cancelButton = nullptr;
    for (const auto& b : buttonTable()) {
        if (!(buttons & b.bit)) continue;
        QPushButton* pb = box.addButton(QString::fromStdString(b.caption.forLanguage(lang)), b.role);
        made.emplace_back(pb, b.result);
        // Esc and the close box stand for Cancel when it is offered, otherwise for No. With Yes,
        // No and Cancel the test skips No, although it comes earlier in the table.
        if (b.bit == BtnCancel || (b.bit == BtnNo && !(buttons & BtnCancel))) cancelButton = pb;
    }
    // The first button added answers Enter: for BtnYes | BtnNo (12) that is Yes. The cast holds
    // because each stored pointer came from addButton as a QPushButton.
    if (!made.empty()) box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
    if (cancelButton)
        box.setEscapeButton(cancelButton);
    else if (made.size() == 1)
        box.setEscapeButton(made.front().first);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [btn, res] : made)
        if (btn == clicked) return res;
    // Reached when the box ended without one of the buttons made here being clicked.
    return MsgResult::Cancel;
}

// The newest script takes over from one installed earlier.
MessageScript::MessageScript() { scriptSlot() = this; }

MessageScript::~MessageScript()
{
    // A script that has been replaced must not remove its successor. When the current one goes,
    // the slot becomes empty; an earlier script is not put back.
    if (scriptSlot() == this) scriptSlot() = nullptr;
}

MsgResult MessageScript::take(const ShownMessage& m)
{
    shown_.push_back(m);
    // Runs before the queue is read, so the hook can still queue the answer for this very message.
    if (onShow) onShow(m);
    if (!answers_.empty()) {
        MsgResult r = answers_.front();
        answers_.erase(answers_.begin());
        return r;
    }
    // Order of the fallback answers, which differs from the layout order: Ok comes before Yes, and
    // Retry before Abort. Buttons 12 (Yes and No) give Yes; 10 (Cancel and No) give No.
    static const std::array<std::pair<MsgButton, MsgResult>, 11> preference{{
        {BtnOk, MsgResult::Ok},
        {BtnYes, MsgResult::Yes},
        {BtnYesToAll, MsgResult::YesToAll},
        {BtnAll, MsgResult::All},
        {BtnRetry, MsgResult::Retry},
        {BtnIgnore, MsgResult::Ignore},
        {BtnAbort, MsgResult::Abort},
        {BtnNo, MsgResult::No},
        {BtnNoToAll, MsgResult::NoToAll},
        {BtnCancel, MsgResult::Cancel},
        {BtnHelp, MsgResult::Help},
    }};
    for (const auto& [bit, res] : preference)
        if (m.buttons & bit) return res;
    return MsgResult::Ok;
}

} // namespace ui
