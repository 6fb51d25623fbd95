// Modal showing of the module's windows, through one service that tests can
// script (as MessageScript does for message boxes).
#pragma once

#include <functional>
#include <string>
#include <vector>

class QDialog;

namespace ui {

// Shows `dialog` modally and returns its result (QDialog::DialogCode or the
// done() value).  While a ModalScript is installed nothing is shown: the
// script decides the result.
int execModal(QDialog& dialog);

class ModalScript {
public:
    ModalScript(); // installs itself
    ~ModalScript(); // uninstalls
    // Called with the dialog that would be shown; its return value is the
    // modal result.  By default the dialog is rejected (0).
    std::function<int(QDialog&)> onShow;
    // Object names and window titles of the dialogs "shown", in order.
    struct Shown {
        std::string objectName;
        std::string title;
        std::string className;
    };
    const std::vector<Shown>& shown() const { return shown_; }

    // internal
    int take(QDialog& dialog);

private:
    std::vector<Shown> shown_;
};

} // namespace ui
