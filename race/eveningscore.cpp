/*
 * Counts the recent races that a group played together and the wins of each member, and puts the
 * result into a sentence. score() first builds the group, then filters the history against it, and
 * sorts last; text() takes the finished score as it stands.
 */
#include "race/eveningscore.h"

#include "race/racerules.h"

#include <QSet>

#include <algorithm>

namespace EveningScore {

Score score(const QList<RaceHistory::PastRace> &history, const QString &host,
            const QStringList &players, const std::function<QString(const QString &)> &fold,
            const QDateTime &now)
{
    Score score;
    QStringList group;
    for (const QString &player : players) {
        // Nicks that fold alike are one player, shown as first given. Both lists grow together, so
        // an index into group is also an index into score.players.
        if (group.contains(fold(player)))
            continue;
        group.append(fold(player));
        score.players.append({player, 0});
    }
    const QDateTime since = now.addSecs(-qint64(EveningHours) * 3600);
    const QString hostKey = fold(host);
    for (const RaceHistory::PastRace &race : history) {
        // The window leaves out its start and includes now: at 22:00 a race that ended at 16:00
        // sharp is out, one a second later is in.
        if (race.host.isEmpty() || fold(race.host) != hostKey || race.endedAt > now
            || race.endedAt <= since)
            continue;
        // A set of folded nicks, so that one player listed under two spellings does not pass for
        // two.
        QSet<QString> together;
        for (const RaceHistory::PastRace::Player &player : race.players)
            if (group.contains(fold(player.nick)))
                together.insert(fold(player.nick));
        if (together.size() < 2)
            continue;
        ++score.races;
        // A race without a winner, or won by someone outside the group, still counts as a race but
        // adds no win.
        const qsizetype winner = race.winner.isEmpty() ? -1 : group.indexOf(fold(race.winner));
        if (winner >= 0)
            ++score.players[winner].wins;
    }
    // Sorting has to wait until the counting is done, because it breaks the match between group
    // and score.players. Being stable, it leaves equal wins in the given order.
    std::stable_sort(score.players.begin(), score.players.end(),
                     [](const Entry &a, const Entry &b) { return a.wins > b.wins; });
    return score;
}

QString text(const Score &score)
{
    QStringList wins;
    // The number is filled in before the nick is joined on, so a nick that contains %1 stays as it
    // is.
    for (const Entry &entry : score.players)
        wins << RaceRules::singleLine(entry.nick) + QLatin1Char(' ')
                    + (entry.wins == 1 ? QStringLiteral("1 win")
                                       : QStringLiteral("%1 wins").arg(entry.wins));
    return (score.races == 1 ? QStringLiteral("This evening, 1 race: ")
                             : QStringLiteral("This evening, %1 races: ").arg(score.races))
           + wins.join(QStringLiteral(", ")) + QLatin1Char('.');
}

} // namespace EveningScore
