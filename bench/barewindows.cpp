// The baseline for the start-up benchmarks: a bare Qt Widgets program with
// four empty windows of the game's sizes, linked with the same Qt modules as
// the game, showing only the first. Built with WITH_LOBBY_CLIENT, it also goes
// the lobby's way on the network: connect, register, join and say "update2".
#include <QApplication>
#include <QWidget>

#ifdef WITH_LOBBY_CLIENT
#include "bench/lobbyclient.h"
#endif

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget lobby, game, options, about;
    lobby.setWindowTitle(QStringLiteral("Bare"));
    lobby.setFixedSize(793, 475);
    game.resize(861, 725);
    options.setFixedSize(313, 346);
    about.setFixedSize(232, 232);
#ifdef WITH_LOBBY_CLIENT
    LobbyClient client;
    client.connectToServer();
#endif
    lobby.show();
    return app.exec();
}
