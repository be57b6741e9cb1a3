#pragma once

#include <QString>

#include <exception>
#include <utility>

class QWidget;

// Shows an error that escaped a handler in the standard error box.
void reportHandlerError(QWidget *owner, const QString &message);

// Runs one handler. An exception that escapes it is reported and the rest of
// the handler is skipped; the caller carries on. Returns whether the handler
// ran to its end.
template <typename F>
bool runGuarded(QWidget *owner, F &&handler)
{
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception &e) {
        reportHandlerError(owner, QString::fromUtf8(e.what()));
    } catch (...) {
        reportHandlerError(owner, QStringLiteral("Unknown error"));
    }
    return false;
}

// Wraps a window's handler for use as a slot or an event callback, so that
// every signal and every network event reaches it through runGuarded.
template <typename Window, typename... Args>
auto guarded(Window *window, void (Window::*handler)(Args...))
{
    return [window, handler](Args... args) {
        runGuarded(window, [&] { (window->*handler)(std::forward<Args>(args)...); });
    };
}
