// Error window: the application-wide exception handler of the module.
// Accounting failures ("CTB_ONLINE" in the message) record, list and clear the
// accounting inconsistencies on the server; every other failure is shown in
// the ERP's own wording, with the technical message copyable for support.  A
// fault of the database itself (db::faultOf: the session or the connection
// lost, a server out of reach, a file locked, full or damaged) is worded in
// the module's language without asking the database, which cannot answer.
#pragma once

#include <QDialog>

#include <exception>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    // The exception handler.  `sender` is not used.
    void Translate(QObject* sender, const std::exception& e);

    // Installs Translate of this window as the application-wide exception
    // handler (ui::setExceptionHandler).
    void installAsExceptionHandler();

    // Handlers.
    void SpeedButton1Click(); // OK and "Fechar": ends the showing with OK
    void Copiarinformaestcnicas1Click(); // copies both messages to the clipboard

    // The text shown and the technical message of the last error.
    std::string memoText() const;
    const std::string& mensagemTecnica() const { return sMensagemTecnica; }
    // Exactly what Copiarinformaestcnicas1Click puts on the clipboard.
    std::string clipboardText() const;

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

protected:
    // Shows the window modally (through ui::execModal, which tests script).
    virtual int showModal();
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override; // Escape does nothing

private:
    void setMemoText(const std::string& text);
    std::string sMensagemTecnica;
    std::vector<std::string> memoLines_; // Memo1's lines
    bool installed_ = false;
};

// The module-wide instance, created at load by the module's start.
extern TF_Erro* F_Erro;
