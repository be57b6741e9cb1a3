/*
 * Turns the standings of a race into three forms: lines for the log, JSON for a page and JSON for
 * the history. Each form walks race.standings() in the order given and takes nicks and result
 * words from the same helpers, so a player is described alike in all three. Nothing is stored
 * here, and the caller passes the moment at which times are read.
 */
#include "game/raceresults.h"

#include "game/race.h"
#include "game/racerules.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

const QString Arrow = QStringLiteral(" \u2192 ");

QString nickOf(const Race::Player &player, const QString &ownNick)
{
    return RaceRules::singleLine(player.self ? ownNick : player.nick);
}

// How a result is named: the word that the page's styles and the history
// know it by, the page's caption and the log's verb.
struct ResultWords
{
    QString key;
    QString caption;
    QString verb;
};

ResultWords resultWords(const Race::Player &player)
{
    // Won covers whoever reached the target, so finish decides the wording: 1 gives "won", a later
    // place "finished". Racing leaves the switch for the return below it, which also serves a
    // value that no case names.
    switch (player.outcome) {
    case Race::Outcome::Won:
        if (player.finish == 1)
            return {QStringLiteral("won"), QStringLiteral("Won"), QStringLiteral("won")};
        return {QStringLiteral("finished"), QStringLiteral("Reached the target"),
                QStringLiteral("also reached the target")};
    case Race::Outcome::Left:
        return {QStringLiteral("left"), QStringLiteral("Left"), QStringLiteral("left")};
    case Race::Outcome::Racing:
        break;
    }
    return {QStringLiteral("racing"), QStringLiteral("Still racing"),
            QStringLiteral("is still racing")};
}

QString clicksText(int clicks)
{
    return clicks == 1 ? QStringLiteral("1 click") : QStringLiteral("%1 clicks").arg(clicks);
}

// The part of a player's data that the page and the history share: a key renamed here changes in
// both. Each caller adds the time in its own form.
QJsonObject playerData(const Race::Player &player, const QString &ownNick)
{
    return {
        {QStringLiteral("nick"), nickOf(player, ownNick)},
        {QStringLiteral("you"), player.self},
        {QStringLiteral("result"), resultWords(player).key},
        {QStringLiteral("clicks"), player.clicks()},
        {QStringLiteral("path"), QJsonArray::fromStringList(player.path)},
    };
}

} // namespace

namespace RaceResults {

QString clockTime(qint64 ms)
{
    // Part seconds are dropped and minutes run on past an hour: 125999 ms gives 125 s and "2:05",
    // 3725000 ms gives "62:05".
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QStringList logBlock(const Race &race, const QString &ownNick, qint64 now)
{
    QStringList lines{QStringLiteral("> Results of the race to ") + race.targetTitle()
                      + QLatin1Char(':')};
    for (const Race::Player &player : race.standings()) {
        const QString nick =
            nickOf(player, ownNick) + (player.self ? QStringLiteral(" (you)") : QString());
        // A player may have no article yet, and the line would otherwise end in a bare comma.
        const QString path =
            player.path.isEmpty() ? QStringLiteral("no article yet") : player.path.join(Arrow);
        lines << QStringLiteral("> ") + nick + QLatin1Char(' ') + resultWords(player).verb
                     + QStringLiteral(": ") + clicksText(player.clicks()) + QStringLiteral(", ")
                     + clockTime(player.time(now)) + QStringLiteral(", ") + path;
    }
    return lines;
}

QJsonObject pageData(const Race &race, const QString &ownNick, qint64 now)
{
    const QList<Race::Player> standings = race.standings();
    QString outcome;
    // Only the head of the standings is looked at, so this counts on the first finisher being
    // sorted there. With no players, or nobody at the target, the outcome stays empty.
    if (!standings.isEmpty() && standings.first().finish == 1) {
        const Race::Player &winner = standings.first();
        outcome = (winner.self ? QStringLiteral("You") : nickOf(winner, ownNick))
                  + QStringLiteral(" reached ") + race.targetTitle() + QStringLiteral(" first, in ")
                  + clicksText(winner.clicks()) + QStringLiteral(" and ")
                  + clockTime(winner.time(now)) + QLatin1Char('.');
    }
    QJsonArray players;
    for (const Race::Player &player : standings) {
        QJsonObject data = playerData(player, ownNick);
        data.insert(QStringLiteral("caption"), resultWords(player).caption);
        data.insert(QStringLiteral("time"), clockTime(player.time(now)));
        players.append(data);
    }
    return {
        {QStringLiteral("outcome"), outcome},
        {QStringLiteral("players"), players},
    };
}

QJsonObject historyRecord(const Race &race, const QString &ownNick, qint64 now,
                          const QDateTime &endedAt)
{
    QJsonArray players;
    QString winner;
    for (const Race::Player &player : race.standings()) {
        QJsonObject data = playerData(player, ownNick);
        // The history keeps the time as a number, where the page gets it as "m:ss" text.
        data.insert(QStringLiteral("milliseconds"), player.time(now));
        players.append(data);
        if (player.finish == 1)
            winner = nickOf(player, ownNick);
    }
    // The end is written in UTC, so records from different time zones compare directly. The winner
    // stays empty when nobody finished first.
    return {
        {QStringLiteral("time"), endedAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("target"), race.targetTitle()},
        {QStringLiteral("winner"), winner},
        {QStringLiteral("players"), players},
    };
}

} // namespace RaceResults
