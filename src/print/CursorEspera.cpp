/*
 * Saves a window's cursor state, replaces it for a wait and later restores it.
 */
#include "print/CursorEspera.h"

namespace exportacao {

CursorEspera::CursorEspera(QWidget* janela, Qt::CursorShape espera) : janela_(janela)
{
    if (!janela_) return;
    // Read before setCursor, which turns the attribute on; cursor() alone would also answer with
    // an inherited cursor.
    tinhaCursor_ = janela_->testAttribute(Qt::WA_SetCursor);
    anterior_ = janela_->cursor();
    janela_->setCursor(espera);
}

CursorEspera::~CursorEspera()
{
    if (!janela_) return;
    if (tinhaCursor_)
        janela_->setCursor(anterior_);
    else
        janela_->unsetCursor();
}

} // namespace exportacao
