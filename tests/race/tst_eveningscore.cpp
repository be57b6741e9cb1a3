/*
 * Checks the tally of an evening's wins and the line of text that tells it. Each row of
 * score_data() lists races by how long before the fixed Now they ended, history() turns them into
 * past races, and score() runs EveningScore over them with fold as the comparison of nicks.
 * Together the rows pin down which races count: those ended within the evening's hours and not
 * after Now, at the given host, with at least two of the group among the players.
 */
#include "race/eveningscore.h"

#include <QTest>

namespace {

const QDateTime Now(QDate(2024, 5, 1), QTime(23, 0), Qt::UTC);

// A race of the history: ended so many minutes before now, at this host,
// with these players and this winner (none when empty).
struct Kept
{
    int minutesAgo;
    QString host;
    QStringList players;
    QString winner;
};
using KeptList = QList<Kept>;

QList<RaceHistory::PastRace> history(const KeptList &kept)
{
    QList<RaceHistory::PastRace> races;
    for (const Kept &k : kept) {
        RaceHistory::PastRace race;
        // The cast makes the product 64 bits wide. A race 10 minutes ago ends 600 s before Now; a
        // negative minutesAgo ends after it.
        race.endedAt = Now.addSecs(-60 * qint64(k.minutesAgo));
        race.target = QStringLiteral("Iliad");
        race.host = k.host;
        race.winner = k.winner;
        // Every player gets "left" here, winners too, so the wins that the rows expect have to
        // come from race.winner.
        for (const QString &nick : k.players)
            race.players.append({nick, nick == QLatin1String("Alice"), QStringLiteral("left")});
        races.append(race);
    }
    return races;
}

// Nicks folded as an rfc1459 server folds them.
QString fold(const QString &nick)
{
    // toLower() leaves brackets and the backslash alone, so these are mapped by hand: "B[O]B"
    // becomes "b{o}b".
    QString folded = nick.toLower();
    for (QChar &c : folded) {
        if (c == u'[')
            c = u'{';
        else if (c == u']')
            c = u'}';
        else if (c == u'\\')
            c = u'|';
    }
    return folded;
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(KeptList)

class TestEveningScore : public QObject
{
    Q_OBJECT

private slots:
    void score_data();
    void score();
    void text_data();
    void text();
};

void TestEveningScore::score_data()
{
    QTest::addColumn<KeptList>("kept");
    QTest::addColumn<QStringList>("group");
    // The group's wins, the most first: "nick wins" each.
    QTest::addColumn<QStringList>("wins");
    QTest::addColumn<int>("races");

    const QStringList group{"Alice", "Bob", "Carol"};
    QTest::newRow("no history") << KeptList{} << group << QStringList{"Alice 0", "Bob 0", "Carol 0"}
                                << 0;
    // Carol wins the second and third races and Bob the first. The fourth has no winner but still
    // counts, which makes 4 races and 3 wins.
    QTest::newRow("the group's races this evening")
        << KeptList{{10, "Bob", {"Bob", "Alice", "Carol"}, "Bob"},
                    {30, "Bob", {"Carol", "Bob"}, "Carol"},
                    {50, "Bob", {"Carol", "Alice"}, "Carol"},
                    {70, "Bob", {"Alice", "Bob", "Carol"}, ""}}
        << group << QStringList{"Carol 2", "Bob 1", "Alice 0"} << 4;
    // Just the first race counts: the third ended one minute beyond the evening's hours, the
    // fourth a day ago, and the fifth 5 minutes after Now.
    QTest::newRow("other hosts, long ago and later are not counted")
        << KeptList{{10, "Bob", {"Alice", "Bob"}, "Alice"},
                    {20, "Dave", {"Bob", "Alice"}, "Bob"},
                    {EveningScore::EveningHours * 60 + 1, "Bob", {"Bob", "Alice"}, "Bob"},
                    {24 * 60, "Bob", {"Bob", "Alice"}, "Bob"},
                    {-5, "Bob", {"Bob", "Alice"}, "Bob"}}
        << group << QStringList{"Alice 1", "Bob 0", "Carol 0"} << 1;
    QTest::newRow("lines that kept no host count for nobody")
        << KeptList{{10, "", {"Bob", "Alice"}, "Bob"}} << group
        << QStringList{"Alice 0", "Bob 0", "Carol 0"} << 0;
    QTest::newRow("one of the group among strangers is no race of the group")
        << KeptList{{10, "Bob", {"Bob", "Eve", "Mallory"}, "Bob"},
                    {20, "Bob", {"Eve", "Carol"}, "Eve"}}
        << group << QStringList{"Alice 0", "Bob 0", "Carol 0"} << 0;
    QTest::newRow("a stranger's win counts the race, not the stranger")
        << KeptList{{10, "Bob", {"Eve", "Alice", "Bob"}, "Eve"},
                    {20, "Bob", {"Alice", "Bob"}, "Alice"}}
        << group << QStringList{"Alice 1", "Bob 0", "Carol 0"} << 2;
    // "Alice" and "alice" in the group fold to one nick and give one entry, under the spelling
    // that comes first.
    QTest::newRow("nicks and the host compared as the server compares them")
        << KeptList{{10, "b[o]b", {"B{O}B", "ALICE"}, "alice"},
                    {20, "B{O}B", {"alice", "b[o]b"}, "B{o}b"}}
        << QStringList{"Alice", "b{o}b", "alice"} << QStringList{"Alice 1", "b{o}b 1"} << 2;
}

void TestEveningScore::score()
{
    QFETCH(KeptList, kept);
    QFETCH(QStringList, group);
    QFETCH(QStringList, wins);
    QFETCH(int, races);

    // This spelling of the host differs from both in that row's races, so they match by folding
    // alone.
    const QString host = group.contains("b{o}b") ? QStringLiteral("B[O]B") : QStringLiteral("Bob");
    const EveningScore::Score score = EveningScore::score(history(kept), host, group, fold, Now);
    QStringList shown;
    for (const EveningScore::Entry &entry : score.players)
        shown << entry.nick + QLatin1Char(' ') + QString::number(entry.wins);
    // The order is compared as well, the most wins first.
    QCOMPARE(shown, wins);
    QCOMPARE(score.races, races);
}

void TestEveningScore::text_data()
{
    QTest::addColumn<int>("races");
    QTest::addColumn<QString>("text");

    // The line break in the nick is shown as U+FFFD. One race and one win take the singular, 0
    // wins the plural.
    QTest::newRow("one race") << 1 << "This evening, 1 race: Bob\ufffdQUIT 1 win, Alice 0 wins.";
    QTest::newRow("races") << 3 << "This evening, 3 races: Bob\ufffdQUIT 1 win, Alice 0 wins.";
}

// Nicks from the network stay on the one line.
void TestEveningScore::text()
{
    QFETCH(int, races);
    QFETCH(QString, text);
    QCOMPARE(EveningScore::text({races, {{"Bob\nQUIT", 1}, {"Alice", 0}}}), text);
}

QTEST_GUILESS_MAIN(TestEveningScore)
#include "tst_eveningscore.moc"
