/*
 * Drives the race model through scripted events and checks what is told of it: standings, log
 * block, page data, history records and the review of links. The small helper functions build
 * lists of Event values, and play() feeds them in list order to a fresh Race, which gets its times
 * from the events. The resulting race then goes to RaceResults with a time for the end, or to
 * RaceHistory through files in temporary directories. Where a test needs the Step that a call
 * returns, or the state between two calls, it drives Race directly.
 */
#include "race/eveningscore.h"
#include "race/race.h"
#include "race/racehistory.h"
#include "race/raceresults.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <thread>

namespace {

// What follows this address is read as an article's title, escapes decoded and underscores turned
// into spaces: Base + "Picture_frame" is the article Picture frame.
const QString Base = QStringLiteral("http://127.0.0.1:9/wiki/");
// The end of the race in milliseconds for tests that set none of their own. A player still racing
// is timed up to it, so a first page at 1000 gives 99 s.
constexpr qint64 Now = 100000;

// One thing the race is told. An empty nick is this player.
struct Event
{
    // Rename, Names and Close pass no time to the race, so for them the place in the list is what
    // matters.
    enum Kind { Start, Page, Ready, Navigate, Exit, Rename, Names, Canonical, Lost, Back, Close };
    qint64 at;
    Kind kind;
    QString nick;
    QString address;
    // When an announcement says its page was reached, on the sender's clock.
    qint64 claimedAt = -1;
};
using Events = QList<Event>;

Event start(qint64 at)
{
    return {at, Event::Start, {}, {}};
}
Event page(qint64 at, const QString &address)
{
    return {at, Event::Page, {}, address};
}
Event ready(qint64 at, const QString &nick)
{
    return {at, Event::Ready, nick, {}};
}
Event navigate(qint64 at, const QString &nick, const QString &address)
{
    // claimedAt keeps its default of -1, which is what the race gets for an announcement that
    // carries no time.
    return {at, Event::Navigate, nick, address};
}
Event exit(qint64 at, const QString &nick)
{
    return {at, Event::Exit, nick, {}};
}
// The new nick goes where an address would.
Event rename(qint64 at, const QString &nick, const QString &newNick)
{
    return {at, Event::Rename, nick, newNick};
}

// An announcement that says when its page was reached.
Event claim(qint64 at, const QString &nick, const QString &address, qint64 claimedAt)
{
    return {at, Event::Navigate, nick, address, claimedAt};
}
// This copy's connection is lost, and it is back in the game's channel.
Event lost(qint64 at)
{
    return {at, Event::Lost, {}, {}};
}
Event back(qint64 at)
{
    return {at, Event::Back, {}, {}};
}
// The verdict on who was first closes.
Event closeVerdict()
{
    return {0, Event::Close, {}, {}};
}

// Other names of the target, joined by "|", where an address would go.
Event names(const QString &titles)
{
    return {0, Event::Names, {}, titles};
}
// The canonical address of this player's page.
Event canonical(qint64 at, const QString &address)
{
    return {at, Event::Canonical, {}, address};
}

// Plays the events in list order, without sorting them by time. Rows rely on this to let one
// player's early steps be told after another's late ones, and to have announcements heard out of
// order.
Race play(const QString &target, const Events &events)
{
    // Nicks compared as a server does, in any letter case.
    Race race(Base, target, [](const QString &nick) { return nick.toLower(); });
    for (const Event &e : events) {
        switch (e.kind) {
        case Event::Start:
            race.start(e.at);
            break;
        case Event::Page:
            race.ownNavigation(e.address, e.at);
            break;
        case Event::Ready:
            race.ready(e.nick, e.at);
            break;
        case Event::Navigate:
            // e.at is when this copy heard the announcement, e.claimedAt when the sender says the
            // page was reached. The race needs both to decide who was first.
            race.navigation(e.nick, e.address, e.at, e.claimedAt);
            break;
        case Event::Exit:
            race.exit(e.nick, e.at);
            break;
        case Event::Rename:
            race.rename(e.nick, e.address);
            break;
        case Event::Names:
            race.addTargetNames(e.address.split(u'|'));
            break;
        case Event::Canonical:
            race.ownPageIdentified(e.address, e.at);
            break;
        case Event::Lost:
            race.connectionLost(e.at);
            break;
        case Event::Back:
            race.connectionBack(e.at);
            break;
        case Event::Close:
            race.closeVerdict();
            break;
        }
    }
    return race;
}

// "nick outcome clicks seconds: path", the path joined by " > ".
QString describe(const Race::Player &player)
{
    // The outcome is used as the index, so these words must stay in the order of the values of
    // Race::Outcome.
    static const char *const outcomes[] = {"racing", "won", "left"};
    const QString outcome = player.outcome == Race::Outcome::Won && player.finish > 1
                                ? QStringLiteral("finished")
                                : QString::fromLatin1(outcomes[int(player.outcome)]);
    // The integer division cuts to whole seconds: 500 ms is told as 0s.
    return (player.self ? QStringLiteral("you") : player.nick) + u' ' + outcome + u' '
           + QString::number(player.clicks()) + u' ' + QString::number(player.time(Now) / 1000)
           + QStringLiteral("s: ") + player.path.join(QStringLiteral(" > "));
}

using Shortest = RaceResults::LinkReview::Shortest;
using ShortestList = QList<Shortest>;

// The defaults describe a route that was found: no bound, not unreachable, no error. A row with an
// empty path sets at least one of the three to say why there is none.
Shortest route(const QString &start, const QStringList &path, int moreThanClicks = -1,
               bool unreachable = false, const QString &error = QString())
{
    return {start, path, moreThanClicks, unreachable, error};
}

} // namespace

// These let the two list types pass through the data tables of Qt Test. The macro has to be used
// at global scope, once the types are complete.
Q_DECLARE_METATYPE(Events)
Q_DECLARE_METATYPE(ShortestList)

// The race as one copy sees it, its results block, page data and history,
// with no window, no IRC server and no web engine.
class TestRaceModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row that the slot of the same name with _data adds; the
    // slots without such a partner run once.
    void standings_data();
    void standings();
    void ownAndAnnouncedSteps();
    void clockTime_data();
    void clockTime();
    void logBlock();
    void oddNicksAndTitlesStayOnTheirLines();
    void pageData();
    void reviewShortest_data();
    void reviewShortest();
    void reviewGapsAndPage();
    void historyLinesAreAppendedWhole();
    void historyFailureIsReported();
    void historyKeepsThePageAsDrawn();
    void historyIsReadNewestFirst_data();
    void historyIsReadNewestFirst();
    void stepsAcrossAnOutage_data();
    void stepsAcrossAnOutage();
    void whoWasFirst_data();
    void whoWasFirst();
    void changedVerdictIsExplained();
};

