/*
 * Feeds a Race with scripted events and checks what StandingsModel then shows and signals. Small
 * functions build each Event, tell() turns it into the matching call on the race, and the tests
 * that use the model call update() or tick() themselves to make it look at the race again. Times
 * are handed in as milliseconds instead of being read from a clock, so the expected times come out
 * the same on each run. One test leaves the model out and checks the race's own standings and the
 * text of its results.
 */
#include "race/race.h"
#include "race/raceresults.h"
#include "race/standingsmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString Base = QStringLiteral("http://127.0.0.1:9/wiki/");
const QString Target = QStringLiteral("Iliad");
// The moment of the last tick() in rows(), in milliseconds. A player still racing whose first
// article came at 1000 has raced 99 s by then and shows 1:39.
constexpr qint64 Now = 100000;

// One thing the race is told, the standings looked at again after it. An
// empty nick is this player.
struct Event
{
    enum Kind { Joined, Start, Page, Ready, Navigate, Exit, Rename };
    // Milliseconds. Joined and Rename do not pass it to the race; for them it only serves as the
    // time of the model's update.
    qint64 at;
    Kind kind;
    QString nick;
    // The address of a page, or the new nick.
    QString text;
};
using Events = QList<Event>;

Event joined(qint64 at, const QString &nick = {})
{
    return {at, Event::Joined, nick, {}};
}
Event start(qint64 at)
{
    return {at, Event::Start, {}, {}};
}
Event page(qint64 at, const QString &article)
{
    return {at, Event::Page, {}, Base + article};
}
Event ready(qint64 at, const QString &nick)
{
    return {at, Event::Ready, nick, {}};
}
Event navigate(qint64 at, const QString &nick, const QString &article)
{
    return {at, Event::Navigate, nick, Base + article};
}
Event exit(qint64 at, const QString &nick)
{
    return {at, Event::Exit, nick, {}};
}
Event rename(qint64 at, const QString &nick, const QString &newNick)
{
    return {at, Event::Rename, nick, newNick};
}

// Changes the race only. A test that looks at the model has to call update() afterwards, or the
// model has not been asked to look again.
void tell(Race &race, const Event &e)
{
    switch (e.kind) {
    case Event::Joined:
        // Only here does an empty nick stand for this player; this player's pages have a kind of
        // their own, Page, and carry no nick either.
        if (e.nick.isEmpty())
            race.selfJoined();
        else
            race.joined(e.nick);
        break;
    case Event::Start:
        race.start(e.at);
        break;
    case Event::Page:
        race.ownNavigation(e.text, e.at);
        break;
    case Event::Ready:
        race.ready(e.nick, e.at);
        break;
    case Event::Navigate:
        race.navigation(e.nick, e.text, e.at);
        break;
    case Event::Exit:
        race.exit(e.nick, e.at);
        break;
    case Event::Rename:
        race.rename(e.nick, e.text);
        break;
    }
}

// Every row, its cells joined by " | ".
// The race's own columns of every row: all but the evening's wins.
QStringList rows(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        // WinsColumn ends the loop, so the race's columns have to come before it. An empty cell
        // still gets its separator: a player with no page yet reads "Bob | Joined |  |  | ".
        for (int column = 0; column < StandingsModel::WinsColumn; ++column)
            cells << model.index(row, column).data().toString();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// The function given to the race makes nicks comparable: "Eve" and "eve" both become "eve" and so
// count as one player.
Race newRace()
{
    return Race(Base, Target, [](const QString &nick) { return nick.toLower(); });
}

} // namespace

// Test data columns carry their values by meta type, so the list has to be declared as one. The
// macro specializes a template and must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Events)

// The standings beside the page, as a table view reads them, driven by the
// race with no window and no IRC server.
class TestStandingsModel : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void rowsComeAndGoOneByOne();
    void timeTicksInItsColumnOnly();
    void signalsStayConsistent();
    void onlyThoseInTheRaceAreInItsResults();
    void winsOfTheEvening();
};

