#include "race/raceresults.h"

#include "race/race.h"
#include "race/racerules.h"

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

QString gapText(const RaceResults::LinkReview::Gap &gap)
{
    return QStringLiteral("no link from ") + RaceRules::singleLine(gap.from)
           + QStringLiteral(" to ") + RaceRules::singleLine(gap.to);
}

// "Troy → Homer → Iliad (2 clicks)", or why there is no such route.
QString shortestText(const RaceResults::LinkReview::Shortest &shortest, const QString &target)
{
    if (!shortest.route.isEmpty()) {
        QStringList titles;
        for (const QString &title : shortest.route)
            titles << RaceRules::singleLine(title);
        return titles.join(Arrow) + QStringLiteral(" (")
               + clicksText(int(shortest.route.size()) - 1) + QLatin1Char(')');
    }
    if (shortest.unreachable)
        return QStringLiteral("none, no chain of links leads from ")
               + RaceRules::singleLine(shortest.start) + QStringLiteral(" to ") + target;
    const QString bound = shortest.moreThanClicks >= 0
                              ? QStringLiteral("more than ") + clicksText(shortest.moreThanClicks)
                              : QStringLiteral("not found");
    if (shortest.error.isEmpty())
        return bound;
    return bound + QStringLiteral("; the encyclopedia could not be asked further (")
           + RaceRules::singleLine(shortest.error) + QLatin1Char(')');
}

QString shortestCaption(const RaceResults::LinkReview &review,
                        const RaceResults::LinkReview::Shortest &shortest)
{
    return review.shortest.size() > 1
               ? QStringLiteral("Shortest route from ") + RaceRules::singleLine(shortest.start)
               : QStringLiteral("Shortest route");
}

} // namespace

namespace RaceResults {

QString clockTime(qint64 ms)
{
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
        const QString path =
            player.path.isEmpty() ? QStringLiteral("no article yet") : player.path.join(Arrow);
        lines << QStringLiteral("> ") + nick + QLatin1Char(' ') + resultWords(player).verb
                     + QStringLiteral(": ") + clicksText(player.clicks()) + QStringLiteral(", ")
                     + clockTime(player.time(now)) + QStringLiteral(", ") + path;
    }
    return lines;
}

QStringList reviewLines(const Race &race, const QString &ownNick, const LinkReview &review)
{
    QStringList lines;
    for (const LinkReview::Shortest &shortest : review.shortest)
        lines << QStringLiteral("> ") + shortestCaption(review, shortest) + QStringLiteral(": ")
                     + shortestText(shortest, race.targetTitle());
    if (!review.checkError.isEmpty())
        lines << QStringLiteral("> The routes could not be checked against the encyclopedia (")
                     + RaceRules::singleLine(review.checkError) + QStringLiteral(").");
    for (const Race::Player &player : race.standings())
        for (const LinkReview::Gap &gap : review.gaps.value(player.self ? QString() : player.nick))
            lines << QStringLiteral("> ") + nickOf(player, ownNick) + QStringLiteral(": ")
                         + gapText(gap);
    return lines;
}

QJsonObject pageData(const Race &race, const QString &ownNick, qint64 now, const LinkReview *review)
{
    const QList<Race::Player> standings = race.standings();
    QString outcome;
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
        if (review) {
            QJsonArray gaps;
            for (const LinkReview::Gap &gap :
                 review->gaps.value(player.self ? QString() : player.nick))
                gaps.append(QJsonObject{{QStringLiteral("step"), gap.step},
                                        {QStringLiteral("text"), gapText(gap)}});
            data.insert(QStringLiteral("gaps"), gaps);
        }
        players.append(data);
    }
    QJsonObject data{
        {QStringLiteral("outcome"), outcome},
        {QStringLiteral("players"), players},
    };
    if (review) {
        QJsonArray shortest;
        for (const LinkReview::Shortest &route : review->shortest) {
            QStringList path;
            for (const QString &title : route.route)
                path << RaceRules::singleLine(title);
            shortest.append(QJsonObject{
                {QStringLiteral("caption"), shortestCaption(*review, route)},
                {QStringLiteral("path"), QJsonArray::fromStringList(path)},
                {QStringLiteral("text"), shortestText(route, race.targetTitle())},
            });
        }
        data.insert(QStringLiteral("shortest"), shortest);
        if (!review->checkError.isEmpty())
            data.insert(QStringLiteral("checkError"), RaceRules::singleLine(review->checkError));
    }
    return data;
}

QJsonObject historyRecord(const Race &race, const QString &ownNick, qint64 now,
                          const QDateTime &endedAt)
{
    QJsonArray players;
    QString winner;
    for (const Race::Player &player : race.standings()) {
        QJsonObject data = playerData(player, ownNick);
        data.insert(QStringLiteral("milliseconds"), player.time(now));
        players.append(data);
        if (player.finish == 1)
            winner = nickOf(player, ownNick);
    }
    return {
        {QStringLiteral("time"), endedAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("target"), race.targetTitle()},
        {QStringLiteral("winner"), winner},
        {QStringLiteral("players"), players},
    };
}

} // namespace RaceResults