void TestRaceModel::standings_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<Events>("events");
    QTest::addColumn<QStringList>("expected");

    const QString b = Base;
    // Going back to a page is a step like any other: the five own pages make 4 clicks, with Troy
    // and Greece twice in the path. Bob's time starts at the first page, not at ready(): 20000 -
    // 2000 is 18 s.
    QTest::newRow("paths with Back and Forward")
        << "Iliad"
        << Events{start(0),
                  page(1000, b + "Troy"),
                  page(5000, b + "Greece"),
                  page(8000, b + "Troy"),
                  page(9000, b + "Greece"),
                  page(12000, b + "Homer"),
                  ready(0, "Bob"),
                  navigate(2000, "Bob", b + "Chair"),
                  navigate(6000, "Bob", b + "Table"),
                  navigate(7000, "Bob", b + "Chair"),
                  navigate(20000, "Bob", b + "Iliad")}
        << QStringList{"Bob won 3 18s: Chair > Table > Chair > Iliad",
                       "you racing 4 99s: Troy > Greece > Troy > Greece > Homer"};
    // Carol is ready at 60000, but the time counts from the first article at 62000 to the target
    // at 70000, which is 8 s. The title "iliad" matches the target in spite of its letter case.
    QTest::newRow("a late joiner timed from its own first article")
        << "Iliad" << Events{ready(0, "Bob"),
                             navigate(1000, "Bob", b + "Chair"),
                             navigate(3000, "Bob", b + "Table"),
                             ready(60000, "Carol"),
                             navigate(62000, "Carol", b + "Sofa"),
                             navigate(70000, "Carol", b + "iliad")}
        << QStringList{"Carol won 1 8s: Sofa > iliad", "Bob racing 1 99s: Chair > Table"};
    // Eve does nothing but leave and gets no entry, so exit() must not add a player. Leaving stops
    // Bob's time at 10000 - 1000, 9 s, while Carol, already at the target, keeps the win and the
    // time of 3 s.
    QTest::newRow("a player who leaves, and one who leaves after winning")
        << "Iliad"
        << Events{exit(500, "Eve"),
                  navigate(1000, "Bob", b + "Chair"),
                  navigate(2000, "Bob", b + "Table"),
                  navigate(1000, "Carol", b + "Sofa"),
                  navigate(4000, "Carol", b + "Iliad"),
                  exit(10000, "Bob"),
                  exit(50000, "Carol")}
        << QStringList{"Carol won 1 3s: Sofa > Iliad", "Bob left 1 9s: Chair > Table"};
    // ready() after an exit takes the player back into the race with the path and the start kept:
    // 1 click from Chair to Table, and 100000 - 1000 is 99 s.
    QTest::newRow("a player who leaves and comes back")
        << "Iliad"
        << Events{navigate(1000, "Bob", b + "Chair"), exit(2000, "Bob"), ready(3000, "Bob"),
                  navigate(4000, "Bob", b + "Table")}
        << QStringList{"Bob racing 1 99s: Chair > Table"};
    // A path ends with the target, so Troy, reached afterwards, is in neither path, and the win
    // page is no article. This player arrives at 1000 and Bob at 2500, which makes Bob the second
    // finisher.
    QTest::newRow("a win by a frame, the path ending at the target")
        << "Iliad"
        << Events{start(0),
                  page(1000, b + "Frames"),
                  page(1000, b + "Iliad"),
                  page(1500, "qrc:/pages/win.html"),
                  page(3000, b + "Troy"),
                  navigate(2000, "Bob", b + "Picture_frame"),
                  navigate(2500, "Bob", b + "Iliad"),
                  navigate(9000, "Bob", b + "Troy")}
        << QStringList{"you won 1 0s: Frames > Iliad", "Bob finished 1 0s: Picture frame > Iliad"};
    // The escaped, upper-case and lower-case forms all match the target. Bob is first heard of on
    // the target itself: one page would make 0 clicks, but since the way there was not seen, 1 is
    // counted.
    QTest::newRow("an accented target, escaped or not")
        << "Caf\u00e9"
        << Events{start(0),
                  page(0, b + "Tea"),
                  navigate(1000, "Bob", b + "Caf%C3%A9"),
                  navigate(2000, "Bob", b + "CAF\u00c9"),
                  navigate(3000, "Bob", b + "caf\u00e9"),
                  page(4000, b + "CAF\u00c9")}
        << QStringList{"Bob won 1 0s: Caf\u00e9", "you finished 1 4s: Tea > CAF\u00c9"};
    // The address elsewhere and the empty one make no step, so Bob's time starts with Chair at
    // 2000. The mirror's address has Base further in, which is cut out of the title. The bare word
    // "Iliad" counts as the target, while "to" does not even give Carol an entry.
    QTest::newRow("announcements outside the base")
        << "Iliad"
        << Events{navigate(1000, "Bob", "http://elsewhere.example/wiki/Chair"),
                  navigate(1500, "Bob", ""),
                  navigate(2000, "Bob", b + "Chair"),
                  navigate(3000, "Bob", "http://mirror.example/?u=" + b + "Troy"),
                  navigate(4000, "Bob", "Iliad"),
                  navigate(4000, "Carol", "to"),
                  page(5000, "http://elsewhere.example/wiki/Troy")}
        << QStringList{"Bob won 2 2s: Chair > http://mirror.example/?u=Troy > Iliad"};
    // The win counts with Base in capitals, and the path here shows the target as Iliad, not as
    // ILIAD.
    QTest::newRow("own win with the base in another letter case")
        << "Iliad" << Events{start(0), page(1000, b + "Troy"), page(3000, b.toUpper() + "ILIAD")}
        << QStringList{"you won 1 2s: Troy > Iliad"};
    // The rename of a nick that nobody has adds no player: there is no Someone among the lines
    // expected.
    QTest::newRow("a nick change keeps one player, under the new nick")
        << "Iliad"
        << Events{navigate(1000, "Bob", b + "Chair"), rename(1500, "Bob", "Bobby"),
                  navigate(2000, "Bobby", b + "Table"), rename(2500, "Nobody", "Someone")}
        << QStringList{"Bobby racing 1 99s: Chair > Table"};
    // Until the rename, Bob12 is a player of its own. Then its path is put after that of the Bob
    // already there, and the time still counts from Bob's first page: 4000 - 1000 is 3 s.
    QTest::newRow("back under its nick after a lost connection: one player")
        << "Iliad"
        << Events{navigate(1000, "Bob", b + "Chair"), navigate(2000, "Bob12", b + "Table"),
                  rename(3000, "Bob12", "Bob"), navigate(4000, "Bob", b + "Iliad")}
        << QStringList{"Bob won 2 3s: Chair > Table > Iliad"};
    // The merge carries the outcome over as well: the target reached by Bob12 at 2000 becomes
    // Bob's win, 1 s after Chair.
    QTest::newRow("the stop-gap nick won: the player who comes back has won")
        << "Iliad"
        << Events{navigate(1000, "Bob", b + "Chair"), navigate(2000, "Bob12", b + "Iliad"),
                  rename(3000, "Bob12", "Bob")}
        << QStringList{"Bob won 1 1s: Chair > Iliad"};
    // The path of the player who already holds the nick comes first, whatever the times: Carol's
    // Sofa from 2000, then Bob's Chair from 1000. The time counts from Sofa, which gives 98 s.
    QTest::newRow("renamed to the nick of a player seen after them: one player")
        << "Iliad"
        << Events{navigate(1000, "Bob", b + "Chair"), navigate(2000, "Carol", b + "Sofa"),
                  navigate(2500, "Dora", b + "Lamp"), rename(3000, "Bob", "Carol")}
        << QStringList{"Dora racing 0 97s: Lamp", "Carol racing 1 98s: Sofa > Chair"};
    // All three spellings lead to one player, shown under the first of them. The exit at 3000
    // stops the time 2 s after Chair.
    QTest::newRow("a nick in another letter case is the same player")
        << "Iliad"
        << Events{navigate(1000, "Bob", b + "Chair"), navigate(2000, "BOB", b + "Table"),
                  exit(3000, "bob")}
        << QStringList{"Bob left 1 2s: Chair > Table"};
    // The target's other names are stricter about letter case than the target itself: "Usa" is not
    // "USA", so Carol goes on racing. Mexico comes after this player's win and is dropped.
    QTest::newRow("a redirect to the target wins, for this player and for the others")
        << "United_States"
        << Events{names("United States|USA|U.S.A."),
                  start(0),
                  page(1000, b + "Texas"),
                  page(2000, b + "USA"),
                  page(2500, b + "Mexico"),
                  navigate(1000, "Bob", b + "Canada"),
                  navigate(3000, "Bob", b + "U.S.A."),
                  navigate(4000, "Carol", b + "Usa")}
        << QStringList{"you won 1 1s: Texas > USA", "Bob finished 1 2s: Canada > U.S.A.",
                       "Carol racing 0 96s: Usa"};
    // A difference in the first letter alone is accepted, so "whales" matches the name "Whales".
    QTest::newRow("another name of the target in the encyclopedia's first-letter case")
        << "Whale" << Events{names("Whales"), navigate(1000, "Bob", b + "whales")}
        << QStringList{"Bob won 1 0s: whales"};
    // Nothing in the title The Iliad says that it is the target; the canonical address heard 100
    // ms later turns that step into the win. The path keeps the title as reached, and Homer comes
    // too late to be added.
    QTest::newRow("the canonical link of a redirect's page wins the target")
        << "Iliad"
        << Events{start(0),
                  page(1000, b + "Troy"),
                  page(2000, b + "The_Iliad"),
                  canonical(2100, b + "Iliad"),
                  page(3000, b + "Homer"),
                  canonical(3100, b + "Homer")}
        << QStringList{"you won 1 1s: Troy > The Iliad"};
    // The first canonical address comes before there is a page it could speak for, the second
    // names Troy itself, and the third lies outside Base.
    QTest::newRow("a canonical link elsewhere, or before any page, wins nothing")
        << "Iliad"
        << Events{start(0), canonical(500, b + "Iliad"), page(1000, b + "Troy"),
                  canonical(1100, b + "Troy"),
                  canonical(1200, "http://elsewhere.example/wiki/Iliad")}
        << QStringList{"you racing 0 99s: Troy"};
    // ready() alone gives Dora an entry without a page. Her 0 clicks would put her ahead of
    // everyone still racing, so players without a page have to be sorted last by a rule of their
    // own.
    QTest::newRow("the winner, then fewest clicks, then players without a page")
        << "Iliad"
        << Events{ready(0, "Dora"),
                  start(0),
                  navigate(1000, "Bob", b + "A"),
                  navigate(2000, "Bob", b + "B"),
                  navigate(3000, "Bob", b + "C"),
                  navigate(1000, "Carol", b + "D"),
                  navigate(2000, "Carol", b + "E"),
                  page(1000, b + "F"),
                  page(2000, b + "G"),
                  navigate(1000, "Eve", b + "H"),
                  navigate(5000, "Eve", b + "I"),
                  navigate(9000, "Eve", b + "Iliad")}
        << QStringList{"Eve won 2 8s: H > I > Iliad", "you racing 1 99s: F > G",
                       "Carol racing 1 99s: D > E", "Bob racing 2 99s: A > B > C",
                       "Dora racing 0 0s: "};
}

