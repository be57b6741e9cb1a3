#pragma once

#include <QString>

// A game that the player chose, to be opened in the game window: the
// player's nick, the game's channel, target and start (empty for a random
// article of each player's own), and whether this player hosts it. A game
// chosen from an ended race's window may also set out at once, and follow
// its host into the races after it; a host's next game keeps the channel
// that its players know, under the nick that its last game is giving up.
struct GameChoice
{
    QString nick;
    QString channel;
    QString target;
    QString start;
    bool host = false;
    bool setOut = false;
    bool followHost = false;
    bool keepsChannel = false;
};
