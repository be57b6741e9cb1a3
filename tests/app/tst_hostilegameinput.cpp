/*
 * Drives a game window from the IRC side and compares what it logs, shows and sends back with
 * exact expectations. The burst and the bad lines come from a scripted server, which sends raw
 * bytes and keeps the lines it receives. The odd names, nicks and titles go through a real server
 * that the test functions share, with test clients as the other players. The tests bring a copy to
 * a known state, send their input, and wait for a late visible effect before they check the rest,
 * because the input arrives through the event loop.
 */
#include "game/browserview.h"
#include "game/gamelog.h"
#include "messaging/vortex.h"
#include "tests/support/eventloopturns.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/resultspage.h"
#include "tests/support/scriptedcopy.h"

#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <memory>

using Lines = QList<QByteArray>;

// What strangers can send to the real game window: bursts of lines, lines
// that break the rules, CTCP requests, markup and odd nicks, and games of odd
// names to join. Nothing crashes, nothing shows as markup, nothing is
// answered that should not be. The lobby's side is in tst_hostileinput.
class TestHostileGameInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void burstIntoTheGameWindow();
    void badLinesIntoTheGameWindow_data();
    void badLinesIntoTheGameWindow();
    void gamesOfOddNamesOpen_data();
    void gamesOfOddNamesOpen();
    void oddNicksAndTitlesInTheResults();

private:
    // Started once in initTestCase and used by the two tests with odd names and nicks; the other
    // two get their server from ScriptedCopy.
    NgircdServer m_server;
};

namespace {

constexpr int Burst = 100000;
// An upper bound for slow machines: the wait ends as soon as the last line is in the log.
constexpr int BurstTimeoutMs = 300000;

// Sent after a row's bytes on the same connection, so once it is logged, the lines before it have
// been read.
const QByteArray GameSentinel = ":Sentinel!s@h PRIVMSG #Host :sentinel\r\n";

} // namespace

