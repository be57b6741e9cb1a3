#pragma once

#include "messaging/ircevents.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

// Reads the server's lines of one connection by the rules of its phase,
// raises the client's events and answers what the client answers by itself.
// Pure: lines in, events and lines to send out, no socket.
class IrcLineHandler
{
public:
    // Hands one line, without its CR LF, to the connection.
    using SendLine = std::function<void(const QByteArray &line)>;

    // The events are read when raised, so that a window may set them at any
    // time; they must outlive the handler. nickInEffect is the client's
    // nickname setting: read to tell the client's
    // own lines from those of others, and written when the server registers or
    // renames the client.
    IrcLineHandler(const IrcEvents &events, QString &nickInEffect, SendLine send);
    ~IrcLineHandler();

    // A new connection starts in the registration phase. A line that is being
    // handled while this is called is dropped at once: it belongs to the old
    // connection.
    void restart();

    bool isRegistered() const { return m_registered; }

    // The longest nickname that the server takes: the NICKLEN it announced,
    // else the nine letters that every server takes once it has refused a
    // nickname as erroneous, else 0 while nothing is known.
    int nickLength() const { return m_nickLength; }

    // One line as the reader gives it, trimmed; an empty line is skipped.
    // Not from inside one of its own events: they are raised with strings
    // that the next line may reuse.
    void handleLine(QByteArrayView line);

private:
    void handleRegistrationLine(QByteArrayView line);
    struct LineParts;
    static LineParts parseLine(QByteArrayView line);
    void handleRegisteredLine(QByteArrayView line);
    void handleServerReply(int reply, const LineParts &parts);
    void handleUserCommand(QByteArrayView line, const LineParts &parts);
    bool isOwnNick(QByteArrayView nick);
    bool quoteServer(QByteArrayView line);
    bool motd(QByteArrayView text, bool endOfMotd);
    void readSupported(QByteArrayView line);
    void retryErroneousNick(QByteArrayView refused);

    // Calls one event callback; whatever it throws is logged and goes no
    // further. Returns false when the callback started a new connection,
    // which ends the handling of the current line.
    template <typename Callback, typename... Args>
    bool raise(const char *event, const Callback &callback, const Args &...args);

    const IrcEvents &m_events;
    QString &m_nick;
    SendLine m_send;
    bool m_registered = false;
    int m_nickLength = 0;
    bool m_nickLengthAnnounced = false;
    // Nicknames that the server refused as erroneous during this registration.
    int m_erroneousNicks = 0;
    quint64 m_connection = 0;
    // The nickname setting as last seen, and its UTF-8 form for comparing
    // with the bytes of a line.
    QString m_nickSeen;
    QByteArray m_nickBytes;
    struct Recent;
    std::unique_ptr<Recent> m_recent;
};
