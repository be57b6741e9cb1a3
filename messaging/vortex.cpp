#include "messaging/vortex.h"

#include "messaging/hostlookup.h"
#include "messaging/irccommands.h"
#include "messaging/irclog.h"
#include "messaging/ircsession.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QScopedValueRollback>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

constexpr QLatin1StringView DefaultPort("6667");
constexpr QLatin1StringView DefaultTlsPort("6697");

// Lines handled before the event loop gets its turn again, so that a flood
// of server lines never freezes the windows.
constexpr int LinesPerTurn = 200;
constexpr qint64 ReadChunk = 64 * 1024;
// Beyond this the socket leaves what comes in with the system, which slows
// down a server that floods us instead of filling our memory.
constexpr qint64 SocketReadBuffer = 1024 * 1024;
// How long the end of the client may wait for its last lines to leave.
constexpr int FarewellWaitMs = 3000;
// A silent server is pinged after half a minute, and its connection counts
// as lost half a minute later: a connection that a router or a sleeping
// laptop has cut can stay open for hours without a word.
constexpr int IdleBeforePingMs = 30000;
constexpr int PingTimeoutMs = 30000;
// The waits before connecting again, doubling from the first to the last.
constexpr int FirstRetryMs = 2000;
constexpr int LastRetryMs = 60000;
// The waits before asking for the kept nickname again: a server holds a
// lost session for a few minutes, until its ping times out.
constexpr int FirstNickBackMs = 15000;
constexpr int LastNickBackMs = 300000;
// A nickname that an ended connection of ours gave up is free as soon as the
// server has seen that connection close.
constexpr int GivenUpNickBackMs = 1000;
// A kick is often a warning: a moment to cool down before joining again.
constexpr int RejoinAfterKickMs = 5000;

// Runs a slot that the socket or the event loop calls: whatever escapes it is
// logged here and never unwinds through the toolkit.
template <typename F>
void runSlotGuarded(const char *what, F &&slot)
{
    try {
        slot();
    } catch (const std::exception &e) {
        qCWarning(lcIrc) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcIrc) << what << "failed";
    }
}

} // namespace

TVortex::TVortex(QObject *parent)
    : QObject(parent)
    , m_lookup(new HostLookup(this))
    , m_silence(new QTimer(this))
    , m_idleMs(IdleBeforePingMs)
    , m_pingTimeoutMs(PingTimeoutMs)
    , m_retry(new QTimer(this))
    , m_retryDelayMs(FirstRetryMs)
    , m_pace(new QTimer(this))
    , m_nickBack(new QTimer(this))
    , m_nickBackDelayMs(FirstNickBackMs)
{
    m_clock.start();
    m_pace->setSingleShot(true);
    connect(m_pace, &QTimer::timeout, this,
            [this] { runSlotGuarded("Sending", [this] { sendWaitingLines(); }); });
    m_nickBack->setSingleShot(true);
    connect(m_nickBack, &QTimer::timeout, this, [this] {
        runSlotGuarded("Nickname", [this] {
            m_nickBackDelayMs = qMin(m_nickBackDelayMs * 2, LastNickBackMs);
            m_session->askNickBack();
        });
    });
    connect(m_lookup, &HostLookup::found, this, &TVortex::connectToAddresses);
    m_silence->setSingleShot(true);
    connect(m_silence, &QTimer::timeout, this,
            [this] { runSlotGuarded("Keep-alive", [this] { silenceTimedOut(); }); });
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this,
            [this] { runSlotGuarded("Reconnection", [this] { Connect(); }); });
    m_session = std::make_unique<IrcSession>(
        *this, IrcOptions.MyNick, [this](const QByteArray &line) { sendLine(line); },
        [this](const QByteArray &line) { sendGameLine(line); });
}

TVortex::~TVortex()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        // The game window says its farewells right before the program ends:
        // they leave without waiting their turn, and get a moment to leave;
        // chat still waiting is dropped, and nothing more is said (no QUIT).
        for (const SendPacer::Line &line : m_pacer.clear()) {
            if (line.lane == SendPacer::Lane::Game && isEstablished())
                m_socket->write(line.bytes + "\r\n");
        }
        const QDeadlineTimer deadline(FarewellWaitMs);
        while (m_socket->bytesToWrite() > 0 && !deadline.hasExpired()) {
            if (!m_socket->waitForBytesWritten(int(deadline.remainingTime())))
                break;
        }
        // Closing with unread input would reset the connection, and a reset
        // throws away what is still on its way.
        do {
            m_socket->readAll();
        } while (!deadline.hasExpired() && m_socket->waitForReadyRead(0));
        m_socket->disconnectFromHost();
    }
    // A connect still under way must not hold up the end.
    m_socket->abort();
}