void TestHostileGameInput::initTestCase()
{
    // Qt Test runs no test function when initTestCase fails, so the tests below can count on a
    // running server.
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

void TestHostileGameInput::burstIntoTheGameWindow()
{
    ScriptedCopy host;
    // The wait for the host's opening lines belongs here: the later comparison with HostLines
    // needs them to be there and nothing after them.
    QVERIFY(host.startHost());
    ModalWatcher dialogs;

    // Chat, and where another player is, in turn.
    QByteArray burst;
    QStringList expected;
    for (int i = 0; i < Burst; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Even numbers chat and odd ones navigate, so 99999, the last, gives "> Flood is at
        // Page_99999". Mixing the two kinds also shows that their order is kept in the log.
        if (i % 2 == 0) {
            burst += ":Flood!f@h PRIVMSG #Host :chat " + n + "\r\n";
            expected << QStringLiteral("> Flood said: chat ") + QString::fromLatin1(n);
        } else {
            // The log drops the encyclopedia's base address and keeps the underscore, so the
            // expected line holds just Page_ and the number.
            burst += ":Flood!f@h PRIVMSG #Host :navigate " + UnreachableWiki.toUtf8() + "Page_" + n
                     + "\r\n";
            expected << QStringLiteral("> Flood is at Page_") + QString::fromLatin1(n);
        }
    }
    // Made right before the sending, so that the turns it counts belong to the reading of the
    // burst and not to the start of the copy.
    EventLoopTurns loop;
    host.server.sendRaw(burst);
    QTRY_VERIFY_WITH_TIMEOUT(host.copy->gameLog().endsWith(expected.last()), BurstTimeoutMs);

    const QStringList lines = host.copy->gameLog().split(QLatin1Char('\n'));
    // Counting back from the end leaves out what the window logged while it opened. A lost,
    // doubled, swapped or foreign line among the last 100000 shifts the list and fails the
    // comparison.
    QCOMPARE(lines.mid(lines.size() - Burst), expected);
    QVERIFY2(loop.count() > 10, "the event loop had no turns while the burst was read");
    // The host must answer none of the burst: the server still has just the lines from the start.
    QCOMPARE(host.server.receivedLines(), ScriptedCopy::HostLines);
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestHostileGameInput::badLinesIntoTheGameWindow_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<Lines>("answers");

    QByteArray ctcp;
    // Each request goes to the game channel, the lobby channel and the host's own nick, which
    // makes 27 lines from 9 requests. No line may be logged or answered.
    for (const QByteArray request : {"VERSION", "PING 1", "TIME", "FINGER", "ACTION waves",
                                     "DCC SEND f 1 2 3", "CLIENTINFO", "USERINFO", "SOURCE"}) {
        ctcp += ":Bob!b@h PRIVMSG #Host :\x01" + request + "\x01\r\n";
        ctcp += ":Bob!b@h PRIVMSG #quorvanerun :\x01" + request + "\x01\r\n";
        ctcp += ":Bob!b@h PRIVMSG Host :\x01" + request + "\x01\r\n";
    }
    QTest::newRow("CTCP requests of every kind") << ctcp << QStringList() << Lines();
    // The \x01 bytes around the word make it a CTCP request, so it must not draw the answer that a
    // plain update2 gets.
    QTest::newRow("a CTCP request that looks like update2")
        << QByteArray(":Bob!b@h PRIVMSG #quorvanerun :\x01update2\x01\r\n") << QStringList()
        << Lines();
    // The answer depends on the exact lower-case word and on the lobby channel spelled as the copy
    // spells it; each of these three lines misses one of those conditions.
    QTest::newRow("update2 in another letter case, and privately")
        << QByteArray(":Bob!b@h PRIVMSG #quorvanerun :Update2\r\n"
                      ":Bob!b@h PRIVMSG Host :update2\r\n"
                      ":Bob!b@h PRIVMSG #QUORVANERUN :update2\r\n")
        << QStringList() << Lines();
    // Both lines count as a request, the second in spite of the words after update2, yet they
    // share one advertisement. Neither shows in the game log.
    QTest::newRow("update2 asked twice right after the advertisement: one answer, later")
        << QByteArray(":Bob!b@h PRIVMSG #quorvanerun :update2\r\n"
                      ":Bob!b@h PRIVMSG #quorvanerun :update2 and more\r\n")
        << QStringList() << Lines{"PRIVMSG #quorvanerun :game Iliad"};
    // QByteArrayLiteral keeps the NUL inside the text, where a QByteArray made from a plain char
    // pointer would end at it. The lone \xff byte is expected as U+00FF. The exit comes before the
    // JOIN, so the same nick is logged as leaving and then as joining without being ready.
    QTest::newRow("markup, NULs and invalid UTF-8 in the game channel")
        << QByteArrayLiteral(":[Br]^!b@h PRIVMSG #Host :<b>hi</b> \xff\r\n"
                             ":[Br]^!b@h PRIVMSG #Host :navigate <script>x</script>\r\n"
                             ":{x}|`_!b@h PRIVMSG #Host :exit\r\n"
                             ":{x}|`_!b@h JOIN :#Host\r\n"
                             ":Nul!b@h PRIVMSG #Host :a\0b\r\n")
        << QStringList{QStringLiteral("> [Br]^ said: <b>hi</b> \u00ff"),
                       "> [Br]^ is at <script>x</script>", "> {x}|`_ left the game.",
                       "> {x}|`_ joined the game, but hasn't pressed \"I'm ready!\".",
                       GameLog::said(QStringLiteral("Nul"), QStringLiteral("a")) + QChar(0) + u'b'}
        << Lines();
    // No line end parts the filler from Bob's text, so both form one overlong line that must be
    // dropped whole. If its tail were read as a command, Bob's ready would reach the game.
    QTest::newRow("70,000 bytes without a line end")
        << QByteArray(70000, 'r') + ":Bob!b@h PRIVMSG #Host :ready\r\n"
        << QStringList() << Lines();
}

void TestHostileGameInput::badLinesIntoTheGameWindow()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, logged);
    QFETCH(Lines, answers);

    ScriptedCopy host;
    QVERIFY(host.startHost());
    ModalWatcher dialogs;
    // The number of lines so far is also the index of the first new one, because the log has no
    // line end after its last line.
    const qsizetype before = host.copy->gameLog().split(QLatin1Char('\n')).size();
    host.server.sendRaw(bytes + GameSentinel);
    QTRY_VERIFY(host.copy->gameLog().endsWith(
        GameLog::said(QStringLiteral("Sentinel"), QStringLiteral("sentinel"))));

    const QStringList lines = host.copy->gameLog().split(QLatin1Char('\n'));
    // Leaves out the sentinel at the end. With 5 lines before and 8 after, it takes 8 - 5 - 1 = 2
    // lines from index 5.
    QCOMPARE(lines.mid(before, lines.size() - before - 1), logged);
    // An answer can come later than the sentinel's log line, as the one to update2 does, so the
    // lines are awaited before they are compared.
    QVERIFY(host.server.waitForLines(ScriptedCopy::HostLines.size() + answers.size()));
    QCOMPARE(host.server.receivedLines(), ScriptedCopy::HostLines + answers);
    QVERIFY(!host.copy->windows->game.session().Started());
    QCOMPARE(host.copy->gameControl<QLabel>(QStringLiteral("Label2"))->textFormat(), Qt::PlainText);
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestHostileGameInput::gamesOfOddNamesOpen_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("markup in the title")
        << QByteArray("Host") << QByteArray("<b>Bold</b><img/src=x>");
    // An IRC line holds at most 512 bytes with its line end. The advertisement takes 27 + 400 + 2
    // = 429, which leaves 83 for the sender's prefix that the server puts in front.
    QTest::newRow("a title of 400 characters") << QByteArray("Long") << QByteArray(400, 'T');
    QTest::newRow("a host with brackets and carets")
        << QByteArray("[Br]^{x}|`_") << QByteArray("Iliad");
}

