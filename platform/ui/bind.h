// Binding of window handlers: every handler bound through these helpers runs
// inside ui::guarded, so an exception never crosses the event loop.  Module
// windows bind all their handlers this way.
#pragma once

#include <functional>

class QAbstractButton;
class QAction;
class QEvent;
class QKeyEvent;
class QObject;
class QWidget;

namespace ui {

// Button click / menu action.  The connection lives as long as the sender.
void onClicked(QAbstractButton* button, std::function<void()> fn);
void onTriggered(QAction* action, std::function<void()> fn);

// Event filter on `target` for events of type `eventType` (a QEvent::Type).
// `fn` returns true to consume the event.  When `fn` fails the event is not
// consumed.  The filter object is a child of `target`.
QObject* onEvent(QObject* target, int eventType, std::function<bool(QEvent*)> fn);

// Shorthands.  onKeyPress's fn returns true to consume the key.
QObject* onKeyPress(QWidget* target, std::function<bool(QKeyEvent*)> fn);
QObject* onShow(QWidget* target, std::function<void()> fn);
QObject* onEnter(QWidget* target, std::function<void()> fn); // mouse enters
QObject* onLeave(QWidget* target, std::function<void()> fn); // mouse leaves
QObject* onFocusIn(QWidget* target, std::function<void()> fn);
QObject* onFocusOut(QWidget* target, std::function<void()> fn); // the control's exit handling
QObject* onClose(QWidget* target, std::function<void()> fn);

} // namespace ui
