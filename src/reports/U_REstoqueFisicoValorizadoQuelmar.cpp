#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"

#include "module/module.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>

#include <memory>

TF_REstoqueFisicoValorizadoQuelmar::TF_REstoqueFisicoValorizadoQuelmar(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("F_REstoqueFisicoValorizadoQuelmar"));
    setWindowTitle(QStringLiteral("EST026 - Estoque Físico Valorizado"));
    resize(597, 588);
}

TF_REstoqueFisicoValorizadoQuelmar::~TF_REstoqueFisicoValorizadoQuelmar()
{
    if (loop_)
        loop_->quit();
}

void TF_REstoqueFisicoValorizadoQuelmar::MostraFormulario(bool modal)
{
    // Until the showing has begun the window is ours to free: a failing
    // clock query leaves no unshown window behind.
    std::unique_ptr<TF_REstoqueFisicoValorizadoQuelmar> self(this);
    if (!est026::ConfereRelogioServidor(modal))
        return;   // warned; freed unshown
    if (!modal) {
        show();
        self.release();   // lives on, owned by the application object
        return;
    }
    if (!showModal())
        self.release();   // destroyed while shown (its owner went away)
    // Its modal result is not used; the window is freed here.
}

bool TF_REstoqueFisicoValorizadoQuelmar::showModal()
{
    QPointer<TF_REstoqueFisicoValorizadoQuelmar> alive(this);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    loop_ = &loop;
    show();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!alive)
        return false;
    loop_ = nullptr;
    hide();
    return true;
}

void TF_REstoqueFisicoValorizadoQuelmar::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && loop_)
        loop_->quit();
}
