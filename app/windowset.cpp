#include "app/windowset.h"

#include "pastraces/pastraceswindow.h"
#include "race/racehistory.h"
#include "settings/gamesettings.h"
#include "ui/handlerguard.h"

WindowSet::WindowSet(const GameSettings &settings, SettingsStore &store,
                     std::function<void()> restartApplication)
    : lobby(settings, store)
    , game(settings, std::move(restartApplication))
    , options()
    , about(settings.MakerWebAddress, &lobby)
    , m_settings(settings)
{
    lobby.attachWindows(game, options, about);
    QObject::connect(&lobby, &TForm1::pastRacesAsked, &lobby,
                     [this] { runGuarded(&lobby, [this] { showPastRaces(); }); });
}

WindowSet::~WindowSet() = default;

void WindowSet::showPastRaces()
{
    if (!m_pastRaces)
        m_pastRaces = std::make_unique<PastRacesWindow>(
            RaceHistory::defaultFilePath(), m_settings.WinPageUrl, m_settings.GameOverPageUrl);
    m_pastRaces->open();
}
