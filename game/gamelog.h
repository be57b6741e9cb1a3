#pragma once

#include <QString>

// Lines that the game window logs about the players and the race, where the
// tests read them too.
namespace GameLog {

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