// The whole list is compared, so a row also fails on a player too many or on another order.
void TestRaceModel::standings()
{
    QFETCH(QString, target);
    QFETCH(Events, events);
    QFETCH(QStringList, expected);

    const Race race = play(target, events);
    QStringList described;
    for (const Race::Player &player : race.standings())
        described << describe(player);
    QCOMPARE(described, expected);
}

void TestRaceModel::ownAndAnnouncedSteps()
{
    // What the window is told back decides what it says and logs.
    Race race(Base, QStringLiteral("Iliad"));
    const Race::Step mirror =
        race.navigation(QStringLiteral("Bob"), "http://mirror.example/?u=" + Base + "Troy", 0);
    // Base is cut out of the middle of the mirror's address, and what is left on both sides makes
    // the title.
    QCOMPARE(mirror.article, QStringLiteral("http://mirror.example/?u=Troy"));
    QVERIFY(mirror.announced);
    QVERIFY(!mirror.won);
    // Winning does not depend on announced: this step into the target wins although announced is
    // false.
    const Race::Step folded = race.ownNavigation(Base.toUpper() + "iliad", 0);
    QVERIFY(!folded.announced);
    QVERIFY(folded.won);
    const Race::Step winPage = race.ownNavigation(QStringLiteral("qrc:/pages/win.html"), 0);
    QVERIFY(!winPage.announced);
    QVERIFY(!winPage.won);

    // A redirect's page is the target; the address that the encyclopedia
    // puts in its place right after is the same page, no second win.
    race.addTargetNames({QStringLiteral("The Iliad")});
    QVERIFY(race.navigation(QStringLiteral("Carol"), Base + "The_Iliad", 0).won);
    const Race::Step rewritten = race.navigation(QStringLiteral("Carol"), Base + "Iliad", 0);
    QVERIFY(rewritten.announced);
    QVERIFY(!rewritten.won);
    // This player has already reached the target with the address in capitals above, so arriving
    // again is no second win.
    QVERIFY(!race.ownNavigation(Base + "Iliad", 0).won);
}

void TestRaceModel::clockTime_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing") << qint64(0) << "0:00";
    QTest::newRow("seconds cut, not rounded") << qint64(59999) << "0:59";
    QTest::newRow("a minute") << qint64(60000) << "1:00";
    // 3723 s are 62 times 60 and 3 over; the minutes run on past 59 instead of turning into hours.
    QTest::newRow("over an hour in minutes") << qint64(3723000) << "62:03";
}

void TestRaceModel::clockTime()
{
    QFETCH(qint64, ms);
    QFETCH(QString, shown);
    QCOMPARE(RaceResults::clockTime(ms), shown);
}

