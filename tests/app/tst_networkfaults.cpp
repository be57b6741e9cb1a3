#include "gamecopy.h"
#include "irctestclient.h"
#include "modalwatcher.h"
#include "ngircdserver.h"
#include "trickleproxy.h"
#include "vortex.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// The real lobby when the network fails it: a server that dies under it, one
// that accepts and never answers, one that sends a byte at a time. Nothing
// crashes, no dialog comes up, and the lobby goes on working with what it
// has. The game window's side is in tst_gamenetworkfaults.
class TestNetworkFaults : public QObject
{
    Q_OBJECT

private slots:
    void serverStoppedUnderTheLobby();
    void serverThatNeverAnswers();
    void serverThatSendsOneByteAtATime();
};

namespace {

const QByteArray Lobby = "#quorvanerun";
const QString Base = QStringLiteral("http://127.0.0.1:9/wiki/");

void typeChat(QPlainTextEdit *input, const QString &text)
{
    input->setPlainText(text);
    QTest::keyClick(input, Qt::Key_Return);
}

} // namespace

void TestNetworkFaults::serverStoppedUnderTheLobby()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    ModalWatcher dialogs;
    IrcTestClient host("Host");
    QVERIFY(host.registerAt(server.host(), server.port()));
    QVERIFY(host.join(Lobby));
    auto copy =
        std::make_unique<GameCopy>(server.host(), server.port(), Base, QStringLiteral("Waiting"));
    QVERIFY(host.waitForLine(lineFrom("Waiting", "JOIN :" + Lobby)) >= 0);
    host.sendLine("PRIVMSG " + Lobby + " :game Iliad");
    auto *list = copy->lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    QTRY_COMPARE(list->count(), 1);

    server.stop();
    QTRY_VERIFY(isUnconnected(copy->windows->lobby.Vortex1));

    // The lobby goes on: chat is shown though it reaches nobody, the list
    // stays till a Refresh, and nothing is said about the loss.
    typeChat(copy->lobbyControl<QPlainTextEdit>(QStringLiteral("Memo2")),
             QStringLiteral("anyone?"));
    QVERIFY(copy->lobbyLog().endsWith(QStringLiteral("> You said: anyone?")));
    QCOMPARE(list->count(), 1);
    copy->lobbyControl<QPushButton>(QStringLiteral("Button1"))->click();
    QCOMPARE(list->count(), 0);
    QVERIFY(copy->windows->lobby.isVisible());
    QCOMPARE(dialogs.boxes.size(), 0);

    // A copy started now opens its lobby and simply stays unconnected.
    auto fresh =
        std::make_unique<GameCopy>(server.host(), server.port(), Base, QStringLiteral("Fresh"));
    QVERIFY(fresh->windows->lobby.isVisible());
    QTRY_VERIFY(isUnconnected(fresh->windows->lobby.Vortex1));
    QCOMPARE(fresh->lobbyLog(), QString());
    QCOMPARE(fresh->lobbyControl<QLabel>(QStringLiteral("Label4"))->text(), QStringLiteral("?"));
    QCOMPARE(dialogs.boxes.size(), 0);

    QVERIFY(timeToEnd(copy) < EndBoundMs);
    QVERIFY(timeToEnd(fresh) < EndBoundMs);
}

void TestNetworkFaults::serverThatNeverAnswers()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QByteArray received;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, this,
                    [&received, socket] { received += socket->readAll(); });
    });
    ModalWatcher dialogs;

    auto copy = std::make_unique<GameCopy>(silent.serverAddress().toString(), silent.serverPort(),
                                           Base, QStringLiteral("Alice"));
    QTRY_VERIFY(received.contains("NICK Alice\r\n"));

    // Registration never ends: the lobby waits, and stays in the player's
    // hands meanwhile.
    typeChat(copy->lobbyControl<QPlainTextEdit>(QStringLiteral("Memo2")), QStringLiteral("hi"));
    QVERIFY(copy->lobbyLog().endsWith(QStringLiteral("> You said: hi")));
    QTRY_VERIFY(received.contains("PRIVMSG #quorvanerun :hi\r\n"));
    copy->lobbyControl<QPushButton>(QStringLiteral("Button1"))->click();
    QTRY_VERIFY(received.contains("PRIVMSG #quorvanerun :update2\r\n"));
    QVERIFY(!copy->lobbyLog().contains(QStringLiteral("connected to the server")));
    QCOMPARE(copy->lobbyControl<QLabel>(QStringLiteral("Label4"))->text(), QStringLiteral("?"));
    QCOMPARE(dialogs.boxes.size(), 0);

    // Closing the lobby says its QUIT and ends at once.
    copy->windows->lobby.close();
    QTRY_VERIFY(received.contains("QUIT :\r\n"));
    QVERIFY(timeToEnd(copy) < EndBoundMs);
}

void TestNetworkFaults::serverThatSendsOneByteAtATime()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    TrickleProxy slow(server.host(), server.port());
    ModalWatcher dialogs;
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(server.host(), server.port()));
    QVERIFY(watcher.join(Lobby));

    GameCopy copy(slow.host(), slow.port(), Base, QStringLiteral("Alice"));
    QVERIFY(watcher.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :update2"), 0, 60000)
            >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        copy.lobbyLog().contains(QStringLiteral("> You are now connected to the server.")), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(copy.lobbyControl<QLabel>(QStringLiteral("Label4"))->text(),
                              QStringLiteral("0"), 60000);

    watcher.sendLine("PRIVMSG " + Lobby + " :game Rammstein");
    watcher.sendLine("PRIVMSG " + Lobby + " :caf\xc3\xa9 au lait \xe2\x98\x95");
    QTRY_VERIFY_WITH_TIMEOUT(
        copy.lobbyLog().endsWith(QString::fromUtf8("<watcher> caf\xc3\xa9 au lait \xe2\x98\x95")),
        60000);
    const auto *list = copy.lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("watcher - Rammstein"));
    QVERIFY(slow.bytesTrickled() > 1000);
    QCOMPARE(dialogs.boxes.size(), 0);
}

QTEST_MAIN(TestNetworkFaults)
#include "tst_networkfaults.moc"
