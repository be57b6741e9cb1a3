#include "gamecopy.h"
#include "irctestclient.h"
#include "modalwatcher.h"
#include "ngircdserver.h"
#include "scriptedircserver.h"
#include "vortex.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string_view>

using namespace std::string_view_literals;
using Lines = QList<QByteArray>;

// What strangers can send to the real windows: bursts of lines, lines that
// break the rules, CTCP requests, markup and odd nicks. Nothing crashes,
// nothing shows as markup, nothing is answered that should not be.
class TestHostileInput : public QObject
{
    Q_OBJECT

private slots:
    void burstIntoTheLobby();
    void burstIntoTheGameWindow();
    void badLinesIntoTheLobby_data();
    void badLinesIntoTheLobby();
    void badLinesIntoTheGameWindow_data();
    void badLinesIntoTheGameWindow();
    void oddNicksAndMarkupOnARealServer();
};

namespace {

const QString Base = QStringLiteral("http://127.0.0.1:9/wiki/");
constexpr int Burst = 100000;
constexpr int BurstTimeoutMs = 300000;

// The lines that a lobby sends to register and get going, and nothing more.
const Lines LobbyLines{"USER quor 127.0.0.1 127.0.0.1 :quorvanerun", "NICK Alice",
                       "Join #quorvanerun", "PRIVMSG #quorvanerun :update2", "LUSERS"};
// The same for a host's game window whose target is Iliad.
const Lines HostLines{"USER quor 127.0.0.1 127.0.0.1 :quorvanerun", "NICK Host",
                      "Join #quorvanerun", "Join #Host", "PRIVMSG #quorvanerun :game Iliad"};

const QByteArray Sentinel = ":Sentinel!s@h PRIVMSG #quorvanerun :sentinel\r\n";
const QByteArray GameSentinel = ":Sentinel!s@h PRIVMSG #Host :sentinel\r\n";

// Bytes as written, NULs included.
QByteArray raw(std::string_view bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QStringList logLines(const QString &log)
{
    return log.split(QLatin1Char('\n'));
}

// A copy of the game whose lobby talks to a scripted server, registered.
struct ScriptedLobby
{
    bool start()
    {
        copy =
            std::make_unique<GameCopy>(server.host(), server.port(), Base, QStringLiteral("Alice"));
        if (!server.waitForLines(2))
            return false;
        server.send({":irc.test 001 Alice :Welcome", ":irc.test 376 Alice :End of MOTD"});
        return server.waitForLines(LobbyLines.size());
    }

    ScriptedIrcServer server;
    std::unique_ptr<GameCopy> copy;
};

// A host's game window, opened from the lobby, whose client talks to a
// scripted server; the lobby has no server at all.
struct ScriptedHost
{
    bool start()
    {
        copy = std::make_unique<GameCopy>(QString(), server.port(), Base, QStringLiteral("Host"));
        TForm2 &game = copy->windows->game;
        game.Vortex1->IrcOptions.ServerHost = server.host();
        game.show();
        game.Vortex1->Connect();
        copy->windows->lobby.hide();
        game.GameChannel = QStringLiteral("#Host");
        game.TargetArticle = QStringLiteral("Iliad");
        game.IsHost = true;
        game.Started = false;
        game.GameOpen = true;
        game.Vortex1->IrcOptions.MyNick = QStringLiteral("Host");
        if (!server.waitForLines(2))
            return false;
        server.send({":irc.test 001 Host :Welcome", ":irc.test 376 Host :End of MOTD"});
        return server.waitForLines(HostLines.size());
    }

    ScriptedIrcServer server;
    std::unique_ptr<GameCopy> copy;
};

// Counts the turns the event loop takes while a burst is read.
struct LoopTurns
{
    LoopTurns()
    {
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [this] { ++turns; });
        ticker.start();
    }

    QTimer ticker;
    int turns = 0;
};

} // namespace

