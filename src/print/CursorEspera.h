// CursorEspera: the wait cursor over one window for as long as the object
// lives.  It sets the window's cursor when made and gives the window back
// the cursor it had (its own, or none: the parent's) when it goes, whatever
// the way out of the scope, an exception included.  A null window, or one
// destroyed in the meantime, is left alone.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>

namespace exportacao {

class CursorEspera {
public:
    explicit CursorEspera(QWidget* janela, Qt::CursorShape espera = Qt::BusyCursor);
    ~CursorEspera();
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

private:
    QPointer<QWidget> janela_;
    bool tinhaCursor_ = false; // the window had a cursor of its own
    QCursor anterior_;
};

} // namespace exportacao