// Expected rows stand in the order in which the players were first heard of, not by rank: a winner
// heard of second stays in the second row. The cells are name, state, clicks, article and time.
void TestStandingsModel::rows_data()
{
    QTest::addColumn<Events>("events");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("joined, before the start")
        << Events{joined(0), joined(500, "Bob")}
        << QStringList{"Alice (you) | Joined |  |  | ", "Bob | Joined |  |  | "};
    QTest::newRow("ready, no page heard yet")
        << Events{joined(0), joined(500, "Bob"), ready(1000, "Bob"), joined(1500, "Carol")}
        << QStringList{"Alice (you) | Joined |  |  | ", "Bob | Ready |  |  | ",
                       "Carol | Joined |  |  | "};
    // The first article starts a player's clock and is no click. Bob's Chair at 2000 gives 100000
    // - 2000 = 98 s, 1:38, and Table is his click 1; Alice's Troy at 1000 gives 1:39.
    QTest::newRow("racing, timed from each one's first article")
        << Events{joined(0),
                  joined(0, "Bob"),
                  start(1000),
                  page(1000, "Troy"),
                  ready(1000, "Bob"),
                  navigate(2000, "Bob", "Chair"),
                  navigate(5000, "Bob", "Table"),
                  page(8000, "Homer")}
        << QStringList{"Alice (you) | Racing | 1 | Homer | 1:39",
                       "Bob | Racing | 1 | Table | 1:38"};
    // The count and the clock go on across the rename: Chair at 1000 under the old nick still
    // starts the clock, and Table under the new one is click 1.
    QTest::newRow("a rename keeps the row, under the new nick")
        << Events{joined(0, "Bob"), navigate(1000, "Bob", "Chair"), rename(1500, "Bob", "Bobby"),
                  navigate(2000, "Bobby", "Table")}
        << QStringList{"Bobby | Racing | 1 | Table | 1:39"};
    // Bob12 has a row of its own until the rename makes it one with Bob's. What is left has Bob's
    // start at 1000, hence 1:39, and Bob12's later article, counted as click 1.
    QTest::newRow("back under its nick after a lost connection: one row")
        << Events{navigate(1000, "Bob", "Chair"), joined(2000, "Bob12"),
                  navigate(3000, "Bob12", "Table"), rename(4000, "Bob12", "Bob")}
        << QStringList{"Bob | Racing | 1 | Table | 1:39"};
    // Bob12 only joined the channel and opened no page, so the merge does not bring Bob back into
    // the race: he stays Left, with his clock stopped at 3000 - 1000 = 2 s.
    QTest::newRow("seen in the channel under a stop-gap nick: still the one who left")
        << Events{navigate(1000, "Bob", "Chair"), exit(3000, "Bob"), joined(4000, "Bob12"),
                  rename(5000, "Bob12", "Bob")}
        << QStringList{"Bob | Left | 0 | Chair | 0:02"};
    // Bob's arrival at 20000 ends the race. His time is 18 s from 2000, and Alice's clock stops at
    // the same moment, 19 s from 1000. Carol's first page comes only at 30000, after the end, so
    // her time is 0:00.
    QTest::newRow("won; the others' clocks stop when the race is over")
        << Events{start(0),
                  page(1000, "Troy"),
                  ready(0, "Bob"),
                  ready(0, "Carol"),
                  navigate(2000, "Bob", "Chair"),
                  navigate(20000, "Bob", "Iliad"),
                  navigate(30000, "Carol", "Sofa")}
        << QStringList{"Alice (you) | Did not finish | 0 | Troy | 0:19",
                       "Bob | Won | 1 | Iliad | 0:18", "Carol | Did not finish | 0 | Sofa | 0:00"};
    // The win does not stop Alice from arriving: her page at 25000 is still counted as a click and
    // timed, 25000 - 1000 = 24 s, but the state Won stays with Bob.
    QTest::newRow("reached the target after the winner")
        << Events{start(0), page(1000, "Troy"), navigate(2000, "Bob", "Chair"),
                  navigate(20000, "Bob", "Iliad"), page(25000, "Iliad")}
        << QStringList{"Alice (you) | Reached the target | 1 | Iliad | 0:24",
                       "Bob | Won | 1 | Iliad | 0:18"};
    // Being ready is enough for Dora to count as not finished when Bob wins. Without a page she
    // has no clicks, article or time, so those cells stay empty instead of showing zeros.
    QTest::newRow("did not finish, with no page heard")
        << Events{joined(0, "Dora"), ready(0, "Dora"), navigate(2000, "Bob", "Chair"),
                  navigate(9000, "Bob", "Iliad")}
        << QStringList{"Dora | Did not finish |  |  | ", "Bob | Won | 1 | Iliad | 0:07"};
    // Eve leaves with no page opened and gets empty cells; Bob leaves while racing and keeps his
    // article, with the time up to his exit, 10000 - 1000 = 9 s.
    QTest::newRow("left, in the race and before it")
        << Events{joined(0, "Eve"), exit(500, "Eve"), navigate(1000, "Bob", "Chair"),
                  navigate(2000, "Bob", "Table"), exit(10000, "Bob")}
        << QStringList{"Eve | Left |  |  | ", "Bob | Left | 1 | Table | 0:09"};
    // The nick comes back in other letters, yet no second row appears, and the row keeps the
    // spelling first heard.
    QTest::newRow("joined again after leaving before the race")
        << Events{joined(0, "Eve"), exit(500, "Eve"), joined(900, "eve")}
        << QStringList{"Eve | Joined |  |  | "};
    // Decoding the address yields real line breaks, which would split the cell. Each such
    // character is shown as U+FFFD, so %0D%0A gives two of them.
    QTest::newRow("text from the network on one line")
        << Events{navigate(1000, "Bob", "Line%0Abreak"), navigate(2000, "Bob", "Back%0D%0Aspace")}
        << QStringList{"Bob | Racing | 1 | Back\ufffd\ufffdspace | 1:39"};
}

