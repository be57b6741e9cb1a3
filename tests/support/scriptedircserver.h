#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A server inside the test that plays the lines a test gives it and keeps
// what its client sends, byte for byte. One client at a time, on loopback.
class ScriptedIrcServer : public QObject
{
    Q_OBJECT

public:
    ScriptedIrcServer();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_server.serverPort(); }
    int connectionCount() const { return m_connections; }

    bool waitForClient(int timeoutMs = 10000);
    // Sends bytes as they are; send() adds CR LF to each line.
    void sendRaw(const QByteArray &bytes);
    void send(const QList<QByteArray> &lines);
    // Ends the connection once everything sent has left.
    void closeClient();

    // What the client sent since it connected.
    const QByteArray &received() const { return m_received; }
    // Its complete lines, without their CR LF.
    QList<QByteArray> receivedLines() const;
    // Waits until the client has sent at least count complete lines.
    bool waitForLines(qsizetype count, int timeoutMs = 10000);
    bool waitForClientGone(int timeoutMs = 10000);

private:
    void accept();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_received;
    int m_connections = 0;
};
