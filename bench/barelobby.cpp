// The baseline for the lobby's way to the lobby channel: a bare Qt Widgets
// program with four empty windows of the game's sizes, linked with the same
// Qt modules as the game, showing the first and doing what the lobby must on
// the network: connect, register, join and say "update2".

#include "bench/lobbyclient.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget lobby, game, options, about;
    lobby.setWindowTitle(QStringLiteral("Bare"));
    lobby.setFixedSize(793, 475);
    game.resize(861, 725);
    options.setFixedSize(313, 346);
    about.setFixedSize(232, 232);
    LobbyClient client;
    client.connectToServer();
    lobby.show();
    return app.exec();
}
