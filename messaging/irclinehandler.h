#pragma once

#include "messaging/casemapping.h"
#include "messaging/ircevents.h"
#include "messaging/ircmessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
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
    // renames the client. send is for what must leave at once (PONG, the
    // registration); sendPaced, when given, for what may wait its turn.
    IrcLineHandler(const IrcEvents &events, QString &nickInEffect, SendLine send,
                   SendLine sendPaced = {});
    ~IrcLineHandler();

    // A new connection starts in the registration phase. A line that is being
    // handled while this is called is dropped at once: it belongs to the old
    // connection.
    void restart();
    // Counts the connections, one more at each restart, so that what belongs
    // to one never reaches the next.
    quint64 connection() const { return m_connection; }

    bool isRegistered() const { return m_registered; }

    // The longest nickname that the server takes: the NICKLEN it announced,
    // else the nine letters that every server takes once it has refused a
    // nickname as erroneous, else 0 while nothing is known.
    int nickLength() const { return m_nickLength; }

    // How the server compares names, as it announced (rfc1459 until then).
    CaseMapping caseMapping() const { return m_caseMapping; }

    // The nickname to get back whenever we go by another, on this connection
    // and the next (after a reconnection the server may still hold it for
    // our old session). Tried at once when its holder quits or takes another
    // nickname; the caller tries from time to time as well (askNickBack).
    void keepNick(const QString &nick);
    bool wantsNickBack() const;
    void askNickBack();

    // One line as the reader gives it, trimmed; an empty line is skipped.
    // Not from inside one of its own events: they are raised with strings
    // that the next line may reuse.
    void handleLine(QByteArrayView line);

private:
    void handleReply(int reply, const IrcMessage &message);
    void handleUserCommand(const IrcMessage &message);
    void handleNick(QByteArrayView oldNick, QByteArrayView newNick);
    void handleKick(const IrcSender &sender, const IrcMessage &message);
    void handleNotice(const IrcSender &sender, const IrcMessage &message);
    bool refusesNickAsked(QByteArrayView refused);
    void startSurvey(QByteArrayView channel);
    void surveyNames(const IrcMessage &message);
    void surveyEnded(QByteArrayView channel, QByteArrayView modes);
    bool isOwnNick(QByteArrayView nick);
    bool isSameName(QByteArrayView name, const QString &other) const;
    bool quoteServer(QByteArrayView line);
    bool motd(QByteArrayView text, bool endOfMotd);
    void readSupported(const IrcMessage &message);
    void retryErroneousNick(QByteArrayView refused);

    // Calls one event callback; whatever it throws is logged and goes no
    // further. Returns false when the callback started a new connection,
    // which ends the handling of the current line.
    template <typename Callback, typename... Args>
    bool raiseGuarded(const char *event, const Callback &callback, const Args &...args);

    const IrcEvents &m_events;
    QString &m_nick;
    SendLine m_send;
    SendLine m_sendPaced;
    bool m_registered = false;
    CaseMapping m_caseMapping = CaseMapping::Rfc1459;
    QString m_keptNick;
    // We have asked for the kept nickname and not heard back.
    bool m_nickAsked = false;
    // The channels we have just joined, by their folded name, until we know
    // what they are like.
    struct Survey;
    QHash<QString, Survey> m_surveys;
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
