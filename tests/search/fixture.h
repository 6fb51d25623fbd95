// Demo ERP database of the search tests and helpers that drive a modal
// dialog from inside its own event loop.
#pragma once

#include "demo_database.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class QDialog;
class QWidget;

namespace searchtest {

testsupport::SharedDemo& demo();
void exec(const std::string& sql);
std::string scalar(const std::string& sql);
// Rows of a statement, every column as text joined by '|'.
std::vector<std::string> rows(const std::string& sql);

// Runs `fn` inside the modal loop of `dialog` once it is shown; when `fn`
// leaves the dialog open it is cancelled, so a failed check never hangs.
void quandoAberto(QDialog* dialog, std::function<void()> fn);
// Key press as the user gives it: it reaches the focused control of the
// active window, so focus `w` first where that matters.
void tecla(QWidget* w, int key, int modifiers = 0);
// Types a text into a line edit, replacing what it held.
void digita(QWidget* edit, const std::string& text);

// Collects what reaches the application's error handling.
class ErrosCapturados {
public:
    ErrosCapturados();
    ~ErrosCapturados();
    std::vector<std::string> mensagens;
};

} // namespace searchtest
