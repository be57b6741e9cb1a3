#pragma once

#include "race/racehistory.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The evening's score of a group: how many of the races it played together
// this evening each player won, read from the race history.
//
// A race of the history counts for the group when
//   - its host is this game's host (nicks compared folded, as the server
//     compares them): a group meets at one host, and a race of another host
//     is another group's;
//   - it ended within the last EveningHours before now, and not after now;
//   - at least two of its players are players of the group now: players come
//     and go during an evening, so the group is whoever keeps racing
//     together, not exactly the same set each race. A player on their own is
//     no group, and a race of this host with one of the group among strangers
//     is no race of the group either.
// Lines of the history that kept no host count for nobody.
namespace EveningScore {

constexpr int EveningHours = 6;

struct Entry
{
    QString nick;
    int wins = 0;
};

struct Score
{
    // How many races counted.
    int races = 0;
    // Every player of the group once, the most wins first; players with as
    // many wins in the order the group was given.
    QList<Entry> players;
};

Score score(const QList<RaceHistory::PastRace> &history, const QString &host,
            const QStringList &players, const std::function<QString(const QString &)> &fold,
            const QDateTime &now);

// "This evening, 3 races: Alice 2 wins, Bob 1 win, Carol 0 wins."
QString text(const Score &score);

} // namespace EveningScore
