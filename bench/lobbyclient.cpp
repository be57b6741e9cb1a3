/*
 * Walks through an IRC login driven by socket signals: connecting sends NICK and USER, and
 * readLines answers pings and joins once the greeting is over (376, or 422 without a MOTD). The
 * process id in the nick keeps clients running side by side apart.
 */
#include "bench/lobbyclient.h"

#include <QCoreApplication>

LobbyClient::LobbyClient(QObject *parent)
    : QObject(parent)
    , m_nick("Plain" + QByteArray::number(QCoreApplication::applicationPid()))
{
    connect(&m_socket, &QTcpSocket::connected, this,
            [this] { m_socket.write("NICK " + m_nick + "\r\nUSER plain 0 * :plain\r\n"); });
    connect(&m_socket, &QTcpSocket::readyRead, this, &LobbyClient::readLines);
}

void LobbyClient::connectToServer()
{
    m_socket.connectToHost(qEnvironmentVariable("QUORVANE_IRC_SERVER"),
                           quint16(qEnvironmentVariableIntValue("QUORVANE_IRC_PORT")));
}

void LobbyClient::readLines()
{
    // A line cut off by the end of a read stays in m_pending until its rest arrives.
    m_pending += m_socket.readAll();
    qsizetype end;
    while ((end = m_pending.indexOf("\r\n")) >= 0) {
        const QList<QByteArray> words = m_pending.left(end).split(' ');
        m_pending.remove(0, end + 2);
        if (words.value(0) == "PING")
            m_socket.write("PONG " + words.value(1) + "\r\n");
        else if (words.value(1) == "376" || words.value(1) == "422")
            m_socket.write("JOIN #quorvanerun\r\nPRIVMSG #quorvanerun :update2\r\n");
    }
}
