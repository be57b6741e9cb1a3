/*
 * Sends hostile lines to a lobby and compares its log, its list of games and its replies with
 * exact expectations. Two tests use a scripted server, which can send bytes that a real server
 * would not pass on; the last one repeats the main cases through a real server with two test
 * clients. In the scripted tests, the order of lines on one connection tells when the input has
 * been handled: the last line sent is awaited in the log, and the lines before it are then checked
 * without further waiting.
 */
#include "messaging/vortex.h"
#include "tests/support/eventloopturns.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/scriptedcopy.h"
#include "ui/connectionlog.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

// What strangers can send to the real lobby: bursts of lines, lines that
// break the rules, CTCP requests, markup and odd nicks. Nothing crashes,
// nothing shows as markup, nothing is answered that should not be. The game
// window's side is in tst_hostilegameinput.
class TestHostileInput : public QObject
{
    Q_OBJECT

private slots:
    void burstIntoTheLobby();
    void badLinesIntoTheLobby_data();
    void badLinesIntoTheLobby();
    void oddNicksAndMarkupOnARealServer();
};

namespace {

constexpr int Burst = 100000;
constexpr int BurstTimeoutMs = 300000;

// Ends each row's input; its appearance in the log shows that the bytes before it have been read.
const QByteArray Sentinel = ":Sentinel!s@h PRIVMSG #quorvanerun :sentinel\r\n";

// What the lobby logs on connecting, before anything from others.
const QStringList Opening{ConnectionLog::connecting(QStringLiteral("127.0.0.1")),
                          ConnectionLog::Connected, ConnectionLog::Privacy};

} // namespace

