/*
 * Builds the lobby first, since about takes its address, and hands it the other windows once all
 * four exist.
 */
#include "app/windowset.h"

#include "settings/gamesettings.h"

WindowSet::WindowSet(const GameSettings &settings, SettingsStore &store,
                     std::function<void()> restartApplication)
    : lobby(settings, store)
    , game(settings, std::move(restartApplication))
    , options()
    , about(settings.MakerWebAddress, &lobby)
{
    lobby.attachWindows(game, options, about);
}
