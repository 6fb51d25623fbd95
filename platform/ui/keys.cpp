/*
 * Gives forms a first look at key presses and supplies rules to apply there. installKeyPreview
 * attaches one filter object to the form's widget tree; its callback can pass the key to
 * enterAsNextField, which sorts the focused control by enterKindOf and then moves the focus with
 * focusNextField, steps a grid's column, or leaves the key alone. Separately, keepOnlyCharacters
 * filters a field's text after user edits.
 */
#include "ui/keys.h"

#include "ui/data_grid.h"
#include "ui/guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace ui {

namespace {

class KeyPreview : public QObject {
public:
    KeyPreview(QWidget* form, std::function<bool(QWidget*, QKeyEvent*)> fn)
        : QObject(form), form_(form), fn_(std::move(fn))
    {
        watch(form);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            // ChildAdded can come while the child is still under construction, so nothing beyond
            // QWidget is assumed of it.
            if (child && child->isWidgetType()) watch(static_cast<QWidget*>(child));
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        // A key that a control ignores travels on to its parents; preview it
        // once, where it was first delivered: at the focused control, or at
        // the form when no control of the form has the focus.
        QWidget* fw = QApplication::focusWidget();
        const bool focusInForm = fw && (fw == form_ || form_->isAncestorOf(fw));
        QWidget* target = nullptr;
        if (focusInForm && watched == fw)
            target = fw;
        else if (!focusInForm && watched == form_)
            target = form_;
        if (!target) return false;
        bool swallow = false;
        guarded([&] { swallow = fn_(target, static_cast<QKeyEvent*>(event)); });
        return swallow;
    }

private:
    void watch(QWidget* w)
    {
        w->removeEventFilter(this);
        w->installEventFilter(this);
        // Descendants that were added before this widget joined the form sent their ChildAdded to
        // a parent not yet watched.
        for (QObject* c : w->children())
            if (c->isWidgetType()) watch(static_cast<QWidget*>(c));
    }

    QWidget* form_;
    std::function<bool(QWidget*, QKeyEvent*)> fn_;
};

// A control with a focus proxy is passed over, since setFocus() on it would hand the focus to the
// proxy.
bool tabStop(QWidget* w, QWidget* window)
{
    return w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) &&
        !w->focusProxy();
}

} // namespace

QObject* installKeyPreview(QWidget* form, std::function<bool(QWidget*, QKeyEvent*)> fn)
{
    return new KeyPreview(form, std::move(fn));
}

EnterKind enterKindOf(const QWidget* control)
{
    if (!control) return EnterKind::Field;
    // DataGrid is itself a QAbstractItemView and has to be tested before that class.
    if (qobject_cast<const DataGrid*>(control)) return EnterKind::DataGrid;
    if (qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control)) return EnterKind::Memo;
    if (qobject_cast<const QAbstractItemView*>(control)) return EnterKind::ItemView;
    return EnterKind::Field;
}

void focusNextField(QWidget* form, bool forward)
{
    QWidget* window = form->window();
    QWidget* start = QApplication::focusWidget();
    if (!start || start->window() != window) start = window;
    QWidget* w = start;
    // The focus chain is circular; walking it once visits every control.
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // Back at the start, no other tab stop was found, and the focus stays where it is.
        if (!w || w == start) break;
        if (tabStop(w, window)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool enterAsNextField(QWidget* form, QWidget* focused, const QKeyEvent* key, EnterOptions options)
{
    if (!key || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)) return false;
    // Shift is not in the mask, so Shift+Enter acts like Enter and moves forward too.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (enterKindOf(focused)) {
    case EnterKind::DataGrid: {
        auto* grid = static_cast<DataGrid*>(focused);
        const int n = grid->columnCount();
        if (n > 0) {
            // With 3 columns, column 1 goes to 2 and column 2 wraps to 0.
            const int next = grid->selectedColumn() + 1;
            grid->setSelectedColumn(next >= n ? 0 : next);
        }
        return false;
    }
    case EnterKind::Memo: return false;
    case EnterKind::ItemView:
        if (options.leaveItemViewsAlone) return false;
        [[fallthrough]];
    case EnterKind::Field: focusNextField(form, true); return true;
    }
    return false;
}

void clearActiveControl(QWidget* form)
{
    QWidget* fw = QApplication::focusWidget();
    if (fw && fw->window() == form->window()) fw->clearFocus();
}

void keepOnlyCharacters(QLineEdit* field, std::function<bool(QChar)> accepts)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field, accepts = std::move(accepts)](const QString& text) {
        guarded([&] {
            // If letters are refused, 12a3 with the caret at 3 becomes 123 with the caret at 2, as
            // one dropped character stood before it.
            const int caret = field->cursorPosition();
            QString kept;
            int keptBeforeCaret = 0;
            for (int i = 0; i < text.size(); ++i) {
                if (!accepts(text[i])) continue;
                kept += text[i];
                if (i < caret) ++keptBeforeCaret;
            }
            if (kept == text) return;
            // setText() does not emit textEdited, so this handler is not entered again; it does
            // reset the modified flag and move the caret, hence the two calls that follow.
            field->setText(kept);
            field->setCursorPosition(keptBeforeCaret);
            field->setModified(true);
        });
    });
}

} // namespace ui
