#pragma once

#include "race/race.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>

class QDateTime;

namespace EveningScore {
struct Score;
}

// How a race is told back at its end: the log's lines, the data that the
// bundled results pages draw, and the record kept in the race history.
namespace RaceResults {

// What the encyclopedia's links tell of a race once it is over: the shortest
// route from each start, and the steps of each player's route that no link
// makes. Titles are readable ones.
struct LinkReview
{
    struct Shortest
    {
        QString start;
        // A shortest route, the start first and the target last; empty when
        // none was found.
        QStringList route;
        // No route has this many clicks or fewer (when none was found, -1 when
        // nothing is known); no route at all; why the encyclopedia gave no
        // answer.
        int moreThanClicks = -1;
        bool unreachable = false;
        QString error;
    };
    struct Gap
    {
        // The step from path[step] to path[step + 1].
        int step = 0;
        QString from;
        QString to;
    };

    QList<Shortest> shortest;
    // Each player's gaps, by the player's nick, this player's own under the
    // empty nick.
    QHash<QString, QList<Gap>> gaps;
    QString checkError;
};

// Minutes and seconds, "m:ss".
QString clockTime(qint64 ms);

// One line a player, the players in the order of the standings, after a
// line naming the target; a part of a route that this copy did not see is
// told after its player's line.
QStringList logBlock(const Race &race, const QString &ownNick, qint64 now);

// The review's lines for the log, after the results block.
QStringList reviewLines(const Race &race, const QString &ownNick, const LinkReview &review);

// Why the first to reach the target is now another player than before: an
// earlier arrival announced later.
QString verdictChanged(const Race &race, const QString &ownNick, const Race::Player &before);

// The outcome in one line and every player's nick, result, clicks, time and
// path, the review once there is one, and the group's evening score when
// given; all of it text.
QJsonObject pageData(const Race &race, const QString &ownNick, qint64 now,
                     const LinkReview *review = nullptr,
                     const EveningScore::Score *score = nullptr);

// The race as the history keeps it: when it ended, the target, the winner,
// every player, the game's host and channel, and the results page's data as
// pageData makes it with the review and the score given, so that the page
// can be drawn again as it was.
QJsonObject historyRecord(const Race &race, const QString &ownNick, qint64 now,
                          const QDateTime &endedAt, const QString &host = {},
                          const QString &channel = {}, const LinkReview *review = nullptr,
                          const EveningScore::Score *score = nullptr);

// The results page's data of a history record: the page it kept, or for a
// record that kept none, the page made again from its players, without the
// review.
QJsonObject pageDataOf(const QJsonObject &record);

} // namespace RaceResults
