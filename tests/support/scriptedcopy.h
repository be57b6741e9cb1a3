#pragma once

#include "tests/support/gamecopy.h"
#include "tests/support/scriptedircserver.h"

#include <QByteArray>
#include <QList>

#include <memory>

// A copy of the game whose client talks to a scripted server inside the
// test, registered there: either the lobby, or a host's game window handed
// over from a lobby that has no server at all.
class ScriptedCopy
{
public:
    // Alice's lobby; once started, its client has sent LobbyLines.
    bool startLobby();
    // Host's game window for a game of Iliad, in its channel #Host; once
    // started, its client has sent HostLines.
    bool startHost();

    // What a lobby sends to register and get going, and nothing more.
    static const QList<QByteArray> LobbyLines;
    // What a host's game window sends to register and get going, and nothing
    // more: it asks what its channel is like and, having made it, makes it
    // secret before it advertises.
    static const QList<QByteArray> HostLines;

    ScriptedIrcServer server;
    std::unique_ptr<GameCopy> copy;

private:
    bool welcome(const QByteArray &nick);
};
