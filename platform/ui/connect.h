// Guarded connection of any Qt signal: the slot runs inside ui::guarded.
//   ui::connectGuarded(edit, &QLineEdit::textChanged, form, [](const QString& s) { ... });
#pragma once

#include "ui/guard.h"

#include <QObject>
#include <utility>

namespace ui {

template <class Sender, class Signal, class Fn>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, QObject* context, Fn fn)
{
    return QObject::connect(sender, signal, context, [fn = std::move(fn)](auto&&... args) {
        guarded([&] { fn(std::forward<decltype(args)>(args)...); });
    });
}

} // namespace ui
