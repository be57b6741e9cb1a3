#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpSocket>

#include <functional>

// A plain IRC client for tests: registers under a nickname, sends raw
// lines and keeps every line that it receives (without CR LF). It answers
// the server's PING by itself.
// Matches a line that the server relays from the nick, such as
// ":Bob!~quor@host PRIVMSG #quorvanerun :update2" for ("Bob", "PRIVMSG").
std::function<bool(const QByteArray &)> lineFrom(const QByteArray &nick, const QByteArray &rest);

class IrcTestClient : public QObject
{
    Q_OBJECT

public:
    explicit IrcTestClient(const QByteArray &nick);

    // Connects and waits for the end of the message of the day.
    bool registerAt(const QString &host, quint16 port);
    // Joins and waits for the end of the channel's names.
    bool join(const QByteArray &channel);
    void sendLine(const QByteArray &line);
    // Sends the lines in one piece, as a paste reaches the server.
    void sendLines(const QList<QByteArray> &lines);
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Waits until the server has handled every line sent before.
    bool sync();

    const QList<QByteArray> &lines() const { return m_lines; }
    // Waits for a line received from now on, or already received since
    // index `from`; gives its index, or -1.
    qsizetype waitForLine(const std::function<bool(const QByteArray &)> &match, qsizetype from = 0,
                          int timeoutMs = 10000);

private:
    void readLines();

    QByteArray m_nick;
    QTcpSocket m_socket;
    QByteArray m_pending;
    QList<QByteArray> m_lines;
    int m_syncs = 0;
};
