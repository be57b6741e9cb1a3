/*
 * Words the result of a race for its readers: lines for the log, JSON for the results page and a
 * JSON record for the history. These go through race.standings() and build on the same helpers for
 * nicks, results and clicks, so the wording agrees between them. historyRecord puts the output of
 * pageData inside the record, and pageDataOf later takes it out again or rebuilds it from the
 * record's players. The race is only read here, and the caller passes in now, with which the
 * players' times are asked for.
 */
#include "race/raceresults.h"

#include "race/eveningscore.h"
#include "race/race.h"
#include "race/racerules.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace {

const QString Arrow = QStringLiteral(" \u2192 ");

// This user's entry is named by ownNick, and the entry's nick field is not consulted for it.
// singleLine swaps line breaks, control characters and direction overrides for the replacement
// character, so a nick cannot split a log line.
QString nickOf(const Race::Player &player, const QString &ownNick)
{
    return RaceRules::singleLine(player.self ? ownNick : player.nick);
}

// How a result is named: the word that the page's styles and the history
// know it by (captionOf words it for the page), and the log's verb.
struct ResultWords
{
    QString key;
    QString verb;
};

// The caption of a result on the page, by the word the history keeps it
// under and the player's route.
QString captionOf(const QString &key, const QStringList &path)
{
    // Keys outside the three named ones, "unfinished" among them, fall through to the captions for
    // not finishing, so an unknown word in a record still gets a caption. With the path Troy,
    // Homer an unfinished player is captioned "Did not finish, on Homer".
    if (key == QLatin1String("won"))
        return QStringLiteral("Won");
    if (key == QLatin1String("finished"))
        return QStringLiteral("Reached the target");
    if (key == QLatin1String("left"))
        return QStringLiteral("Left");
    if (path.isEmpty())
        return QStringLiteral("Did not finish");
    return QStringLiteral("Did not finish, on ") + RaceRules::singleLine(path.last());
}

ResultWords resultWords(const Race::Player &player)
{
    ResultWords words;
    switch (player.outcome) {
    case Race::Outcome::Won:
        // Outcome Won alone does not make a winner: finish tells the first arrival from the rest.
        // With finish 2 the key is "finished" and the verb "also reached the target".
        if (player.finish == 1)
            words = {QStringLiteral("won"), QStringLiteral("won")};
        else
            words = {QStringLiteral("finished"), QStringLiteral("also reached the target")};
        break;
    case Race::Outcome::Left:
        words = {QStringLiteral("left"), QStringLiteral("left")};
        break;
    case Race::Outcome::Racing:
        // The race is over when it is told: a player still on the way did
        // not finish, wherever they stood.
        words = {QStringLiteral("unfinished"), player.path.isEmpty()
                                                   ? QStringLiteral("did not finish")
                                                   : QStringLiteral("did not finish (on ")
                                                         + RaceRules::singleLine(player.path.last())
                                                         + QLatin1Char(')')};
        break;
    }
    return words;
}

QString clicksText(int clicks)
{
    return clicks == 1 ? QStringLiteral("1 click") : QStringLiteral("%1 clicks").arg(clicks);
}

QString clicksText(int clicks, bool atLeast)
{
    return (atLeast ? QStringLiteral("at least ") : QString()) + clicksText(clicks);
}

// A player whose route this copy did not see whole made at least so many.
QString clicksText(const Race::Player &player)
{
    return clicksText(player.clicks(), player.clicksAtLeast());
}

QString outcomeText(const QString &who, const QString &target, const QString &clicks,
                    const QString &time)
{
    return who + QStringLiteral(" reached ") + target + QStringLiteral(" first, in ") + clicks
           + QStringLiteral(" and ") + time + QLatin1Char('.');
}

