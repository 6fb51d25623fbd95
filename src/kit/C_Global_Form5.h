// Base frame of the module's windows: a white tool bar strip on top.
#pragma once

#include <QDialog>

class QFrame;
class QHBoxLayout;
class QShowEvent;
class QToolBar;
class QToolButton;
class QAction;
class QVBoxLayout;
class QWidget;

class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
    ~TF_Global_Form5() override;

    QWidget* Panel_ToolBar = nullptr; // top, 37 px, white
    QWidget* Panel_TopToolBar = nullptr; // 5 px white strip
    QToolBar* ToolBar1 = nullptr; // 30 px, buttons 70 x 26
    QWidget* Panel_Separator_1 = nullptr; // 1 px, white
    QFrame* Bevel_Panel = nullptr; // 3 px line at the bottom
    // Area below the tool bar where derived forms put their controls.
    QWidget* ClientArea = nullptr;
    QVBoxLayout* ClientLayout = nullptr;

    // Adds a flat tool button (65 x 26, navy bold caption under the glyph)
    // to ToolBar1, optionally before `before`.
    QToolButton* addToolButton(const QString& objectName, const QString& caption, const QString& hint,
                               QAction* before = nullptr);
    // Adds a divider of `width` pixels to ToolBar1.
    QWidget* addDivider(const QString& objectName, int width);

protected:
    void showEvent(QShowEvent* e) override; // centred on the screen the first time

private:
    bool centred_ = false;
};
