#include "game/browserview.h"
#include "game/gamelog.h"
#include "messaging/vortex.h"
#include "race/racehistory.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/pagescript.h"
#include "tests/support/silentcopy.h"
#include "tests/support/trickledcopy.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"
#include "ui/connectionlog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <memory>

// The real game window when the network fails it: the server stopped and
// started again in the middle of a game, a server that accepts and never
// answers, one that sends a byte at a time. Nothing crashes, no dialog comes
// up, the race goes on once the server is back, and the window still closes
// and restarts the program.
class TestGameNetworkFaults : public QObject
{
    Q_OBJECT

private slots:
    void serverStoppedAndStartedInTheMiddleOfAGame();
    void closedWhileWaitingToReconnect();
    void serverThatNeverAnswers();
    void serverThatSendsOneByteAtATime();
};

namespace {

const QByteArray Lobby = "#quorvanerun";
constexpr int ReconnectTimeoutMs = 20000;
constexpr int PageTimeoutMs = 30000;
// The history takes a race once its verdict is in, ten seconds after the win.
constexpr int VerdictTimeoutMs = 20000;

// Clicks the first link of the article shown to another article (neither
// the target nor a part of this page) and waits for it to load; gives the
// article as its announcement names it.
QString followLink(TForm2 &game, const QString &base)
{
    auto *view = game.findChild<BrowserView *>(QStringLiteral("brws"));
    // The article shown in full first, not the one still coming.
    const auto articleShown = [&] {
        return runPageScript(view->page(), QStringLiteral("document.readyState === 'complete'"
                                                          " && location.href.startsWith('%1')")
                                               .arg(base))
            .toBool();
    };
    if (!QTest::qWaitFor(articleShown, 30000))
        return {};
    const QString href =
        runPageScript(
            view->page(),
            QStringLiteral(
                "(() => { const a = [...document.querySelectorAll('#mw-content-text a[href]')]"
                ".find(a => a.href.startsWith('%1') && !/[#?]/.test(a.href)"
                " && !/United_States|USA/.test(a.href)"
                " && a.href !== location.href);"
                " if (!a) return ''; a.click(); return a.href; })()")
                .arg(base))
            .toString();
    if (href.isEmpty() || !QTest::qWaitFor([&] { return view->url() == QUrl(href); }, 30000))
        return {};
    return href.sliced(base.size());
}

// Each player's clicks and route, as a copy's results block tells them.
QMap<QString, QString> toldRoutes(const GameCopy &copy)
{
    static const QRegularExpression line(QStringLiteral(
        "^> (\\w+)(?: \\(you\\))? [^:]+: (?:at least )?(\\d+ clicks?), \\d+:\\d\\d, (.*)$"));
    QMap<QString, QString> routes;
    const QStringList lines = copy.gameLog().split(QLatin1Char('\n'));
    for (qsizetype i = lines.indexOf(QStringLiteral("> Results of the race to United States:")) + 1;
         i > 0 && i < lines.size(); ++i) {
        const QRegularExpressionMatch found = line.match(lines.at(i));
        if (found.hasMatch())
            routes.insert(found.captured(1),
                          found.captured(2) + QStringLiteral(": ") + found.captured(3));
    }
    return routes;
}

QStringList noLinkLines(const GameCopy &copy)
{
    return copy.gameLog().split(QLatin1Char('\n')).filter(QStringLiteral(": no link from "));
}

QStringList historyLines()
{
    QFile file(RaceHistory::defaultFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each player's path and clicks in a history line, and its winner.
QMap<QString, QString> keptRoutes(const QString &line)
{
    const QJsonObject race = QJsonDocument::fromJson(line.toUtf8()).object();
    QMap<QString, QString> routes{{QStringLiteral("winner"), race.value("winner").toString()}};
    for (const QJsonValue player : race.value("players").toArray()) {
        const QJsonObject data = player.toObject();
        routes.insert(data.value("nick").toString(),
                      QString::number(data.value("clicks").toInt()) + QStringLiteral(": ")
                          + data.value("path").toVariant().toStringList().join(u'>'));
    }
    return routes;
}

} // namespace

void TestGameNetworkFaults::serverStoppedAndStartedInTheMiddleOfAGame()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    SampleEncyclopedia encyclopedia(3);
    QVERIFY(encyclopedia.listen());
    const QString base = encyclopedia.articleBaseUrl();
    ModalWatcher dialogs;
    auto alice =
        std::make_unique<GameCopy>(server.host(), server.port(), base, QStringLiteral("Alice"));
    auto bob =
        std::make_unique<GameCopy>(server.host(), server.port(), base, QStringLiteral("Bob"));
    QTRY_VERIFY(alice->lobbyLog().contains(ConnectionLog::Connected)
                && bob->lobbyLog().contains(ConnectionLog::Connected));

    QVERIFY(startRace(*alice, *bob, QStringLiteral("United States"), PageTimeoutMs));
    TForm2 &aliceGame = alice->windows->game;
    TForm2 &bobGame = bob->windows->game;

    // Both hear of the loss once; chat is not taken for said.
    server.stop();
    QTRY_VERIFY(alice->gameLog().endsWith(ConnectionLog::Lost));
    QTRY_VERIFY(bob->gameLog().endsWith(ConnectionLog::Lost));
    auto *input = bob->gameControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    input->setPlainText(QStringLiteral("hello?"));
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(bob->gameLog().endsWith(ConnectionLog::NotSent + QStringLiteral("hello?")));

    // Meanwhile each player follows a link of the page.
    const QString aliceMove = followLink(aliceGame, base);
    const QString bobMove = followLink(bobGame, base);
    QVERIFY(!aliceMove.isEmpty() && !bobMove.isEmpty());

    // The server comes back: both rejoin their channels, the host, its game
    // still open, advertises it again, and the one who rejoined first sees
    // the other come back. Started players stay started, once.
    QVERIFY2(server.restart(), qPrintable(server.output()));
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(server.host(), server.port()));
    QVERIFY(watcher.join(Lobby));
    QVERIFY(watcher.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :game United_States"), 0,
                                ReconnectTimeoutMs)
            >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(alice->gameLog().contains(ConnectionLog::ConnectedAgain)
                                 && bob->gameLog().contains(ConnectionLog::ConnectedAgain),
                             ReconnectTimeoutMs);
    const auto afterTheLoss = [](const GameCopy &copy) {
        const QString log = copy.gameLog();
        return log.sliced(log.indexOf(ConnectionLog::Lost));
    };
    QTRY_VERIFY(afterTheLoss(*alice).contains(
                    GameLog::backInGame(QStringLiteral("Bob"), QString()).chopped(1))
                || afterTheLoss(*bob).contains(
                    GameLog::backInGame(QStringLiteral("Alice"), QString()).chopped(1)));
    QVERIFY(!afterTheLoss(*alice).contains(QStringLiteral("> Bob joined the game")));
    QVERIFY(!afterTheLoss(*bob).contains(QStringLiteral("> Alice joined the game")));
    QVERIFY(aliceGame.session().Started() && bobGame.session().Started());
    for (const GameCopy *copy : {alice.get(), bob.get()})
        QCOMPARE(copy->gameLog().count(GameLog::SetOut), 1);
    QCOMPARE(aliceGame.session().GameChannel(), QStringLiteral("#Alice"));

