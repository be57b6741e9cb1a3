#pragma once

#include <QString>
#include <QStringList>

// The lines that the game window logs about the players and the race, in one
// place, where the tests read them too.
namespace GameLog {

// A joiner is in the game and may set out.
inline const QString PressReady =
    QStringLiteral("> Hurry up! Press \"I'm Ready\" when you're ready to play.");
// A host is in its channel, waiting for a player.
inline const QString HostWaits =
    QStringLiteral("> The game starts when another player presses \"I'm ready!\"");
// This player has pressed "I'm Ready", or another's word started it.
inline const QString SetOut = QStringLiteral(
    "> You have marked yourself as ready and you will now start at a random Wikipedia article. "
    "Find the target article, that is written at the top of this window, and you've won!");
// This player reached the target first, between two rules.
inline const QString YouWon = QStringLiteral(">>>> Congratulations, you won the game.!");

inline QStringList youWon()
{
    const QString rule(40, QLatin1Char('-'));
    return {rule, YouWon, rule};
}

inline QString joined(const QString &nick)
{
    return QStringLiteral("> ") + nick
           + QStringLiteral(" joined the game, but hasn't pressed \"I'm ready!\".");
}

inline QString ready(const QString &nick)
{
    return QStringLiteral("> ") + nick + QStringLiteral(" is ready to play.");
}

inline QString left(const QString &nick)
{
    return QStringLiteral("> ") + nick + QStringLiteral(" left the game.");
}

inline QString said(const QString &nick, const QString &text)
{
    return QStringLiteral("> ") + nick + QStringLiteral(" said: ") + text;
}

inline QString isAt(const QString &nick, const QString &article)
{
    return QStringLiteral("> ") + nick + QStringLiteral(" is at ") + article;
}

inline QString won(const QString &nick, const QString &target)
{
    return QStringLiteral("> ") + nick + QStringLiteral(" navigated to ") + target
           + QStringLiteral(" and won! Game over.");
}

// Somebody reached the target after the first: "You" for this player, and
// "you" for this player as the first.
inline QString reachedAfter(const QString &who, const QString &target, const QString &first)
{
    return QStringLiteral("> ") + who + QStringLiteral(" reached ") + target
           + QStringLiteral(", after ") + first + QLatin1Char('.');
}

inline QString renamed(const QString &oldNick, const QString &newNick)
{
    return QStringLiteral("> ") + oldNick + QStringLiteral(" is now known as ") + newNick
           + QLatin1Char('.');
}

inline QString youAreNow(const QString &nick)
{
    return QStringLiteral("> You are now known as ") + nick + QLatin1Char('.');
}

// A host's channel is one of the network's own.
inline QString channelTaken(const QString &channel)
{
    return QStringLiteral("> ") + channel
           + QStringLiteral(" is a channel that others use on this network, so the game is not "
                            "advertised there. Close this window and pick another name.");
}

inline QString noStart(const QString &why)
{
    return QStringLiteral("> The encyclopedia gave no start article (") + why
           + QStringLiteral("), so every player starts on a random article.");
}

inline QString notKept(const QString &file, const QString &why)
{
    return QStringLiteral("> The race could not be kept in ") + file + QStringLiteral(": ") + why;
}

// The host of the race that has ended has opened its next game.
inline QString nextRace(const QString &host, const QString &target)
{
    return QStringLiteral("> ") + host + QStringLiteral(" has opened the next race, to ") + target
           + QStringLiteral(".");
}

// A player who had been in the game comes back to its channel, as after a
// lost connection.
inline QString backInGame(const QString &nick, const QString &lastPage)
{
    return QStringLiteral("> ") + nick + QStringLiteral(" is back in the game")
           + (lastPage.isEmpty() ? QString() : QStringLiteral(", last seen at ") + lastPage)
           + QLatin1Char('.');
}

// Back in the game's channel after a lost connection: what this player did
// meanwhile has gone out now; what the others did, this copy may not have
// heard.
inline QString backAfterOutage(int movesSentLate)
{
    const QString missing = QStringLiteral("What the others did meanwhile may be missing here.");
    if (movesSentLate == 0)
        return QStringLiteral("> Back in the game. ") + missing;
    const QString moves =
        movesSentLate == 1
            ? QStringLiteral("1 of your moves, made while disconnected, was")
            : QStringLiteral("%1 of your moves, made while disconnected, were").arg(movesSentLate);
    return QStringLiteral("> Back in the game: ") + moves + QStringLiteral(" sent late. ")
           + missing;
}

// A player who came into a game whose race was already over.
inline QString overBeforeYouCame(const QString &winner)
{
    return QStringLiteral("> This race was over before you came: ") + winner
           + QStringLiteral(" won it.");
}

} // namespace GameLog
