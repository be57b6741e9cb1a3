#pragma once

#include "tests/support/gamecopy.h"
#include "tests/support/silentircserver.h"

#include <memory>

// Alice's copy of the game at a server that accepts it and never answers.
class SilentCopy
{
public:
    // Until the lobby has said who it is.
    bool start();

    SilentIrcServer server;
    std::unique_ptr<GameCopy> copy;
};
