/*
 * Gives the window one way out, shared by the button, the menu entry, Escape and the window's
 * close. Sair1Click and reject both click B_Sair, whose handler B_SairClick ends the dialog
 * through done(). The flag closingBySair_ marks that last stage, so that a reject() arriving then
 * reaches QDialog.
 */
#include "kit/C_Form5.h"

#include "ui/application.h"
#include "ui/bind.h"
#include "ui/guard.h"
#include "ui/keys.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    // Replaces the whole flag set of the base form; derived forms add to this one.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    B_Sair = addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
    ui::onClicked(B_Sair, [this] { B_SairClick(); });

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = new QAction(QStringLiteral("&Sair"), this);
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    PopupMenu3->addAction(Sair1);
    addAction(Sair1); // the shortcut works anywhere in the window
    ui::onTriggered(Sair1, [this] { Sair1Click(); });

    // Key preview: the form sees every key before the focused control.
    ui::installKeyPreview(this, [this](QWidget* target, QKeyEvent* key) { return FormKeyPress(target, key); });

    // Comes last because the events it lets run can already reach the button, the menu and the key
    // preview.
    FormCreate();
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::FormCreate() { ui::Application::instance().processMessages(); }

bool TF_Single_Form5::FormKeyPress(QWidget* focused, QKeyEvent* key)
{
    return ui::enterAsNextField(this, focused, key);
}

void TF_Single_Form5::B_SairClick()
{
    // Without the flag, a reject() raised while done() is closing the window would click B_Sair
    // again.
    closingBySair_ = true;
    done(QDialog::Rejected);
    closingBySair_ = false;
}

// A disabled button ignores click(), so disabling B_Sair also blocks Escape and the window's
// close.
void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

void TF_Single_Form5::reject()
{
    // Escape and the window's close go through B_Sair, with whatever a
    // derived form attached to it.
    if (closingBySair_)
        QDialog::reject();
    else
        Sair1Click();
}

void TF_Single_Form5::contextMenuEvent(QContextMenuEvent* e) { PopupMenu3->exec(e->globalPos()); }