void TVortex::Connect()
{
    const QScopedValueRollback<bool> connecting(m_connecting, true);
    dropSocket();
    m_retry->stop();
    m_quitting = false;
    if (IrcOptions.ServerPort.trimmed().isEmpty())
        IrcOptions.ServerPort = IrcOptions.Tls ? DefaultTlsPort : DefaultPort;
    const QString host = IrcOptions.ServerHost.trimmed();
    if (host.isEmpty()) {
        qCInfo(lcIrc) << "No server host set; not connecting";
        return;
    }
    bool portOk = false;
    const quint16 port = IrcOptions.ServerPort.trimmed().toUShort(&portOk);
    if (!portOk || port == 0) {
        qCWarning(lcIrc) << "Not a port:" << IrcOptions.ServerPort;
        return;
    }

    m_socket = makeSocket();
    m_socket->setReadBufferSize(SocketReadBuffer);
    wireSocket(m_socket);
    startConnection(host, port);
}

void TVortex::wireSocket(QTcpSocket *socket)
{
    // The registration lines read the settings only after the handler that
    // called Connect has written them: a connection that is made inside
    // Connect registers once the event loop has had its turn. One that the
    // event loop reports registers at once, ahead of whatever else waits
    // there (the window's first paint), so that the server answers meanwhile.
    const quint64 connection = m_session->connection();
    const auto registerWhenReady = [this, connection] {
        const auto registerNow = [this, connection] {
            if (connection == m_session->connection())
                runSlotGuarded("Registration", [this] { startRegistration(); });
        };
        if (m_connecting)
            QMetaObject::invokeMethod(this, registerNow, Qt::QueuedConnection);
        else
            registerNow();
    };
    // Connected: the other addresses are no longer of use, and a later loss
    // of the connection must not lead to them.
    connect(socket, &QTcpSocket::connected, this, [this] {
        m_addresses.clear();
        m_pinged = false;
        m_silence->start(m_idleMs);
    });
    if (auto *tls = qobject_cast<QSslSocket *>(socket)) {
        reportCertificateErrors(tls);
        connect(tls, &QSslSocket::encrypted, this, registerWhenReady);
    } else
        connect(socket, &QTcpSocket::connected, this, registerWhenReady);
    connect(socket, &QTcpSocket::readyRead, this, &TVortex::readLines);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        qCInfo(lcIrc) << "Connection ended";
        m_closed = true;
        readLines();
        connectionEnded(QStringLiteral("The server ended the connection."));
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        qCInfo(lcIrc) << "Connection:" << socket->errorString();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            return;
        // A server has several addresses, not all of them reachable from
        // here: the next one is tried once the socket has settled.
        if (!m_addresses.isEmpty())
            QMetaObject::invokeMethod(this, &TVortex::connectToNextAddress, Qt::QueuedConnection);
        else
            connectionEnded(socket->errorString());
    });
}

void TVortex::startConnection(const QString &host, quint16 port)
{
    m_port = port;
    m_peerName = host;
    m_ended = false;
    // Until it is made, the connection may take as long as a silence.
    m_pinged = true;
    m_silence->start(m_idleMs + m_pingTimeoutMs);
    const QHostAddress literal(host);
    if (literal.isNull())
        m_lookup->lookUp(host);
    else
        connectToAddresses({literal});
}

void TVortex::setSocket(QTcpSocket *socket)
{
    if (socket == m_givenSocket)
        return;
    if (m_socket == m_givenSocket)
        dropSocket();
    delete m_givenSocket;
    m_givenSocket = socket;
    if (socket)
        socket->setParent(this);
}

// Verification is left on: a certificate that fails it ends the handshake,
// and nothing is ever sent in its place.
QTcpSocket *TVortex::makeSocket()
{
    if (m_givenSocket)
        return m_givenSocket;
    if (!IrcOptions.Tls) {
        auto *socket = new QTcpSocket(this);
        socket->setProxy(QNetworkProxy::NoProxy);
        return socket;
    }
    auto *socket = new QSslSocket(this);
    socket->setProxy(QNetworkProxy::NoProxy);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!IrcOptions.CaFile.isEmpty() && !config.addCaCertificates(IrcOptions.CaFile))
        qCWarning(lcIrc) << "No certificate authority read from" << IrcOptions.CaFile;
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(config);
    return socket;
}

