// Message boxes of the module, through one service that tests can script.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {

enum class MsgIcon { None, Warning, Error, Information, Question };

enum MsgButton : int {
    BtnOk = 1,
    BtnCancel = 2,
    BtnYes = 4,
    BtnNo = 8,
    BtnAbort = 16,
    BtnRetry = 32,
    BtnIgnore = 64,
    BtnAll = 128,
    BtnNoToAll = 256,
    BtnYesToAll = 512,
    BtnHelp = 1024,
};
using MsgButtons = int;

enum class MsgResult { None, Ok, Cancel, Yes, No, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help };

// Shows a modal message box.  An empty title takes the standard caption of
// the icon in the module's language ("Warning", "Advertencia", ...); button
// captions follow the module's language too.
MsgResult messageBox(const std::string& text, const std::string& title, MsgIcon icon, MsgButtons buttons);

// The standard caption of an icon ("Warning", "Advertencia", ...; empty for
// no icon) and of a button in a language (1 Portuguese, 2 Spanish, 3 English;
// other values as 1).
std::string standardTitle(MsgIcon icon, int language);
std::string buttonCaption(MsgButton button, int language);

// Shorthands used all over the module.
inline void warning(const std::string& text, const std::string& title = {})
{
    messageBox(text, title, MsgIcon::Warning, BtnOk);
}
inline void errorBox(const std::string& text, const std::string& title = {})
{
    messageBox(text, title, MsgIcon::Error, BtnOk);
}
inline void information(const std::string& text, const std::string& title = {})
{
    messageBox(text, title, MsgIcon::Information, BtnOk);
}
inline bool confirm(const std::string& text, const std::string& title = {})
{
    return messageBox(text, title, MsgIcon::Question, BtnYes | BtnNo) == MsgResult::Yes;
}

struct ShownMessage {
    std::string text;
    std::string title; // as shown (after the language default was applied)
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = 0;
};

// Test scripting: while a script is installed no box is shown; every call is
// recorded and answered with the next queued answer (or the first button
// offered, Ok/Yes, when the queue is empty).
class MessageScript {
public:
    MessageScript(); // installs itself
    ~MessageScript(); // uninstalls
    void answer(MsgResult r) { answers_.push_back(r); }
    const std::vector<ShownMessage>& shown() const { return shown_; }
    void clear() { shown_.clear(); }
    // Optional hook run when a box would be shown (e.g. to inspect state).
    std::function<void(const ShownMessage&)> onShow;

    // internal
    MsgResult take(const ShownMessage& m);

private:
    std::vector<MsgResult> answers_;
    std::vector<ShownMessage> shown_;
};

} // namespace ui