void TestRaceModel::logBlock()
{
    const Race race =
        play("United_States",
             {start(0), page(1000, Base + "Troy"), page(30000, Base + "Greece"),
              page(40000, Base + "Homer"), navigate(3000, "Bob", Base + "Chair"),
              navigate(45000, "Bob", Base + "United_States"),
              navigate(2000, "Carol", Base + "Sofa"), exit(2500, "Carol"), ready(1000, "Dora")});
    // With the end at 66000, Alice's time is 66000 - 1000, 1:05, and Bob's 45000 - 3000, 0:42.
    // Carol's 500 ms are cut to 0:00. After the winner, Carol with 0 clicks stands above Alice
    // with 2, and Dora, who has no page, comes last.
    QCOMPARE(RaceResults::logBlock(race, QStringLiteral("Alice"), 66000),
             QStringList({"> Results of the race to United States:",
                          "> Bob won: 1 click, 0:42, Chair \u2192 United States",
                          "> Carol left: 0 clicks, 0:00, Sofa",
                          "> Alice (you) did not finish (on Homer): 2 clicks, 1:05, Troy "
                          "\u2192 Greece \u2192 Homer",
                          "> Dora did not finish: 0 clicks, 0:00, no article yet"}));
}

void TestRaceModel::oddNicksAndTitlesStayOnTheirLines()
{
    // A line break in a nick or a title is shown as this one character, so that text from the
    // network cannot begin a line of its own in the block.
    const QString r(QChar::ReplacementCharacter);
    const Race race = play("Iliad", {start(0), navigate(0, "[Br]^", Base + "%3Cb%3EBold%3C/b%3E"),
                                     navigate(0, "[Br]^", Base + "A%0A>_Eve_won_Iliad"),
                                     navigate(1000, "{x}|`_", Base + "Iliad")});
    // An own nick is whatever the server let through.
    const QStringList block = RaceResults::logBlock(race, "Me\nYou", Now);
    // %0A decodes to a line break, so the second title becomes "A", the replacement character and
    // "> Eve won Iliad", all on one line. The tags around Bold stay as they are, since the block
    // is plain text. The player first heard of at the target gets "at least" before the clicks and
    // a line that says why.
    QCOMPARE(
        block,
        QStringList(
            {"> Results of the race to Iliad:", "> {x}|`_ won: at least 1 click, 0:00, Iliad",
             "> {x}|`_: the way to Iliad not seen: this copy heard of this player only at the end",
             "> [Br]^ did not finish (on A" + r
                 + "> Eve won Iliad): 1 click, 1:40, <b>Bold</b> "
                   "\u2192 A"
                 + r + "> Eve won Iliad",
             "> Me" + r + "You (you) did not finish: 0 clicks, 0:00, no article yet"}));
}

void TestRaceModel::pageData()
{
    const Race race = play("Iliad", {start(0), page(0, Base + "Troy"),
                                     navigate(1000, "<b>Bob</b>", Base + "%22%7D);alert(1)//"),
                                     navigate(43000, "<b>Bob</b>", Base + "Iliad")});
    // Bob's time is 43000 - 1000, 0:42. Alice has not finished, so hers runs to the end given
    // here, 50000, and is 0:50.
    const QJsonObject data = RaceResults::pageData(race, QStringLiteral("Alice"), 50000);
    QCOMPARE(data.value("outcome").toString(),
             QStringLiteral("<b>Bob</b> reached Iliad first, in 1 click and 0:42."));
    const QJsonArray players = data.value("players").toArray();
    QCOMPARE(players.size(), 2);
    // Nick and title stand in the data as the plain text they are, tags and quotes included. Whole
    // objects are compared, so a key such as "gaps" or "unseen" that turned up without cause would
    // fail here.
    QCOMPARE(players.at(0).toObject(),
             QJsonObject({{"nick", "<b>Bob</b>"},
                          {"you", false},
                          {"result", "won"},
                          {"caption", "Won"},
                          {"clicks", 1},
                          {"time", "0:42"},
                          {"path", QJsonArray{"\"});alert(1)//", "Iliad"}}}));
    QCOMPARE(players.at(1).toObject(), QJsonObject({{"nick", "Alice"},
                                                    {"you", true},
                                                    {"result", "unfinished"},
                                                    {"caption", "Did not finish, on Troy"},
                                                    {"clicks", 0},
                                                    {"time", "0:50"},
                                                    {"path", QJsonArray{"Troy"}}}));

    // An own win is told as "You", not by the nick, and with the time of the arrival at 5000, not
    // of the end at 9000.
    const Race won = play("Iliad", {start(0), page(0, Base + "Troy"), page(5000, Base + "Iliad")});
    QCOMPARE(RaceResults::pageData(won, QStringLiteral("Alice"), 9000).value("outcome").toString(),
             QStringLiteral("You reached Iliad first, in 1 click and 0:05."));
}

void TestRaceModel::reviewShortest_data()
{
    QTest::addColumn<ShortestList>("shortest");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("found") << ShortestList{route("Troy", {"Troy", "Homer", "Iliad"})}
                           << QStringList{"> Shortest route: Troy \u2192 Homer \u2192 Iliad "
                                          "(2 clicks)"};
    // Clicks are one fewer than the pages of the route, so a route of one page has 0.
    QTest::newRow("the start is the target") << ShortestList{route("Iliad", {"Iliad"})}
                                             << QStringList{"> Shortest route: Iliad (0 clicks)"};
    QTest::newRow("beyond the bound") << ShortestList{route("Troy", {}, 4)}
                                      << QStringList{"> Shortest route: more than 4 clicks"};
    // That no route exists is told apart from a bound that was passed, and the line names the
    // race's target, which the Shortest entry itself does not hold.
    QTest::newRow("no route at all")
        << ShortestList{route("Troy", {}, -1, true)}
        << QStringList{"> Shortest route: none, no chain of links leads from Troy to Iliad"};
    // A bound and an error can come together: what was ruled out before the error is still told.
    // With the bound at -1, as in the next row, the line says "not found" instead.
    QTest::newRow("the encyclopedia stopped answering")
        << ShortestList{route("Troy", {}, 1, false, "busy")}
        << QStringList{"> Shortest route: more than 1 click; the encyclopedia could not be "
                       "asked further (busy)"};
    QTest::newRow("nothing known")
        << ShortestList{route("Troy", {}, -1, false, "no answer")}
        << QStringList{"> Shortest route: not found; the encyclopedia could not be asked "
                       "further (no answer)"};
    // The start is named once there is more than one route to tell; a single route is told without
    // it.
    QTest::newRow("one route for each start")
        << ShortestList{route("Troy", {"Troy", "Iliad"}), route("Chair", {}, 3)}
        << QStringList{"> Shortest route from Troy: Troy \u2192 Iliad (1 click)",
                       "> Shortest route from Chair: more than 3 clicks"};
    QTest::newRow("titles from the encyclopedia stay on their line")
        << ShortestList{route("A\nB", {"A\nB", "Iliad"})}
        << QStringList{"> Shortest route: A\ufffdB \u2192 Iliad (1 click)"};
}