QString unseenText(const Race &race, const Race::Unseen &unseen)
{
    // Outage times become time since the race's origin: with origin 10000, a from of 75000 gives
    // 65000 ms, shown as 1:05. A negative origin gives 0:00 for both ends, and an outage that
    // began before the origin is held at 0:00 rather than shown as a negative time.
    const qint64 origin = race.origin();
    const auto since = [origin](qint64 at) {
        return RaceResults::clockTime(origin < 0 ? 0 : std::max<qint64>(0, at - origin));
    };
    return QStringLiteral("not seen: this copy was disconnected from ") + since(unseen.outage.from)
           + QStringLiteral(" to ") + since(unseen.outage.to);
}

QString cameLateText(const Race &race)
{
    return QStringLiteral("the way to ") + race.targetTitle()
           + QStringLiteral(" not seen: this copy heard of this player only at the end");
}

// A step is the index of the title it leaves, path[step] to path[step + 1], in both Unseen and
// Gap, which is what lets the two be compared.
bool isUnseenStep(const Race::Player &player, int step)
{
    return std::any_of(player.unseen.cbegin(), player.unseen.cend(),
                       [step](const Race::Unseen &unseen) { return unseen.step == step; });
}

// The review's gaps of a player, but for the steps that this copy did not
// see: a jump there is no sign of a missing link.
QList<RaceResults::LinkReview::Gap> gapsOf(const RaceResults::LinkReview &review,
                                           const Race::Player &player)
{
    // The lookup uses the nick as the race holds it, not the cleaned one from nickOf, so a review
    // must be keyed by that same raw nick. A player without an entry simply has no gaps.
    QList<RaceResults::LinkReview::Gap> gaps;
    for (const RaceResults::LinkReview::Gap &gap :
         review.gaps.value(player.self ? QString() : player.nick))
        if (!isUnseenStep(player, gap.step))
            gaps.append(gap);
    return gaps;
}

QJsonArray unseenData(const Race &race, const Race::Player &player)
{
    QJsonArray unseen;
    for (const Race::Unseen &step : player.unseen)
        unseen.append(QJsonObject{{QStringLiteral("step"), step.step},
                                  {QStringLiteral("text"), unseenText(race, step)}});
    return unseen;
}

QJsonObject playerData(const Race &race, const Race::Player &player, const QString &ownNick)
{
    QJsonObject data{
        {QStringLiteral("nick"), nickOf(player, ownNick)},
        {QStringLiteral("you"), player.self},
        {QStringLiteral("result"), resultWords(player).key},
        {QStringLiteral("clicks"), player.clicks()},
        {QStringLiteral("path"), QJsonArray::fromStringList(player.path)},
    };
    // Both keys are written only for a count that is a lower bound. A missing clicksAtLeast is
    // taken as false, as fromRecord does.
    if (player.clicksAtLeast()) {
        data.insert(QStringLiteral("clicksAtLeast"), true);
        QJsonArray unseen = unseenData(race, player);
        // Hearing of a player late concerns no single step, so it is given step -1 and put before
        // the outages.
        if (player.cameLate)
            unseen.prepend(QJsonObject{{QStringLiteral("step"), -1},
                                       {QStringLiteral("text"), cameLateText(race)}});
        data.insert(QStringLiteral("unseen"), unseen);
    }
    return data;
}

QString gapText(const RaceResults::LinkReview::Gap &gap)
{
    return QStringLiteral("no link from ") + RaceRules::singleLine(gap.from)
           + QStringLiteral(" to ") + RaceRules::singleLine(gap.to);
}

// "Troy → Homer → Iliad (2 clicks)", or why there is no such route.
QString shortestText(const RaceResults::LinkReview::Shortest &shortest, const QString &target)
{
    // A route has one click fewer than its titles: three titles are 2 clicks. A found route wins
    // over the other fields, which are looked at only when it is empty.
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
    // Zero is a real bound here, and only a negative value means that nothing is known. With
    // moreThanClicks 3 and the error "timeout" the text is "more than 3 clicks; the encyclopedia
    // could not be asked further (timeout)".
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

QJsonObject scoreData(const EveningScore::Score &score)
{
    QJsonArray players;
    for (const EveningScore::Entry &entry : score.players)
        players.append(QJsonObject{{QStringLiteral("nick"), RaceRules::singleLine(entry.nick)},
                                   {QStringLiteral("wins"), entry.wins}});
    return {{QStringLiteral("races"), score.races},
            {QStringLiteral("players"), players},
            {QStringLiteral("text"), EveningScore::text(score)}};
}

} // namespace