void TVortex::reportCertificateErrors(QSslSocket *socket)
{
    const quint64 connection = m_session->connection();
    connect(
        socket, &QSslSocket::sslErrors, this, [this, connection](const QList<QSslError> &errors) {
            QStringList reasons;
            for (const QSslError &error : errors) {
                if (!reasons.contains(error.errorString()))
                    reasons << error.errorString();
            }
            const QString reason = reasons.join(QStringLiteral("; "));
            qCWarning(lcIrc) << "Server certificate refused:" << reason;
            // Raised once the socket has ended the handshake, so that a
            // handler may connect anew; told once, not at every retry.
            QMetaObject::invokeMethod(
                this,
                [this, connection, reason] {
                    if (connection != m_session->connection() || reason == m_certificateErrorTold)
                        return;
                    m_certificateErrorTold = reason;
                    if (OnCertificateError)
                        runSlotGuarded("OnCertificateError",
                                       [this, &reason] { OnCertificateError(reason); });
                },
                Qt::QueuedConnection);
        });
}

void TVortex::connectToAddresses(const QList<QHostAddress> &addresses)
{
    if (addresses.isEmpty()) {
        qCInfo(lcIrc) << "Connection: host not found:" << IrcOptions.ServerHost.trimmed();
        connectionEnded(QStringLiteral("Host not found."));
        return;
    }
    m_addresses = addresses;
    connectToNextAddress();
}

void TVortex::connectToNextAddress()
{
    if (!m_socket || m_addresses.isEmpty()
        || m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    const QHostAddress address = m_addresses.takeFirst();
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket))
        tls->connectToHostEncrypted(address.toString(), m_port, m_peerName);
    else
        m_socket->connectToHost(address, m_port);
}

void TVortex::Join(const QString &channel, const QString &key)
{
    sendGameLine(IrcCommands::join(channel, key));
}

QList<QByteArray> TVortex::privmsgLines(const QString &target, const QString &text) const
{
    return IrcCommands::privmsg(target, text, IrcOptions.MyNick,
                                ReservedWords ? ReservedWords(target) : QList<QByteArray>());
}

QString TVortex::saidIn(const QByteArray &line)
{
    return QString::fromUtf8(line.sliced(line.indexOf(" :") + 2));
}

void TVortex::Say(const QString &target, const QString &text)
{
    for (const QByteArray &line : privmsgLines(target, text))
        sendGameLine(line, target, saidIn(line));
}

QList<TVortex::Unsent> TVortex::TakeNotSent()
{
    return std::exchange(m_notSent, {});
}

void TVortex::SayOnce(const QString &target, const QString &text)
{
    for (const QByteArray &line : privmsgLines(target, text)) {
        if (!m_pacer.isWaiting(line))
            sendGameLine(line);
    }
}

qint64 TVortex::SayChat(const QString &target, const QString &text)
{
    const QList<QByteArray> lines = privmsgLines(target, text);
    if (!isEstablished()) {
        qCDebug(lcIrc) << "Not connected; dropped:" << lines;
        return 0;
    }
    for (const QByteArray &line : lines)
        m_pacer.enqueue({line, SendPacer::Lane::Chat, target, saidIn(line)});
    sendWaitingLines();
    return m_pacer.drainMs(m_clock.elapsed());
}

void TVortex::Quote(const QString &line)
{
    sendGameLine(IrcCommands::quote(line));
}

void TVortex::ChangeNick(const QString &nickname)
{
    sendGameLine(IrcCommands::nick(nickname));
}

// The QUIT does not wait behind what has not left yet: that is dropped.
void TVortex::Quit(const QString &reason)
{
    m_quitting = true;
    m_retry->stop();
    m_nickBack->stop();
    m_pacer.clear();
    m_pace->stop();
    // A connection still being made (over TLS, until it is encrypted) is
    // given up: made later, it would register and hold the nick with nobody
    // to end it.
    if (!isEstablished()) {
        dropSocket();
        return;
    }
    sendLine(
        IrcCommands::quit(reason.trimmed().isEmpty() ? IrcOptions.DefaultQuitMessage : reason));
}

bool TVortex::Registered() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState
           && m_session->isRegistered();
}

void TVortex::KeepNick(const QString &nickname, bool givenUp)
{
    m_session->keepNick(nickname);
    if (givenUp && m_session->wantsNickBack()) {
        m_nickBack->stop();
        m_nickBackDelayMs = GivenUpNickBackMs;
    }
    followKeptNick();
}