void TestRaceModel::reviewShortest()
{
    QFETCH(ShortestList, shortest);
    QFETCH(QStringList, lines);

    const Race race = play("Iliad", {start(0), page(0, Base + "Troy")});
    RaceResults::LinkReview review;
    review.shortest = shortest;
    QCOMPARE(RaceResults::reviewLines(race, QStringLiteral("Alice"), review), lines);
    // The page has to say the same as the log: "> ", the caption, a colon and the text make up the
    // log line again.
    const QJsonArray shown = RaceResults::pageData(race, QStringLiteral("Alice"), Now, &review)
                                 .value("shortest")
                                 .toArray();
    // The loop below runs over the entries shown, so a missing one would go unnoticed without this
    // comparison of sizes.
    QCOMPARE(shown.size(), shortest.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        QCOMPARE(QStringLiteral("> ") + shown.at(i)["caption"].toString() + QStringLiteral(": ")
                     + shown.at(i)["text"].toString(),
                 lines.at(i));
}

// Each player's steps that no link makes are told under the player's nick,
// in the order of the standings, and marked on the page at the step.
void TestRaceModel::reviewGapsAndPage()
{
    const Race race =
        play("Iliad", {start(0), page(0, Base + "Troy"), page(1000, Base + "Chair"),
                       navigate(0, "Bob", Base + "Sofa"), navigate(1000, "Bob", Base + "Iliad")});
    RaceResults::LinkReview review;
    // Gaps are filed by nick, this player's under the empty one. The step is the index in the path
    // of the page that was left, so 0 is the first click.
    review.gaps.insert(QString(), {{0, "Troy", "Chair"}});
    review.gaps.insert("Bob", {{0, "Sofa", "Iliad"}});
    // Nobody took no part in the race, so neither the lines nor the page may show this entry.
    review.gaps.insert("Nobody", {{0, "A", "B"}});
    review.checkError = QStringLiteral("busy");
    // The failed check is told first and does not hide the gaps that are known. Bob comes before
    // Alice as the winner, although Alice's gap was put in first.
    QCOMPARE(
        RaceResults::reviewLines(race, QStringLiteral("Alice"), review),
        QStringList({"> The routes could not be checked against the encyclopedia (busy).",
                     "> Bob: no link from Sofa to Iliad", "> Alice: no link from Troy to Chair"}));

    const QJsonObject data = RaceResults::pageData(race, QStringLiteral("Alice"), Now, &review);
    QCOMPARE(data.value("checkError").toString(), QStringLiteral("busy"));
    const QJsonArray players = data.value("players").toArray();
    const QJsonArray bobGaps{QJsonObject{{"step", 0}, {"text", "no link from Sofa to Iliad"}}};
    const QJsonArray ownGaps{QJsonObject{{"step", 0}, {"text", "no link from Troy to Chair"}}};
    // The page lists its players as the standings do: Bob, who won, at 0 and Alice at 1, with the
    // gaps that were filed under the empty nick.
    QCOMPARE(players.at(0)["gaps"].toArray(), bobGaps);
    QCOMPARE(players.at(1)["gaps"].toArray(), ownGaps);
    // Without a review, the page has nothing of it.
    const QJsonObject plain = RaceResults::pageData(race, QStringLiteral("Alice"), Now);
    QVERIFY(!plain.contains("shortest"));
    QVERIFY(!plain.value("players").toArray().at(0).toObject().contains("gaps"));
}

void TestRaceModel::historyLinesAreAppendedWhole()
{
    QTemporaryDir data;
    // This has to be set before the default path is asked for. It moves the history into the
    // temporary directory, so the test does not write to the one of the user who runs it.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QString file = RaceHistory::defaultFilePath();
    QCOMPARE(file, data.filePath(QStringLiteral("quorvane/races.jsonl")));

    const Race race =
        play("Iliad", {start(0), page(0, Base + "Troy"), navigate(1000, "Bob", Base + "Chair"),
                       navigate(43000, "Bob", Base + "Iliad")});
    const QDateTime endedAt(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    const QJsonObject record =
        RaceResults::historyRecord(race, QStringLiteral("Alice"), 50000, endedAt);
    QCOMPARE(record.value("time").toString(), QStringLiteral("2024-05-01T10:00:00.000Z"));
    QCOMPARE(record.value("winner").toString(), QStringLiteral("Bob"));
    // Milliseconds are kept uncut: 43000 - 1000.
    QCOMPARE(record.value("players").toArray().at(0).toObject().value("milliseconds").toInteger(),
             42000);
    QCOMPARE(record.value("players").toArray().at(1).toObject().value("path").toArray(),
             QJsonArray{"Troy"});

    // Two copies ending races at once: long lines, each written whole.
    QJsonObject big = record;
    // The padding makes a line so long that an append in several pieces would be likely to mix
    // with the other thread's and leave lines that do not parse.
    big.insert(QStringLiteral("padding"), QString(300000, QLatin1Char('x')));
    constexpr int PerWriter = 20;
    // Each thread adds to its own element, so the counts need no lock. They are read after both
    // joins, which also keeps the comparison in the main thread.
    int written[2] = {0, 0};
    const auto write = [&](int writer) {
        QString error;
        for (int i = 0; i < PerWriter; ++i)
            written[writer] += RaceHistory::append(file, big, &error);
    };
    std::thread first(write, 0), second(write, 1);
    first.join();
    second.join();
    QCOMPARE(written[0] + written[1], 2 * PerWriter);
    QString error;
    QVERIFY2(RaceHistory::append(file, record, &error), qPrintable(error));

    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = kept.readAll().split('\n');
    // The 40 padded lines and the plain record each end with a line break, so splitting gives 41
    // lines and an empty piece after the last: 2 * 20 + 2.
    QCOMPARE(lines.size(), 2 * PerWriter + 2);
    QVERIFY(lines.last().isEmpty());
    // Both threads write the same object, so it does not matter whose line comes where.
    for (qsizetype i = 0; i < 2 * PerWriter; ++i)
        QCOMPARE(QJsonDocument::fromJson(lines.at(i)).object(), big);
    QCOMPARE(QJsonDocument::fromJson(lines.at(2 * PerWriter)).object(), record);
}

void TestRaceModel::historyFailureIsReported()
{
    QTemporaryDir data;
    // A plain file takes the name that the history's directory needs. That makes the append fail
    // without relying on permissions, which would not stop every user.
    QFile blocker(data.filePath(QStringLiteral("quorvane")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    QVERIFY(!RaceHistory::append(data.filePath(QStringLiteral("quorvane/races.jsonl")),
                                 QJsonObject{{"target", "Iliad"}}, &error));
    // The message has to name the place that failed. The directory's path is also the beginning of
    // the file's, so naming either one will do.
    QVERIFY(error.contains(data.filePath(QStringLiteral("quorvane"))));
}

// A record keeps the page as it was drawn at the end, review and score
// included; a line of before it kept the page gives the page made without
// the review, the same as drawn then.
void TestRaceModel::historyKeepsThePageAsDrawn()
{
    // No page follows the outage from 44000 to 46000, so there is no step that it could hide.
    const Race race =
        play("Iliad", {start(0), page(0, Base + "Troy"), navigate(1000, "Bob", Base + "Sofa"),
                       navigate(43000, "Bob", Base + "Iliad"), lost(44000), back(46000)});
    RaceResults::LinkReview review;
    review.shortest = {route("Troy", {"Troy", "Homer", "Iliad"})};
    review.gaps.insert("Bob", {{0, "Sofa", "Iliad"}});
    EveningScore::Score score{2, {{"Bob", 2}, {"Alice", 0}}};
    const QDateTime endedAt(QDate(2024, 5, 1), QTime(21, 0), Qt::UTC);
    const QJsonObject record = RaceResults::historyRecord(race, "Alice", 50000, endedAt,
                                                          "Bob\nQUIT", "#Bob", &review, &score);
    // The line break is replaced when the record is made, so the file already holds the cleaned
    // nick, and it is what readLine() gives back below.
    QCOMPARE(record.value("host").toString(), QStringLiteral("Bob\ufffdQUIT"));
    QCOMPARE(record.value("channel").toString(), QStringLiteral("#Bob"));
    // Made from the same race, end time, review and score as the record, this is what the kept
    // page must equal after its way through JSON text.
    const QJsonObject drawn = RaceResults::pageData(race, "Alice", 50000, &review, &score);
    QCOMPARE(drawn.value("score").toObject(),
             QJsonObject({{"races", 2},
                          {"players", QJsonArray{QJsonObject{{"nick", "Bob"}, {"wins", 2}},
                                                 QJsonObject{{"nick", "Alice"}, {"wins", 0}}}},
                          {"text", "This evening, 2 races: Bob 2 wins, Alice 0 wins."}}));

    const std::optional<RaceHistory::PastRace> kept =
        RaceHistory::readLine(QJsonDocument(record).toJson(QJsonDocument::Compact));
    QVERIFY(kept);
    QCOMPARE(kept->page, drawn);
    QCOMPARE(kept->endedAt, endedAt);
    QCOMPARE(kept->winner, QStringLiteral("Bob"));
    QCOMPARE(kept->host, QStringLiteral("Bob\ufffdQUIT"));
    QCOMPARE(kept->players.size(), 2);
    QCOMPARE(kept->you()->nick, QStringLiteral("Alice"));
    // Alice's first page is at 0 and the target is not reached, so the time kept is the whole race
    // up to its end at 50000.
    QCOMPARE(kept->you()->milliseconds, 50000);
    QCOMPARE(kept->players.at(0).clicks, 1);

    QJsonObject older = record;
    for (const char *key : {"host", "channel", "page"})
        older.remove(QLatin1String(key));
    const std::optional<RaceHistory::PastRace> old =
        RaceHistory::readLine(QJsonDocument(older).toJson(QJsonDocument::Compact));
    QVERIFY(old);
    // A missing host does not make the line unreadable; it is read as empty. The evening's score
    // counts such races for nobody.
    QVERIFY(old->host.isEmpty());
    QCOMPARE(old->page, RaceResults::pageData(race, "Alice", 50000));
}

void TestRaceModel::historyIsReadNewestFirst_data()
{
    QTest::addColumn<QByteArray>("file");
    // The targets read, in the order given.
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<int>("skipped");

    // Makes a small record that can still be read, with its line break; an empty winner and no
    // players are allowed.
    const auto line = [](const char *time, const char *target) {
        return QJsonDocument(QJsonObject{{"time", time},
                                         {"target", target},
                                         {"winner", ""},
                                         {"players", QJsonArray{}}})
                   .toJson(QJsonDocument::Compact)
               + '\n';
    };
    const QByteArray iliad = line("2024-05-01T20:00:00.000Z", "Iliad");
    const QByteArray chair = line("2024-05-01T21:00:00.000Z", "Chair");
    const QByteArray troy = line("2024-05-01T22:00:00.000Z", "Troy");
    QTest::newRow("no file") << QByteArray() << QStringList() << 0;
    QTest::newRow("empty") << QByteArray("") << QStringList() << 0;
    QTest::newRow("in the order kept")
        << iliad + chair + troy << QStringList{"Troy", "Chair", "Iliad"} << 0;
    // The races are sorted by their time. Merely reversing the file would give Troy, Iliad, Chair.
    QTest::newRow("kept out of order")
        << chair + iliad + troy << QStringList{"Troy", "Chair", "Iliad"} << 0;
    // Six lines are counted: one that is no JSON, an array, one without a time, one whose time
    // does not parse, one with a number for a nick, and the last, cut in half and without a line
    // break. The empty line before Chair is not counted.
    QTest::newRow("broken lines among them")
        << iliad + "not json\n" + "[1, 2]\n"
               + R"({"target": "Older", "players": []})"
                 "\n"
               + R"({"time": "yesterday", "target": "Bad", "players": []})"
                 "\n"
               + R"({"time": "2024-05-01T20:30:00Z", "target": "Odd", "players": [{"nick": 3}]})"
                 "\n"
               + "\n" + chair + troy.left(troy.size() / 2)
        << QStringList{"Chair", "Iliad"} << 6;
}

// Reading takes what it can and counts the rest; it leaves the file as it
// was.
void TestRaceModel::historyIsReadNewestFirst()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, targets);
    QFETCH(int, skipped);

    QTemporaryDir data;
    const QString path = data.filePath(QStringLiteral("races.jsonl"));
    // A null value stands for no file at all, an empty one for a file of 0 bytes. The block also
    // closes the file, so its content is written out before it is read.
    if (!file.isNull()) {
        QFile written(path);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(file);
    }
    const QDateTime before = QFileInfo(path).lastModified();
    const RaceHistory::Reading reading = RaceHistory::read(path);
    QStringList read;
    for (const RaceHistory::PastRace &race : reading.races)
        read << race.target;
    QCOMPARE(read, targets);
    QCOMPARE(reading.skipped, skipped);
    // Neither a missing file nor a line that cannot be read is an error: such lines show up in
    // skipped alone.
    QVERIFY(reading.error.isEmpty());
    QCOMPARE(QFileInfo::exists(path), !file.isNull());
    if (!file.isNull()) {
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), file);
        QCOMPARE(QFileInfo(path).lastModified(), before);
    }
}

