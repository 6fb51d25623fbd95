// Text a user puts into a field without typing it: pasted from the
// clipboard, or dragged from elsewhere and dropped on the field.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

namespace testsupport {

// Pastes `text` at the caret (over the selection), as Ctrl+V does.
inline void pasteText(QLineEdit* field, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    field->paste();
}

// Drags `text` onto the field and drops it there.  True when the field took it.
inline bool dropText(QWidget* field, const QString& text)
{
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    return drop.isAccepted();
}

} // namespace testsupport
