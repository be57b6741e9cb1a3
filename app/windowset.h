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
public:
    WindowSet(const GameSettings &settings, SettingsStore &store,
              std::function<void()> restartApplication);

    TForm1 lobby;
    TForm2 game;
    TForm3 options;
    TForm4 about;
};
