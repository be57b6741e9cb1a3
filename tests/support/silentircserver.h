#pragma once

#include <QByteArray>
#include <QTcpServer>

// A server that accepts every connection and never answers, so that no
// registration ends. Keeps what all its clients send, on loopback.
class SilentIrcServer
{
public:
    SilentIrcServer();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_server.serverPort(); }
    int connectionCount() const { return m_connections; }
    const QByteArray &received() const { return m_received; }
    // Waits until the clients have sent the bytes.
    bool waitFor(const QByteArray &bytes, int timeoutMs = 5000) const;

private:
    QTcpServer m_server;
    QByteArray m_received;
    int m_connections = 0;
};
