// The least an IRC client does to reach the lobby channel: connect, register
// and join, nothing else. The floor under the game's own way there.
// Reads QUORVANE_IRC_SERVER and QUORVANE_IRC_PORT, as the game does.

#include <QCoreApplication>
#include <QTcpSocket>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray nick = "Plain" + QByteArray::number(QCoreApplication::applicationPid());
    QTcpSocket socket;
    QByteArray pending;
    QObject::connect(&socket, &QTcpSocket::connected,
                     [&] { socket.write("NICK " + nick + "\r\nUSER plain 0 * :plain\r\n"); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        pending += socket.readAll();
        qsizetype end;
        while ((end = pending.indexOf("\r\n")) >= 0) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 2);
            if (words.value(0) == "PING")
                socket.write("PONG " + words.value(1) + "\r\n");
            else if (words.value(1) == "376" || words.value(1) == "422")
                socket.write("JOIN #quorvanerun\r\n");
        }
    });
    socket.connectToHost(qEnvironmentVariable("QUORVANE_IRC_SERVER"),
                         quint16(qEnvironmentVariableIntValue("QUORVANE_IRC_PORT")));
    return app.exec();
}
