#pragma once

#include <QString>

#include <functional>

// The event callbacks of one IRC client, as a line handler reaches them. The
// callbacks are pointed to, not copied, so that a window may set them at any
// time; an empty one means that nobody listens.
struct IrcEvents
{
    const std::function<void(const QString &)> *quoteServer = nullptr;
    const std::function<void(const QString &, bool)> *motd = nullptr;
    const std::function<void(const QString &)> *nickInUse = nullptr;
    const std::function<void(const QString &)> *serverError = nullptr;
    const std::function<void(const QString &, const QString &, const QString &, const QString &,
                             const QString &)> *channelMessage = nullptr;
    const std::function<void(const QString &, const QString &, const QString &)> *userJoin =
        nullptr;
    const std::function<void(const QString &, const QString &, const QString &, const QString &)>
        *userPart = nullptr;
    const std::function<void(const QString &, const QString &)> *userQuit = nullptr;
};