bool TVortex::RejoinAfterKick(const QString &channel)
{
    const QString folded = FoldName(channel);
    if (m_rejoined.contains(folded))
        return false;
    m_rejoined.insert(folded);
    const quint64 connection = m_session->connection();
    QTimer::singleShot(RejoinAfterKickMs, this, [this, connection, channel] {
        if (connection == m_session->connection())
            runSlotGuarded("Rejoin", [this, &channel] { Join(channel); });
    });
    return true;
}

bool TVortex::SameName(const QString &a, const QString &b) const
{
    return sameName(a, b, m_session->caseMapping());
}

QString TVortex::FoldName(const QString &name) const
{
    return foldName(name, m_session->caseMapping());
}

QString TVortex::FitNick(const QString &name, const QString &suffix) const
{
    const int limit = m_session->nickLength();
    if (limit <= 0 || name.size() + suffix.size() <= limit)
        return name + suffix;
    return name.left(qMax(limit - suffix.size(), qsizetype(1))) + suffix;
}

qsizetype TVortex::TextRoom(const QString &target) const
{
    return IrcCommands::textRoom(target, IrcOptions.MyNick);
}

void TVortex::setKeepAlive(int idleMs, int timeoutMs)
{
    m_idleMs = idleMs;
    m_pingTimeoutMs = timeoutMs;
}

void TVortex::setPacing(const SendPacer::Pacing &pacing)
{
    m_pacer.setPacing(pacing);
}

void TVortex::startRegistration()
{
    sendLine(IrcCommands::user(IrcOptions.UserIdent, localIPv4Address(),
                               IrcOptions.ServerHost.trimmed(), IrcOptions.UserName));
    sendLine(IrcCommands::nick(IrcOptions.MyNick));
}

void TVortex::readLines()
{
    // A handler that runs an event loop of its own (a modal error box) gets
    // to its end before the next line is read: the outer loop reads it.
    if (m_reading || !m_socket)
        return;
    m_reading = true;
    runSlotGuarded("Reading", [this] {
        int budget = LinesPerTurn;
        for (;;) {
            // A handler that connects anew ends the reading of this
            // connection, and may have left no socket at all.
            const IrcSession::Reading reading = m_session->readLines(budget, [this] {
                followKeptNick();
                // A server that registers us again is working: a later loss
                // is retried soon again.
                if (m_session->isRegistered()) {
                    m_retryDelayMs = FirstRetryMs;
                    m_certificateErrorTold.clear();
                }
            });
            if (reading == IrcSession::Reading::Restarted)
                return;
            if (reading == IrcSession::Reading::Paused) {
                if (!m_readPosted) {
                    m_readPosted = true;
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            m_readPosted = false;
                            readLines();
                        },
                        Qt::QueuedConnection);
                }
                return;
            }
            if (m_socket->bytesAvailable() > 0) {
                const QByteArray chunk = m_socket->read(ReadChunk);
                if (!chunk.isEmpty()) {
                    m_pinged = false;
                    m_silence->start(m_idleMs);
                    m_session->append(chunk);
                    continue;
                }
            }
            if (m_closed) {
                m_closed = false;
                m_session->finish();
            }
            return;
        }
    });
    m_reading = false;
}

// Over TLS a connection is of use once it is encrypted: a line written
// before that would wait for a handshake that may never succeed.
bool TVortex::isEstablished() const
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const auto *tls = qobject_cast<const QSslSocket *>(m_socket);
    return !tls || tls->isEncrypted();
}

void TVortex::sendLine(const QByteArray &line)
{
    if (!isEstablished()) {
        qCDebug(lcIrc) << "Not connected; dropped:" << line;
        return;
    }
    m_pacer.sentNow(m_clock.elapsed());
    writeLine(line);
}

void TVortex::sendGameLine(const QByteArray &line, const QString &target, const QString &text)
{
    if (!m_session->isRegistered()) {
        sendLine(line);
        return;
    }
    if (!isEstablished()) {
        qCDebug(lcIrc) << "Not connected; dropped:" << line;
        return;
    }
    m_pacer.enqueue({line, SendPacer::Lane::Game, target, text});
    sendWaitingLines();
}

void TVortex::writeLine(const QByteArray &line)
{
    m_socket->write(line + "\r\n");
    m_socket->flush();
}

