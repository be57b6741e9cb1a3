/*
 * Accepts clients and gathers what they send in one buffer, writing nothing back.
 */
#include "tests/support/silentircserver.h"

#include <QTcpSocket>
#include <QTest>

SilentIrcServer::SilentIrcServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            QObject::connect(socket, &QTcpSocket::readyRead, &m_server,
                             [this, socket] { m_received += socket->readAll(); });
        }
    });
}

bool SilentIrcServer::waitFor(const QByteArray &bytes, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return m_received.contains(bytes); }, timeoutMs);
}
