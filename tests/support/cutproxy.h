#pragma once

#include <QObject>
#include <QTcpServer>

#include <memory>
#include <vector>

class QTcpSocket;

// Stands between clients and a server on loopback and passes everything both
// ways, until cut(): the connections of that moment go silent both ways but
// stay open, as when a router on the way or a sleeping laptop drops a
// connection without a word. Later connections pass as before. closeCut()
// ends the silent ones, as the server's ping timeout would in the end.
class CutProxy : public QObject
{
    Q_OBJECT

public:
    CutProxy(const QString &serverHost, quint16 serverPort);
    ~CutProxy() override;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_listener.serverPort(); }

    void cut();
    void closeCut();

private:
    struct Relay
    {
        QTcpSocket *client;
        QTcpSocket *server;
        bool silent = false;
    };

    void accept();

    QString m_serverHost;
    quint16 m_serverPort;
    QTcpServer m_listener;
    std::vector<std::unique_ptr<Relay>> m_relays;
};
