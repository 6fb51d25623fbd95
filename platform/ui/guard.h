// The one boundary between the event loop and module code.  Every event
// handler of a module window runs through guarded(): an exception that
// escapes the handler goes to the application-wide exception handler, the
// silent abort goes nowhere, and nothing crosses the event loop.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>

namespace ui {

// Raised by a handler that refuses to go on after showing its own message.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void abortSilently();

// Application-wide handler of escaped exceptions.  Before one is installed a
// default message box shows the exception's message.
using ExceptionHandler = std::function<void(const std::exception&)>;
void setExceptionHandler(ExceptionHandler handler);
void resetExceptionHandler();
bool hasExceptionHandler();

// Hands an exception to the installed handler (or the default box).  If the
// handler itself throws, that exception is shown by the default box instead;
// it never propagates.
void handleException(const std::exception& e) noexcept;

// Runs fn inside the boundary.  Returns true when fn completed normally.
bool guarded(const std::function<void()>& fn) noexcept;

} // namespace ui
