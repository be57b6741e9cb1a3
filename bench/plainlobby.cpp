// The least an IRC client does to reach the lobby channel and ask for the
// open games, with Qt Core and Network alone: the floor under the game's own
// way there.

#include "bench/lobbyclient.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    LobbyClient client;
    client.connectToServer();
    return app.exec();
}