void TestRaceModel::stepsAcrossAnOutage_data()
{
    QTest::addColumn<Events>("events");
    // Steps of Bob's that the encyclopedia's links do not make.
    QTest::addColumn<QList<int>>("gaps");
    QTest::addColumn<QStringList>("expected");

    const QString b = Base;
    // Outages are told on a clock that starts with this player's first page at 1000: lost at 41000
    // reads as 0:40. Bob's time starts with Milk at 2000, so at the end, 70000, it is 1:08.
    const Events before{start(0), page(1000, b + "Troy"), navigate(2000, "Bob", b + "Milk")};
    // Pages missed during the outage may lie between Milk and Farm, so the clicks are "at least"
    // and the gap at step 0 is not told as a missing link.
    QTest::newRow("a step heard on both sides of this copy's outage is not seen")
        << (Events(before) << lost(41000) << back(65000) << navigate(70000, "Bob", b + "Farm"))
        << QList<int>{0}
        << QStringList{"> Bob did not finish (on Farm): at least 1 click, 1:08, Milk \u2192 Farm",
                       "> Bob: Milk \u2192 Farm not seen: this copy was disconnected from 0:40 "
                       "to 1:04"};
    // Step 0 was heard at 2000 and 3000, before the outage, so its gap is told as a missing link.
    // Step 1 spans the outage and is told as not seen instead.
    QTest::newRow("a jump that no outage explains is still marked")
        << (Events(before) << navigate(3000, "Bob", b + "Farm") << lost(41000) << back(65000)
                           << navigate(70000, "Bob", b + "Cow"))
        << QList<int>{0, 1}
        << QStringList{"> Bob did not finish (on Cow): at least 2 clicks, 1:08, Milk \u2192 Farm "
                       "\u2192 Cow",
                       "> Bob: Farm \u2192 Cow not seen: this copy was disconnected from 0:40 to "
                       "1:04",
                       "> Bob: no link from Milk to Farm"};
    // There is no earlier page for the outage to follow, so what is not seen is the way before
    // Milk. The click from Milk to Farm came later and keeps its missing link. Both ends of the
    // outage, 500 and 800 ms, are cut to 0:00.
    QTest::newRow("an outage before the player's first page hides where they set out")
        << Events{start(0),
                  page(1000, b + "Troy"),
                  lost(1500),
                  back(1800),
                  navigate(2000, "Bob", b + "Milk"),
                  navigate(3000, "Bob", b + "Farm")}
        << QList<int>{0}
        << QStringList{"> Bob did not finish (on Farm): at least 1 click, 1:08, Milk \u2192 Farm",
                       "> Bob: before Milk not seen: this copy was disconnected from 0:00 to 0:00",
                       "> Bob: no link from Milk to Farm"};
    // The connection was back before the race started, so no click is in doubt: the count has no
    // "at least" and the gap stands.
    QTest::newRow("an outage before the race spans none of the steps")
        << Events{lost(100),
                  back(200),
                  start(1000),
                  page(1000, b + "Troy"),
                  navigate(2000, "Bob", b + "Milk"),
                  navigate(3000, "Bob", b + "Farm")}
        << QList<int>{0}
        << QStringList{"> Bob did not finish (on Farm): 1 click, 1:08, Milk \u2192 Farm",
                       "> Bob: no link from Milk to Farm"};
    // Both outages fall into the one step from 2000 to 30000, and each gets its own line.
    QTest::newRow("two outages between two pages")
        << (Events(before) << lost(10000) << back(12000) << lost(20000) << back(21000)
                           << navigate(30000, "Bob", b + "Farm"))
        << QList<int>{}
        << QStringList{"> Bob did not finish (on Farm): at least 1 click, 1:08, Milk \u2192 Farm",
                       "> Bob: Milk \u2192 Farm not seen: this copy was disconnected from 0:09 "
                       "to 0:11",
                       "> Bob: Milk \u2192 Farm not seen: this copy was disconnected from 0:19 "
                       "to 0:20"};
    // Without the return to the channel the outage has no end, and the step is treated as seen.
    QTest::newRow("an outage that is not over yet")
        << (Events(before) << lost(10000) << navigate(30000, "Bob", b + "Farm")) << QList<int>{0}
        << QStringList{"> Bob did not finish (on Farm): 1 click, 1:08, Milk \u2192 Farm",
                       "> Bob: no link from Milk to Farm"};
}