void TestHostileInput::burstIntoTheLobby()
{
    ScriptedCopy lobby;
    QVERIFY(lobby.startLobby());
    ModalWatcher dialogs;

    QByteArray burst;
    for (int i = 0; i < Burst; ++i)
        burst += ":Flood!f@h PRIVMSG #quorvanerun :chat " + QByteArray::number(i) + "\r\n";
    // Counts from just before the sending, so the turns taken while the lobby connected do not
    // hide a blocked event loop.
    EventLoopTurns loop;
    lobby.server.sendRaw(burst);
    const QString last = QStringLiteral("<Flood> chat %1").arg(Burst - 1);
    QTRY_VERIFY_WITH_TIMEOUT(lobby.copy->lobbyLog().endsWith(last), BurstTimeoutMs);

    const QStringList lines = lobby.copy->lobbyLog().split(QLatin1Char('\n'));
    // The log must hold the opening lines and the burst and nothing else, 100003 lines in all. The
    // size is checked first, so that the indexing below stays in range.
    QCOMPARE(lines.size(), Burst + Opening.size());
    QCOMPARE(lines.mid(0, Opening.size()), Opening);
    for (int i = 0; i < Burst; ++i)
        QCOMPARE(lines.at(i + Opening.size()), QStringLiteral("<Flood> chat %1").arg(i));
    QVERIFY2(loop.count() > 10, "the event loop had no turns while the burst was read");
    QCOMPARE(lobby.server.receivedLines(), ScriptedCopy::LobbyLines);
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestHostileInput::badLinesIntoTheLobby_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("games");

    const QByteArray title400(400, 'T');
    // The filler runs straight into Bob's message, so the whole is one overlong line and his text
    // must not surface.
    QTest::newRow("70,000 bytes without a line end")
        << QByteArray(70000, 'x') + ":Bob!b@h PRIVMSG #quorvanerun :swallowed\r\n"
        << QStringList() << QStringList();
    // Here the line end closes the overlong line. Dropping it must stop there, so that the next
    // message is read as usual.
    QTest::newRow("70,000 bytes, then a line end")
        << QByteArray(70000, 'x') + "\r\n:Bob!b@h PRIVMSG #quorvanerun :after\r\n"
        << QStringList{"<Bob> after"} << QStringList();
    // A NUL inside a text or a nick is kept as a character, while a line of nothing but NULs
    // leaves no trace. The expected strings are joined from pieces around QChar(0).
    QTest::newRow("NUL bytes") << QByteArrayLiteral(
        ":Bob!b@h PRIVMSG #quorvanerun :a\0b\r\n\0\0\r\n:B\0b!b@h JOIN :#quorvanerun\r\n")
                               << QStringList{QStringLiteral("<Bob> a") + QChar(0) + u'b',
                                              QStringLiteral("> B") + QChar(0)
                                                  + QStringLiteral("b logged on.")}
                               << QStringList();
    // Read as Windows-1252, byte for byte, as older clients send it (the log
    // gives its no-break space back as a plain one).
    const QByteArray badNick = "B\xff";
    // The last two groups look like UTF-8 but encode a surrogate and a value above U+10FFFF, so a
    // strict decoder refuses them. Byte for byte, \xed\xa0\x80 gives U+00ED, a no-break space and
    // the euro sign, and \x90, which Windows-1252 leaves undefined, stays U+0090.
    const QByteArray badText = "caf\xe9 \xc3\x28 \xed\xa0\x80 \xf4\x90\x80\x80";
    QTest::newRow("invalid UTF-8")
        << ":" + badNick + "!b@h PRIVMSG #quorvanerun :" + badText + "\r\n"
        << QStringList{QStringLiteral("<B\u00ff> caf\u00e9 \u00c3( \u00ed \u20ac "
                                      "\u00f4\u0090\u20ac\u20ac")}
        << QStringList();

    QByteArray ctcp;
    for (const QByteArray request :
         {"VERSION", "PING 1234567890", "TIME", "FINGER", "ACTION waves", "DCC SEND f 1 2 3",
          "DCC CHAT chat 2130706433 6000", "CLIENTINFO", "USERINFO", "SOURCE", "ERRMSG x", "PAGE",
          "AVATAR", "XDCC LIST", "PING"}) {
        // The channel, the nick and a NOTICE to the nick are each tried, which makes 45 lines from
        // 15 requests.
        ctcp += ":Bob!b@h PRIVMSG #quorvanerun :\x01" + request + "\x01\r\n";
        ctcp += ":Bob!b@h PRIVMSG Alice :\x01" + request + "\x01\r\n";
        ctcp += ":Bob!b@h NOTICE Alice :\x01" + request + "\x01\r\n";
    }
    // A request without its closing \x01 must be ignored too, not shown as chat.
    ctcp += ":Bob!b@h PRIVMSG #quorvanerun :\x01VERSION\r\n";
    QTest::newRow("CTCP requests of every kind") << ctcp << QStringList() << QStringList();

    // The advertisement goes to the list of games and not to the log; the chat line goes to the
    // log alone. Both keep their tags and the &amp; as typed.
    QTest::newRow("markup in chat and in a game title")
        << QByteArray(":Evil!e@h PRIVMSG #quorvanerun :game <b>Bold</b><img/src=x>\r\n"
                      ":Evil!e@h PRIVMSG #quorvanerun :<h1>big</h1> <a href='x'>link</a> &amp;\r\n")
        << QStringList{"<Evil> <h1>big</h1> <a href='x'>link</a> &amp;"}
        << QStringList{"Evil - <b>Bold</b><img/src=x>"};
    QTest::newRow("a title of 400 characters")
        << ":Long!l@h PRIVMSG #quorvanerun :game " + title400 + "\r\n"
        << QStringList() << QStringList{QStringLiteral("Long - ") + QString::fromLatin1(title400)};
    // Covers the four ways a nick is shown: in the list, in chat, on logging on and on logging
    // off. The reason given with PART is not logged.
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

    ScriptedCopy lobby;
    QVERIFY(lobby.startLobby());
    ModalWatcher dialogs;
    lobby.server.sendRaw(bytes + Sentinel);
    QTRY_VERIFY(lobby.copy->lobbyLog().endsWith(QStringLiteral("<Sentinel> sentinel")));

    // Shown as sent: a log that took markup for markup would lose the tags.
    const QStringList lines = lobby.copy->lobbyLog().split(QLatin1Char('\n'));
    // Cuts off the three opening lines and the sentinel: of 5 lines, just the one at index 3 is
    // compared.
    QCOMPARE(lines.mid(Opening.size(), lines.size() - Opening.size() - 1), logged);
    const auto *list = lobby.copy->lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries << list->item(row)->text();
    QCOMPARE(entries, games);
    // No row may draw a reply, so the server has no more than the lobby sent on connecting.
    QCOMPARE(lobby.server.receivedLines(), ScriptedCopy::LobbyLines);
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestHostileInput::oddNicksAndMarkupOnARealServer()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    ModalWatcher dialogs;
    GameCopy copy(server.host(), server.port(), UnreachableWiki, QStringLiteral("Alice"));
    IrcTestClient odd("[Odd]^"), other("{x}|`_");
    QVERIFY(odd.registerAt(server.host(), server.port()));
    QVERIFY(other.registerAt(server.host(), server.port()));
    QVERIFY(odd.join("#quorvanerun"));
    QVERIFY(other.join("#quorvanerun"));
    // Once the copy logs this join it is in the channel itself, and receives what is sent there
    // from now on.
    QTRY_VERIFY(copy.lobbyLog().endsWith(QStringLiteral("> {x}|`_ logged on.")));

    odd.sendLine("PRIVMSG #quorvanerun :game <i>Tilted</i>");
    for (const QByteArray request : {"VERSION", "PING 42", "TIME", "FINGER", "CLIENTINFO"}) {
        other.sendLine("PRIVMSG Alice :\x01" + request + "\x01");
        other.sendLine("PRIVMSG #quorvanerun :\x01" + request + "\x01");
    }
    // The literal is split because a hex escape takes in every hex digit that follows:
    // "\x01ACTION" would be read as \x01AC and then "TION".
    other.sendLine("PRIVMSG #quorvanerun :\x01"
                   "ACTION <b>waves</b>\x01");
    other.sendLine("PRIVMSG #quorvanerun :<u>hi</u>");
    QVERIFY(other.sync());
    QTRY_VERIFY(copy.lobbyLog().endsWith(QStringLiteral("<{x}|`_> <u>hi</u>")));
    // The later chat line from the same client is already in the log, so the ACTION before it has
    // been handled and was not shown.
    QVERIFY(!copy.lobbyLog().contains(QStringLiteral("waves")));
    auto *list = copy.lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("[Odd]^ - <i>Tilted</i>"));

    // Nothing came back to the one who asked. Alice's "update2", and the
    // secret mode that Alice sets on the lobby channel that it made, may
    // reach it when the server handles Alice's lines after the other's join.
    QVERIFY(other.sync());
    // Lines from the server or from the other client pass; of those from Alice, just the two named
    // above are allowed, so a CTCP reply would fail here.
    for (const QByteArray &line : other.lines())
        QVERIFY2(!line.startsWith(":Alice!") || line.endsWith(" PRIVMSG #quorvanerun :update2")
                     || line.endsWith(" MODE #quorvanerun +s"),
                 line.constData());

    QCOMPARE(dialogs.boxes.size(), 0);
}

QTEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
