#include "messaging/vortex.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/silentcopy.h"
#include "tests/support/trickledcopy.h"
#include "ui/connectionlog.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// The real lobby when the network fails it: a server that dies under it and
// comes back, one that falls silent, one that accepts and never answers, one
// that sends a byte at a time. Nothing crashes, no dialog comes up, the
// lobby says what it can and cannot do, and connects again by itself. The
// game window's side is in tst_gamenetworkfaults.
class TestNetworkFaults : public QObject
{
    Q_OBJECT

private slots:
    void serverStoppedAndStartedUnderTheLobby();
    void silentServerCountsAsLost();
    void serverThatNeverAnswers();
    void serverThatSendsOneByteAtATime();
};

namespace {

const QByteArray Lobby = "#quorvanerun";
// The first waits before connecting again, with room to spare.
constexpr int ReconnectTimeoutMs = 20000;

void typeChat(QPlainTextEdit *input, const QString &text)
{
    input->setPlainText(text);
    QTest::keyClick(input, Qt::Key_Return);
}

} // namespace

void TestNetworkFaults::serverStoppedAndStartedUnderTheLobby()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    ModalWatcher dialogs;
    auto host = std::make_unique<IrcTestClient>("Host");
    QVERIFY(host->registerAt(server.host(), server.port()));
    QVERIFY(host->join(Lobby));
    auto copy = std::make_unique<GameCopy>(server.host(), server.port(), UnreachableWiki,
                                           QStringLiteral("Waiting"));
    QVERIFY(host->waitForLine(lineFrom("Waiting", "JOIN :" + Lobby)) >= 0);
    host->sendLine("PRIVMSG " + Lobby + " :game Iliad");
    auto *list = copy->lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    QTRY_COMPARE(list->count(), 1);

    // The loss is told once, the games that can no longer be reached go,
    // and chat is not taken for said.
    server.stop();
    QTRY_VERIFY(copy->lobbyLog().endsWith(ConnectionLog::Lost));
    QCOMPARE(copy->lobbyLog().count(ConnectionLog::Lost), 1);
    QCOMPARE(list->count(), 0);
    typeChat(copy->lobbyControl<QPlainTextEdit>(QStringLiteral("Memo2")),
             QStringLiteral("anyone?"));
    QVERIFY(copy->lobbyLog().endsWith(ConnectionLog::NotSent + QStringLiteral("anyone?")));
    QVERIFY(!copy->lobbyLog().contains(ConnectionLog::YouSaid));

    // A copy started now opens its lobby and says that it waits for the
    // server; one that is closed while it waits ends at once.
    auto fresh = std::make_unique<GameCopy>(server.host(), server.port(), UnreachableWiki,
                                            QStringLiteral("Fresh"));
    QVERIFY(fresh->windows->lobby.isVisible());
    QTRY_VERIFY(isUnconnected(fresh->windows->lobby.Vortex1));
    QCOMPARE(fresh->lobbyLog(), ConnectionLog::connecting(server.host()));
    auto closedWhileWaiting = std::make_unique<GameCopy>(server.host(), server.port(),
                                                         UnreachableWiki, QStringLiteral("Gone"));
    QTRY_VERIFY(isUnconnected(closedWhileWaiting->windows->lobby.Vortex1));
    QVERIFY(timeToEnd(closedWhileWaiting) < EndBoundMs);

    // The server comes back on the same port: both lobbies connect by
    // themselves, say "update2" and fill their lists from the answers.
    QVERIFY2(server.restart(), qPrintable(server.output()));
    host = std::make_unique<IrcTestClient>("Host");
    QVERIFY(host->registerAt(server.host(), server.port()));
    QVERIFY(host->join(Lobby));
    for (const char *nick : {"Waiting", "Fresh"}) {
        QVERIFY(host->waitForLine(lineFrom(nick, "PRIVMSG " + Lobby + " :update2"), 0,
                                  ReconnectTimeoutMs)
                >= 0);
    }
    host->sendLine("PRIVMSG " + Lobby + " :game Iliad");
    QTRY_COMPARE(copy->gameListEntries(), QStringList{"Host - Iliad"});
    QTRY_COMPARE(fresh->gameListEntries(), QStringList{"Host - Iliad"});
    QCOMPARE(copy->lobbyLog().count(ConnectionLog::Connected), 2);
    QCOMPARE(copy->lobbyLog().count(ConnectionLog::Lost), 1);
    QVERIFY(fresh->lobbyLog().startsWith(ConnectionLog::connecting(server.host()) + u'\n'
                                         + ConnectionLog::Connected));
    typeChat(copy->lobbyControl<QPlainTextEdit>(QStringLiteral("Memo2")),
             QStringLiteral("back again"));
    QVERIFY(host->waitForLine(lineFrom("Waiting", "PRIVMSG " + Lobby + " :back again")) >= 0);
    QCOMPARE(dialogs.boxes.size(), 0);

    QVERIFY(timeToEnd(copy) < EndBoundMs);
    QVERIFY(timeToEnd(fresh) < EndBoundMs);
}

