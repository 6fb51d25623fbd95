// ui::WaitCursor: the wait cursor for as long as the object lives, given
// back whatever the way out of the scope, an exception included.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>

namespace ui {

class WaitCursor {
public:
    // Over the whole application: Qt::WaitCursor as the application's
    // override cursor, restored when the object goes (guards nest).
    WaitCursor();
    // Over one window only: `shape` becomes the window's cursor, and the
    // window gets back the cursor it had (its own, or none: the parent's)
    // when the object goes.  A null window, or one destroyed in the
    // meantime, is left alone.
    explicit WaitCursor(QWidget* window, Qt::CursorShape shape = Qt::BusyCursor);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool application_ = false;
    QPointer<QWidget> window_;
    bool hadCursor_ = false; // the window had a cursor of its own
    QCursor previous_;
};

} // namespace ui
