#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"

#include "data/helpers.h"
#include "module/module.h"
#include "ui/messages.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>

#include <cmath>
#include <memory>

namespace est026 {

bool RelogiosConferem(double servidor, double local)
{
    // 0.125 day = 10,800,000 ms; whole milliseconds keep "exactly three
    // hours" exact whatever rounding the day fractions carry.
    const double diffMs = std::llround((servidor - local) * 86400000.0);
    return std::fabs(diffMs) <= 10800000.0;
}

} // namespace est026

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
    const double servidor = DataHoraServidor();
    const double local = est026::LocalNow();
    if (!modal) {
        show();
        self.release();   // lives on, owned by the application object
        return;
    }
    if (!est026::RelogiosConferem(servidor, local)) {
        ui::messageBox("Data/hora do servidor é muito diferente do computador local.", {},
                       ui::MsgIcon::Warning, ui::BtnOk);
        return;   // freed unshown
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
