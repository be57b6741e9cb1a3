/*
 * Pairs each client on loopback with a connection of its own to the server. Client bytes go
 * straight on; server bytes gather in the relay's pending buffer, from which each tick of the
 * zero-interval timer sends one. The timer runs only while needed: server data or the server's end
 * starts it, and a tick that wrote nothing stops it. Relays stay in m_relays until the proxy goes,
 * which keeps the raw pointers in the lambdas valid.
 */
#include "tests/support/trickleproxy.h"

#include <QTcpSocket>

// The relay owns neither socket: client belongs to the listener that made it, server is a child of
// client.
struct TrickleProxy::Relay
{
    QTcpSocket *client;
    QTcpSocket *server;
    QByteArray pending;
    bool serverGone = false;
};

TrickleProxy::TrickleProxy(const QString &serverHost, quint16 serverPort)
    : m_serverHost(serverHost)
    , m_serverPort(serverPort)
{
    // Port 0 lets the system pick a free port, which port() then tells.
    m_listener.listen(QHostAddress::LocalHost, 0);
    connect(&m_listener, &QTcpServer::newConnection, this, &TrickleProxy::accept);
    m_ticker.setInterval(0);
    connect(&m_ticker, &QTimer::timeout, this, &TrickleProxy::trickle);
}

TrickleProxy::~TrickleProxy()
{
    // The sockets go with the listener, after the relays: nothing of theirs
    // may reach a relay any more.
    for (const auto &relay : m_relays) {
        relay->client->disconnect(this);
        relay->server->disconnect(this);
    }
}

void TrickleProxy::accept()
{
    while (QTcpSocket *client = m_listener.nextPendingConnection()) {
        auto relay = std::make_unique<Relay>();
        relay->client = client;
        relay->server = new QTcpSocket(client);
        // Without Nagle, every byte written leaves in a segment of its own.
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Relay *r = relay.get();
        connect(client, &QTcpSocket::readyRead, this,
                [r] { r->server->write(r->client->readAll()); });
        connect(r->server, &QTcpSocket::connected, this,
                [r] { r->server->write(r->client->readAll()); });
        connect(r->server, &QTcpSocket::readyRead, this, [this, r] {
            r->pending += r->server->readAll();
            m_ticker.start();
        });
        // An end on one side ends the other, the server's once the client
        // has had every byte.
        connect(client, &QTcpSocket::disconnected, this, [r] { r->server->disconnectFromHost(); });
        connect(r->server, &QTcpSocket::disconnected, this, [this, r] {
            r->serverGone = true;
            m_ticker.start();
        });
        r->server->connectToHost(m_serverHost, m_serverPort);
        m_relays.push_back(std::move(relay));
    }
}

void TrickleProxy::trickle()
{
    bool busy = false;
    for (const auto &relay : m_relays) {
        // A relay whose client has gone is passed over, so bytes still pending for it do not keep
        // the timer running.
        if (relay->client->state() != QAbstractSocket::ConnectedState)
            continue;
        if (relay->pending.isEmpty()) {
            if (relay->serverGone)
                relay->client->disconnectFromHost();
            continue;
        }
        relay->client->write(relay->pending.first(1));
        // Hands the byte to the system now; otherwise Qt could gather the bytes of several ticks
        // into one write.
        relay->client->flush();
        relay->pending.remove(0, 1);
        ++m_trickled;
        busy = true;
    }
    if (!busy)
        m_ticker.stop();
}
