/*
 * Builds a white tool-bar strip out of nested Qt widgets. buildToolBarPanel makes the outer panel
 * and the thin spacer through whitePanel, stacks the spacer and the bar in a vertical layout
 * without margins, and returns plain pointers to the pieces. Each widget has a Qt parent, so the
 * returned struct owns nothing.
 */
#include "kit/ToolBarPanel.h"

#include <QFont>
#include <QPalette>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

namespace kit {

QFont formFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QWidget* whitePanel(QWidget* parent, const QString& name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    // A plain child QWidget does not paint its palette's Window colour by itself; without this the
    // white set below would not show.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    return w;
}

ToolBarPanel buildToolBarPanel(QWidget* parent)
{
    ToolBarPanel t;
    t.panel = whitePanel(parent, QStringLiteral("Panel_ToolBar"));
    // The spacer (5) and the bar (30) use 35 of these 37 px, so 2 px of white are left over.
    t.panel->setFixedHeight(37);
    auto* tb = new QVBoxLayout(t.panel);
    tb->setContentsMargins(0, 0, 0, 0);
    tb->setSpacing(0);

    t.top = whitePanel(t.panel, QStringLiteral("Panel_TopToolBar"));
    t.top->setFixedHeight(5);
    tb->addWidget(t.top);

    t.bar = new QToolBar(t.panel);
    t.bar->setObjectName(QStringLiteral("ToolBar1"));
    t.bar->setFixedHeight(30);
    t.bar->setIconSize(QSize(0, 0));
    t.bar->setMovable(false);
    t.bar->setFloatable(false);
    t.bar->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; spacing: 0px; }"));
    t.bar->setAutoFillBackground(true);
    QPalette white = t.bar->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Button, Qt::white);
    t.bar->setPalette(white);
    tb->addWidget(t.bar);
    t.layout = tb;
    return t;
}

} // namespace kit
