#pragma once

#include "game/gameform.h"
#include "lobby/loginform.h"
#include "ui/aboutform.h"
#include "ui/advancedoptions.h"

#include <functional>

struct GameSettings;
class SettingsStore;

// The four windows of one copy of the game, made in their fixed order (the
// lobby first, as the main window) and handed to one another.
class WindowSet
{
    SettingsStore &m_store;

public:
    WindowSet(const GameSettings &settings, SettingsStore &store,
              std::function<void()> restartApplication);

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
};
