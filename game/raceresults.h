#pragma once

#include <QJsonObject>
#include <QStringList>

class QDateTime;
class Race;

// How a race is told back at its end: the log's lines, the data that the
// bundled results pages draw, and the record kept in the race history.
namespace RaceResults {

// Minutes and seconds, "m:ss".
QString clockTime(qint64 ms);

// One line a player, the players in the order of the standings, after a
// line naming the target.
QStringList logBlock(const Race &race, const QString &ownNick, qint64 now);

// The outcome in one line and every player's nick, result, clicks, time and
// path; all of it text.
QJsonObject pageData(const Race &race, const QString &ownNick, qint64 now);

// The race as the history keeps it.
QJsonObject historyRecord(const Race &race, const QString &ownNick, qint64 now,
                          const QDateTime &endedAt);

} // namespace RaceResults
