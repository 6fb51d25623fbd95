/*
 * Builds the frame shared by the kit's forms: a toolbar strip on top and an empty client area
 * below it. Derived constructors run after this one and fill the strip through addToolButton and
 * addDivider, and their content goes into ClientLayout. The window is placed at its first showing,
 * when derived forms have had the chance to set their size.
 */
#include "kit/C_Global_Form5.h"

#include "kit/ToolBarPanel.h"
#include "ui/fit.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using kit::formFont;
using kit::whitePanel;

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(formFont());
    resize(398, 210);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    const kit::ToolBarPanel strip = kit::buildToolBarPanel(this);
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.top;
    ToolBar1 = strip.bar;
    QVBoxLayout* tb = strip.layout;

    Panel_Separator_1 = whitePanel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedWidth(1);
    ToolBar1->addWidget(Panel_Separator_1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);
    tb->addWidget(Bevel_Panel);

    root->addWidget(Panel_ToolBar);

    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientLayout = new QVBoxLayout(ClientArea);
    ClientLayout->setContentsMargins(0, 0, 0, 0);
    ClientLayout->setSpacing(0);
    // The stretch of 1 gives the client area all the spare height, so the strip does not grow with
    // the window.
    root->addWidget(ClientArea, 1);

    // Captions grow where the font needs more room than the design gives.
    ui::keepTextsFitting(this);
}

TF_Global_Form5::~TF_Global_Form5() = default;

QToolButton* TF_Global_Form5::addToolButton(const QString& objectName, const QString& caption, const QString& hint,
                                            QAction* before)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(65, 26);
    // A click leaves the focus in the field being edited; a handler that needs the field left must
    // clear the focus itself.
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128)); // navy
    b->setPalette(p);
    // A null `before` appends the button. The returned action, named for example "B_Sair_Action",
    // is what shows, hides or moves the button in the bar.
    QAction* holder = before ? ToolBar1->insertWidget(before, b) : ToolBar1->addWidget(b);
    holder->setObjectName(objectName + QStringLiteral("_Action"));
    return b;
}

QWidget* TF_Global_Form5::addDivider(const QString& objectName, int width)
{
    auto* w = whitePanel(ToolBar1, objectName);
    w->setFixedWidth(width);
    // The divider lands at the end of the bar; a caller that wants it elsewhere moves its action
    // afterwards.
    ToolBar1->addWidget(w);
    return w;
}

void TF_Global_Form5::showEvent(QShowEvent* e)
{
    if (!centred_) {
        // Set once, so a window the user has moved keeps its place when hidden and shown again.
        centred_ = true;
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect g = frameGeometry();
            // In an available area of 1920 x 1040 at 0,0, a frame of 400 x 240 gets its top left
            // corner at 760,400.
            g.moveCenter(s->availableGeometry().center());
            move(g.topLeft());
        }
    }
    QDialog::showEvent(e);
}