    // The moves made while the server was down reach the other once both are
    // back, and each player hears that they went out late.
    QTRY_VERIFY_WITH_TIMEOUT(bob->gameLog().contains(QStringLiteral("> Alice is at ") + aliceMove),
                             ReconnectTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(alice->gameLog().contains(QStringLiteral("> Bob is at ") + bobMove),
                             ReconnectTimeoutMs);
    for (const GameCopy *copy : {alice.get(), bob.get()})
        QCOMPARE(copy->gameLog().count(GameLog::backAfterOutage(1)), 1);

    // The race goes on to its end, seen by both.
    const qsizetype racesKept = historyLines().size();
    const QString bobNext = followLink(bobGame, base);
    QTRY_VERIFY_WITH_TIMEOUT(alice->gameLog().contains(QStringLiteral("> Bob is at ") + bobNext),
                             PageTimeoutMs);
    bobGame.findChild<BrowserView *>(QStringLiteral("brws"))
        ->navigate(base + QStringLiteral("USA"));
    QTRY_VERIFY_WITH_TIMEOUT(bob->gameLog().contains(GameLog::YouWon), PageTimeoutMs);
    QTRY_VERIFY(alice->gameLog().contains(
        GameLog::won(QStringLiteral("Bob"), QStringLiteral("United_States"))));

    // Both tell the same race: every player's route and clicks alike, the
    // same steps marked as made by no link, once the encyclopedia has been
    // asked; and both histories keep it alike.
    for (const GameCopy *copy : {alice.get(), bob.get()})
        QTRY_VERIFY_WITH_TIMEOUT(copy->gameLog().contains(QStringLiteral("> Shortest route")),
                                 PageTimeoutMs);
    QCOMPARE(toldRoutes(*alice), toldRoutes(*bob));
    QCOMPARE(toldRoutes(*alice).size(), 2);
    QCOMPARE(noLinkLines(*alice), noLinkLines(*bob));
    QTRY_COMPARE_WITH_TIMEOUT(historyLines().size(), racesKept + 2, VerdictTimeoutMs);
    const QStringList kept = historyLines().mid(racesKept);
    QCOMPARE(keptRoutes(kept.at(0)), keptRoutes(kept.at(1)));
    QCOMPARE(dialogs.boxes.size(), 0);

    aliceGame.close();
    bobGame.close();
    QCOMPARE(alice->restarts, 1);
    QCOMPARE(bob->restarts, 1);
    QVERIFY(timeToEnd(alice) < EndBoundMs);
    QVERIFY(timeToEnd(bob) < EndBoundMs);
}

void TestGameNetworkFaults::closedWhileWaitingToReconnect()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    ModalWatcher dialogs;
    auto host = std::make_unique<GameCopy>(server.host(), server.port(), UnreachableWiki,
                                           QStringLiteral("Host"));
    QTRY_VERIFY(host->lobbyLog().contains(ConnectionLog::Connected));
    host->hostGame(QStringLiteral("Iliad"));
    TForm2 &game = host->windows->game;
    QTRY_COMPARE(game.findChild<QLabel *>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("Iliad"));
    // The target shows at once, the window's own connection comes later: a
    // loss before it is a connection that failed, which is no loss.
    QTRY_VERIFY(game.Vortex1->Registered());
    server.stop();
    // The start draw's failure at the unreachable encyclopedia may be logged
    // before the loss or after it.
    QTRY_VERIFY(host->gameLog().contains(ConnectionLog::Lost));
    game.close();
    QCOMPARE(host->restarts, 1);
    QVERIFY(timeToEnd(host) < EndBoundMs);
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestGameNetworkFaults::serverThatNeverAnswers()
{
    ModalWatcher dialogs;
    SilentCopy silent;
    QVERIFY(silent.start());
    silent.copy->hostGame(QStringLiteral("Iliad"));
    TForm2 &game = silent.copy->windows->game;
    QTRY_VERIFY(game.isVisible());
    QTRY_COMPARE(silent.server.connectionCount(), 2);
    QVERIFY(silent.server.waitFor("QUIT :\r\n"));

    // The window waits for a registration that never ends: no channel, but
    // the target shows and the log says that it is connecting; closing still
    // says its farewells and restarts.
    QCOMPARE(game.findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Iliad"));
    QVERIFY(
        silent.copy->gameLog().startsWith(ConnectionLog::connecting(QStringLiteral("127.0.0.1"))));
    game.close();
    QVERIFY(silent.server.waitFor("PRIVMSG #Alice :exit\r\n"));
    QVERIFY(silent.server.received().contains("PRIVMSG #quorvanerun :gameexit Iliad\r\n"));
    QCOMPARE(silent.copy->restarts, 1);
    QCOMPARE(dialogs.boxes.size(), 0);
    QVERIFY(timeToEnd(silent.copy) < EndBoundMs);
}

void TestGameNetworkFaults::serverThatSendsOneByteAtATime()
{
    ModalWatcher dialogs;
    TrickledCopy slow;
    QVERIFY2(slow.start(), qPrintable(slow.server.output()));
    IrcTestClient &watcher = slow.watcher;
    slow.copy->hostGame(QStringLiteral("Iliad"));
    QVERIFY(watcher.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :game Iliad"), 0,
                                TrickledCopy::TimeoutMs)
            >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(slow.copy->gameControl<QLabel>(QStringLiteral("Label2"))->text(),
                              QStringLiteral("Iliad"), TrickledCopy::TimeoutMs);
    watcher.sendLine("PRIVMSG " + Lobby + " :update2");
    const qsizetype asked = watcher.lines().size();
    QVERIFY(watcher.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :game Iliad"), asked,
                                TrickledCopy::TimeoutMs)
            >= 0);
    QCOMPARE(dialogs.boxes.size(), 0);
}

QTEST_MAIN(TestGameNetworkFaults)
#include "tst_gamenetworkfaults.moc"