void TestHostileInput::burstIntoTheLobby()
{
    ScriptedLobby lobby;
    QVERIFY(lobby.start());
    ModalWatcher dialogs;

    QByteArray burst;
    for (int i = 0; i < Burst; ++i)
        burst += ":Flood!f@h PRIVMSG #quorvanerun :chat " + QByteArray::number(i) + "\r\n";
    LoopTurns loop;
    lobby.server.sendRaw(burst);
    const QString last = QStringLiteral("<Flood> chat %1").arg(Burst - 1);
    QTRY_VERIFY_WITH_TIMEOUT(lobby.copy->lobbyLog().endsWith(last), BurstTimeoutMs);

    const QStringList lines = logLines(lobby.copy->lobbyLog());
    QCOMPARE(lines.size(), Burst + 1);
    QCOMPARE(lines.first(), QStringLiteral("> You are now connected to the server."));
    for (int i = 0; i < Burst; ++i)
        QCOMPARE(lines.at(i + 1), QStringLiteral("<Flood> chat %1").arg(i));
    QVERIFY2(loop.turns > 10, "the event loop had no turns while the burst was read");
    QCOMPARE(lobby.server.receivedLines(), LobbyLines);
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestHostileInput::burstIntoTheGameWindow()
{
    ScriptedHost host;
    QVERIFY(host.start());
    ModalWatcher dialogs;

    // Chat, and where another player is, in turn.
    QByteArray burst;
    QStringList expected;
    for (int i = 0; i < Burst; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i % 2 == 0) {
            burst += ":Flood!f@h PRIVMSG #Host :chat " + n + "\r\n";
            expected << QStringLiteral("> Flood said: chat ") + QString::fromLatin1(n);
        } else {
            burst += ":Flood!f@h PRIVMSG #Host :navigate " + Base.toUtf8() + "Page_" + n + "\r\n";
            expected << QStringLiteral("> Flood is at Page_") + QString::fromLatin1(n);
        }
    }
    LoopTurns loop;
    host.server.sendRaw(burst);
    QTRY_VERIFY_WITH_TIMEOUT(host.copy->gameLog().endsWith(expected.last()), BurstTimeoutMs);

    const QStringList lines = logLines(host.copy->gameLog());
    QCOMPARE(lines.mid(lines.size() - Burst), expected);
    QVERIFY2(loop.turns > 10, "the event loop had no turns while the burst was read");
    QCOMPARE(host.server.receivedLines(), HostLines);
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestHostileInput::badLinesIntoTheLobby_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("games");

    const QByteArray title400(400, 'T');
    QTest::newRow("70,000 bytes without a line end")
        << QByteArray(70000, 'x') + ":Bob!b@h PRIVMSG #quorvanerun :swallowed\r\n"
        << QStringList() << QStringList();
    QTest::newRow("70,000 bytes, then a line end")
        << QByteArray(70000, 'x') + "\r\n:Bob!b@h PRIVMSG #quorvanerun :after\r\n"
        << QStringList{"<Bob> after"} << QStringList();
    QTest::newRow("NUL bytes")
        << raw(":Bob!b@h PRIVMSG #quorvanerun :a\0b\r\n\0\0\r\n:B\0b!b@h JOIN :#quorvanerun\r\n"sv)
        << QStringList{QStringLiteral("<Bob> a") + QChar(0) + u'b',
                       QStringLiteral("> B") + QChar(0) + QStringLiteral("b logged on.")}
        << QStringList();
    // Shown with the usual replacement character for each bad sequence.
    const QByteArray badNick = "B\xff";
    const QByteArray badText = "caf\xe9 \xc3\x28 \xed\xa0\x80 \xf4\x90\x80\x80";
    QTest::newRow("invalid UTF-8")
        << ":" + badNick + "!b@h PRIVMSG #quorvanerun :" + badText + "\r\n"
        << QStringList{u'<' + QString::fromUtf8(badNick) + QStringLiteral("> ")
                       + QString::fromUtf8(badText)}
        << QStringList();

    QByteArray ctcp;
    for (const QByteArray &request :
         {"VERSION", "PING 1234567890", "TIME", "FINGER", "ACTION waves", "DCC SEND f 1 2 3",
          "DCC CHAT chat 2130706433 6000", "CLIENTINFO", "USERINFO", "SOURCE", "ERRMSG x", "PAGE",
          "AVATAR", "XDCC LIST", "PING"}) {
        ctcp += ":Bob!b@h PRIVMSG #quorvanerun :\x01" + request + "\x01\r\n";
        ctcp += ":Bob!b@h PRIVMSG Alice :\x01" + request + "\x01\r\n";
        ctcp += ":Bob!b@h NOTICE Alice :\x01" + request + "\x01\r\n";
    }
    ctcp += ":Bob!b@h PRIVMSG #quorvanerun :\x01VERSION\r\n";
    QTest::newRow("CTCP requests of every kind") << ctcp << QStringList() << QStringList();

    QTest::newRow("markup in chat and in a game title")
        << QByteArray(":Evil!e@h PRIVMSG #quorvanerun :game <b>Bold</b><img/src=x>\r\n"
                      ":Evil!e@h PRIVMSG #quorvanerun :<h1>big</h1> <a href='x'>link</a> &amp;\r\n")
        << QStringList{"<Evil> <h1>big</h1> <a href='x'>link</a> &amp;"}
        << QStringList{"Evil - <b>Bold</b><img/src=x>"};
    QTest::newRow("a title of 400 characters")
        << ":Long!l@h PRIVMSG #quorvanerun :game " + title400 + "\r\n"
        << QStringList() << QStringList{QStringLiteral("Long - ") + QString::fromLatin1(title400)};
    QTest::newRow("nicks with brackets and carets")
        << QByteArray(":[Br]^!b@h PRIVMSG #quorvanerun :game Iliad\r\n"
                      ":{x}|`_!b@h PRIVMSG #quorvanerun :hi\r\n"
                      ":\\odd!b@h JOIN :#quorvanerun\r\n"
                      ":^_^!b@h PART #quorvanerun :bye\r\n")
        << QStringList{"<{x}|`_> hi", "> \\odd logged on.", "> ^_^ logged off."}
        << QStringList{"[Br]^ - Iliad"};
}

