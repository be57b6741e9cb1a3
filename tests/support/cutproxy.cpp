#include "tests/support/cutproxy.h"

#include <QTcpSocket>

CutProxy::CutProxy(const QString &serverHost, quint16 serverPort)
    : m_serverHost(serverHost)
    , m_serverPort(serverPort)
{
    m_listener.listen(QHostAddress::LocalHost, 0);
    connect(&m_listener, &QTcpServer::newConnection, this, &CutProxy::accept);
}

CutProxy::~CutProxy()
{
    // The sockets go with the listener, after the relays: nothing of theirs
    // may reach a relay any more.
    for (const auto &relay : m_relays) {
        relay->client->disconnect(this);
        relay->server->disconnect(this);
    }
}

void CutProxy::accept()
{
    while (QTcpSocket *client = m_listener.nextPendingConnection()) {
        m_relays.push_back(std::make_unique<Relay>(Relay{client, new QTcpSocket(client)}));
        Relay *relay = m_relays.back().get();
        // What comes before the other side is connected waits; a silent
        // relay reads what comes, so that nothing backs up, and passes none
        // of it on.
        const auto pass = [relay](QTcpSocket *from, QTcpSocket *to) {
            if (relay->silent)
                from->readAll();
            else if (to->state() == QAbstractSocket::ConnectedState)
                to->write(from->readAll());
        };
        connect(client, &QTcpSocket::readyRead, this,
                [relay, pass] { pass(relay->client, relay->server); });
        connect(relay->server, &QTcpSocket::connected, this,
                [relay, pass] { pass(relay->client, relay->server); });
        connect(relay->server, &QTcpSocket::readyRead, this,
                [relay, pass] { pass(relay->server, relay->client); });
        // The end of a silent connection on one side never reaches the
        // other: that is what a cut looks like.
        connect(client, &QTcpSocket::disconnected, this, [relay] {
            if (!relay->silent)
                relay->server->disconnectFromHost();
        });
        connect(relay->server, &QTcpSocket::disconnected, this, [relay] {
            if (!relay->silent)
                relay->client->disconnectFromHost();
        });
        relay->server->connectToHost(m_serverHost, m_serverPort);
    }
}

void CutProxy::cut()
{
    for (const auto &relay : m_relays)
        relay->silent = true;
}

void CutProxy::closeCut()
{
    for (const auto &relay : m_relays) {
        if (relay->silent) {
            relay->server->abort();
            relay->client->abort();
        }
    }
}
