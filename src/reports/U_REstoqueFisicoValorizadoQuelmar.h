// Report window "EST026 - Estoque Físico Valorizado".
#pragma once

#include <QWidget>

class QCloseEvent;
class QEventLoop;

class TF_REstoqueFisicoValorizadoQuelmar : public QWidget {
    Q_OBJECT
public:
    explicit TF_REstoqueFisicoValorizadoQuelmar(QWidget* parent = nullptr);
    ~TF_REstoqueFisicoValorizadoQuelmar() override;

    // Shows the freshly created window.  Reads the server clock and the
    // workstation's clock whatever the mode.  Modal: when the two differ by
    // more than 0.125 day only the warning is shown; otherwise the window is
    // shown and the call returns when it is closed; in both cases the
    // window is freed before the call returns (also when the clock query
    // fails).  Modeless: the window is shown and the call returns at once;
    // the window lives on.
    void MostraFormulario(bool modal);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool showModal();   // false when the window was destroyed meanwhile
    QEventLoop* loop_ = nullptr;
};
