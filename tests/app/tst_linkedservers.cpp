#include "game/browserview.h"
#include "game/gamelog.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/ngircdserver.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"
#include "ui/connectionlog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int LinkTimeoutMs = 30000;
constexpr int PageTimeoutMs = 30000;
const QString Target = QStringLiteral("Whale");

// Whether the probe's server has the other server among its links now.
bool linkedTo(IrcTestClient &probe, const QByteArray &server)
{
    const qsizetype from = probe.lines().size();
    probe.sendLine("LINKS");
    const qsizetype end =
        probe.waitForLine([](const QByteArray &line) { return line.contains(" 365 "); }, from);
    for (qsizetype i = from; i >= 0 && i < end; ++i)
        if (probe.lines().at(i).contains(" 364 ") && probe.lines().at(i).contains(server))
            return true;
    return false;
}

BrowserView *viewOf(const GameCopy &copy)
{
    return copy.gameControl<BrowserView>(QStringLiteral("brws"));
}

// The host opens a game for the target, the joiner joins it from the list
// and presses "I'm Ready", and each sees where the other landed.
void startGame(GameCopy &host, const QString &hostNick, GameCopy &joiner, const QString &joinerNick)
{
    QTRY_VERIFY(host.lobbyConnected() && joiner.lobbyConnected());
    host.hostGame(Target);
    QTRY_COMPARE(joiner.gameListEntries(), QStringList{hostNick + QStringLiteral(" - ") + Target});
    joiner.joinListedGame(0);
    QTRY_VERIFY(host.gameLog().contains(QStringLiteral("> %1 joined the game").arg(joinerNick)));

    joiner.windows->game.Button1->click();
    QTRY_VERIFY(host.windows->game.session().Started());
    QTRY_VERIFY_WITH_TIMEOUT(host.gameLog().contains(QStringLiteral("> %1 is at ").arg(joinerNick)),
                             PageTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(joiner.gameLog().contains(QStringLiteral("> %1 is at ").arg(hostNick)),
                             PageTimeoutMs);
}

// The winner reaches the target; the loser hears of it and is shown the
// game-over page. Then both windows close, each restarting its program.
void finishGame(GameCopy &winner, const QString &winnerNick, GameCopy &loser, const QString &base)
{
    viewOf(winner)->navigate(base + Target);
    QTRY_VERIFY_WITH_TIMEOUT(winner.gameLog().contains(GameLog::YouWon), PageTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(loser.gameLog().contains(QStringLiteral("> %1 navigated to %2 and "
                                                                     "won! Game over.")
                                                          .arg(winnerNick, Target)),
                             PageTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(loser)->url(), QUrl(loser.settings.GameOverPageUrl),
                              PageTimeoutMs);

    QVERIFY(loser.windows->game.close());
    QVERIFY(winner.windows->game.close());
    QCOMPARE(loser.restarts, 1);
    QCOMPARE(winner.restarts, 1);
}

} // namespace

// Public IRC networks are many servers linked together: players on two
// linked servers play one game, and a split between the servers in the
// middle of it leaves every copy running.
class TestLinkedServers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playersOnTwoServersPlayAWholeGame();
    void aSplitInTheMiddleOfAGameLeavesEveryCopyRunning();

private:
    NgircdServer m_east{QStringLiteral("east.test")};
    NgircdServer m_west{QStringLiteral("west.test")};
    SampleEncyclopedia m_encyclopedia{11};
    // A client of the west server, asking it for its links.
    IrcTestClient m_probe{"probe"};
};

void TestLinkedServers::initTestCase()
{
    m_east.linkWith(m_west);
    QVERIFY2(m_east.start(), qPrintable(m_east.output()));
    QVERIFY2(m_west.start(), qPrintable(m_west.output()));
    QVERIFY(m_encyclopedia.listen());
    QVERIFY(m_probe.registerAt(m_west.host(), m_west.port()));
    QTRY_VERIFY_WITH_TIMEOUT(linkedTo(m_probe, "east.test"), LinkTimeoutMs);
}

void TestLinkedServers::playersOnTwoServersPlayAWholeGame()
{
    ModalWatcher dialogs;
    const QString base = m_encyclopedia.articleBaseUrl();
    GameCopy alice(m_east.host(), m_east.port(), base, QStringLiteral("Alice"));
    GameCopy bob(m_west.host(), m_west.port(), base, QStringLiteral("Bob"));
    startGame(alice, QStringLiteral("Alice"), bob, QStringLiteral("Bob"));
    if (QTest::currentTestFailed())
        return;

    // Bob, on the other server, reaches the target first.
    finishGame(bob, QStringLiteral("Bob"), alice, base);
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestLinkedServers::aSplitInTheMiddleOfAGameLeavesEveryCopyRunning()
{
    ModalWatcher dialogs;
    const QString base = m_encyclopedia.articleBaseUrl();
    GameCopy carol(m_east.host(), m_east.port(), base, QStringLiteral("Carol"));
    GameCopy dave(m_west.host(), m_west.port(), base, QStringLiteral("Dave"));
    startGame(carol, QStringLiteral("Carol"), dave, QStringLiteral("Dave"));
    if (QTest::currentTestFailed())
        return;

    // An operator of the west server cuts its link to the east one, and
    // later links them up again.
    IrcTestClient oper("oper");
    QVERIFY(oper.registerAt(m_west.host(), m_west.port()));
    oper.sendLine(QByteArray("OPER ") + NgircdServer::OperatorName + ' '
                  + NgircdServer::OperatorPassword);
    QVERIFY(oper.waitForLine([](const QByteArray &line) { return line.contains(" 381 "); }) >= 0);
    oper.sendLine("SQUIT east.test :split");
    QTRY_VERIFY_WITH_TIMEOUT(!linkedTo(m_probe, "east.test"), LinkTimeoutMs);

    // Each copy stays with its own server and goes on, alone.
    for (GameCopy *copy : {&carol, &dave}) {
        QVERIFY(copy->windows->game.isVisible());
        QVERIFY(!isUnconnected(copy->windows->game.Vortex1));
    }
    auto *input = dave.gameControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    input->setPlainText(QStringLiteral("anyone there?"));
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_VERIFY(dave.gameLog().endsWith(ConnectionLog::YouSaid + QStringLiteral("anyone there?")));

    // When the servers join again, each sees the other come back, told as
    // back, and the game goes on without starting anew.
    oper.sendLine("CONNECT east.test");
    QTRY_VERIFY_WITH_TIMEOUT(linkedTo(m_probe, "east.test"), LinkTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        carol.gameLog().contains(GameLog::backInGame(QStringLiteral("Dave"), QString()).chopped(1)),
        LinkTimeoutMs);
    QCOMPARE(carol.gameLog().count(QStringLiteral("> Dave joined the game")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        dave.gameLog().contains(GameLog::backInGame(QStringLiteral("Carol"), QString()).chopped(1)),
        LinkTimeoutMs);
    QCOMPARE(dave.gameLog().count(QStringLiteral("> Carol joined the game")), 0);
    const QString ready = GameLog::SetOut;
    QCOMPARE(carol.gameLog().count(ready), 1);
    QCOMPARE(dave.gameLog().count(ready), 1);

    finishGame(carol, QStringLiteral("Carol"), dave, base);
    QCOMPARE(dialogs.boxes.size(), 0);
}

QTEST_MAIN(TestLinkedServers)
#include "tst_linkedservers.moc"