void TestHostileInput::badLinesIntoTheLobby()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, games);

    ScriptedLobby lobby;
    QVERIFY(lobby.start());
    ModalWatcher dialogs;
    lobby.server.sendRaw(bytes + Sentinel);
    QTRY_VERIFY(lobby.copy->lobbyLog().endsWith(QStringLiteral("<Sentinel> sentinel")));

    // Shown as sent: a log that took markup for markup would lose the tags.
    const QStringList lines = logLines(lobby.copy->lobbyLog());
    QCOMPARE(lines.mid(1, lines.size() - 2), logged);
    const auto *list = lobby.copy->lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries << list->item(row)->text();
    QCOMPARE(entries, games);
    QCOMPARE(lobby.server.receivedLines(), LobbyLines);
    QCOMPARE(dialogs.boxes.size(), 0);

    // A game from the list opens with its title and host as they came.
    if (!games.isEmpty()) {
        auto *gameList = lobby.copy->lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
        gameList->setCurrentRow(0);
        lobby.copy->lobbyControl<QPushButton>(QStringLiteral("Button2"))->click();
        const TForm2 &game = lobby.copy->windows->game;
        QVERIFY(game.isVisible());
        const QString entry = games.first();
        const qsizetype dash = entry.indexOf(QStringLiteral(" - "));
        QCOMPARE(game.GameChannel, QLatin1Char('#') + entry.left(dash));
        QCOMPARE(game.TargetArticle, entry.mid(dash + 3));
        QCOMPARE(dialogs.boxes.size(), 0);
    }
}

void TestHostileInput::badLinesIntoTheGameWindow_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<Lines>("answers");

    QByteArray ctcp;
    for (const QByteArray &request : {"VERSION", "PING 1", "TIME", "FINGER", "ACTION waves",
                                      "DCC SEND f 1 2 3", "CLIENTINFO", "USERINFO", "SOURCE"}) {
        ctcp += ":Bob!b@h PRIVMSG #Host :\x01" + request + "\x01\r\n";
        ctcp += ":Bob!b@h PRIVMSG #quorvanerun :\x01" + request + "\x01\r\n";
        ctcp += ":Bob!b@h PRIVMSG Host :\x01" + request + "\x01\r\n";
    }
    QTest::newRow("CTCP requests of every kind") << ctcp << QStringList() << Lines();
    QTest::newRow("a CTCP request that looks like update2")
        << QByteArray(":Bob!b@h PRIVMSG #quorvanerun :\x01update2\x01\r\n") << QStringList()
        << Lines();
    QTest::newRow("update2 in another letter case, and privately")
        << QByteArray(":Bob!b@h PRIVMSG #quorvanerun :Update2\r\n"
                      ":Bob!b@h PRIVMSG Host :update2\r\n"
                      ":Bob!b@h PRIVMSG #QUORVANERUN :update2\r\n")
        << QStringList() << Lines();
    QTest::newRow("update2 is answered, once each")
        << QByteArray(":Bob!b@h PRIVMSG #quorvanerun :update2\r\n"
                      ":Bob!b@h PRIVMSG #quorvanerun :update2 and more\r\n")
        << QStringList()
        << Lines{"PRIVMSG #quorvanerun :game Iliad", "PRIVMSG #quorvanerun :game Iliad"};
    QTest::newRow("markup, NULs and invalid UTF-8 in the game channel")
        << raw(":[Br]^!b@h PRIVMSG #Host :<b>hi</b> \xff\r\n"
               ":[Br]^!b@h PRIVMSG #Host :navigate <script>x</script>\r\n"
               ":{x}|`_!b@h PRIVMSG #Host :exit\r\n"
               ":{x}|`_!b@h JOIN :#Host\r\n"
               ":Nul!b@h PRIVMSG #Host :a\0b\r\n"sv)
        << QStringList{QString::fromUtf8("> [Br]^ said: <b>hi</b> \xef\xbf\xbd"),
                       "> [Br]^ is at <script>x</script>", "> {x}|`_ left the game.",
                       "> {x}|`_ joined the game, but hasn't pressed \"I'm ready!\".",
                       QStringLiteral("> Nul said: a") + QChar(0) + u'b'}
        << Lines();
    QTest::newRow("70,000 bytes without a line end")
        << QByteArray(70000, 'r') + ":Bob!b@h PRIVMSG #Host :ready\r\n"
        << QStringList() << Lines();
}

