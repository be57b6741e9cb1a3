#pragma once

#include "client/gamechoice.h"

#include <QtGlobal>

#include <optional>

class SettingsStore;

// The game chosen in an ended race's window, kept in the settings store
// over the program's fresh start, which opens it at once instead of the
// lobby. A kept game is taken once, and only soon after it was kept: a
// start long after (a crash between) shows the lobby.
namespace NextGame {

inline constexpr qint64 FreshForMs = 60000;

void keep(SettingsStore &store, const GameChoice &game, qint64 now);
std::optional<GameChoice> take(SettingsStore &store, qint64 now);

} // namespace NextGame
