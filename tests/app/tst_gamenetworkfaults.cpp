#include "gamecopy.h"
#include "irctestclient.h"
#include "modalwatcher.h"
#include "ngircdserver.h"
#include "trickleproxy.h"
#include "vortex.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// The real game window when the network fails it: the server stopped in the
// middle of a game, a server that accepts and never answers, one that sends
// a byte at a time. Nothing crashes, no dialog comes up, and the window
// still closes and restarts the program.
class TestGameNetworkFaults : public QObject
{
    Q_OBJECT

private slots:
    void serverStoppedInTheMiddleOfAGame();
    void serverThatNeverAnswers();
    void serverThatSendsOneByteAtATime();
};

namespace {

const QByteArray Lobby = "#quorvanerun";
const QString Base = QStringLiteral("http://127.0.0.1:9/wiki/");

// Opens a game from the lobby, as a host does.
void createGame(GameCopy &copy, const QString &target)
{
    copy.lobbyControl<QComboBox>(QStringLiteral("ComboBox1"))->setEditText(target);
    copy.lobbyControl<QPushButton>(QStringLiteral("Button4"))->click();
}

} // namespace

void TestGameNetworkFaults::serverStoppedInTheMiddleOfAGame()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    ModalWatcher dialogs;
    IrcTestClient peer("Peer");
    QVERIFY(peer.registerAt(server.host(), server.port()));
    QVERIFY(peer.join(Lobby));

    auto host =
        std::make_unique<GameCopy>(server.host(), server.port(), Base, QStringLiteral("Host"));
    QVERIFY(peer.waitForLine(lineFrom("Host", "JOIN :" + Lobby)) >= 0);
    createGame(*host, QStringLiteral("Iliad"));
    QVERIFY(peer.waitForLine(lineFrom("Host", "PRIVMSG " + Lobby + " :game Iliad")) >= 0);
    QVERIFY(peer.join("#Host"));
    peer.sendLine("PRIVMSG #Host :ready");
    TForm2 &game = host->windows->game;
    QTRY_VERIFY(game.Started);

    server.stop();
    QTRY_VERIFY(isUnconnected(game.Vortex1));

    // The window goes on: chat is shown though it reaches nobody, and
    // nothing is said about the loss.
    auto *input = host->gameControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    input->setPlainText(QStringLiteral("hello?"));
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(host->gameLog().endsWith(QStringLiteral("> You said: hello?")));
    QCOMPARE(dialogs.boxes.size(), 0);

    // It still closes and restarts the program.
    game.close();
    QVERIFY(!game.isVisible());
    QCOMPARE(host->restarts, 1);
    QCOMPARE(dialogs.boxes.size(), 0);

    // The fresh copy's lobby opens and simply stays unconnected.
    auto fresh =
        std::make_unique<GameCopy>(server.host(), server.port(), Base, QStringLiteral("Host"));
    QVERIFY(fresh->windows->lobby.isVisible());
    QTRY_VERIFY(isUnconnected(fresh->windows->lobby.Vortex1));
    QCOMPARE(fresh->lobbyLog(), QString());
    QCOMPARE(dialogs.boxes.size(), 0);

    QVERIFY(timeToEnd(host) < EndBoundMs);
    QVERIFY(timeToEnd(fresh) < EndBoundMs);
}

void TestGameNetworkFaults::serverThatNeverAnswers()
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
    createGame(*copy, QStringLiteral("Iliad"));
    TForm2 &game = copy->windows->game;
    QVERIFY(game.isVisible());
    QTRY_COMPARE(silent.findChildren<QTcpSocket *>().size(), 2);
    QTRY_VERIFY(received.contains("QUIT :\r\n"));

    // The window waits for a registration that never ends: no channel, no
    // target shown, and closing still says its farewells and restarts.
    QCOMPARE(game.findChild<QLabel *>(QStringLiteral("Label2"))->text(), QString());
    game.close();
    QTRY_VERIFY(received.contains("PRIVMSG #Alice :exit\r\n"));
    QVERIFY(received.contains("PRIVMSG #quorvanerun :gameexit Iliad\r\n"));
    QCOMPARE(copy->restarts, 1);
    QCOMPARE(dialogs.boxes.size(), 0);
    QVERIFY(timeToEnd(copy) < EndBoundMs);
}

void TestGameNetworkFaults::serverThatSendsOneByteAtATime()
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
    createGame(copy, QStringLiteral("Iliad"));
    QVERIFY(watcher.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :game Iliad"), 0, 60000)
            >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(copy.gameControl<QLabel>(QStringLiteral("Label2"))->text(),
                              QStringLiteral("Iliad"), 60000);
    watcher.sendLine("PRIVMSG " + Lobby + " :update2");
    const qsizetype asked = watcher.lines().size();
    QVERIFY(
        watcher.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :game Iliad"), asked, 60000)
        >= 0);
    QCOMPARE(dialogs.boxes.size(), 0);
}

QTEST_MAIN(TestGameNetworkFaults)
#include "tst_gamenetworkfaults.moc"