void TestStandingsModel::rows()
{
    QFETCH(Events, events);
    QFETCH(QStringList, expected);

    Race race = newRace();
    StandingsModel model;
    model.setOwnNick(QStringLiteral("Alice"));
    model.setRace(&race, 0);
    // The model is updated after every event and not just once at the end, so that rows which
    // exist only for a while, such as Bob12's, are really inserted and then removed.
    for (const Event &e : std::as_const(events)) {
        tell(race, e);
        model.update(e.at);
    }
    // Moves on only the clocks still running; players who won, arrived or left keep the times
    // checked above.
    model.tick(Now);
    // The leading :: is needed because inside the class the name rows means the test slot, which
    // hides the free function.
    QCOMPARE(::rows(model), expected);
}

// A view keeps its place: a row is inserted when a player is first heard
// of, taken out when a rename makes two one, and otherwise only its cells
// that changed are told, never the whole table.
void TestStandingsModel::rowsComeAndGoOneByOne()
{
    Race race = newRace();
    StandingsModel model;
    model.setRace(&race, 0);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The reset spy is left out of the clearing on purpose: its count at the end then covers all
    // the events, not just the last one.
    const auto told = [&](const Event &e) {
        inserted.clear();
        removed.clear();
        changed.clear();
        tell(race, e);
        model.update(e.at);
    };
    told(joined(0, "Bob"));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    told(joined(0, "Carol"));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    told(ready(1000, "Carol"));
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, StandingsModel::StateColumn));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, StandingsModel::StateColumn));
    // State, clicks, article and time change together with a first article, and are told as one
    // range in one signal, from StateColumn to TimeColumn.
    told(navigate(2000, "Carol", "Sofa"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, StandingsModel::StateColumn));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, StandingsModel::TimeColumn));
    // Readiness told again by someone already racing changes no cell, so there must be no signal.
    told(ready(2000, "Carol"));
    QCOMPARE(changed.size(), 0);
    // Carol's row 1 goes and Bob's row 0 stays, taking over her article and her clock: 3000 - 2000
    // = 1 s.
    told(rename(3000, "Carol", "Bob"));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(::rows(model), QStringList{"Bob | Racing | 0 | Sofa | 0:01"});
    QCOMPARE(reset.size(), 0);
}

void TestStandingsModel::timeTicksInItsColumnOnly()
{
    Race race = newRace();
    StandingsModel model;
    model.setRace(&race, 0);
    for (const Event &e : {joined(0, "Ann"), navigate(1000, "Bob", "Chair"),
                           navigate(1000, "Carol", "Sofa"), exit(4000, "Carol")}) {
        tell(race, e);
        model.update(e.at);
    }
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // At the last update, 4000, Bob had raced 3 s. Now it is 3.5 s, which still reads 0:03, so
    // nothing may be signalled.
    model.tick(4500);
    QCOMPARE(changed.size(), 0);
    // Bob's cell turns to 0:05. Ann has no clock and Carol's stopped when she left at 4000, so one
    // signal for row 1 is all there is.
    model.tick(6000);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, StandingsModel::TimeColumn));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, StandingsModel::TimeColumn));
    QCOMPARE(::rows(model), (QStringList{"Ann | Joined |  |  | ", "Bob | Racing | 0 | Chair | 0:05",
                                         "Carol | Left | 0 | Sofa | 0:03"}));
}

