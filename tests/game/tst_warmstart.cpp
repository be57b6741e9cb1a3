/*
 * Checks that the first article of a race is asked for over a connection opened while the player
 * was still waiting. The sample encyclopedia records each request with the number of its
 * connection, and a peer in #Host hears what the window announces. The test waits for the blank
 * page, makes sure that nothing of it reached the player or the channel, notes the number of
 * connections, then starts the race and looks up which one carried Special:Random.
 */
#include "game/browserview.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/ngircdserver.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QPushButton>
#include <QTest>

namespace {

constexpr int PageTimeoutMs = 30000;

} // namespace

// While a player waits in the game window, a connection to the encyclopedia
// is opened out of sight; the race's first request goes out on it.
class TestWarmStart : public QObject
{
    Q_OBJECT

private slots:
    void firstArticleComesOverTheWarmConnection();
};

void TestWarmStart::firstArticleComesOverTheWarmConnection()
{
    // Server and encyclopedia are declared before the peer and the window, so they outlive both.
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    SampleEncyclopedia encyclopedia(9);
    QVERIFY(encyclopedia.listen());
    IrcTestClient peer("peer");
    QVERIFY(peer.registerAt(server.host(), server.port()));
    QVERIFY(peer.join("#Host"));

    GameCopy copy(QString(), server.port(), encyclopedia.articleBaseUrl(),
                  QStringLiteral("Joiner"));
    copy.openGame(server.host(), QStringLiteral("Joiner"), QStringLiteral("#Host"),
                  QStringLiteral("Whale"), false);
    QVERIFY(peer.waitForLine(lineFrom("Joiner", "JOIN :#Host")) >= 0);
    auto *brws = copy.gameControl<BrowserView>(QStringLiteral("brws"));
    QVERIFY(brws);

    // Before the start: a connection, and the blank page over it (the
    // window asks the encyclopedia's API about the target meanwhile)...
    const auto blankPageAsked = [&encyclopedia] {
        // Fetched anew on each call, as the wait below calls this until the request has come in.
        const QList<SampleEncyclopedia::Request> requests = encyclopedia.requests();
        return std::any_of(requests.cbegin(), requests.cend(),
                           [](const SampleEncyclopedia::Request &r) {
                               return r.target == "/wiki/Special:BlankPage";
                           });
    };
    QTRY_VERIFY_WITH_TIMEOUT(blankPageAsked(), PageTimeoutMs);
    for (const SampleEncyclopedia::Request &request : encyclopedia.requests())
        QVERIFY2(!request.target.startsWith("/wiki/")
                     || request.target == "/wiki/Special:BlankPage",
                 request.target.constData());
    // ...while the window shows and says nothing of it.
    QVERIFY(peer.sync());
    for (const QByteArray &line : peer.lines())
        QVERIFY2(!line.contains(":navigate"), line.constData());
    QVERIFY(!copy.gameLog().contains(QStringLiteral(" is at ")));
    // Still empty, so the blank page was not loaded in the view the player sees.
    QVERIFY(brws->url().isEmpty());
    QVERIFY(!copy.windows->game.session().Started());
    QCOMPARE(copy.windows->game.BrowserHost, nullptr);

    // Taken before the click, so it leaves out connections the start itself opens. With 2 counted,
    // Special:Random on connection 2 passes and on connection 3, a new one, fails.
    const int connections = encyclopedia.connectionCount();
    copy.windows->game.Button1->click();
    // Once the first article is announced, the request for the random page that led to it must be
    // in the list.
    QVERIFY(peer.waitForLine(lineFrom("Joiner", "PRIVMSG #Host :navigate "), 0, PageTimeoutMs)
            >= 0);
    const QList<SampleEncyclopedia::Request> requests = encyclopedia.requests();
    const auto random =
        std::find_if(requests.cbegin(), requests.cend(), [](const SampleEncyclopedia::Request &r) {
            return r.target == "/wiki/Special:Random";
        });
    QVERIFY(random != requests.cend());
    QVERIFY2(
        random->connection <= connections,
        qPrintable(QStringLiteral("connection %1 of %2").arg(random->connection).arg(connections)));
}

QTEST_MAIN(TestWarmStart)
#include "tst_warmstart.moc"
