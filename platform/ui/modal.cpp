/*
 * Runs a dialog modally, or records it and lets the installed script's hook choose the result.
 */
#include "ui/modal.h"

#include <QDialog>

namespace ui {

namespace {
ModalScript*& scriptSlot()
{
    static ModalScript* s = nullptr;
    return s;
}
} // namespace

int execModal(QDialog& dialog)
{
    if (ModalScript* s = scriptSlot()) return s->take(dialog);
    return dialog.exec();
}

ModalScript::ModalScript() { scriptSlot() = this; }

ModalScript::~ModalScript()
{
    if (scriptSlot() == this) scriptSlot() = nullptr;
}

int ModalScript::take(QDialog& dialog)
{
    shown_.push_back(
        {dialog.objectName().toStdString(), dialog.windowTitle().toStdString(), dialog.metaObject()->className()});
    int result = QDialog::Rejected;
    if (onShow) result = onShow(dialog);
    // No exec() ran to store the result, so it is set here for callers that read dialog.result()
    // afterwards.
    dialog.setResult(result);
    return result;
}

} // namespace ui
