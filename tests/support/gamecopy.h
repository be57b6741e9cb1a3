#pragma once

#include "app/windowset.h"
#include "settings/gamesettings.h"
#include "settings/settingsstore.h"

#include <QTemporaryDir>

#include <memory>

class TVortex;

// Articles at an address where no server listens: for copies whose tests
// load none.
inline const QString UnreachableWiki = QStringLiteral("http://127.0.0.1:9/wiki/");

// One copy of the game inside a test: its own settings folder, its own four
// windows and IRC clients, pointed at the test's servers. Restarting is
// counted instead of starting a process, and may make the windows afresh.
class GameCopy
{
public:
    // A saved nick, when given, is what the lobby finds at start. The copy
    // speaks plain text unless given the certificate authority of a TLS port.
    GameCopy(const QString &ircHost, quint16 ircPort, const QString &articleBaseUrl,
             const QString &savedNick = QString(), const QString &tlsCaFile = QString());

    template <typename T>
    T *lobbyControl(const QString &name) const
    {
        return windows->lobby.findChild<T *>(name);
    }
    template <typename T>
    T *gameControl(const QString &name) const
    {
        return windows->game.findChild<T *>(name);
    }

    // Hands over from the lobby to the game window, as the lobby does when a
    // game is created (host) or joined, on the given server; a joiner may be
    // given the game's start.
    void openGame(const QString &ircHost, const QString &nick, const QString &channel,
                  const QString &target, bool host, const QString &start = QString());

    // What a player does in the lobby: types the target under "Make a new
    // game!" and presses Go!, or picks a listed game and presses its Go!.
    void hostGame(const QString &target) const;
    void joinListedGame(int row) const;

    // Whether the lobby has told of its connection to the server.
    bool lobbyConnected() const;
    QString lobbyLog() const;
    QStringList gameListEntries() const;
    QString gameLog() const;
    // The game log's line of the shortest route, once it has one.
    QString shortestRouteLine() const;
    QString savedNick() const;

    QTemporaryDir dir;
    SettingsStore store;
    GameSettings settings;
    int restarts = 0;
    // A restart makes the copy's windows afresh, as the program's fresh start
    // does, instead of only being counted.
    bool restartsAfresh = false;
    std::unique_ptr<WindowSet> windows;

private:
    void restart();
};

// What players do to race each other: the host hosts a game of the target,
// the joiner joins it from its list and presses "I'm Ready", and the host
// starts with it. Gives whether, within timeoutMs, both race and each has
// heard where the other stands.
bool startRace(GameCopy &host, GameCopy &joiner, const QString &target, int timeoutMs);

// Whether the client's connection has ended, or never began.
bool isUnconnected(const TVortex *client);

// Ends a copy and says how long its windows took to go.
qint64 timeToEnd(std::unique_ptr<GameCopy> &copy);

// Far above what ending the windows takes; a wait for the network would
// pass it.
inline constexpr qint64 EndBoundMs = 5000;
