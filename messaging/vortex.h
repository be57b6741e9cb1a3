#pragma once

#include "messaging/casemapping.h"
#include "messaging/ircevents.h"
#include "messaging/sendpacer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class HostLookup;
class IrcSession;
class QSslSocket;
class QTcpSocket;
class QTimer;

// Connection settings of one IRC client.
struct TIrcOptions
{
    QString ServerHost;
    QString ServerPort = QStringLiteral("6667");
    QString UserName = QStringLiteral("quorvanerun");
    QString UserIdent = QStringLiteral("quor");
    // The nickname to register; once registered, the nickname in effect.
    QString MyNick;
    QString DefaultQuitMessage;
    // Connect again by itself, with growing waits, whenever a connection
    // cannot be made or is lost, until Quit.
    bool Reconnect = false;
    // Over TLS, the server's certificate must verify against the system's
    // trusted authorities and the host setting, or no line is sent at all.
    bool Tls = false;
    // A certificate authority trusted besides the system's (PEM), for a
    // private server.
    QString CaFile;
};

// The game's IRC client: one connection to one server, driven by the event
// loop of the thread it lives on. Its events (IrcEvents) are raised
// synchronously, one server line at a time, each handler running to its end
// before the next line.
//
// What it sends is paced as a public network's flood control asks (see
// SendPacer): the registration, PONG and QUIT leave at once; the game's lines
// (Join, Say, Quote, ChangeNick) go ahead of chat (SayChat).
//
// Connect only starts the connection: it registers once the event loop has
// had its turn, with the settings as they are then. So a handler that calls
// Connect and then writes IrcOptions.MyNick registers under the nick written
// after Connect.
class TVortex : public QObject, public IrcEvents
{
    Q_OBJECT

public:
    explicit TVortex(QObject *parent = nullptr);
    ~TVortex() override;

    TIrcOptions IrcOptions;
    // The words that give a message to the target a meaning of its own: no
    // PRIVMSG that Say, SayOnce or SayChat cuts from a longer text begins
    // with one.
    // Unset, none.
    std::function<QList<QByteArray>(const QString &target)> ReservedWords;

    void Connect();
    // The socket for every later Connect, instead of the one that Connect
    // makes by itself (a QTcpSocket, or a QSslSocket verifying the server
    // under IrcOptions.Tls): a QSslSocket set up by the caller, a proxy or a
    // test's socket. A QSslSocket connects encrypted. The client takes it over.
    void setSocket(QTcpSocket *socket);
    void Join(const QString &channel, const QString &key = QString());
    void Say(const QString &target, const QString &text);
    // Says it unless the same line is still waiting to leave: for answers
    // that one line gives to all who asked.
    void SayOnce(const QString &target, const QString &text);
    // Players' talk: after the game's lines, one PRIVMSG a line of the text,
    // each told by OnChatSent when it leaves. No PRIVMSG begins with one of
    // the target's ReservedWords. What may leave at once does; gives how long
    // until the rest has left, in ms.
    qint64 SayChat(const QString &target, const QString &text);
    void Quote(const QString &line);
    void ChangeNick(const QString &nickname);
    void Quit(const QString &reason = QString());

    // What Say was given that was still waiting its turn when the connection
    // ended, and so never left: each line's target and text, in the order
    // said. Taken once; the window says it again when it is back.
    struct Unsent
    {
        QString target;
        QString text;
    };
    QList<Unsent> TakeNotSent();

    // Whether the connection is registered, so that what is said reaches
    // the channels.
    bool Registered() const;
    // The nickname to take back whenever the client goes by another: after a
    // reconnection, while the server still holds it for the old session, or
    // after services renamed us. Tried as soon as it is free and from time to
    // time, with growing waits; soon, when it is known to be given up
    // already (by a connection of ours that has just ended).
    void KeepNick(const QString &nickname, bool givenUp = false);
    // Joins the channel again after a short wait, the first time that we
    // are kicked out of it; gives whether it will.
    bool RejoinAfterKick(const QString &channel);
    // Names (nicknames, channels) compared as the server compares them.
    bool SameName(const QString &a, const QString &b) const;
    QString FoldName(const QString &name) const;
    // The nickname made of name followed by suffix, with the name shortened
    // as far as the server's limit on nicknames asks.
    QString FitNick(const QString &name, const QString &suffix = QString()) const;
    // The bytes of text that one message to target can carry.
    qsizetype TextRoom(const QString &target) const;
    // After idleMs without a line from the server it is pinged; after
    // timeoutMs more without one the connection counts as lost. Also the
    // time that a connection may take to be made.
    void setKeepAlive(int idleMs, int timeoutMs);
    // Paces what it sends by other figures than the game's, for a benchmark
    // to hold them side by side; kept from one connection to the next.
    void setPacing(const SendPacer::Pacing &pacing);

private:
    void connectToAddresses(const QList<QHostAddress> &addresses);
    void connectToNextAddress();
    QTcpSocket *makeSocket();
    void wireSocket(QTcpSocket *socket);
    // Looks the host up, unless it is an address, and connects to it.
    void startConnection(const QString &host, quint16 port);
    void reportCertificateErrors(QSslSocket *socket);
    bool isEstablished() const;
    // The PRIVMSG lines that say the text to the target, cut at the room
    // limit where no piece is one of the target's reserved words; and what
    // one of them carries, after "PRIVMSG target :".
    QList<QByteArray> privmsgLines(const QString &target, const QString &text) const;
    static QString saidIn(const QByteArray &line);
    void startRegistration();
    void readLines();
    void sendLine(const QByteArray &line);
    // The game's lines: at once before the registration, paced after it. A
    // line of Say's carries its target and text, to be given back if it never
    // leaves.
    void sendGameLine(const QByteArray &line, const QString &target = QString(),
                      const QString &text = QString());
    void writeLine(const QByteArray &line);
    void sendWaitingLines();
    void dropWaitingLines();
    void followKeptNick();
    void dropSocket();
    void silenceTimedOut();
    void connectionEnded(const QString &reason);
    QString localIPv4Address() const;

    QTcpSocket *m_socket = nullptr;
    // The socket handed in by setSocket, kept from one connection to the next.
    QTcpSocket *m_givenSocket = nullptr;
    HostLookup *m_lookup;
    // The server's addresses not tried yet, and its port.
    QList<QHostAddress> m_addresses;
    quint16 m_port = 0;
    // The name the server's certificate must carry.
    QString m_peerName;
    // The certificate error last told to the window.
    QString m_certificateErrorTold;
    // Its count of connections keeps what belongs to an old one from a new one.
    std::unique_ptr<IrcSession> m_session;
    // Connect is under way, so a connection made now registers later.
    bool m_connecting = false;
    bool m_reading = false;
    bool m_readPosted = false;
    // The server has ended the connection; what it sent is still being read.
    bool m_closed = false;
    // This connection's end has been dealt with.
    bool m_ended = false;
    bool m_quitting = false;
    QTimer *m_silence;
    // The server has been pinged since it last sent something.
    bool m_pinged = false;
    int m_idleMs;
    int m_pingTimeoutMs;
    QTimer *m_retry;
    int m_retryDelayMs;
    SendPacer m_pacer;
    QList<Unsent> m_notSent;
    QElapsedTimer m_clock;
    QTimer *m_pace;
    bool m_sendingWaiting = false;
    QTimer *m_nickBack;
    int m_nickBackDelayMs;
    // The channels, folded, that we were kicked out of and joined again.
    QSet<QString> m_rejoined;
};