void TestNetworkFaults::silentServerCountsAsLost()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    ModalWatcher dialogs;
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(server.host(), server.port()));
    QVERIFY(watcher.join(Lobby));
    GameCopy copy(server.host(), server.port(), UnreachableWiki, QStringLiteral("Alice"));
    copy.windows->lobby.Vortex1->setKeepAlive(300, 300);
    QVERIFY(watcher.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :update2")) >= 0);

    // A quiet server that answers its pings is not lost.
    QTest::qWait(1500);
    QVERIFY(!copy.lobbyLog().contains(ConnectionLog::Lost));

    // A server that stops answering, its connection still open, is.
    server.pause();
    QTRY_VERIFY(copy.lobbyLog().endsWith(ConnectionLog::Lost));
    server.resume();
    QTRY_VERIFY_WITH_TIMEOUT(copy.lobbyLog().endsWith(ConnectionLog::Connected),
                             ReconnectTimeoutMs);
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestNetworkFaults::serverThatNeverAnswers()
{
    ModalWatcher dialogs;
    SilentCopy silent;
    QVERIFY(silent.start());

    // Registration never ends: the lobby waits, and stays in the player's
    // hands meanwhile. Chat cannot reach anyone, and says so.
    typeChat(silent.copy->lobbyControl<QPlainTextEdit>(QStringLiteral("Memo2")),
             QStringLiteral("hi"));
    QVERIFY(silent.copy->lobbyLog().endsWith(ConnectionLog::NotSent + QStringLiteral("hi")));
    silent.copy->lobbyControl<QPushButton>(QStringLiteral("Button1"))->click();
    QVERIFY(silent.server.waitFor("PRIVMSG #quorvanerun :update2\r\n"));
    QVERIFY(!silent.server.received().contains("PRIVMSG #quorvanerun :hi"));
    QVERIFY(!silent.copy->lobbyLog().contains(QStringLiteral("You are now connected")));
    QCOMPARE(silent.copy->lobbyControl<QLabel>(QStringLiteral("Label4"))->text(),
             QStringLiteral("?"));
    QCOMPARE(dialogs.boxes.size(), 0);

    // Closing the lobby says its QUIT and ends at once.
    silent.copy->windows->lobby.close();
    QVERIFY(silent.server.waitFor("QUIT :\r\n"));
    QVERIFY(timeToEnd(silent.copy) < EndBoundMs);
}

void TestNetworkFaults::serverThatSendsOneByteAtATime()
{
    ModalWatcher dialogs;
    TrickledCopy slow;
    QVERIFY2(slow.start(), qPrintable(slow.server.output()));
    const GameCopy &copy = *slow.copy;
    QTRY_VERIFY_WITH_TIMEOUT(copy.lobbyLog().contains(ConnectionLog::Connected),
                             TrickledCopy::TimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(copy.lobbyControl<QLabel>(QStringLiteral("Label4"))->text(),
                              QStringLiteral("0"), TrickledCopy::TimeoutMs);

    slow.watcher.sendLine("PRIVMSG " + Lobby + " :game Rammstein");
    slow.watcher.sendLine("PRIVMSG " + Lobby + " :caf\xc3\xa9 au lait \xe2\x98\x95");
    QTRY_VERIFY_WITH_TIMEOUT(
        copy.lobbyLog().endsWith(QString::fromUtf8("<watcher> caf\xc3\xa9 au lait \xe2\x98\x95")),
        TrickledCopy::TimeoutMs);
    const auto *list = copy.lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("watcher - Rammstein"));
    QVERIFY(slow.proxy->bytesTrickled() > 1000);
    QCOMPARE(dialogs.boxes.size(), 0);
}

QTEST_MAIN(TestNetworkFaults)
#include "tst_networkfaults.moc"
