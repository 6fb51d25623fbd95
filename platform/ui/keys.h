// Keyboard behaviour of the module's forms: key preview (the form sees every
// key before the focused control) and Enter as the next field.
#pragma once

#include <functional>

class QChar;
class QKeyEvent;
class QLineEdit;
class QObject;
class QWidget;

namespace ui {

// Installs an event filter on `form` and every descendant widget, present and
// added later.  `fn` is called, inside ui::guarded, for every key press that
// reaches one of them (the focused control being `target`) before the control
// sees it; returning true swallows the key.  The filter is a child of `form`.
QObject* installKeyPreview(QWidget* form, std::function<bool(QWidget* target, QKeyEvent* key)> fn);

// Kinds of control for the Enter rule.
enum class EnterKind {
    Field, // plain control: Enter is swallowed, focus moves as Tab would
    DataGrid, // ui::DataGrid: selected column moves right (wrapping), grid still gets Enter
    Memo, // multi-line text: Enter reaches the control
    ItemView, // other item views (a grid "site"): Enter reaches the control
};
EnterKind enterKindOf(const QWidget* control);

struct EnterOptions {
    // When false, other item views are handled as plain fields (the report
    // form base does not exempt them).
    bool leaveItemViewsAlone = true;
};

// The Enter rule for a key that the form previewed.  `form` is the window,
// `focused` the control that has the focus (may be null).  Returns true when
// the key must be swallowed.  Keys other than Enter/Return return false.
bool enterAsNextField(QWidget* form, QWidget* focused, const QKeyEvent* key, EnterOptions options = {});

// Moves the focus to the next control in tab order inside `form`, wrapping
// from the last to the first, as the Tab key does.
void focusNextField(QWidget* form, bool forward = true);

// The characters a field takes, for text the user pastes, drops or types:
// after every such edit the characters that `accepts` refuses are dropped
// (as a key filter discards a refused key) and the caret keeps its place
// among the characters kept.  Text set by the program is left as it is.
void keepOnlyCharacters(QLineEdit* field, std::function<bool(QChar)> accepts);

// Takes the focus away from the focused control of `form` (the control's
// exit handling runs); the form keeps the focus itself.
void clearActiveControl(QWidget* form);

} // namespace ui
