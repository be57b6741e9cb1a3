#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <memory>

class QTcpSocket;

// Stands between clients and a server on loopback: what a client sends goes
// on at once, what the server sends comes back one byte at a time, each in a
// segment of its own, the next on the next turn of the event loop. A slow
// link, or a server that writes byte by byte.
class TrickleProxy : public QObject
{
    Q_OBJECT

public:
    TrickleProxy(const QString &serverHost, quint16 serverPort);
    ~TrickleProxy() override;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_listener.serverPort(); }
    // How many bytes went to the clients one by one.
    qint64 bytesTrickled() const { return m_trickled; }

private:
    struct Relay;
    void accept();
    void trickle();

    QString m_serverHost;
    quint16 m_serverPort;
    QTcpServer m_listener;
    QTimer m_ticker;
    std::vector<std::unique_ptr<Relay>> m_relays;
    qint64 m_trickled = 0;
};
