// The library's application object: owner of the module's shared windows and
// data module, holder of the exception handler (see guard.h), and owner window
// of the module's modal windows.
#pragma once

#include <string>

class QObject;
class QWidget;

namespace ui {

class Application {
public:
    static Application& instance();

    // Parent object of everything the library owns; destroyed children are
    // freed with it.
    QObject* owner();
    // The same object as a widget (it is one, never shown): the parent to
    // give windows that the application owns.
    QWidget* ownerWidget();
    // The application's window handle: created on request (a library has none
    // until asked); modal windows of the module use it as their owner.
    void createHandle();
    bool hasHandle() const;
    QWidget* handleWindow(); // nullptr until createHandle()

    // Lets pending window events be processed (deferred deletes included).
    void processMessages();

    // Frees every object the application owns (library unload).
    void destroyOwned();

private:
    Application() = default;
    QObject* owner_ = nullptr;
    QWidget* handle_ = nullptr;
};

// The folder where the user's files are offered to be saved: the documents
// folder of the desktop (created when it does not exist yet), or the home
// folder when there is none or it cannot be created.
std::string documentsFolder();

} // namespace ui