// Sends what may leave now, and comes back when the next may. A handler of
// OnChatSent that says more lands here again: the outer call sends it.
void TVortex::sendWaitingLines()
{
    if (m_sendingWaiting)
        return;
    const QScopedValueRollback<bool> sending(m_sendingWaiting, true);
    const quint64 connection = m_session->connection();
    SendPacer::Line line;
    while (isEstablished() && m_pacer.take(m_clock.elapsed(), line)) {
        writeLine(line.bytes);
        if (line.lane == SendPacer::Lane::Chat && OnChatSent) {
            runSlotGuarded("OnChatSent", [this, &line] { OnChatSent(line.target, line.text); });
            if (connection != m_session->connection())
                return;
        }
    }
    const qint64 next = m_pacer.nextInMs(m_clock.elapsed());
    if (next >= 0)
        m_pace->start(int(next));
    else
        m_pace->stop();
}

// Lines of a connection that has ended never leave: what Say was given is
// kept for the window to take (TakeNotSent), chat is told to the window as
// not sent.
void TVortex::dropWaitingLines()
{
    m_pace->stop();
    const QList<SendPacer::Line> dropped = m_pacer.clear();
    m_pacer = SendPacer(m_pacer.pacing());
    QList<SendPacer::Line> chat;
    for (const SendPacer::Line &line : dropped) {
        if (line.lane == SendPacer::Lane::Chat)
            chat.append(line);
        else if (!line.target.isEmpty() && !m_quitting)
            m_notSent.append({line.target, line.text});
    }
    if (chat.isEmpty() || m_quitting)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, chat] {
            for (const SendPacer::Line &line : chat) {
                if (OnChatNotSent)
                    runSlotGuarded("OnChatNotSent",
                                   [this, &line] { OnChatNotSent(line.target, line.text); });
            }
        },
        Qt::QueuedConnection);
}

// While the client goes by another nickname than the one it keeps, it asks
// for that one from time to time, waiting longer each time.
void TVortex::followKeptNick()
{
    if (!m_session->wantsNickBack()) {
        m_nickBack->stop();
        m_nickBackDelayMs = FirstNickBackMs;
        return;
    }
    if (!m_nickBack->isActive())
        m_nickBack->start(m_nickBackDelayMs);
}

void TVortex::dropSocket()
{
    m_silence->stop();
    m_nickBack->stop();
    dropWaitingLines();
    m_lookup->abandon();
    m_addresses.clear();
    m_session->restart();
    m_closed = false;
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    if (m_socket != m_givenSocket)
        m_socket->deleteLater();
    m_socket = nullptr;
}

void TVortex::silenceTimedOut()
{
    if (!m_socket)
        return;
    if (!m_pinged && m_socket->state() == QAbstractSocket::ConnectedState) {
        sendLine(IrcCommands::ping(IrcOptions.ServerHost.trimmed()));
        m_pinged = true;
        m_silence->start(m_pingTimeoutMs);
        return;
    }
    qCInfo(lcIrc) << "No answer from the server";
    m_socket->disconnect(this);
    m_socket->abort();
    connectionEnded(QStringLiteral("No answer from the server."));
}

// Every end of a connection, and every connection that could not be made,
// comes here once: a registered connection is reported lost, and unless the
// window has quit, the client connects again after a wait that grows with
// each failure.
void TVortex::connectionEnded(const QString &reason)
{
    if (m_ended)
        return;
    m_ended = true;
    m_silence->stop();
    m_nickBack->stop();
    dropWaitingLines();
    const bool wasRegistered = m_session->isRegistered();
    // A failed write can end the connection inside a window's handler: the
    // window hears of it once that handler has ended.
    const quint64 connection = m_session->connection();
    QMetaObject::invokeMethod(
        this,
        [this, connection, wasRegistered, reason] {
            if (connection != m_session->connection() || m_quitting)
                return;
            if (wasRegistered && OnConnectionLost)
                runSlotGuarded("OnConnectionLost", [this, &reason] { OnConnectionLost(reason); });
            if (IrcOptions.Reconnect && !m_quitting && connection == m_session->connection()) {
                m_retry->start(m_retryDelayMs);
                m_retryDelayMs = qMin(m_retryDelayMs * 2, LastRetryMs);
            }
        },
        Qt::QueuedConnection);
}

// The USER line's second field tells the server where we are; servers look
// at the connection instead, so any sound address will do. The address this
// connection leaves from when it is IPv4, else the first IPv4 address of an
// interface other than loopback, else loopback itself.
QString TVortex::localIPv4Address() const
{
    bool isIPv4 = false;
    const quint32 own = m_socket->localAddress().toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(own).toString();
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QHostAddress(QHostAddress::LocalHost).toString();
}
