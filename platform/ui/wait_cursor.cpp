/*
 * Sets a cursor on construction and undoes it in the destructor, where application_ tells which of
 * the two kinds to undo.
 */
#include "ui/wait_cursor.h"

#include <QApplication>

namespace ui {

WaitCursor::WaitCursor() : application_(true) { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

WaitCursor::WaitCursor(QWidget* window, Qt::CursorShape shape) : window_(window)
{
    if (!window_) return;
    // Read before setCursor(), which sets this attribute itself; cursor() alone cannot tell an own
    // cursor from an inherited one.
    hadCursor_ = window_->testAttribute(Qt::WA_SetCursor);
    previous_ = window_->cursor();
    window_->setCursor(shape);
}

WaitCursor::~WaitCursor()
{
    if (application_) {
        QApplication::restoreOverrideCursor();
        return;
    }
    if (!window_) return;
    if (hadCursor_)
        window_->setCursor(previous_);
    else
        window_->unsetCursor();
}

} // namespace ui
