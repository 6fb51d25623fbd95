/*
 * Adapts plain callbacks to Qt signals and event filters so that each one runs under guarded().
 * Clicks and triggers become lambda connections; the event helpers all go through onEvent, which
 * creates a GuardedFilter parented to its target. Deleting the returned filter object ends that
 * binding before the target goes.
 */
#include "ui/bind.h"

#include "ui/guard.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {

// Owned by its target through the QObject parent, so the filter and the captures in fn_ are freed
// together with the target.
class GuardedFilter : public QObject {
public:
    GuardedFilter(QObject* target, int type, std::function<bool(QEvent*)> fn)
        : QObject(target), type_(type), fn_(std::move(fn))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->type() != type_) return false;
        // Stays false when fn_ throws, so the event still reaches the target.
        bool consume = false;
        guarded([&] { consume = fn_(event); });
        return consume;
    }

private:
    int type_;
    std::function<bool(QEvent*)> fn_;
};

// The callback cannot stop the event: the wrapper returns false, so a close or focus change goes
// on to the widget after fn.
QObject* onPlain(QWidget* target, QEvent::Type type, std::function<void()> fn)
{
    return onEvent(target, type, [fn = std::move(fn)](QEvent*) {
        fn();
        return false;
    });
}

} // namespace

void onClicked(QAbstractButton* button, std::function<void()> fn)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [fn = std::move(fn)](bool) { guarded(fn); });
}

void onTriggered(QAction* action, std::function<void()> fn)
{
    QObject::connect(action, &QAction::triggered, action, [fn = std::move(fn)](bool) { guarded(fn); });
}

QObject* onEvent(QObject* target, int eventType, std::function<bool(QEvent*)> fn)
{
    return new GuardedFilter(target, eventType, std::move(fn));
}

QObject* onKeyPress(QWidget* target, std::function<bool(QKeyEvent*)> fn)
{
    // The cast holds because the filter passes on only events of type KeyPress, which Qt delivers
    // as QKeyEvent.
    return onEvent(target, QEvent::KeyPress,
                   [fn = std::move(fn)](QEvent* e) { return fn(static_cast<QKeyEvent*>(e)); });
}

QObject* onShow(QWidget* target, std::function<void()> fn) { return onPlain(target, QEvent::Show, std::move(fn)); }
QObject* onEnter(QWidget* target, std::function<void()> fn) { return onPlain(target, QEvent::Enter, std::move(fn)); }
QObject* onLeave(QWidget* target, std::function<void()> fn) { return onPlain(target, QEvent::Leave, std::move(fn)); }
QObject* onFocusIn(QWidget* target, std::function<void()> fn)
{
    return onPlain(target, QEvent::FocusIn, std::move(fn));
}
QObject* onFocusOut(QWidget* target, std::function<void()> fn)
{
    return onPlain(target, QEvent::FocusOut, std::move(fn));
}
QObject* onClose(QWidget* target, std::function<void()> fn) { return onPlain(target, QEvent::Close, std::move(fn)); }

} // namespace ui
