#include "ui/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

namespace ui {

Application& Application::instance()
{
    static Application app;
    return app;
}

QObject* Application::owner()
{
    // A widget (never shown) so that windows can be its children: a child
    // window stays a window of its own and is freed with the owner.
    if (!owner_) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("Application"));
        w->setAttribute(Qt::WA_DontShowOnScreen);
        owner_ = w;
    }
    return owner_;
}

QWidget* Application::ownerWidget() { return static_cast<QWidget*>(owner()); }

void Application::createHandle()
{
    if (handle_) return;
    handle_ = new QWidget;
    handle_->setObjectName(QStringLiteral("ApplicationHandle"));
    handle_->setAttribute(Qt::WA_DontShowOnScreen);
    handle_->setAttribute(Qt::WA_NativeWindow);
    (void)handle_->winId();
}

bool Application::hasHandle() const { return handle_ != nullptr; }

QWidget* Application::handleWindow() { return handle_; }

void Application::processMessages()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Application::destroyOwned()
{
    delete owner_;
    owner_ = nullptr;
    delete handle_;
    handle_ = nullptr;
}

std::string documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents) && QFileInfo(documents).isWritable())
        return QDir(documents).absolutePath().toStdString();
    return QDir::homePath().toStdString();
}

} // namespace ui
