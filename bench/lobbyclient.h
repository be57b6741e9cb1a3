#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>

// The least an IRC client does to reach the lobby channel and ask for the
// open games: connect, register, join and say "update2", nothing else.
// Reads QUORVANE_IRC_SERVER and QUORVANE_IRC_PORT, as the game does.
class LobbyClient : public QObject
{
    Q_OBJECT

public:
    explicit LobbyClient(QObject *parent = nullptr);

    void connectToServer();

private:
    void readLines();

    const QByteArray m_nick;
    QTcpSocket m_socket;
    QByteArray m_pending;
};
