#include "game/browserview.h"
#include "game/gamelog.h"
#include "race/racehistory.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/resultspage.h"
#include "tests/support/testcertificates.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"
#include "ui/connectionlog.h"
#include "ui/tumvalidedit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int PageTimeoutMs = 30000;
// The verdict on who was first, and with it the history, waits ten seconds
// after the first win for announcements that waited in queues.
constexpr int VerdictTimeoutMs = 20000;
// A host says at once that its race is over; the line may wait its turn
// behind the race's last ones.
constexpr int DelistTimeoutMs = 5000;
// Longer after a race's end than two clocks may be apart.
constexpr int StaleAfterMs = 3000;

QStringList historyLines()
{
    QFile file(RaceHistory::defaultFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A player of the race as one copy saw it.
struct Seen
{
    QString nick;
    bool you;
    bool won;
    QStringList path;

    // A winner seen only at the target made one click at least.
    bool cameLate() const { return won && path.size() == 1; }
    int clicks() const { return std::max(cameLate() ? 1 : 0, int(path.size()) - 1); }
    QString clicksText() const
    {
        return (cameLate() ? QStringLiteral("at least ") : QString())
               + (clicks() == 1 ? QStringLiteral("1 click")
                                : QStringLiteral("%1 clicks").arg(clicks()));
    }
    QStringList stations() const
    {
        return path.isEmpty() ? QStringList{QStringLiteral("no article yet")} : path;
    }
};

// The titles of the pages where a copy's log saw the player, before the
// results, read as the results show them; the winner's last one is the
// target.
QStringList seenPath(const GameCopy &copy, const QString &nick)
{
    const QString log = copy.gameLog();
    const QString before = log.left(log.indexOf(QStringLiteral("> Results of the race")));
    const QString at = QStringLiteral("> ") + nick + QStringLiteral(" is at ");
    QStringList path;
    for (const QString &line : before.split(QLatin1Char('\n')))
        if (line.startsWith(at))
            path << QUrl::fromPercentEncoding(line.mid(at.size()).toUtf8())
                        .replace(QLatin1Char('_'), QLatin1Char(' '));
    return path;
}

// The copy's results block, its players' lines after the heading, without
// the notes of what the copy did not see.
QStringList resultsBlock(const GameCopy &copy, int players)
{
    const QStringList lines = copy.gameLog().split(QLatin1Char('\n'));
    const qsizetype heading =
        lines.indexOf(QStringLiteral("> Results of the race to United States:"));
    if (heading < 0)
        return {};
    QStringList block;
    for (const QString &line : lines.mid(heading + 1))
        if (block.size() < players && !line.contains(QStringLiteral(" not seen: ")))
            block << line;
    return block;
}

// The block's line for the player, its time matched by any m:ss.
QRegularExpression blockLine(const Seen &player)
{
    const QString clicks = player.clicksText();
    return QRegularExpression(
        QLatin1Char('^')
        + QRegularExpression::escape(
            QStringLiteral("> ") + player.nick + (player.you ? QStringLiteral(" (you)") : QString())
            + (player.won              ? QStringLiteral(" won: ")
               : player.path.isEmpty() ? QStringLiteral(" did not finish: ")
                                       : QStringLiteral(" did not finish (on ") + player.path.last()
                                             + QStringLiteral("): "))
            + clicks + QStringLiteral(", "))
        + QStringLiteral("\\d+:\\d\\d")
        + QRegularExpression::escape(QStringLiteral(", ") + player.stations().join(u" \u2192 "))
        + QLatin1Char('$'));
}

} // namespace

// Complete games played the way players play them: several copies of the
// game, each with its own windows, IRC connections and settings, on a real
// IRC server and the sample encyclopedia in the real web engine. The server
// speaks TLS and plain text on two ports, and copies on either play together.
class TestWholeGame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void hostJoinersAndLateJoinerPlayToTheEnd_data();
    void hostJoinersAndLateJoinerPlayToTheEnd();
    void anEndedRaceIsDelistedAndToldToNewcomers();

private:
    std::unique_ptr<GameCopy> newCopy(const QString &nick);
    void everyCopyTellsTheRaceBack(GameCopy &alice, GameCopy &bob, GameCopy &carol);
    void everyCopyShowsTheShortestRoute(const QList<std::pair<GameCopy *, bool>> &copies,
                                        const QString &start);

    TestCertificates m_certificates;
    // A server and an encyclopedia of its own for each game, so that no player
    // of one game is still leaving as the next one starts, and each game lands
    // its players on the same random articles.
    std::unique_ptr<NgircdServer> m_server;
    std::unique_ptr<SampleEncyclopedia> m_encyclopedia;
};