namespace RaceResults {

QString clockTime(qint64 ms)
{
    // Whole seconds, cut and not rounded: 65999 ms becomes 65 and reads 1:05. There is no hours
    // field, so 3725000 ms reads 62:05.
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
                     + QStringLiteral(": ") + clicksText(player) + QStringLiteral(", ")
                     + clockTime(player.time(now)) + QStringLiteral(", ") + path;
        if (player.cameLate)
            lines << QStringLiteral("> ") + nickOf(player, ownNick) + QStringLiteral(": ")
                         + cameLateText(race);
        // A step of -1 lies before the first title, so the line says "before " and path[0]; step 1
        // names path[1] and path[2]. value gives an empty string for an index past the end, so a
        // step at the end of the known path does not read out of bounds.
        for (const Race::Unseen &unseen : player.unseen)
            lines << QStringLiteral("> ") + nickOf(player, ownNick) + QStringLiteral(": ")
                         + (unseen.step < 0
                                ? QStringLiteral("before ")
                                : RaceRules::singleLine(player.path.value(unseen.step)) + Arrow)
                         + RaceRules::singleLine(player.path.value(unseen.step + 1))
                         + QLatin1Char(' ') + unseenText(race, unseen);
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
        for (const LinkReview::Gap &gap : gapsOf(review, player))
            lines << QStringLiteral("> ") + nickOf(player, ownNick) + QStringLiteral(": ")
                         + gapText(gap);
    return lines;
}

// before supplies the former leader's arrival, and race already has to hold the new order, since
// the new leader is taken from race.leader().
QString verdictChanged(const Race &race, const QString &ownNick, const Race::Player &before)
{
    const Race::Player *leader = race.leader();
    if (!leader)
        return {};
    // With targetAt 94100 for the leader and 95400 for before, ahead is 1300 and the line says 1.3
    // s. The floor at 0 keeps a negative lead out of the text.
    const qint64 ahead = std::max<qint64>(0, before.targetAt - leader->targetAt);
    const QString first = leader->self ? QStringLiteral("You") : nickOf(*leader, ownNick);
    const QString whose =
        leader->self ? QStringLiteral("your") : nickOf(*leader, ownNick) + QStringLiteral("'s");
    return QStringLiteral("> ") + first + QStringLiteral(" reached ") + race.targetTitle()
           + QStringLiteral(" %1 s before ").arg(double(ahead) / 1000.0, 0, 'f', 1)
           + (before.self ? QStringLiteral("you") : nickOf(before, ownNick)) + QStringLiteral("; ")
           + whose + QStringLiteral(" announcement waited in the network's queue.");
}

QJsonObject pageData(const Race &race, const QString &ownNick, qint64 now, const LinkReview *review,
                     const EveningScore::Score *score)
{
    const QList<Race::Player> standings = race.standings();
    QString outcome;
    // The first entry is the only one looked at, so this counts on standings to put finish 1 on
    // top. When nobody won, outcome stays an empty string and its key is still written.
    if (!standings.isEmpty() && standings.first().finish == 1) {
        const Race::Player &winner = standings.first();
        outcome = outcomeText(winner.self ? QStringLiteral("You") : nickOf(winner, ownNick),
                              race.targetTitle(), clicksText(winner), clockTime(winner.time(now)));
    }
    QJsonArray players;
    for (const Race::Player &player : standings) {
        QJsonObject data = playerData(race, player, ownNick);
        // The caption comes from the result key that playerData has just written, the same way
        // pageDataOf gets it from a kept record, so both word a result alike.
        data.insert(QStringLiteral("caption"),
                    captionOf(data.value(QStringLiteral("result")).toString(), player.path));
        data.insert(QStringLiteral("time"), clockTime(player.time(now)));
        // With a review every player gets a gaps array, empty when there is nothing to show;
        // without one the key is missing.
        if (review) {
            QJsonArray gaps;
            for (const LinkReview::Gap &gap : gapsOf(*review, player))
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
    if (score)
        data.insert(QStringLiteral("score"), scoreData(*score));
    return data;
}

QJsonObject pageDataOf(const QJsonObject &record)
{
    // A missing page turns into an empty object, whose players value is no array, so a record
    // without one goes on to the rebuilding below.
    const QJsonObject page = record.value(QStringLiteral("page")).toObject();
    if (page.value(QStringLiteral("players")).isArray())
        return page;
    // A line kept before the page was: the players as they were kept, each
    // time and caption as the page words them, and no review.
    QString outcome;
    QJsonArray players;
    for (const QJsonValue &value : record.value(QStringLiteral("players")).toArray()) {
        // A copy of the kept player, changed into the shape that pageData gives: caption and time
        // go in, milliseconds goes out. Other keys, such as nick, clicks and path, pass through as
        // kept.
        QJsonObject player = value.toObject();
        const QString key = player.value(QStringLiteral("result")).toString();
        const QString time =
            clockTime(qint64(player.value(QStringLiteral("milliseconds")).toDouble()));
        // A record without a path gives an empty list here, so an unfinished player is captioned
        // just "Did not finish".
        player.insert(
            QStringLiteral("caption"),
            captionOf(key, player.value(QStringLiteral("path")).toVariant().toStringList()));
        player.insert(QStringLiteral("time"), time);
        player.remove(QStringLiteral("milliseconds"));
        if (key == QLatin1String("won") && outcome.isEmpty())
            outcome =
                outcomeText(player.value(QStringLiteral("you")).toBool()
                                ? QStringLiteral("You")
                                : player.value(QStringLiteral("nick")).toString(),
                            record.value(QStringLiteral("target")).toString(),
                            clicksText(player.value(QStringLiteral("clicks")).toInt(),
                                       player.value(QStringLiteral("clicksAtLeast")).toBool()),
                            time);
        players.append(player);
    }
    return {{QStringLiteral("outcome"), outcome}, {QStringLiteral("players"), players}};
}

QJsonObject historyRecord(const Race &race, const QString &ownNick, qint64 now,
                          const QDateTime &endedAt, const QString &host, const QString &channel,
                          const LinkReview *review, const EveningScore::Score *score)
{
    QJsonArray players;
    QString winner;
    for (const Race::Player &player : race.standings()) {
        QJsonObject data = playerData(race, player, ownNick);
        // The time is kept as a number, not as the page's m:ss text, so that fromRecord can read
        // it back and pageDataOf can word it again.
        data.insert(QStringLiteral("milliseconds"), player.time(now));
        players.append(data);
        if (player.finish == 1)
            winner = nickOf(player, ownNick);
    }
    // The end is written in UTC because a local time in this format carries no offset and could be
    // read back as another moment elsewhere; fromRecord parses it with the same Qt::ISODateWithMs.
    // The page is made with the same now as the players above, so its m:ss texts match their
    // milliseconds.
    return {
        {QStringLiteral("time"), endedAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("target"), race.targetTitle()},
        {QStringLiteral("winner"), winner},
        {QStringLiteral("players"), players},
        {QStringLiteral("host"), RaceRules::singleLine(host)},
        {QStringLiteral("channel"), RaceRules::singleLine(channel)},
        {QStringLiteral("page"), pageData(race, ownNick, now, review, score)},
    };
}

} // namespace RaceResults
