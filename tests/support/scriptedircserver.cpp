/*
 * Plays an IRC server by hand: it answers nothing by itself, the test sends each line and looks at
 * what the client wrote. One client counts at a time; accept() puts a new connection in the place
 * of the former and starts its received bytes from empty.
 */
#include "tests/support/scriptedircserver.h"

#include <QTest>

ScriptedIrcServer::ScriptedIrcServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedIrcServer::accept);
}

bool ScriptedIrcServer::waitForClient(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !m_client.isNull(); }, timeoutMs);
}

void ScriptedIrcServer::sendRaw(const QByteArray &bytes)
{
    if (!m_client)
        return;
    m_client->write(bytes);
    m_client->flush();
}

void ScriptedIrcServer::send(const QList<QByteArray> &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    sendRaw(bytes);
}

void ScriptedIrcServer::closeClient()
{
    if (m_client)
        m_client->disconnectFromHost();
}

// Cuts the whole buffer anew at each call and leaves out an unfinished tail: "NICK a\r\nUSE" gives
// one line.
QList<QByteArray> ScriptedIrcServer::receivedLines() const
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype end;
    while ((end = m_received.indexOf("\r\n", start)) >= 0) {
        lines.append(m_received.mid(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool ScriptedIrcServer::waitForLines(qsizetype count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return receivedLines().size() >= count; }, timeoutMs);
}

// Also true when no client has come yet, so wait for the client first.
bool ScriptedIrcServer::waitForClientGone(int timeoutMs)
{
    return QTest::qWaitFor(
        [this] { return !m_client || m_client->state() == QAbstractSocket::UnconnectedState; },
        timeoutMs);
}

void ScriptedIrcServer::accept()
{
    // One signal may stand for several waiting connections; the last one taken remains the client.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        if (m_client) {
            // Cut off before the deletion, which happens later, so that late bytes of the old
            // socket do not mix with those of the new one.
            m_client->disconnect(this);
            m_client->deleteLater();
        }
        m_client = socket;
        m_received.clear();
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket] { m_received += socket->readAll(); });
    }
}
