#include "app/windowset.h"

#include "messaging/vortex.h"
#include "settings/gamesettings.h"

WindowSet::WindowSet(const GameSettings &settings, SettingsStore &store,
                     std::function<void()> restartApplication)
    : lobby(settings, store)
    , game(settings, std::move(restartApplication))
    , options()
    , about(settings.MakerWebAddress, &lobby)
{
    lobby.attachWindows(options, about,
                        [this](const QString &nick, const QString &channel, const QString &target,
                               const QString &start,
                               bool host) { handOverGame(nick, channel, target, start, host); });
}

void WindowSet::handOverGame(const QString &nick, const QString &channel, const QString &target,
                             const QString &start, bool host)
{
    game.show();
    game.Vortex1->Connect();
    lobby.hide();
    lobby.saveNick();
    game.openGame(nick, channel, target, start, host);
    lobby.Vortex1->Quit();
}
