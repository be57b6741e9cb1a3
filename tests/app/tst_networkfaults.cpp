#include "gamecopy.h"
#include "irctestclient.h"
#include "modalwatcher.h"
#include "ngircdserver.h"
#include "trickleproxy.h"
#include "vortex.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// The real windows when the network fails them: a server that dies in the
// middle of a game, one that accepts and never answers, one that sends a
// byte at a time. Nothing crashes, no dialog comes up, and every window goes
// on working with what it has.
class TestNetworkFaults : public QObject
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

auto from(const QByteArray &nick, const QByteArray &rest)
{
    return [=](const QByteArray &line) {
        return line.startsWith(':' + nick + '!') && line.contains(' ' + rest);
    };
}

QTcpSocket *socketOf(TVortex *client)
{
    return client->findChild<QTcpSocket *>();
}

bool isUnconnected(TVortex *client)
{
    const QTcpSocket *socket = socketOf(client);
    return socket && socket->state() == QAbstractSocket::UnconnectedState;
}

// Opens a game from the lobby, as a host does.
void createGame(GameCopy &copy, const QString &target)
{
    copy.lobbyControl<QComboBox>(QStringLiteral("ComboBox1"))->setEditText(target);
    copy.lobbyControl<QPushButton>(QStringLiteral("Button4"))->click();
}

void typeChat(QPlainTextEdit *input, const QString &text)
{
    input->setPlainText(text);
    QTest::keyClick(input, Qt::Key_Return);
}

// Ends a copy and says how long its windows took to go.
qint64 timeToEnd(std::unique_ptr<GameCopy> &copy)
{
    QElapsedTimer ending;
    ending.start();
    copy.reset();
    return ending.elapsed();
}

// Far above what ending the windows takes; a wait for the network would
// pass it.
constexpr qint64 EndBoundMs = 5000;

} // namespace

void TestNetworkFaults::serverStoppedInTheMiddleOfAGame()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    ModalWatcher dialogs;
    IrcTestClient peer("Peer");
    QVERIFY(peer.registerAt(server.host(), server.port()));
    QVERIFY(peer.join(Lobby));

    // A host in a race with the peer, and another player still in the lobby.
    auto host =
        std::make_unique<GameCopy>(server.host(), server.port(), Base, QStringLiteral("Host"));
    auto waiting =
        std::make_unique<GameCopy>(server.host(), server.port(), Base, QStringLiteral("Waiting"));
    QVERIFY(peer.waitForLine(from("Host", "JOIN :" + Lobby)) >= 0);
    QVERIFY(peer.waitForLine(from("Waiting", "JOIN :" + Lobby)) >= 0);
    createGame(*host, QStringLiteral("Iliad"));
    QVERIFY(peer.waitForLine(from("Host", "PRIVMSG " + Lobby + " :game Iliad")) >= 0);
    QTRY_VERIFY(waiting->lobbyControl<QListWidget>(QStringLiteral("ListBox1"))->count() == 1);
    QVERIFY(peer.join("#Host"));
    peer.sendLine("PRIVMSG #Host :ready");
    TForm2 &game = host->windows->game;
    QTRY_VERIFY(game.Started);

    server.stop();
    QTRY_VERIFY(isUnconnected(game.Vortex1));
    QTRY_VERIFY(isUnconnected(waiting->windows->lobby.Vortex1));

    // Both windows go on: chat is shown though it reaches nobody, the lobby
    // keeps its list till a Refresh, and nothing is said about the loss.
    typeChat(host->gameControl<QPlainTextEdit>(QStringLiteral("Memo2")), QStringLiteral("hello?"));
    QVERIFY(host->gameLog().endsWith(QStringLiteral("> You said: hello?")));
    typeChat(waiting->lobbyControl<QPlainTextEdit>(QStringLiteral("Memo2")),
             QStringLiteral("anyone?"));
    QVERIFY(waiting->lobbyLog().endsWith(QStringLiteral("> You said: anyone?")));
    auto *list = waiting->lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    QCOMPARE(list->count(), 1);
    waiting->lobbyControl<QPushButton>(QStringLiteral("Button1"))->click();
    QCOMPARE(list->count(), 0);
    QVERIFY(waiting->windows->lobby.isVisible());
    QCOMPARE(dialogs.boxes.size(), 0);

    // The game window still closes and restarts the program.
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
    QCOMPARE(fresh->lobbyControl<QLabel>(QStringLiteral("Label4"))->text(), QStringLiteral("?"));
    QCOMPARE(dialogs.boxes.size(), 0);

    for (auto *copy : {&host, &waiting, &fresh}) {
        const qint64 ms = timeToEnd(*copy);
        qInfo("windows ended in %lld ms", ms);
        QVERIFY(ms < EndBoundMs);
    }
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
    TForm1 &lobby = copy->windows->lobby;
    QCOMPARE(socketOf(lobby.Vortex1)->state(), QAbstractSocket::ConnectedState);

    // Registration never ends: the lobby waits, and stays in the player's
    // hands meanwhile.
    typeChat(copy->lobbyControl<QPlainTextEdit>(QStringLiteral("Memo2")), QStringLiteral("hi"));
    QVERIFY(copy->lobbyLog().endsWith(QStringLiteral("> You said: hi")));
    QTRY_VERIFY(received.contains("PRIVMSG #quorvanerun :hi\r\n"));
    QVERIFY(!copy->lobbyLog().contains(QStringLiteral("connected to the server")));

    // A game can be opened all the same; its window waits just as well.
    createGame(*copy, QStringLiteral("Iliad"));
    QVERIFY(copy->windows->game.isVisible());
    QTRY_COMPARE(silent.findChildren<QTcpSocket *>().size(), 2);
    QTRY_VERIFY(received.contains("QUIT :\r\n"));
    QCOMPARE(dialogs.boxes.size(), 0);

    const qint64 ms = timeToEnd(copy);
    qInfo("windows ended in %lld ms", ms);
    QVERIFY(ms < EndBoundMs);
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
    QVERIFY(watcher.waitForLine(from("Alice", "PRIVMSG " + Lobby + " :update2"), 0, 60000) >= 0);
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

    // The game window's connection goes the same slow way.
    createGame(copy, QStringLiteral("Iliad"));
    QVERIFY(watcher.waitForLine(from("Alice", "PRIVMSG " + Lobby + " :game Iliad"), 0, 60000) >= 0);
    QVERIFY(slow.bytesTrickled() > 1000);
    QCOMPARE(dialogs.boxes.size(), 0);
}

QTEST_MAIN(TestNetworkFaults)
#include "tst_networkfaults.moc"