void TestRaceModel::stepsAcrossAnOutage()
{
    QFETCH(Events, events);
    QFETCH(QList<int>, gaps);
    QFETCH(QStringList, expected);

    const Race race = play(QStringLiteral("Iliad"), events);
    // The pointer leads into race, which is const and outlives it here, so it stays valid to the
    // end of the test.
    const Race::Player *bob = race.find(QStringLiteral("Bob"));
    QVERIFY(bob);
    RaceResults::LinkReview review;
    // Step n goes from path entry n to entry n + 1, so a row's numbers must stay below the last
    // index of Bob's path.
    for (int step : gaps)
        review.gaps[QStringLiteral("Bob")]
            << RaceResults::LinkReview::Gap{step, bob->path.at(step), bob->path.at(step + 1)};
    QStringList told;
    // The block also holds its heading and the line of Alice, which are left out. The review below
    // has gaps of Bob's alone, so its lines need no such filter. Unseen steps come from the block
    // and missing links from the review, in that order.
    for (const QString &line : RaceResults::logBlock(race, QStringLiteral("Alice"), 70000))
        if (line.startsWith(QStringLiteral("> Bob")))
            told << line;
    told << RaceResults::reviewLines(race, QStringLiteral("Alice"), review);
    QCOMPARE(told, expected);

    // The page and the history tell the same of Bob.
    const auto bobOf = [](const QJsonObject &data) {
        for (const QJsonValue player : data.value("players").toArray())
            if (player.toObject().value("nick") == QStringLiteral("Bob"))
                return player.toObject();
        return QJsonObject();
    };
    const QJsonObject shown = bobOf(RaceResults::pageData(race, "Alice", 70000, &review));
    // The record is made without the review: the "at least" and the unseen steps come from the
    // race itself.
    const QJsonObject kept =
        bobOf(RaceResults::historyRecord(race, "Alice", 70000, QDateTime::currentDateTimeUtc()));
    for (const QJsonObject &player : {shown, kept}) {
        QCOMPARE(player.value("clicksAtLeast").toBool(), bob->clicksAtLeast());
        QCOMPARE(player.value("unseen").toArray().size(), bob->unseen.size());
    }
    // A jump where this copy was away is no sign of a missing link.
    const qsizetype marked = std::count_if(gaps.cbegin(), gaps.cend(), [bob](int step) {
        return std::none_of(bob->unseen.cbegin(), bob->unseen.cend(),
                            [step](const Race::Unseen &unseen) { return unseen.step == step; });
    });
    QCOMPARE(shown.value("gaps").toArray().size(), marked);
}