void TestWholeGame::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.error()));
}

void TestWholeGame::init()
{
    m_server = std::make_unique<NgircdServer>();
    m_server->enableTls(m_certificates, TestCertificates::Server::Trusted);
    QVERIFY2(m_server->start(), qPrintable(m_server->output()));
    m_encyclopedia = std::make_unique<SampleEncyclopedia>(7);
    QVERIFY(m_encyclopedia->listen());
}

// Over TLS a copy connects by the host name in the server's certificate.
std::unique_ptr<GameCopy> TestWholeGame::newCopy(const QString &nick)
{
    QFETCH(QStringList, tlsPlayers);
    if (tlsPlayers.contains(nick))
        return std::make_unique<GameCopy>(QStringLiteral("localhost"), m_server->tlsPort(),
                                          m_encyclopedia->articleBaseUrl(), nick,
                                          m_certificates.caFile());
    return std::make_unique<GameCopy>(m_server->host(), m_server->port(),
                                      m_encyclopedia->articleBaseUrl(), nick);
}

void TestWholeGame::hostJoinersAndLateJoinerPlayToTheEnd_data()
{
    QTest::addColumn<QStringList>("tlsPlayers");
    QTest::newRow("plain text") << QStringList();
    QTest::newRow("over TLS, one lobby in plain text") << QStringList{"Alice", "Bob", "Carol"};
}

