#pragma once

#include <QString>

#include <functional>

// The events of one IRC client, each a callback that a window sets at any
// time; an empty one means that nobody listens. Raised one server line at a
// time, each running to its end before the next line is read.
struct IrcEvents
{
    // Every line from the server, before it is read for any other event.
    std::function<void(const QString &Command)> OnQuoteServer;
    // The welcome and the message of the day, line by line; the last line
    // comes with EndOfMotd, once the connection is registered.
    std::function<void(const QString &Line, bool EndOfMotd)> OnMOTD;
    std::function<void(const QString &Nickname)> OnNickInUse;
    std::function<void(const QString &ErrorString)> OnServerError;
    std::function<void(const QString &Channelname, const QString &Content, const QString &Nickname,
                       const QString &Ident, const QString &Mask)>
        OnChannelMessage;
    std::function<void(const QString &Nickname, const QString &Hostname, const QString &Channel)>
        AfterUserJoin;
    std::function<void(const QString &Nickname, const QString &Hostname, const QString &Channelname,
                       const QString &Reason)>
        AfterUserPart;
    std::function<void(const QString &Nickname, const QString &Reason)> AfterUserQuit;
    // A registered connection has ended, other than by Quit.
    std::function<void(const QString &Reason)> OnConnectionLost;
    // The server's certificate did not verify; the connection is dropped.
    std::function<void(const QString &Reason)> OnCertificateError;
};
