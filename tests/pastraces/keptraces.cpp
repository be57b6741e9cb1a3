/*
 * Builds a fixed history file of three races and hands back, for each, the results page data that
 * the tests expect to find again. write() plays each race through the Race model on hand-set
 * millisecond clocks, appends its record, and makes the page data from the same race and the same
 * end time, so the two describe one state. The records go into the file oldest first, with a
 * broken line before the last of them, while the returned list runs newest first.
 */
#include "tests/pastraces/keptraces.h"

#include "race/eveningscore.h"
#include "race/race.h"
#include "race/racehistory.h"
#include "race/raceresults.h"

#include <QDateTime>
#include <QFile>

namespace {

const QString Base = QStringLiteral("http://127.0.0.1:9/wiki/");

QDateTime at(int hour)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, 0), Qt::UTC);
}

Race race(const QString &target)
{
    Race race(Base, target, [](const QString &nick) { return nick.toLower(); });
    race.start(0);
    return race;
}

void keep(const QString &path, const QJsonObject &record)
{
    // A history that could not be written would make later comparisons meaningless, so a failed
    // append ends the test program at once.
    QString error;
    if (!RaceHistory::append(path, record, &error))
        qFatal("%s", qPrintable(error));
}

} // namespace

QList<KeptRaces::Kept> KeptRaces::write(const QString &path)
{
    // Alice wins at Bob's, with the review in and the evening's score.
    Race iliad = race(QStringLiteral("Iliad"));
    iliad.ownNavigation(Base + QStringLiteral("Troy"), 0);
    iliad.navigation(QStringLiteral("<b>Bob</b>"), Base + QStringLiteral("Sofa"), 1000);
    iliad.ownNavigation(Base + QStringLiteral("Homer"), 4000);
    iliad.ownNavigation(Base + QStringLiteral("Iliad"), 9000);
    RaceResults::LinkReview review;
    RaceResults::LinkReview::Shortest shortest;
    shortest.start = QStringLiteral("Troy");
    shortest.route = QStringList{"Troy", "Iliad"};
    review.shortest = {shortest};
    // The empty key files the gap under this player. Step 1 is the click that leaves path entry 1,
    // Homer, for entry 2, Iliad.
    review.gaps.insert(QString(), {{1, QStringLiteral("Homer"), QStringLiteral("Iliad")}});
    const EveningScore::Score score{
        1, {{QStringLiteral("Alice"), 1}, {QStringLiteral("<b>Bob</b>"), 0}}};
    keep(path, RaceResults::historyRecord(iliad, QStringLiteral("Alice"), 12000, at(20),
                                          QStringLiteral("<b>Bob</b>"),
                                          QStringLiteral("#<b>Bob</b>"), &review, &score));
    const QJsonObject iliadPage =
        RaceResults::pageData(iliad, QStringLiteral("Alice"), 12000, &review, &score);

    // Bob wins Alice's game: kept by the call of before the host and the
    // review were.
    Race chair = race(QStringLiteral("Chair"));
    chair.ownNavigation(Base + QStringLiteral("Table"), 0);
    chair.navigation(QStringLiteral("<b>Bob</b>"), Base + QStringLiteral("Stool"), 2000);
    chair.navigation(QStringLiteral("<b>Bob</b>"), Base + QStringLiteral("Chair"), 7000);
    keep(path, RaceResults::historyRecord(chair, QStringLiteral("Alice"), 30000, at(21)));
    const QJsonObject chairPage = RaceResults::pageData(chair, QStringLiteral("Alice"), 30000);

    // A copy that died while it wrote.
    QFile file(path);
    if (!file.open(QIODevice::Append))
        qFatal("cannot append to %s", qPrintable(path));
    // The object breaks off inside a key but still ends its line, so the next record starts on a
    // line of its own.
    file.write(R"({"time": "2024-05-01T21:30:00.000Z", "target": "Torn", "pla)"
               "\n");
    // Closing flushes the torn line before keep() appends the race to Troy; otherwise it could
    // land after that record.
    file.close();

    // Nobody wins; Carol leaves.
    Race troy = race(QStringLiteral("Troy"));
    troy.ownNavigation(Base + QStringLiteral("Greece"), 0);
    troy.navigation(QStringLiteral("Carol"), Base + QStringLiteral("Sparta"), 500);
    troy.exit(QStringLiteral("Carol"), 3000);
    keep(path, RaceResults::historyRecord(troy, QStringLiteral("Alice"), 60000, at(22),
                                          QStringLiteral("Alice"), QStringLiteral("#Alice")));
    const QJsonObject troyPage = RaceResults::pageData(troy, QStringLiteral("Alice"), 60000);

    // The flag is told from Alice's side, so Bob's win at Chair is false.
    return {{QStringLiteral("Troy"), false, troyPage},
            {QStringLiteral("Chair"), false, chairPage},
            {QStringLiteral("Iliad"), true, iliadPage}};
}