void TestWholeGame::hostJoinersAndLateJoinerPlayToTheEnd()
{
    const QString base = m_encyclopedia->articleBaseUrl();
    auto alice = newCopy(QStringLiteral("Alice"));
    auto bob = newCopy(QStringLiteral("Bob"));
    auto dora = newCopy(QStringLiteral("Dora"));
    QTRY_VERIFY(alice->lobbyConnected() && bob->lobbyConnected() && dora->lobbyConnected());

    // Alice hosts; the lobbies already connected see the advertisement.
    alice->hostGame(QStringLiteral("United States"));
    TForm2 &aliceGame = alice->windows->game;
    QTRY_VERIFY(aliceGame.isVisible());
    QTRY_COMPARE(bob->gameListEntries(), QStringList{"Alice - United_States"});
    QTRY_COMPARE(dora->gameListEntries(), QStringList{"Alice - United_States"});
    // Her copy drew the one article where every player starts.
    const QString start = aliceGame.session().StartArticle();
    QVERIFY(!start.isEmpty());
    const QString startArticle = QUrl::fromPercentEncoding(start.toUtf8());

    // Carol connects later and learns of the game by asking.
    auto carol = newCopy(QStringLiteral("Carol"));
    QTRY_COMPARE(carol->gameListEntries(), QStringList{"Alice - United_States"});

    // Bob joins and is ready; Alice starts by herself.
    bob->joinListedGame(0);
    TForm2 &bobGame = bob->windows->game;
    QVERIFY(bobGame.isVisible());
    QVERIFY(!bob->windows->lobby.isVisible());
    QCOMPARE(bobGame.session().GameChannel(), QStringLiteral("#Alice"));
    QCOMPARE(bobGame.session().TargetArticle(), QStringLiteral("United_States"));
    QCOMPARE(bobGame.session().StartArticle(), start);
    QVERIFY(bob->gameLog().startsWith(ConnectionLog::connecting(bob->settings.ServerHost)
                                      + QLatin1Char('\n') + GameLog::PressReady));
    QTRY_VERIFY(alice->gameLog().contains(GameLog::joined(QStringLiteral("Bob"))));
    bobGame.Button1->click();
    QTRY_VERIFY(aliceGame.session().Started());
    QVERIFY(alice->gameLog().contains(GameLog::ready(QStringLiteral("Bob"))));

    // Both land on the start, and each sees the other there.
    QTRY_VERIFY_WITH_TIMEOUT(
        alice->gameLog().contains(QStringLiteral("> Bob is at ") + startArticle), PageTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        bob->gameLog().contains(QStringLiteral("> Alice is at ") + startArticle), PageTimeoutMs);

    // Carol comes late and is started by those already racing, once.
    carol->joinListedGame(0);
    TForm2 &carolGame = carol->windows->game;
    QTRY_VERIFY(carolGame.session().Started());
    QVERIFY(!carolGame.Button1->isEnabled());
    QCOMPARE(carolGame.session().StartArticle(), start);
    QTRY_VERIFY_WITH_TIMEOUT(
        alice->gameLog().contains(QStringLiteral("> Carol is at ") + startArticle), PageTimeoutMs);
    QCOMPARE(alice->gameLog().count(GameLog::ready(QStringLiteral("Carol"))), 1);
    QCOMPARE(bob->gameLog().count(GameLog::ready(QStringLiteral("Carol"))), 1);

    // Alice goes to a title that redirects to the target (the encyclopedia
    // shows the target's page at the redirect's address) and wins.
    const qsizetype racesKept = historyLines().size();
    aliceGame.findChild<BrowserView *>(QStringLiteral("brws"))
        ->navigate(base + QStringLiteral("USA"));
    QTRY_VERIFY_WITH_TIMEOUT(alice->gameLog().contains(GameLog::youWon().join(QLatin1Char('\n'))),
                             PageTimeoutMs);
    QVERIFY(!aliceGame.session().GameOpen());
    QTRY_COMPARE(aliceGame.findChild<BrowserView *>(QStringLiteral("brws"))->url(),
                 QUrl(alice->settings.WinPageUrl));
    for (GameCopy *other : {bob.get(), carol.get()}) {
        QTRY_VERIFY(other->gameLog().contains(
            GameLog::won(QStringLiteral("Alice"), QStringLiteral("United_States"))));
        QVERIFY(!other->gameControl<QPushButton>(QStringLiteral("Button3"))->isEnabled());
        QVERIFY(!other->gameControl<QPushButton>(QStringLiteral("Button4"))->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(other->gameControl<BrowserView>(QStringLiteral("brws"))->url(),
                                  QUrl(other->settings.GameOverPageUrl), PageTimeoutMs);
    }
    everyCopyTellsTheRaceBack(*alice, *bob, *carol);
    // Carol, come late, knows Alice's route only from her win.
    everyCopyShowsTheShortestRoute({{alice.get(), true}, {bob.get(), true}, {carol.get(), false}},
                                   startArticle);

    // Each copy keeps the race, once, in its player's history, once the
    // announcements that waited in the network's queues have had their time.
    QTRY_COMPARE_WITH_TIMEOUT(historyLines().mid(racesKept).size(), 3, VerdictTimeoutMs);
    const QStringList kept = historyLines().mid(racesKept);
    QStringList keepers;
    for (const QString &line : kept) {
        const QJsonObject race = QJsonDocument::fromJson(line.toUtf8()).object();
        QCOMPARE(race.value("winner").toString(), QStringLiteral("Alice"));
        QCOMPARE(race.value("target").toString(), QStringLiteral("United States"));
        for (const QJsonValue player : race.value("players").toArray())
            if (player.toObject().value("you").toBool())
                keepers << player.toObject().value("nick").toString();
    }
    keepers.sort();
    QCOMPARE(keepers, QStringList({"Alice", "Bob", "Carol"}));

    // Alice leaves: the game is taken off the lobbies and she restarts.
    QVERIFY(aliceGame.close());
    QCOMPARE(alice->restarts, 1);
    // The program would end there and send its farewells at once; the
    // test's copy stays, and they wait their turn behind the race's lines.
    QTRY_COMPARE_WITH_TIMEOUT(dora->gameListEntries(), QStringList(), PageTimeoutMs);
    QTRY_VERIFY(bob->gameLog().endsWith(GameLog::left(QStringLiteral("Alice"))));
    QVERIFY(bobGame.close());
    QVERIFY(carolGame.close());
    QCOMPARE(bob->restarts, 1);
    QCOMPARE(carol->restarts, 1);
}

void TestWholeGame::anEndedRaceIsDelistedAndToldToNewcomers()
{
    const QString base = m_encyclopedia->articleBaseUrl();
    const auto copy = [&](const QString &nick) {
        return std::make_unique<GameCopy>(m_server->host(), m_server->port(), base, nick);
    };
    auto alice = copy(QStringLiteral("Alice"));
    auto bob = copy(QStringLiteral("Bob"));
    auto dora = copy(QStringLiteral("Dora"));
    QTRY_VERIFY(alice->lobbyConnected() && bob->lobbyConnected() && dora->lobbyConnected());
    QVERIFY(startRace(*alice, *bob, QStringLiteral("United States"), PageTimeoutMs));
    QCOMPARE(dora->gameListEntries(), QStringList{"Alice - United_States"});
    TForm2 &aliceGame = alice->windows->game;
    TForm2 &bobGame = bob->windows->game;

    // Bob wins: the host takes the game off every lobby's list at once, while
    // its window stays open on the results.
    const qsizetype racesKept = historyLines().size();
    bobGame.findChild<BrowserView *>(QStringLiteral("brws"))->navigate(base + "United_States");
    QTRY_VERIFY_WITH_TIMEOUT(alice->gameLog().contains(QStringLiteral(
                                 "> Bob navigated to United_States and won! Game over.")),
                             PageTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(dora->gameListEntries(), QStringList(), DelistTimeoutMs);
    QVERIFY(aliceGame.isVisible());

    // An older copy in the channel tells every newcomer that it has started,
    // race over or not.
    IrcTestClient older("Olaf");
    QVERIFY(older.registerAt(m_server->host(), m_server->port()));
    QVERIFY(older.join("#Alice"));

    // A while later Carol comes from a list that still showed the game: she
    // is told that the race is over and who won it, is started into no race
    // of her own, and keeps nothing of it; the players looking at their
    // results see nothing of her but her arrival.
    QTest::qWait(StaleAfterMs);
    auto carol = copy(QStringLiteral("Carol"));
    QTRY_VERIFY(carol->lobbyConnected());
    carol->openGame(m_server->host(), QStringLiteral("Carol"), QStringLiteral("#Alice"),
                    QStringLiteral("United_States"), false, aliceGame.session().StartArticle());
    QVERIFY(older.waitForLine(lineFrom("Carol", "JOIN"), 0, PageTimeoutMs) >= 0);
    older.sendLine("PRIVMSG #Alice :alreadystarted");
    TForm2 &carolGame = carol->windows->game;
    QTRY_VERIFY_WITH_TIMEOUT(
        carol->gameLog().contains(GameLog::overBeforeYouCame(QStringLiteral("Bob"))),
        PageTimeoutMs);
    QVERIFY(carol->gameLog().contains(
        GameLog::won(QStringLiteral("Bob"), QStringLiteral("United_States"))));
    QTRY_COMPARE_WITH_TIMEOUT(carolGame.findChild<BrowserView *>(QStringLiteral("brws"))->url(),
                              QUrl(carol->settings.GameOverPageUrl), PageTimeoutMs);
    QTRY_VERIFY(alice->gameLog().contains(QStringLiteral("> Carol joined the game")));
    QTRY_COMPARE_WITH_TIMEOUT(historyLines().size(), racesKept + 2, VerdictTimeoutMs);
    // Carol's own verdict has had its time too.
    QTest::qWait(VerdictTimeoutMs / 2 + 1000);
    QCOMPARE(historyLines().size(), racesKept + 2);
    QVERIFY(!carolGame.session().Started());
    QVERIFY(carolGame.Button1->isEnabled());
    QVERIFY(!older.lines().join('\n').contains("PRIVMSG #Alice :ready"));
    QCOMPARE(alice->gameLog().count(QStringLiteral("> Bob navigated to United_States")), 1);
    QVERIFY(!alice->gameLog().contains(QStringLiteral("> Bob is at United_States")));
    QCOMPARE(bobGame.findChild<BrowserView *>(QStringLiteral("brws"))->url(),
             QUrl(bob->settings.WinPageUrl));
    for (const QString &line : historyLines().mid(racesKept))
        QVERIFY2(!line.contains(QStringLiteral("Carol")), qPrintable(line));
}

void TestWholeGame::everyCopyTellsTheRaceBack(GameCopy &alice, GameCopy &bob, GameCopy &carol)
{
    // Each copy tells the race as it saw it; a player's own pages are those
    // that a copy present from the start saw announced. Carol, come late,
    // knows Bob only from his "alreadystarted", and Alice from her win.
    QStringList alicePath = seenPath(bob, QStringLiteral("Alice"));
    alicePath << QStringLiteral("USA");
    const QStringList bobPath = seenPath(alice, QStringLiteral("Bob"));
    const QStringList carolPath = seenPath(alice, QStringLiteral("Carol"));
    QVERIFY(!alicePath.isEmpty() && !bobPath.isEmpty() && !carolPath.isEmpty());
    const QList<std::pair<GameCopy *, QList<Seen>>> views{
        {&alice,
         {{"Alice", true, true, alicePath},
          {"Bob", false, false, bobPath},
          {"Carol", false, false, carolPath}}},
        {&bob,
         {{"Alice", false, true, seenPath(bob, "Alice") << "USA"},
          {"Bob", true, false, bobPath},
          {"Carol", false, false, seenPath(bob, "Carol")}}},
        {&carol,
         {{"Alice", false, true, seenPath(carol, "Alice") << "USA"},
          {"Bob", false, false, seenPath(carol, "Bob")},
          {"Carol", true, false, carolPath}}},
    };
    for (const auto &[copy, players] : views) {
        QTRY_COMPARE(resultsBlock(*copy, 3).size(), 3);
        const QStringList block = resultsBlock(*copy, 3);
        QVERIFY2(blockLine(players.at(0)).match(block.at(0)).hasMatch(), qPrintable(block.at(0)));
        // The others by clicks, which the random first articles decide.
        for (const Seen &player : players.mid(1))
            QVERIFY2(blockLine(player).match(block.at(1)).hasMatch()
                         || blockLine(player).match(block.at(2)).hasMatch(),
                     qPrintable(block.join(u'\n')));

        // The results page draws the same race, in the same order.
        const QJsonObject shown =
            shownResults(copy->gameControl<BrowserView>(QStringLiteral("brws"))->page());
        QVERIFY2(!shown.isEmpty(), "the results page drew no race");
        const QString winner = players.at(0).you ? QStringLiteral("You") : QStringLiteral("Alice");
        QVERIFY2(shown.value("outcome").toString().startsWith(
                     winner + QStringLiteral(" reached United States first, in ")),
                 qPrintable(shown.value("outcome").toString()));
        const QJsonArray routes = shown.value("routes").toArray();
        const QJsonArray rows = shown.value("rows").toArray();
        QCOMPARE(routes.size(), 3);
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject route = routes.at(i).toObject();
            const auto player = std::find_if(players.begin(), players.end(), [&](const Seen &p) {
                return p.nick == route.value("nick").toString();
            });
            QVERIFY(player != players.end());
            QCOMPARE(route.value("you").toBool(), player->you);
            QCOMPARE(route.value("result").toString(),
                     player->won ? QStringLiteral("won") : QStringLiteral("unfinished"));
            QCOMPARE(route.value("stations").toVariant().toStringList(), player->stations());
            const QStringList row = rows.at(i).toVariant().toStringList();
            QCOMPARE(row.at(0),
                     player->nick + (player->you ? QStringLiteral(" (you)") : QString()));
            QCOMPARE(row.at(1), player->won ? QStringLiteral("Won")
                                : player->path.isEmpty()
                                    ? QStringLiteral("Did not finish")
                                    : QStringLiteral("Did not finish, on ") + player->path.last());
            QCOMPARE(row.at(2), (player->cameLate() ? QStringLiteral("at least ") : QString())
                                    + QString::number(player->clicks()));
            // The same time as the log's line.
            QVERIFY2(block.at(i).contains(QStringLiteral(", ") + row.at(3) + QStringLiteral(", ")),
                     qPrintable(block.at(i) + u'|' + row.at(3)));
        }
    }
}

// Once the race is over, each copy finds the shortest route from the start
// and checks every route: Alice's jump to the redirect is no link of the
// start's (the start is never one click from the target under any name).
void TestWholeGame::everyCopyShowsTheShortestRoute(const QList<std::pair<GameCopy *, bool>> &copies,
                                                   const QString &start)
{
    const QString readableStart = QString(start).replace(QLatin1Char('_'), QLatin1Char(' '));
    const QString gap = QStringLiteral("no link from ") + readableStart + QStringLiteral(" to USA");
    const QRegularExpression shortestLine(
        QLatin1Char('^')
        + QRegularExpression::escape(QStringLiteral("> Shortest route: ") + readableStart
                                     + QStringLiteral(" \u2192 "))
        + QStringLiteral(".*United States \\((\\d+) clicks\\)$"));
    for (const auto &[copy, seesAlicesJump] : copies) {
        QTRY_VERIFY_WITH_TIMEOUT(!copy->shortestRouteLine().isEmpty(), PageTimeoutMs);
        const QRegularExpressionMatch match = shortestLine.match(copy->shortestRouteLine());
        QVERIFY2(match.hasMatch(), qPrintable(copy->shortestRouteLine()));
        const int clicks = match.captured(1).toInt();
        QVERIFY(clicks >= 2);
        QVERIFY2(
            copy->gameLog().split(QLatin1Char('\n')).contains(QStringLiteral("> Alice: ") + gap)
                == seesAlicesJump,
            qPrintable(copy->gameLog()));

        // The results page draws it too, beside the players' routes.
        auto *page = copy->gameControl<BrowserView>(QStringLiteral("brws"))->page();
        QJsonObject shown;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(shown = shownResults(page)).value("shortest").toArray().isEmpty(), PageTimeoutMs);
        const QJsonObject shortest = shown.value("shortest").toArray().first().toObject();
        QCOMPARE(shortest.value("caption").toString(), QStringLiteral("Shortest route"));
        const QStringList stations = shortest.value("stations").toVariant().toStringList();
        QCOMPARE(stations.size(), clicks + 1);
        QCOMPARE(stations.first(), readableStart);
        QCOMPARE(stations.last(), QStringLiteral("United States"));
        for (const QJsonValue route : shown.value("routes").toArray()) {
            const bool alice = seesAlicesJump && route["nick"].toString() == QLatin1String("Alice");
            QCOMPARE(route["gaps"].toVariant().toStringList(),
                     alice ? QStringList{gap} : QStringList{});
            QCOMPARE(route["gapStations"].toVariant().toStringList(),
                     alice ? QStringList{QStringLiteral("USA")} : QStringList{});
        }
    }
}

QTEST_MAIN(TestWholeGame)
#include "tst_wholegame.moc"
