/*
 * Wires the windows together and decides which one opens first. A choice made in the lobby and one
 * kept over a restart both go through handOverGame().
 */
#include "app/windowset.h"

#include "app/nextgame.h"
#include "messaging/vortex.h"
#include "pastraces/pastraceswindow.h"
#include "race/racehistory.h"
#include "settings/gamesettings.h"
#include "ui/handlerguard.h"

#include <QDateTime>

// Settings and store are held by reference, so both must outlive this object.
WindowSet::WindowSet(const GameSettings &settings, SettingsStore &store,
                     std::function<void()> restartApplication)
    : m_store(store)
    , lobby(settings, store)
    , game(settings, std::move(restartApplication),
           [&store](const GameChoice &next) {
               // The time is read when a game is chosen, and the freshness limit in
               // NextGame::take() counts from it.
               NextGame::keep(store, next, QDateTime::currentMSecsSinceEpoch());
           })
    , options()
    , about(settings.MakerWebAddress, &lobby)
    , m_settings(settings)
{
    lobby.attachWindows(options, about, [this](const GameChoice &choice) { handOverGame(choice); });
    QObject::connect(&lobby, &TForm1::pastRacesAsked, &lobby,
                     [this] { runGuarded(&lobby, [this] { showPastRaces(); }); });
}

// Defined here because deleting m_pastRaces needs the complete PastRacesWindow, which the header
// only declares.
WindowSet::~WindowSet() = default;

void WindowSet::start()
{
    if (const std::optional<GameChoice> next =
            NextGame::take(m_store, QDateTime::currentMSecsSinceEpoch()))
        handOverGame(*next);
    else
        lobby.show();
}

void WindowSet::handOverGame(const GameChoice &choice)
{
    game.show();
    game.Vortex1->Connect();
    lobby.hide();
    lobby.saveNick();
    game.openGame(choice);
    // Comes last, so an exception from an earlier step leaves the lobby connected.
    lobby.Vortex1->Quit();
}

void WindowSet::showPastRaces()
{
    if (!m_pastRaces)
        m_pastRaces =
            std::make_unique<PastRacesWindow>(RaceHistory::filePath(m_settings.HistoryFile),
                                              m_settings.WinPageUrl, m_settings.GameOverPageUrl);
    m_pastRaces->open();
}
