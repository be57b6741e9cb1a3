#pragma once

#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/trickleproxy.h"

#include <memory>

// Alice's copy of the game on a real server that it reaches through a proxy
// passing the server's bytes one at a time, and a plain client in the lobby
// channel, reached directly, that watches what the copy says there.
class TrickledCopy
{
public:
    // Until the watcher has heard Alice's lobby ask for the games.
    bool start();

    // A byte at a time takes its while: what is waited for is given this.
    static constexpr int TimeoutMs = 60000;

    NgircdServer server;
    std::unique_ptr<TrickleProxy> proxy;
    IrcTestClient watcher{"watcher"};
    std::unique_ptr<GameCopy> copy;
};
