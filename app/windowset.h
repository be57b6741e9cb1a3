#pragma once

#include "game/gameform.h"
#include "lobby/loginform.h"
#include "ui/aboutform.h"
#include "ui/advancedoptions.h"

#include <functional>
#include <memory>

struct GameSettings;
class PastRacesWindow;
class SettingsStore;

// The four windows of one copy of the game, made in their fixed order (the
// lobby first, as the main window) and handed to one another, and the
// window of past races, made only when the player first asks for it: it
// brings the web engine, which the lobby goes without.
class WindowSet
{
    SettingsStore &m_store;

public:
    WindowSet(const GameSettings &settings, SettingsStore &store,
              std::function<void()> restartApplication);
    ~WindowSet();

    // Makes the window of past races the first time, and shows it with the
    // history read again.
    void showPastRaces();
    // Null until the player has asked for it.
    PastRacesWindow *pastRaces() const { return m_pastRaces.get(); }

    // The game window takes the player over from the lobby: the lobby hides,
    // saves the nick typed and leaves the server. A nick that cannot be
    // saved stops the hand-over there: the game window is up and connecting,
    // but opens no game, and the lobby's client stays.
    void handOverGame(const GameChoice &choice);
    // Shows the lobby, or opens at once the game that the last run chose to
    // go on with.
    void start();

    TForm1 lobby;
    TForm2 game;
    TForm3 options;
    TForm4 about;

private:
    const GameSettings &m_settings;
    std::unique_ptr<PastRacesWindow> m_pastRaces;
};
