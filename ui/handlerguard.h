#pragma once

#include <QString>

#include <exception>
#include <utility>

class QWidget;

// Shows an error that escaped a handler in the standard error box.
void reportHandlerError(QWidget *owner, const QString &message);

// Runs one handler. An exception that escapes it is reported (its message
// handed to report) and the rest of the handler is skipped; the caller
// carries on. Returns whether the handler ran to its end.
template <typename Report, typename F>
bool runGuardedWith(Report &&report, F &&handler)
{
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("Unknown error"));
    }
    return false;
}

// The same, the error shown in the standard error box.
template <typename F>
bool runGuarded(QWidget *owner, F &&handler)
{
    return runGuardedWith([owner](const QString &message) { reportHandlerError(owner, message); },
                          std::forward<F>(handler));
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
