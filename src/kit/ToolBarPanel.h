// The white tool-bar strip at the top of the module's forms: a 37 px panel
// holding a 5 px spacer and a 30 px flat tool bar, all white.
#pragma once

#include <QString>

class QFont;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace kit {

// The forms' font: "MS Sans Serif" 8 pt (a sans-serif stand-in where the
// machine has no such font).
QFont formFont();

// A panel that paints itself white.
QWidget* whitePanel(QWidget* parent, const QString& name);

struct ToolBarPanel {
    QWidget* panel = nullptr; // Panel_ToolBar
    QWidget* top = nullptr; // Panel_TopToolBar
    QToolBar* bar = nullptr; // ToolBar1
    QVBoxLayout* layout = nullptr; // the panel's, for what goes under the bar
};

// Builds the strip under `parent`; the caller places `panel` in its layout.
ToolBarPanel buildToolBarPanel(QWidget* parent);

} // namespace kit