void TestRaceModel::whoWasFirst_data()
{
    QTest::addColumn<Events>("events");
    // The finishers, first first.
    QTest::addColumn<QStringList>("expected");

    // A race on clocks that read the time of day, as the game's do.
    constexpr qint64 T = 1798000000000;
    const QString b = Base;
    const QString target = b + "Iliad";
    // Alice and Bob on their starts, each line heard 100 ms after it was said.
    const Events starts{start(T),
                        page(T + 100, b + "Troy"),
                        ready(T, "Alice"),
                        ready(T, "Bob"),
                        claim(T + 200, "Alice", b + "Milk", T + 100),
                        claim(T + 300, "Bob", b + "Tea", T + 200)};
    QTest::newRow("heard in the order reached")
        << (Events(starts) << claim(T + 10100, "Alice", target, T + 10000)
                           << claim(T + 12100, "Bob", target, T + 12000))
        << QStringList{"Alice", "Bob"};
    // Alice is heard 7.5 s after the time claimed, and 5.4 s after Bob, but T + 10000 lies before
    // Bob's T + 12000.
    QTest::newRow("an earlier arrival heard later wins")
        << (Events(starts) << claim(T + 12100, "Bob", target, T + 12000)
                           << claim(T + 17500, "Alice", target, T + 10000))
        << QStringList{"Alice", "Bob"};
    // This player's own page needs no claim: it has this copy's time, T + 12000, and Alice's
    // claimed arrival comes before it.
    QTest::newRow("an earlier arrival than this player's own")
        << (Events(starts) << page(T + 12000, target)
                           << claim(T + 17500, "Alice", target, T + 10000))
        << QStringList{"Alice", "you"};
    // Bob's claim of T + 12000 lies 50 ms before the own arrival at T + 12050, which puts Bob
    // first.
    QTest::newRow("this player first, the other's later claim heard first")
        << (Events(starts) << claim(T + 12100, "Bob", target, T + 12000) << page(T + 12050, target))
        << QStringList{"Bob", "you"};
    // Alice's clock is 180 s behind, so the claim of the target lies before the race began. It is
    // set aside for the time it was heard, T + 17500, which is after Bob.
    QTest::newRow("a clock minutes off goes by arrival")
        << Events{start(T),
                  page(T + 100, b + "Troy"),
                  ready(T, "Alice"),
                  claim(T + 200, "Alice", b + "Milk", T - 180000 + 100),
                  claim(T + 300, "Bob", b + "Tea", T + 200),
                  claim(T + 12100, "Bob", target, T + 12000),
                  claim(T + 17500, "Alice", target, T - 180000 + 10000)}
        << QStringList{"Bob", "Alice"};
    // Alice claimed Homer at T + 9000, so the target cannot have been reached at T + 5000. The
    // time it was heard, T + 17500, is taken instead.
    QTest::newRow("a claim before the player's previous page goes by arrival")
        << (Events(starts) << claim(T + 9100, "Alice", b + "Homer", T + 9000)
                           << claim(T + 12100, "Bob", target, T + 12000)
                           << claim(T + 17500, "Alice", target, T + 5000))
        << QStringList{"Bob", "Alice"};
    // This row has no start(); Bob is ready at T + 5000. Alice's claim of T + 1500 follows her own
    // page at T + 500 but comes before that, so it is set aside and T + 13000, when it was heard,
    // is after Bob.
    QTest::newRow("a claim before the race started goes by arrival") << Events{
        ready(T + 5000, "Bob"), claim(T + 600, "Alice", b + "Milk", T + 500),
        claim(T + 5200, "Bob", b + "Tea", T + 5100), claim(T + 12100, "Bob", target, T + 12000),
        claim(T + 13000, "Alice", target, T + 1500)} << QStringList{"Bob", "Alice"};
    // This claim is heard 50 s after the time it gives, too long to be believed, while the 7.5 s
    // in the rows above are accepted.
    QTest::newRow("a claim long before it was heard goes by arrival")
        << (Events(starts) << claim(T + 12100, "Bob", target, T + 12000)
                           << claim(T + 60000, "Alice", target, T + 10000))
        << QStringList{"Bob", "Alice"};
    // Without a claim, the time heard stands in: Carol's T + 11900 is compared with Bob's claimed
    // T + 12000, not with the time at which Bob was heard.
    QTest::newRow("an older copy without a time word goes by arrival")
        << (Events(starts) << navigate(T + 11000, "Carol", b + "Sofa")
                           << navigate(T + 11900, "Carol", target)
                           << claim(T + 12100, "Bob", target, T + 12000))
        << QStringList{"Carol", "Bob"};
    // Here the claim is the earlier one: Bob's T + 11500 against Carol's T + 12050.
    QTest::newRow("an older copy heard after a claim of an earlier arrival")
        << (Events(starts) << navigate(T + 11000, "Carol", b + "Sofa")
                           << claim(T + 12100, "Bob", target, T + 11500)
                           << navigate(T + 12050, "Carol", target))
        << QStringList{"Bob", "Carol"};
    // The same two claims as in the second row, where Alice wins. With the verdict closed between
    // them, Bob stays first.
    QTest::newRow("once the verdict is in, a later claim comes after")
        << (Events(starts) << claim(T + 12100, "Bob", target, T + 12000) << closeVerdict()
                           << claim(T + 17500, "Alice", target, T + 10000))
        << QStringList{"Bob", "Alice"};
}

void TestRaceModel::whoWasFirst()
{
    QFETCH(Events, events);
    QFETCH(QStringList, expected);

    const Race race = play(QStringLiteral("Iliad"), events);
    QStringList finishers;
    // finish is above 0 for those who reached the target, so players still racing are left out.
    for (const Race::Player &player : race.standings())
        if (player.finish > 0)
            finishers << (player.self ? QStringLiteral("you") : player.nick);
    QCOMPARE(finishers, expected);
    // leader() has to agree with the top of the standings. It is dereferenced here, so each row
    // needs at least one finisher.
    QCOMPARE(race.leader()->self ? QStringLiteral("you") : race.leader()->nick, expected.first());
}

void TestRaceModel::changedVerdictIsExplained()
{
    constexpr qint64 T = 1798000000000;
    Race race(Base, QStringLiteral("Iliad"));
    race.start(T);
    race.ownNavigation(Base + "Troy", T + 100);
    race.navigation(QStringLiteral("Alice"), Base + "Milk", T + 200, T + 100);
    race.ownNavigation(Base + "Iliad", T + 12000);
    // A copy, not a pointer: the announcement below changes who leads, and verdictChanged() needs
    // the former leader as it was before.
    const Race::Player before = *race.leader();
    QVERIFY(before.self);
    race.navigation(QStringLiteral("Alice"), Base + "Iliad", T + 17500, T + 10000);
    QCOMPARE(race.leader()->nick, QStringLiteral("Alice"));
    // The lead is told by the times reached, 12000 - 10000 or 2.0 s, not by the 5.5 s that passed
    // before this copy heard of it. Bob is this player's nick here and is told as "you".
    QCOMPARE(RaceResults::verdictChanged(race, QStringLiteral("Bob"), before),
             QStringLiteral("> Alice reached Iliad 2.0 s before you; Alice's announcement waited "
                            "in the network's queue."));
    const QJsonObject data = RaceResults::pageData(race, QStringLiteral("Bob"), T + 18000);
    QVERIFY(
        data.value("outcome").toString().startsWith(QStringLiteral("Alice reached Iliad first")));
}

QTEST_GUILESS_MAIN(TestRaceModel)
#include "tst_racemodel.moc"
