/*
 * Catches what handlers throw and turns it into at most a message. guarded() runs the callback and
 * forwards exceptions to handleException(), which uses the installed handler or, without one, the
 * message box. SilentAbort ends in either function without a message, and a failure of the box
 * itself is swallowed.
 */
#include "ui/guard.h"

#include "ui/messages.h"

namespace ui {

namespace {
ExceptionHandler& handlerSlot()
{
    static ExceptionHandler h;
    return h;
}

void defaultBox(const char* msg) noexcept
{
    // Through the message service, so that a test script sees it too.
    try {
        messageBox(msg ? msg : "", std::string(), MsgIcon::Error, BtnOk);
    } catch (...) {
    }
}
} // namespace

void abortSilently() { throw SilentAbort(); }

void setExceptionHandler(ExceptionHandler handler) { handlerSlot() = std::move(handler); }
void resetExceptionHandler() { handlerSlot() = nullptr; }
bool hasExceptionHandler() { return static_cast<bool>(handlerSlot()); }

void handleException(const std::exception& e) noexcept
{
    if (dynamic_cast<const SilentAbort*>(&e)) return;
    // A copy, so the handler may replace or reset the installed one while it runs.
    ExceptionHandler h = handlerSlot();
    if (!h) {
        defaultBox(e.what());
        return;
    }
    try {
        h(e);
    } catch (const SilentAbort&) {
    } catch (const std::exception& inner) {
        defaultBox(inner.what());
    } catch (...) {
        defaultBox("Unknown error");
    }
}

bool guarded(const std::function<void()>& fn) noexcept
{
    try {
        fn();
        return true;
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        handleException(e);
    } catch (...) {
        handleException(std::runtime_error("Unknown error"));
    }
    return false;
}

} // namespace ui
