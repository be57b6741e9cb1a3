// Hosts a game on the server given as arguments, closes the game window as
// soon as the game is advertised, and ends the way the program ends after a
// game: by RestartApplication, here starting nothing. Used to show that the
// farewells leave before the process is gone.
//
// usage: farewellprobe HOST PORT SETTINGSDIR
#include "app/restart.h"
#include "app/windowset.h"
#include "messaging/vortex.h"
#include "settings/gamesettings.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    GameSettings settings = GameSettings::defaults();
    settings.ServerHost = args.at(1);
    settings.ServerPort = args.at(2);
    settings.Tls = false;
    // The game window's web view reaches no site.
    settings.ArticleBaseUrl = QStringLiteral("http://127.0.0.1:9/wiki/");
    SettingsStore store(args.at(3) + QStringLiteral("/settings.json"));
    WindowSet windows(settings, store,
                      [] { RestartApplication([](const QString &) { return true; }); });
    windows.lobby.Vortex1->IrcOptions.ServerHost.clear();

    TForm2 &game = windows.game;
    game.show();
    game.Vortex1->Connect();
    GameChoice prober;
    prober.nick = QStringLiteral("Prober");
    prober.channel = QStringLiteral("#Prober");
    prober.target = QStringLiteral("Chair");
    prober.host = true;
    game.openGame(prober);

    // The host advertises its game once it has joined its channel and seen
    // what it is like; the window closes right after.
    const auto joined = game.Vortex1->AfterJoined;
    game.Vortex1->AfterJoined = [&game, joined](const QString &channel,
                                                const ChannelArrival &arrival) {
        joined(channel, arrival);
        if (channel == QStringLiteral("#Prober"))
            QTimer::singleShot(0, &game, &QWidget::close);
    };
    return app.exec();
}
