// Single form: exit button, Escape as exit (through B_Sair) and Enter as the
// next field (key preview).
#pragma once

#include "kit/C_Global_Form5.h"

class QAction;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QToolButton;

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair = nullptr; // "&Sair", hint "Fechar a tela"
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr; // "&Sair", Escape

    // Handlers.
    void FormCreate(); // lets pending window messages run
    // Enter rule on a previewed key; returns true when the key is swallowed.
    bool FormKeyPress(QWidget* focused, QKeyEvent* key);
    void B_SairClick(); // closes the form
    void Sair1Click(); // clicks B_Sair

protected:
    void reject() override; // Escape / window close key: through B_Sair
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    bool closingBySair_ = false;
};
