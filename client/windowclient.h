#pragma once

class QObject;
class TVortex;
struct GameSettings;

// The IRC client of a window, the lobby's or the game window's, named as the
// window's other controls are. Both windows connect alike: to the server that
// the settings name, as they say, and again by themselves whenever the
// connection is lost; a connection setting is passed on here, once for both.
// It knows the game's message kinds, so that no text it cuts in pieces sends
// a piece that reads as one.
TVortex *makeWindowClient(const GameSettings &settings, QObject *window);