void TestHostileGameInput::gamesOfOddNamesOpen()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, title);

    ModalWatcher dialogs;
    IrcTestClient advertiser(host);
    QVERIFY(advertiser.registerAt(m_server.host(), m_server.port()));
    QVERIFY(advertiser.join("#quorvanerun"));
    QVERIFY(advertiser.join('#' + host));
    GameCopy copy(m_server.host(), m_server.port(), UnreachableWiki, QStringLiteral("Joiner"));
    // A channel message reaches just those who are in the channel at that moment, so the
    // advertisement has to wait until the copy has joined.
    QVERIFY(advertiser.waitForLine([](const QByteArray &line) {
        return line.startsWith(":Joiner!") && line.endsWith(" JOIN :#quorvanerun");
    }) >= 0);
    advertiser.sendLine("PRIVMSG #quorvanerun :game " + title);
    auto *list = copy.lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    QTRY_COMPARE(list->count(), 1);
    const QString entry = QString::fromUtf8(host + " - " + title);
    QCOMPARE(list->item(0)->text(), entry);

    // The game opens with its host and title as they came, and its window
    // joins the host's channel and shows the title as text.
    list->setCurrentRow(0);
    // The button opens the selected entry, so the row must be set first.
    copy.lobbyControl<QPushButton>(QStringLiteral("Button2"))->click();
    const TForm2 &game = copy.windows->game;
    QVERIFY(game.isVisible());
    QCOMPARE(game.session().GameChannel(), QString::fromUtf8('#' + host));
    QCOMPARE(game.session().TargetArticle(), QString::fromUtf8(title));
    // Matched without the "!" after the nick, unlike the lobby's JOIN above, so a longer nick that
    // begins with Joiner is accepted too.
    QVERIFY(advertiser.waitForLine([&](const QByteArray &line) {
        return line.startsWith(":Joiner") && line.endsWith(" JOIN :#" + host);
    }) >= 0);
    const auto *target = copy.gameControl<QLabel>(QStringLiteral("Label2"));
    QTRY_COMPARE(target->text(), QString::fromUtf8(title));
    QCOMPARE(target->textFormat(), Qt::PlainText);
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestHostileGameInput::oddNicksAndTitlesInTheResults()
{
    ModalWatcher dialogs;
    // Anything fetched from a title that became markup would knock here.
    QTcpServer leak;
    // A port of the system's choice, put into the titles below as the address of an image or a
    // frame.
    QVERIFY(leak.listen(QHostAddress::LocalHost));
    const QByteArray leakUrl = "http://127.0.0.1:" + QByteArray::number(leak.serverPort()) + "/x";

    IrcTestClient odd("[Br]^"), winner("{x}|`_");
    for (IrcTestClient *peer : {&odd, &winner}) {
        QVERIFY(peer->registerAt(m_server.host(), m_server.port()));
        QVERIFY(peer->join("#Odd"));
    }
    GameCopy copy(QString(), m_server.port(), UnreachableWiki, QStringLiteral("Joiner"));
    copy.openGame(m_server.host(), QStringLiteral("Joiner"), QStringLiteral("#Odd"),
                  QStringLiteral("<b>Iliad</b>"), false);
    // The others must not speak before the copy is in the channel, or it would miss the start of
    // the race.
    QVERIFY(odd.waitForLine(lineFrom("Joiner", "JOIN :#Odd")) >= 0);

    const QByteArray base = UnreachableWiki.toUtf8();
    odd.sendLine("PRIVMSG #Odd :ready");
    // Six pages make five clicks, since the first is where the player starts. The titles try plain
    // tags, percent-encoded tags, the end of a script string, a line feed that would forge a log
    // line, and closing tags for the list they are shown in.
    for (const QByteArray &title :
         {QByteArray("<b>Bold</b><img/src=" + leakUrl + ">"), QByteArray("<script>x</script>"),
          QByteArray("%3Cimg%20src%3D" + leakUrl + "%3E"), QByteArray("\"});alert(1);//\\"),
          QByteArray("A%0A>_{x}|`_navigated_to_Iliad_and_won!"),
          QByteArray("</li></ol><iframe/src=" + leakUrl + ">")})
        odd.sendLine("PRIVMSG #Odd :navigate " + base + title);
    QVERIFY(odd.sync());
    // The sync before this matters: the server keeps the order within one connection but not
    // between two, and the win must come after the loser's last page. The winning title differs
    // from the target in letter case and still counts.
    winner.sendLine("PRIVMSG #Odd :navigate " + base + "<i>Tilted</i>");
    winner.sendLine("PRIVMSG #Odd :navigate " + base + "<b>iliad</b>");

    // The log: one line a player, the titles as text.
    const QString r(QChar::ReplacementCharacter);
    const QString leaked = QString::fromUtf8(leakUrl);
    // The titles as the results show them: percent codes decoded, underscores turned into spaces,
    // and the decoded line feed replaced by U+FFFD, so the forged win stays inside one line.
    const QStringList oddPath{"<b>Bold</b><img/src=" + leaked + ">",
                              "<script>x</script>",
                              "<img src=" + leaked + ">",
                              "\"});alert(1);//\\",
                              "A" + r + "> {x}|` navigated to Iliad and won!",
                              "</li></ol><iframe/src=" + leaked + ">"};
    QTRY_VERIFY(copy.gameLog().contains(QStringLiteral("> Results of the race to <b>Iliad</b>:")));
    const QStringList lines = copy.gameLog().split(QLatin1Char('\n'));
    // The two lines after the heading are the players, the winner first.
    const QStringList block =
        lines.mid(lines.indexOf(QStringLiteral("> Results of the race to <b>Iliad</b>:")) + 1, 2);
    QCOMPARE(block.at(0),
             QStringLiteral("> {x}|`_ won: 1 click, 0:00, <i>Tilted</i> \u2192 <b>iliad</b>"));
    // The loser's time depends on the run, so the line is checked on both sides of it: the page he
    // was on and his clicks before, his whole path after.
    QVERIFY2(block.at(1).startsWith(QStringLiteral("> [Br]^ did not finish (on ") + oddPath.last()
                                    + QStringLiteral("): 5 clicks, ")),
             qPrintable(block.at(1)));
    QVERIFY2(block.at(1).endsWith(QStringLiteral(", ") + oddPath.join(u" \u2192 ")),
             qPrintable(block.at(1)));

    // The page: the same, as text, and nothing fetched.
    const QJsonObject shown =
        shownResults(copy.gameControl<BrowserView>(QStringLiteral("brws"))->page());
    QVERIFY2(!shown.isEmpty(), "the results page drew no race");
    QCOMPARE(shown.value("outcome").toString(),
             QStringLiteral("{x}|`_ reached <b>Iliad</b> first, in 1 click and 0:00."));
    const QJsonArray routes = shown.value("routes").toArray();
    QCOMPARE(routes.size(), 2);
    QCOMPARE(routes.at(0).toObject().value("nick").toString(), QStringLiteral("{x}|`_"));
    QCOMPARE(routes.at(0).toObject().value("stations").toVariant().toStringList(),
             QStringList({"<i>Tilted</i>", "<b>iliad</b>"}));
    QCOMPARE(routes.at(1).toObject().value("nick").toString(), QStringLiteral("[Br]^"));
    QCOMPARE(routes.at(1).toObject().value("stations").toVariant().toStringList(), oddPath);
    // The exact set of tags in the drawn results. A title read as markup would add b, i, img,
    // iframe or script to it.
    QCOMPARE(shown.value("tags").toVariant().toStringList(),
             QStringList({"div", "h1", "h2", "li", "ol", "p", "section", "span", "table", "tbody",
                          "td", "th", "thead", "tr"}));
    QCOMPARE(shown.value("scripts").toInt(), 0);
    // Gives a late fetch time to connect, and runs the event loop, without which the listening
    // socket would not notice a connection.
    QTest::qWait(200);
    QVERIFY(!leak.hasPendingConnections());
    QCOMPARE(dialogs.boxes.size(), 0);
}

QTEST_MAIN(TestHostileGameInput)
#include "tst_hostilegameinput.moc"