void TestHostileInput::badLinesIntoTheGameWindow()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, logged);
    QFETCH(Lines, answers);

    ScriptedHost host;
    QVERIFY(host.start());
    ModalWatcher dialogs;
    const qsizetype before = logLines(host.copy->gameLog()).size();
    host.server.sendRaw(bytes + GameSentinel);
    QTRY_VERIFY(host.copy->gameLog().endsWith(QStringLiteral("> Sentinel said: sentinel")));

    const QStringList lines = logLines(host.copy->gameLog());
    QCOMPARE(lines.mid(before, lines.size() - before - 1), logged);
    QVERIFY(host.server.waitForLines(HostLines.size() + answers.size()));
    QCOMPARE(host.server.receivedLines(), HostLines + answers);
    QVERIFY(!host.copy->windows->game.Started);
    QCOMPARE(host.copy->gameControl<QLabel>(QStringLiteral("Label2"))->textFormat(), Qt::PlainText);
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestHostileInput::oddNicksAndMarkupOnARealServer()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    ModalWatcher dialogs;
    GameCopy copy(server.host(), server.port(), Base, QStringLiteral("Alice"));
    IrcTestClient odd("[Odd]^"), other("{x}|`_");
    QVERIFY(odd.registerAt(server.host(), server.port()));
    QVERIFY(other.registerAt(server.host(), server.port()));
    QVERIFY(odd.join("#quorvanerun"));
    QVERIFY(other.join("#quorvanerun"));
    QTRY_VERIFY(copy.lobbyLog().endsWith(QStringLiteral("> {x}|`_ logged on.")));

    odd.sendLine("PRIVMSG #quorvanerun :game <i>Tilted</i>");
    for (const QByteArray &request : {"VERSION", "PING 42", "TIME", "FINGER", "CLIENTINFO"}) {
        other.sendLine("PRIVMSG Alice :\x01" + request + "\x01");
        other.sendLine("PRIVMSG #quorvanerun :\x01" + request + "\x01");
    }
    other.sendLine("PRIVMSG #quorvanerun :\x01"
                   "ACTION <b>waves</b>\x01");
    other.sendLine("PRIVMSG #quorvanerun :<u>hi</u>");
    QVERIFY(other.sync());
    QTRY_VERIFY(copy.lobbyLog().endsWith(QStringLiteral("<{x}|`_> <u>hi</u>")));
    QVERIFY(!copy.lobbyLog().contains(QStringLiteral("waves")));
    auto *list = copy.lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("[Odd]^ - <i>Tilted</i>"));

    // Nothing came back to the one who asked.
    QVERIFY(other.sync());
    for (const QByteArray &line : other.lines())
        QVERIFY2(!line.startsWith(":Alice!"), line.constData());

    // Joining the game of the odd nick goes to its channel, and the title
    // shows as it came.
    QVERIFY(odd.join("#[Odd]^"));
    list->setCurrentRow(0);
    copy.lobbyControl<QPushButton>(QStringLiteral("Button2"))->click();
    QVERIFY(odd.waitForLine([](const QByteArray &line) {
        return line.startsWith(":Alice") && line.endsWith(" JOIN :#[Odd]^");
    }) >= 0);
    QTRY_COMPARE(copy.gameControl<QLabel>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("<i>Tilted</i>"));
    QCOMPARE(dialogs.boxes.size(), 0);
}

QTEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