// Qt's own checker watches the signals through a race of joins, renames
// that merge players, a win and a new race.
void TestStandingsModel::signalsStayConsistent()
{
    StandingsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setOwnNick(QStringLiteral("Alice"));
    // The second round gives the same model a new race, to check that nothing of the first one is
    // left over.
    for (int round = 0; round < 2; ++round) {
        Race race = newRace();
        model.setRace(&race, 0);
        const Events events{joined(0),
                            joined(0, "Bob"),
                            joined(0, "Carol"),
                            joined(0, "Dora"),
                            start(500),
                            page(1000, "Troy"),
                            ready(500, "Bob"),
                            navigate(1500, "Carol", "Sofa"),
                            navigate(1600, "Carol12", "Lamp"),
                            rename(1700, "Carol12", "Carol"),
                            rename(1800, "Bob", "Dora"),
                            navigate(2000, "Eve", "Cloud"),
                            exit(2500, "Dora"),
                            navigate(3000, "Eve", "Iliad"),
                            joined(3500, "Fred")};
        for (const Event &e : events) {
            tell(race, e);
            model.update(e.at);
            model.tick(e.at + 1000);
            // The tester records a failure without leaving this function, so the loop has to ask
            // for it; otherwise it would run on and bury the first failure under later ones.
            if (QTest::currentTestFailed())
                return;
        }
        model.setOwnNick(QStringLiteral("Alice_"));
        // Alice, Carol, Dora, Eve and Fred: Carol12 was merged into Carol, and Bob into Dora.
        QCOMPARE(model.rowCount(), 5);
        // The race ends with this pass of the loop while the model lives on, so the model has to
        // let go of it first.
        model.setRace(nullptr, 4000);
        QCOMPARE(model.rowCount(), 0);
    }
}

// Players seen only in the channel are in the standings beside the page,
// but neither in the race's standings nor in what its results tell.
void TestStandingsModel::onlyThoseInTheRaceAreInItsResults()
{
    Race race = newRace();
    for (const Event &e : {joined(0), joined(0, "Bob"), joined(0, "Carol"), ready(0, "Carol"),
                           joined(0, "Dora"), navigate(1000, "Dora12", "Sofa"),
                           rename(1500, "Dora12", "Dora"), navigate(2000, "Dora", "Iliad")})
        tell(race, e);
    QStringList nicks;
    for (const Race::Player &player : race.standings())
        nicks << player.nick;
    // Dora raced and Carol was ready, so both belong to the race. Alice and Bob only joined the
    // channel.
    QCOMPARE(nicks, (QStringList{"Dora", "Carol"}));
    const QString told = RaceResults::logBlock(race, QStringLiteral("Alice"), Now).join(u'\n');
    QVERIFY2(!told.contains(QStringLiteral("Bob")) && !told.contains(QStringLiteral("Alice")),
             qPrintable(told));
}

// The evening's wins stand beside each player once the group has raced,
// a player without any at 0; telling them changes that column only.
void TestStandingsModel::winsOfTheEvening()
{
    Race race = newRace();
    StandingsModel model;
    model.setRace(&race, 0);
    tell(race, joined(0));
    tell(race, joined(0, "Bob"));
    model.update(0);
    const auto wins = [&] {
        QStringList column;
        for (int row = 0; row < model.rowCount(); ++row)
            column << model.index(row, StandingsModel::WinsColumn).data().toString();
        return column;
    };
    // Until setWins() is called the cells are empty, not 0.
    QCOMPARE(wins(), (QStringList{"", ""}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Wins are keyed by the player's id, not the nick. Alice is not in the map and so gets 0.
    model.setWins({{race.find(QStringLiteral("Bob"))->id, 2}});
    QCOMPARE(wins(), (QStringList{"0", "2"}));
    QCOMPARE(changed.size(), 2);
    for (const QList<QVariant> &signal : std::as_const(changed)) {
        // QCOMPARE wants the same type on both sides, hence the cast of the enumerator to int.
        QCOMPARE(signal.at(0).toModelIndex().column(), int(StandingsModel::WinsColumn));
        QCOMPARE(signal.at(1).toModelIndex().column(), int(StandingsModel::WinsColumn));
    }
}

QTEST_GUILESS_MAIN(TestStandingsModel)
#include "tst_standingsmodel.moc"
