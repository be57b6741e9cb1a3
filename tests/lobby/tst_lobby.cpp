/*
 * Drives the application's lobby window from outside and checks what it shows, saves and sends.
 * Most tests run copies of the application against one real ngircd, with plain IRC clients playing
 * the other people in the channel; where exact server replies matter, a scripted server stands in
 * for it. A watcher client joins the lobby channel before a test makes its copies, so what they
 * send there can be searched by line index. Messages cross the network, so arriving effects are
 * polled for with the QTRY macros, while plain checks cover what must be done by the time a click
 * returns.
 */
#include "game/gamelog.h"
#include "messaging/vortex.h"
#include "pastraces/pastraceswindow.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/scriptedcopy.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"
#include "ui/connectionlog.h"
#include "ui/tumvalidedit.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

namespace {

// The tests on a scripted server write this channel out inside their raw lines, so a change of
// name has to be made there as well.
const QByteArray Lobby = "#quorvanerun";

} // namespace

// QtTest calls the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows of the test with the same name. The server lives for the whole run; the
// watcher and the copies are made anew for a test or a row.
class TestLobby : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectsJoinsAndAsksForGames();
    void userCountShowsWhole();
    void gameListFollowsTheLobbyChannel();
    void entriesFollowTheirHostsNick();
    void presenceLines();
    void chatGoesOutAsTyped();
    void refusedNickGetsDigits();
    void refreshEmptiesTheListAndCoolsDown();
    void createGameHandsOverToTheGameWindow();
    void createGameTarget_data();
    void createGameTarget();
    void createGameAsksTheEncyclopedia_data();
    void createGameAsksTheEncyclopedia();
    void nothingHappensWithoutNameOrTarget_data();
    void nothingHappensWithoutNameOrTarget();
    void savedIntegerNickIsUsedAsDigits();
    void closingQuitsAndSavesTheNick();
    void storeErrorStopsCreateGameAtTheSave();
    void storeErrorKeepsTheLobbyOpen();
    void networkTextIsNeverMarkup();
    void withdrawnGameLeavesNothingPicked();
    void tabMovesOnThroughTheChat();
    void olderClientsTextListsAndJoins();
    void joiningHandsTheStartOver_data();
    void joiningHandsTheStartOver();
    void entriesComparedAsTheServerComparesNames_data();
    void entriesComparedAsTheServerComparesNames();
    void enterInTheTargetPressesGo();
    void keysJoinAListedGame_data();
    void keysJoinAListedGame();
    void controlsHaveAccessibleNames_data();
    void controlsHaveAccessibleNames();
    void pastRacesOpensWhenAsked();

private:
    // The pointer returned belongs to m_copies and is good until cleanup() runs. With online false
    // the copy is given an empty server host, for tests that need no lobby traffic.
    GameCopy *newCopy(const QString &savedNick = QString(), bool online = true);

    // Shared by all tests, so a nick still held by one client is refused to the next;
    // refusedNickGetsDigits() relies on just that.
    NgircdServer m_server;
    std::unique_ptr<IrcTestClient> m_watcher;
    // Held through unique_ptr so that a GameCopy keeps its address when the vector grows and the
    // pointers that newCopy() gave out stay good.
    std::vector<std::unique_ptr<GameCopy>> m_copies;
};

// When this fails, QtTest runs none of the tests, and the server's own output is printed as the
// reason.
void TestLobby::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

// Runs before each test and again before each row of a test with data. Joining here, ahead of any
// copy, lets the watcher see a copy's JOIN and its first message to the channel.
void TestLobby::init()
{
    // Static, so the number goes on from test to test: watcher1, watcher2 and so on. A new watcher
    // then never has to wait for the server to give up the nick of the one before.
    static int round = 0;
    m_watcher = std::make_unique<IrcTestClient>("watcher" + QByteArray::number(++round));
    QVERIFY(m_watcher->registerAt(m_server.host(), m_server.port()));
    QVERIFY(m_watcher->join(Lobby));
}

// QtTest calls this after a failed test too, so the copies of a test that stopped half way do not
// stay on the shared server and take nicks from the next one.
void TestLobby::cleanup()
{
    m_copies.clear();
    m_watcher.reset();
}

// UnreachableWiki stands for an encyclopedia that gives no answer, so a hosted game keeps its
// target as typed, with only the blanks changed. A test that needs answers makes its own GameCopy.
GameCopy *TestLobby::newCopy(const QString &savedNick, bool online)
{
    m_copies.push_back(std::make_unique<GameCopy>(online ? m_server.host() : QString(),
                                                  m_server.port(), UnreachableWiki, savedNick));
    return m_copies.back().get();
}

void TestLobby::connectsJoinsAndAsksForGames()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    QCOMPARE(copy->lobbyControl<TumValidEdit>(QStringLiteral("umValidEdit1"))->text(),
             QStringLiteral("Alice"));
    // waitForLine() gives the index of the line found, or -1 when none came, hence the comparison
    // with 0. The index can serve as the starting point of a later search.
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "JOIN :" + Lobby)) >= 0);
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :update2")) >= 0);
    QTRY_VERIFY(copy->lobbyLog().contains(ConnectionLog::Connected));
    // ngircd's 251 reads "There are 2 users and 0 services on 1 servers":
    // word 8 is the number of services.
    QTRY_COMPARE(copy->lobbyControl<QLabel>(QStringLiteral("Label4"))->text(), QStringLiteral("0"));
}

// Uses a scripted 251 reply because the test needs a number of three digits, which the real server
// would not report here.
void TestLobby::userCountShowsWhole()
{
    ScriptedCopy lobby;
    QVERIFY(lobby.startLobby());
    // Words are counted from 0 and include the prefix: ":irc.test" is 0, "251" is 1, "Alice" is 2,
    // ":There" is 3, "9" is 5 and "123" is 8. The label therefore shows 123 and not 9.
    lobby.server.send({":irc.test 251 Alice :There are 9 users and 123 invisible on 1 servers"});
    auto *count = lobby.copy->lobbyControl<QLabel>(QStringLiteral("Label4"));
    QTRY_COMPARE(count->text(), QStringLiteral("123"));
    // The label keeps the room it was made with, not the room of the "?" it
    // showed first.
    QVERIFY(count->width() >= count->sizeHint().width());
    // sizeHint() is what the present text needs, so a label smaller than that would cut the number
    // off.
    QVERIFY(count->height() >= count->sizeHint().height());
}

// Checks how "game" and "gameexit" messages change the list, then that other messages end up in
// the log or nowhere, leaving the list alone.
void TestLobby::gameListFollowsTheLobbyChannel()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    IrcTestClient host("Host"), other("Other");
    QVERIFY(host.registerAt(m_server.host(), m_server.port()));
    QVERIFY(other.registerAt(m_server.host(), m_server.port()));
    QVERIFY(host.join(Lobby));
    QVERIFY(other.join(Lobby));
    // Other joins last. Waiting until the copy has logged this keeps the first advertisement from
    // going out before the copy can hear it.
    QTRY_VERIFY(copy->lobbyLog().contains(QStringLiteral("> Other logged on.")));

    struct Step
    {
        IrcTestClient *sender;
        QByteArray text;
        QStringList entries;
    };
    // Only the first word after "game" is the target, and its case is ignored when looking for an
    // entry already there: "ILIAD" adds nothing to Host's "Iliad". The sender counts too, so Other
    // may list Iliad as well, and Host's "gameexit iliad" removes Host's entry only. A bare "game"
    // makes an entry with an empty target.
    const QList<Step> steps{
        {&host, "game Iliad", {"Host - Iliad"}},
        {&host, "game ILIAD", {"Host - Iliad"}},
        {&other, "game Iliad and more words", {"Host - Iliad", "Other - Iliad"}},
        {&other, "game", {"Host - Iliad", "Other - Iliad", "Other - "}},
        {&host, "gameexit iliad", {"Other - Iliad", "Other - "}},
        {&host, "gameexit Chair", {"Other - Iliad", "Other - "}},
        {&other, "gameexit Iliad trailing", {"Other - "}},
    };
    // The lists build on one another. An entry wrongly added or dropped in a step that expects no
    // change therefore still makes a later step fail.
    for (const Step &step : steps) {
        step.sender->sendLine("PRIVMSG " + Lobby + " :" + step.text);
        QVERIFY(step.sender->sync());
        QTRY_COMPARE(copy->gameListEntries(), step.entries);
    }

    // Three messages that must leave the list alone. "update2" is not logged at all. "Game" with a
    // capital is not the command, so it is logged as chat.
    host.sendLine("PRIVMSG " + Lobby + " :update2");
    host.sendLine("PRIVMSG " + Lobby + " :Game Rammstein");
    host.sendLine("PRIVMSG " + Lobby + " :  hello there");
    QVERIFY(host.sync());
    // The log puts one blank after "<Host>" and the message brings two of its own, which makes
    // three. This was the last message sent, so once it shows, the two before it have been handled
    // and the check that "update2" is missing means something.
    QTRY_VERIFY(copy->lobbyLog().endsWith(QStringLiteral("<Host>   hello there")));
    QVERIFY(copy->lobbyLog().contains(QStringLiteral("<Host> Game Rammstein\n")));
    QVERIFY(!copy->lobbyLog().contains(QStringLiteral("update2")));
    QCOMPARE(copy->gameListEntries(), QStringList{"Other - "});
}

// A host that changes its nick keeps its entry; one that comes back to its
// nick from another, whose game was listed under both, is listed once.
void TestLobby::entriesFollowTheirHostsNick()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    IrcTestClient host("Host"), other("Other"), stopGap("Stopgap");
    for (IrcTestClient *client : {&host, &other, &stopGap}) {
        QVERIFY(client->registerAt(m_server.host(), m_server.port()));
        QVERIFY(client->join(Lobby));
    }
    // Stopgap is the last to join, so its line in the log shows that the copy is in the channel
    // and ready for the first step.
    QTRY_VERIFY(copy->lobbyLog().contains(QStringLiteral("> Stopgap logged on.")));

    struct Step
    {
        IrcTestClient *sender;
        QByteArray line;
        QStringList entries;
    };
    // A nick change rewrites the entry in place. Host's QUIT with "Ping timeout" leaves its entry
    // standing. When Stopgap then becomes "hoster", its own Iliad entry would equal "Hoster -
    // Iliad" but for case, so the two become one and the older spelling stays.
    const QList<Step> steps{
        {&host, "PRIVMSG " + Lobby + " :game Iliad", {"Host - Iliad"}},
        {&other, "PRIVMSG " + Lobby + " :game Chair", {"Host - Iliad", "Other - Chair"}},
        {&host, "NICK Hoster", {"Hoster - Iliad", "Other - Chair"}},
        {&stopGap,
         "PRIVMSG " + Lobby + " :game Iliad",
         {"Hoster - Iliad", "Other - Chair", "Stopgap - Iliad"}},
        {&host, "QUIT :Ping timeout", {"Hoster - Iliad", "Other - Chair", "Stopgap - Iliad"}},
        {&stopGap, "NICK hoster", {"Hoster - Iliad", "Other - Chair"}},
        {&other, "NICK Other2", {"Hoster - Iliad", "Other2 - Chair"}},
    };
    for (const Step &step : steps) {
        step.sender->sendLine(step.line);
        // Synced through Other whoever sent the line, because Host has no connection left after
        // its QUIT in the fifth step.
        QVERIFY(other.sync());
        QTRY_COMPARE(copy->gameListEntries(), step.entries);
    }
    auto *list = copy->lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    // Row 1 is "Other2 - Chair". The game's channel is "#" and the host's nick, so joining must
    // use the new nick; "#Other" would be a channel where no host waits.
    list->setCurrentRow(1);
    copy->lobbyControl<QPushButton>(QStringLiteral("Button2"))->click();
    QCOMPARE(copy->windows->game.session().GameChannel(), QStringLiteral("#Other2"));
}

// Leaving the channel and leaving the server give the same line, "logged off". The on and off
// lines alternate, so endsWith() cannot be satisfied by a line from an earlier step.
void TestLobby::presenceLines()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    // Bob's arrival is announced only to those already in the channel, so Alice has to be there
    // first.
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "JOIN")) >= 0);
    IrcTestClient bob("Bob");
    QVERIFY(bob.registerAt(m_server.host(), m_server.port()));
    QVERIFY(bob.join(Lobby));
    QTRY_VERIFY(copy->lobbyLog().endsWith(QStringLiteral("> Bob logged on.")));
    bob.sendLine("PART " + Lobby + " :bye");
    QTRY_VERIFY(copy->lobbyLog().endsWith(QStringLiteral("> Bob logged off.")));
    QVERIFY(bob.join(Lobby));
    QTRY_VERIFY(copy->lobbyLog().endsWith(QStringLiteral("> Bob logged on.")));
    bob.sendLine("QUIT :gone");
    QTRY_VERIFY(copy->lobbyLog().endsWith(QStringLiteral("> Bob logged off.")));
}

void TestLobby::chatGoesOutAsTyped()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    // This is the message sent on joining. Waiting for it keeps it apart from the chat that
    // follows and shows that the copy can send.
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :update2")) >= 0);
    auto *input = copy->lobbyControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    QCOMPARE(input->toPlainText(),
             QStringLiteral("Type your message here and press ENTER to send..."));

    // The hint is real text in the field and the first click clears it; typing without that click
    // would add to the hint. The click goes to the viewport because a scroll area gets its mouse
    // events there.
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QCOMPARE(input->toPlainText(), QString());
    QTest::keyClicks(input, QStringLiteral("hi  all"));
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(input->toPlainText(), QString());
    // Told once it has left, which may take a moment right after connecting.
    QTRY_VERIFY(copy->lobbyLog().endsWith(ConnectionLog::YouSaid + QStringLiteral("hi  all")));
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :hi  all")) >= 0);

    // Pasted line breaks never start a command of their own.
    input->setPlainText(QStringLiteral("first\nJOIN #elsewhere"));
    // The keypad's Enter sends just as Return does above. The field holds two lines, and each goes
    // out as a PRIVMSG of its own.
    QTest::keyClick(input, Qt::Key_Enter);
    const qsizetype first =
        m_watcher->waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :first"));
    QVERIFY(first >= 0);
    // The search starts at the first line's index and must end beyond it, which also proves that
    // the lines went out in the order they were typed.
    QVERIFY(
        m_watcher->waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :JOIN #elsewhere"), first)
        > first);
    // A client outside the channel asks who is in #elsewhere. If the second line had gone out as a
    // command, Alice would be named in the answer.
    IrcTestClient elsewhere("Elsewhere");
    QVERIFY(elsewhere.registerAt(m_server.host(), m_server.port()));
    elsewhere.sendLine("NAMES #elsewhere");
    QVERIFY(elsewhere.sync());
    for (const QByteArray &line : elsewhere.lines())
        QVERIFY2(!line.contains("Alice"), line.constData());
}

void TestLobby::refusedNickGetsDigits()
{
    IrcTestClient holder("Bob");
    QVERIFY(holder.registerAt(m_server.host(), m_server.port()));
    GameCopy *copy = newCopy(QStringLiteral("Bob"));
    auto *name = copy->lobbyControl<TumValidEdit>(QStringLiteral("umValidEdit1"));
    // The server refuses "Bob" while the holder has it, so the copy adds one to four digits, as in
    // "Bob7" or "Bob4711", and puts the new name in the field.
    QTRY_VERIFY(QRegularExpression(QStringLiteral("^Bob\\d{1,4}$")).match(name->text()).hasMatch());
    // The digits are not known beforehand, so the nick to look for on the channel is read from the
    // field.
    const QByteArray nick = name->text().toUtf8();
    QVERIFY(m_watcher->waitForLine(lineFrom(nick, "JOIN :" + Lobby)) >= 0);
    QCOMPARE(copy->windows->lobby.Vortex1->IrcOptions.MyNick, name->text());
}

// The refresh button empties the list, asks the channel for games again and stays disabled until
// the timer ticks.
void TestLobby::refreshEmptiesTheListAndCoolsDown()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :update2")) >= 0);
    m_watcher->sendLine("PRIVMSG " + Lobby + " :game Chair");
    QTRY_COMPARE(copy->gameListEntries().size(), 1);

    auto *timer = copy->lobbyControl<QTimer>(QStringLiteral("Timer1"));
    QCOMPARE(timer->interval(), 10000);
    QVERIFY(!timer->isActive());
    // The real interval is checked first and then shortened, so that the test need not sit through
    // the ten seconds.
    timer->setInterval(50);
    auto *refresh = copy->lobbyControl<QPushButton>(QStringLiteral("Button1"));
    // The copy already sent one "update2" on joining. Searching only from this index makes sure
    // that the line found is the one caused by the click.
    const qsizetype before = m_watcher->lines().size();
    refresh->click();
    // Checked without polling: the list is emptied and the button disabled before click() returns,
    // so a second press cannot slip in.
    QCOMPARE(copy->gameListEntries(), QStringList());
    QVERIFY(!refresh->isEnabled());
    QVERIFY(timer->isActive());
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :update2"), before)
            >= 0);
    QTRY_VERIFY(refresh->isEnabled());
    // The timer keeps ticking for as long as the lobby lives.
    QVERIFY(timer->isActive());
}

void TestLobby::createGameHandsOverToTheGameWindow()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :update2")) >= 0);
    // The copy is connected as Alice when the name is changed. The lobby's client must leave under
    // the old nick and the game's client appear under the new one, which the checks below tell
    // apart by sender.
    copy->lobbyControl<TumValidEdit>(QStringLiteral("umValidEdit1"))
        ->setText(QStringLiteral("Carol"));
    copy->lobbyControl<QComboBox>(QStringLiteral("ComboBox1"))
        ->setEditText(QStringLiteral("The Simpsons Movie"));
    const qsizetype before = m_watcher->lines().size();
    copy->lobbyControl<QPushButton>(QStringLiteral("Button4"))->click();

    // Once the encyclopedia (here none) has been asked about the target.
    TForm2 &game = copy->windows->game;
    // Polled because the window changes only after the request about the target has ended, and not
    // inside the click.
    QTRY_VERIFY(game.isVisible());
    QVERIFY(!copy->windows->lobby.isVisible());
    QCOMPARE(copy->savedNick(), QStringLiteral("Carol"));
    QCOMPARE(game.session().TargetArticle(), QStringLiteral("The_Simpsons_Movie"));
    QVERIFY(game.session().IsHost());
    QVERIFY(!game.session().Started());
    QVERIFY(game.session().GameOpen());
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "QUIT"), before) >= 0);
    // The advertisement comes from Carol and so from the game window's client, yet it goes to the
    // lobby channel, where the other lobbies list it.
    QVERIFY(m_watcher->waitForLine(
                lineFrom("Carol", "PRIVMSG " + Lobby + " :game The_Simpsons_Movie"), before)
            >= 0);
    QCOMPARE(game.session().GameChannel(), QStringLiteral("#Carol"));
    QTRY_VERIFY(copy->gameLog().contains(GameLog::HostWaits));
}

void TestLobby::createGameTarget_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("target");
    QTest::newRow("blanks become underscores") << "United States"
                                               << "United_States";
    QTest::newRow("only blanks") << "   "
                                 << "___";
    // Both blanks become underscores, the leading one included, while the tab at the end stays:
    // only the blank character is replaced.
    QTest::newRow("nothing trimmed, other characters kept") << " Caf\u00e9 4chan\t"
                                                            << "_Caf\u00e9_4chan\t";
}

void TestLobby::createGameTarget()
{
    QFETCH(QString, typed);
    QFETCH(QString, target);
    GameCopy *copy = newCopy(QStringLiteral("Dave"), false);
    copy->hostGame(typed);
    // The target is set only after the request to the encyclopedia has failed, hence the polling.
    // The channel and nick below are set by then and can be compared directly.
    QTRY_COMPARE(copy->windows->game.session().TargetArticle(), target);
    QCOMPARE(copy->windows->game.session().GameChannel(), QStringLiteral("#Dave"));
    QCOMPARE(copy->windows->game.Vortex1->IrcOptions.MyNick, QStringLiteral("Dave"));
}

// An empty target in a row means that no game may open. The last column says whether the
// encyclopedia answers or turns the request away.
void TestLobby::createGameAsksTheEncyclopedia_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("answering");
    QTest::newRow("a redirect: the article's own title") << "USA"
                                                         << "United_States" << true;
    QTest::newRow("the first letter in lower case, underscores") << "north_America"
                                                                 << "North_America" << true;
    QTest::newRow("an article as it is") << "Whale"
                                         << "Whale" << true;
    QTest::newRow("no such article: no game") << "Nowhere land" << QString() << true;
    QTest::newRow("the encyclopedia refuses to answer: as typed") << "USA"
                                                                  << "USA" << false;
}

// The host's target is the encyclopedia's own title, which the players'
// pages carry; a target with no article opens no game.
void TestLobby::createGameAsksTheEncyclopedia()
{
    QFETCH(QString, typed);
    QFETCH(QString, target);
    QFETCH(bool, answering);
    SampleEncyclopedia encyclopedia;
    QVERIFY(encyclopedia.listen());
    // 429 is HTTP's "Too Many Requests". A refusal is not the same as "no such article": the game
    // opens with the target as typed, so "USA" stays "USA" and does not become "United_States".
    if (!answering)
        encyclopedia.answerApiWith429(10, 0);
    // Made here and not by newCopy(), which always passes the unreachable address. The copy still
    // goes into m_copies, so cleanup() destroys it.
    m_copies.push_back(std::make_unique<GameCopy>(
        QString(), m_server.port(), encyclopedia.articleBaseUrl(), QStringLiteral("Dave")));
    GameCopy *copy = m_copies.back().get();
    copy->lobbyControl<QComboBox>(QStringLiteral("ComboBox1"))->setEditText(typed);
    auto *create = copy->lobbyControl<QPushButton>(QStringLiteral("Button4"));
    create->click();
    // The button is disabled while the question is open, so that a second press cannot start
    // another game. When there is no article it is enabled again and the player can pick another
    // target.
    QVERIFY(!create->isEnabled());
    if (target.isEmpty()) {
        // The expected message quotes the target of the one row with no article. Another such row
        // would need its own text here.
        QTRY_VERIFY(copy->lobbyLog().endsWith(
            QStringLiteral("> There is no article \"Nowhere land\" in the encyclopedia; pick "
                           "another target.")));
        QVERIFY(create->isEnabled());
        QVERIFY(!copy->windows->game.isVisible());
        QVERIFY(copy->windows->lobby.isVisible());
        return;
    }
    QTRY_COMPARE(copy->windows->game.session().TargetArticle(), target);
    QVERIFY(copy->windows->game.isVisible());
}

void TestLobby::nothingHappensWithoutNameOrTarget_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("button");
    QTest::newRow("create without a target") << "Dave"
                                             << ""
                                             << "Button4";
    QTest::newRow("create without a name") << ""
                                           << "Chair"
                                           << "Button4";
    QTest::newRow("join without a selected game") << "Dave"
                                                  << ""
                                                  << "Button2";
    QTest::newRow("join without a name") << ""
                                         << ""
                                         << "Button2";
}

void TestLobby::nothingHappensWithoutNameOrTarget()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(QString, button);
    GameCopy *copy = newCopy(QStringLiteral("Saved"), false);
    auto *list = copy->lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    // The copy is offline and receives no advertisements, so the entry is put in by hand.
    list->addItem(QStringLiteral("Host - Chair"));
    // Rows without a name pick the entry, so that the missing name alone can be what stops the
    // join. Rows with a name leave it unpicked, so that "join without a selected game" really has
    // none.
    if (name.isEmpty())
        list->setCurrentRow(0);
    copy->lobbyControl<TumValidEdit>(QStringLiteral("umValidEdit1"))->setText(name);
    copy->lobbyControl<QComboBox>(QStringLiteral("ComboBox1"))->setEditText(target);
    copy->lobbyControl<QPushButton>(button)->click();
    QVERIFY(copy->windows->lobby.isVisible());
    QVERIFY(!copy->windows->game.isVisible());
    // The field may say "Dave" by now, but the nick is stored only once the game goes ahead, so
    // the saved one is unchanged.
    QCOMPARE(copy->savedNick(), QStringLiteral("Saved"));
}

void TestLobby::savedIntegerNickIsUsedAsDigits()
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    // The nick is stored as a number and not as text. Reading it must turn it into "4711" and not
    // fall back to a guest name.
    store.WriteRegistryValue(RegistryRoot::CurrentUser, QStringLiteral("\\Software\\QuorVane"),
                             QStringLiteral("Nick"), qint32(4711), ValueKind::Integer);
    GameSettings settings = GameSettings::defaults();
    // An empty host again, as newCopy() uses for offline copies; these windows are built without
    // it.
    settings.ServerHost.clear();
    WindowSet windows(settings, store, [] {});
    QCOMPARE(windows.lobby.findChild<TumValidEdit *>(QStringLiteral("umValidEdit1"))->text(),
             QStringLiteral("4711"));

    // No saved nick: a guest name, shown whole although longer than a player
    // may type.
    QTemporaryDir fresh;
    SettingsStore empty(fresh.filePath(QStringLiteral("settings.json")));
    WindowSet guest(settings, empty, [] {});
    const QString nick =
        guest.lobby.findChild<TumValidEdit *>(QStringLiteral("umValidEdit1"))->text();
    QVERIFY2(QRegularExpression(QStringLiteral("^Lobby\\d{1,4}$")).match(nick).hasMatch(),
             qPrintable(nick));
    // The field and the IRC client must hold the same guest name. If each drew its own digits, the
    // player would be known under another name than the one shown.
    QCOMPARE(guest.lobby.Vortex1->IrcOptions.MyNick, nick);
}

void TestLobby::closingQuitsAndSavesTheNick()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "JOIN")) >= 0);
    // The name is cleared before closing to show that an empty name does not block it and is saved
    // as it stands.
    copy->lobbyControl<TumValidEdit>(QStringLiteral("umValidEdit1"))->setText(QString());
    QSignalSpy closed(&copy->windows->lobby, &TForm1::closed);
    copy->lobbyControl<QPushButton>(QStringLiteral("Button3"))->click();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!copy->windows->lobby.isVisible());
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "QUIT")) >= 0);
    QVERIFY(QFile::exists(copy->store.filePath()));
    // The copy was given "Alice" as its saved nick, so an empty value here shows that closing
    // overwrote it.
    QCOMPARE(copy->savedNick(), QString());
}

void TestLobby::storeErrorStopsCreateGameAtTheSave()
{
    GameCopy *copy = newCopy(QString());
    // No nick was saved, so the copy made up a guest name, which has to be read back before the
    // watcher can look for it.
    const QByteArray nick = copy->windows->lobby.Vortex1->IrcOptions.MyNick.toUtf8();
    QVERIFY(m_watcher->waitForLine(lineFrom(nick, "JOIN")) >= 0);
    // A file where the settings folder belongs: no write can succeed.
    QFile blocker(copy->dir.filePath(QStringLiteral("quorvane")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // In place before the game is hosted, so that the message box which the failed save brings up
    // is caught and counted.
    ModalWatcher boxes;
    copy->hostGame(QStringLiteral("Chair"));
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QVERIFY(boxes.boxes.at(0).text.contains(blocker.fileName()));
    // The windows change over before the save and the game is set up after it. A failed save
    // therefore leaves the game window open on an empty session: no channel, not a host.
    QVERIFY(copy->windows->game.isVisible());
    QVERIFY(!copy->windows->lobby.isVisible());
    QCOMPARE(copy->windows->game.session().GameChannel(), QString());
    QVERIFY(!copy->windows->game.session().IsHost());
    // The lobby's client was never told to quit.
    QVERIFY(m_watcher->sync());
    QCOMPARE(m_watcher->waitForLine(lineFrom(nick, "QUIT"), 0, 200), -1);
}

// When the nick cannot be saved on closing, the player is told once and the lobby stays, so
// nothing is lost without notice.
void TestLobby::storeErrorKeepsTheLobbyOpen()
{
    GameCopy *copy = newCopy(QString(), false);
    QFile blocker(copy->dir.filePath(QStringLiteral("quorvane")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ModalWatcher boxes;
    QSignalSpy closed(&copy->windows->lobby, &TForm1::closed);
    // QWidget::close() returns false when the close event was ignored. The closed() signal must
    // then not be sent, or its receivers would act as if the lobby were gone.
    QVERIFY(!copy->windows->lobby.close());
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY(copy->windows->lobby.isVisible());
    QCOMPARE(closed.size(), 0);
}

// Reading the entries and the log back as plain text shows whether the tags survived. Had the text
// been taken as markup, the tags would be missing from it.
void TestLobby::networkTextIsNeverMarkup()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "JOIN")) >= 0);
    IrcTestClient host("Host");
    QVERIFY(host.registerAt(m_server.host(), m_server.port()));
    QVERIFY(host.join(Lobby));
    host.sendLine("PRIVMSG " + Lobby + " :game <b>Bold</b>");
    host.sendLine("PRIVMSG " + Lobby + " :<img src=x> <a href='y'>link</a>");
    QVERIFY(host.sync());
    QTRY_COMPARE(copy->gameListEntries(), QStringList{"Host - <b>Bold</b>"});
    QTRY_VERIFY(
        copy->lobbyLog().endsWith(QStringLiteral("<Host> <img src=x> <a href='y'>link</a>")));
}

void TestLobby::withdrawnGameLeavesNothingPicked()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "JOIN")) >= 0);
    IrcTestClient first("First"), second("Second");
    for (IrcTestClient *host : {&first, &second}) {
        QVERIFY(host->registerAt(m_server.host(), m_server.port()));
        QVERIFY(host->join(Lobby));
    }
    // First is synced before Second sends, because the two clients have separate connections and
    // the order of the entries is checked.
    first.sendLine("PRIVMSG " + Lobby + " :game Iliad");
    QVERIFY(first.sync());
    second.sendLine("PRIVMSG " + Lobby + " :game Chair");
    QTRY_COMPARE(copy->gameListEntries(), (QStringList{"First - Iliad", "Second - Chair"}));

    // Another entry withdrawn: the pick stays.
    auto *list = copy->lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    // Row 1 becomes row 0 once First's entry goes. The pick must follow the entry and not the row
    // number.
    list->setCurrentRow(1);
    first.sendLine("PRIVMSG " + Lobby + " :gameexit Iliad");
    QTRY_COMPARE(copy->gameListEntries(), QStringList{"Second - Chair"});
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Second - Chair"));

    // The picked entry withdrawn: nothing is picked, and "Go!" joins nothing.
    first.sendLine("PRIVMSG " + Lobby + " :game Iliad");
    QTRY_COMPARE(copy->gameListEntries(), (QStringList{"Second - Chair", "First - Iliad"}));
    second.sendLine("PRIVMSG " + Lobby + " :gameexit Chair");
    QTRY_COMPARE(copy->gameListEntries(), QStringList{"First - Iliad"});
    // Left alone, QListWidget makes a neighbour current when the current row is removed. "Go!"
    // would then join a game that the player never picked.
    QCOMPARE(list->currentItem(), nullptr);
    QVERIFY(list->selectedItems().isEmpty());
    const qsizetype before = m_watcher->lines().size();
    copy->lobbyControl<QPushButton>(QStringLiteral("Button2"))->click();
    QVERIFY(copy->windows->lobby.isVisible());
    QVERIFY(!copy->windows->game.isVisible());
    QVERIFY(m_watcher->sync());
    // A join would make the lobby's client quit. The sync above lets the server handle earlier
    // lines first, and the search begins at the index taken before the click.
    QCOMPARE(m_watcher->waitForLine(lineFrom("Alice", "QUIT"), before, 200), -1);

    // Picked again by the player, it joins.
    list->setCurrentRow(0);
    copy->lobbyControl<QPushButton>(QStringLiteral("Button2"))->click();
    // Checked without polling, unlike hosting: a listed target is not looked up first, so the game
    // window is open when click() returns.
    QVERIFY(copy->windows->game.isVisible());
    QCOMPARE(copy->windows->game.session().GameChannel(), QStringLiteral("#First"));
}

void TestLobby::tabMovesOnThroughTheChat()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"), false);
    TForm1 &lobby = copy->windows->lobby;
    // Qt reports a focus widget only for an active window, so without this wait the focus checks
    // would fail whatever the lobby did.
    lobby.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&lobby));
    auto *log = copy->lobbyControl<QPlainTextEdit>(QStringLiteral("Memo1"));
    auto *input = copy->lobbyControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    const QString logText = log->toPlainText();
    const QString inputText = input->toPlainText();

    log->setFocus();
    // By default a QPlainTextEdit takes Tab as a character to insert. The texts are kept above and
    // compared at the end to show that neither field swallowed the key.
    QTest::keyClick(log, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), input);
    QTest::keyClick(input, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != input);
    input->setFocus();
    // Qt delivers Shift+Tab as the key Backtab with Shift held, so the test sends that pair.
    QTest::keyClick(input, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), log);
    QCOMPARE(log->toPlainText(), logText);
    QCOMPARE(input->toPlainText(), inputText);
}

void TestLobby::olderClientsTextListsAndJoins()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "JOIN")) >= 0);
    IrcTestClient host("Host");
    QVERIFY(host.registerAt(m_server.host(), m_server.port()));
    QVERIFY(host.join(Lobby));
    // The byte e9 on its own is not valid UTF-8. In Windows-1252 it is an e with an acute accent,
    // which is how the list must show it.
    host.sendLine("PRIVMSG " + Lobby + " :game Caf\xe9");
    // The bytes 93 and 94 are curly quotes in Windows-1252 but control characters in Latin-1, so
    // they tell the two apart. The literal is split because "B" is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    host.sendLine("PRIVMSG " + Lobby
                  + " :\x93"
                    "Bonjour\x94 \xe0 tous");
    QTRY_COMPARE(copy->gameListEntries(), QStringList{QStringLiteral("Host - Caf\u00e9")});
    QTRY_VERIFY(
        copy->lobbyLog().endsWith(QStringLiteral("<Host> \u201cBonjour\u201d \u00e0 tous")));

    // Joining must pass on the decoded title, not the bytes received, since the game compares it
    // with titles in Unicode.
    copy->joinListedGame(0);
    QCOMPARE(copy->windows->game.session().TargetArticle(), QStringLiteral("Caf\u00e9"));
    QCOMPARE(copy->windows->game.session().GameChannel(), QStringLiteral("#Host"));
}

void TestLobby::joiningHandsTheStartOver_data()
{
    QTest::addColumn<QByteArrayList>("adverts");
    QTest::addColumn<QString>("start");

    // The first word after "game" is the target and the second the start, so this gives Iliad and
    // Trojan_War.
    QTest::newRow("the start after the target")
        << QByteArrayList{"game Iliad Trojan_War"} << QStringLiteral("Trojan_War");
    QTest::newRow("an older host's game has none") << QByteArrayList{"game Iliad"} << QString();
    // The second advertisement matches the entry already listed. It must fill in the start of that
    // entry and not add another.
    QTest::newRow("a start drawn after the first advertisement")
        << QByteArrayList{"game Iliad", "game Iliad Troy"} << QStringLiteral("Troy");
    // The escapes stay as they were sent; the start is not decoded before it is handed over.
    QTest::newRow("an escaped start")
        << QByteArrayList{"game Iliad Caf%C3%A9_%3F"} << QStringLiteral("Caf%C3%A9_%3F");
    // Decoded, this reads "../w/index.php", which leads out of the article path. The start is
    // dropped, but the game stays listed and can be joined.
    QTest::newRow("a start that climbs out of the articles")
        << QByteArrayList{"game Iliad %2E%2E%2Fw%2Findex.php"} << QString();
    // A bare "?" begins a query in an address, so this start is dropped. The escaped "%3F" in the
    // row above is part of a title and is kept.
    QTest::newRow("a start with a query")
        << QByteArrayList{"game Iliad Troy?action=raw"} << QString();
}

// The game window opens the start that the host advertised, or none.
void TestLobby::joiningHandsTheStartOver()
{
    QFETCH(QByteArrayList, adverts);
    QFETCH(QString, start);

    GameCopy *copy = newCopy(QStringLiteral("Alice"));
    QVERIFY(m_watcher->waitForLine(lineFrom("Alice", "JOIN")) >= 0);
    IrcTestClient host("Host");
    QVERIFY(host.registerAt(m_server.host(), m_server.port()));
    QVERIFY(host.join(Lobby));
    for (const QByteArray &advert : adverts)
        host.sendLine("PRIVMSG " + Lobby + " :" + advert);
    // A start does not show in the list, so nothing visible tells when a second advertisement has
    // arrived. This chat line, sent last, does.
    host.sendLine("PRIVMSG " + Lobby + " :done");
    QVERIFY(host.sync());
    QTRY_VERIFY(copy->lobbyLog().endsWith(QStringLiteral("<Host> done")));
    QCOMPARE(copy->gameListEntries(), QStringList{QStringLiteral("Host - Iliad")});

    copy->joinListedGame(0);
    QCOMPARE(copy->windows->game.session().TargetArticle(), QStringLiteral("Iliad"));
    QCOMPARE(copy->windows->game.session().StartArticle(), start);
}

void TestLobby::entriesComparedAsTheServerComparesNames_data()
{
    // What the server says in its reply 005; nothing: rfc1459, until it says.
    QTest::addColumn<QByteArray>("caseMapping");
    QTest::addColumn<QStringList>("entries");

    // Under rfc1459 both hosts and both targets match, so the second advertisement adds nothing,
    // and "gameexit b" from HO{st} withdraws B. That leaves the first entry in its first spelling.
    const QStringList one{"Ho[st] - A\\Z"};
    QTest::newRow("rfc1459 until the server says") << QByteArray() << one;
    QTest::newRow("rfc1459") << QByteArray("rfc1459") << one;
    // Under ascii only the letters fold, so "[" and "{" differ. Ho[st] and ho{ST} are two hosts,
    // and the "gameexit b" from HO{st} does not touch the B of Ho[st]: three entries remain.
    QTest::newRow("ascii") << QByteArray("ascii")
                           << QStringList{"Ho[st] - A\\Z", "ho{ST} - a|z", "Ho[st] - B"};
}

// Under rfc1459, "[]\" are the capitals of "{}|": a host and a target that
// differ only so are one entry, advertised again, withdrawn once.
void TestLobby::entriesComparedAsTheServerComparesNames()
{
    QFETCH(QByteArray, caseMapping);
    QFETCH(QStringList, entries);

    // A scripted server, because the real one announces a mapping of its own. The copy is declared
    // after it and so is destroyed first.
    ScriptedIrcServer server;
    GameCopy copy(server.host(), server.port(), UnreachableWiki, QStringLiteral("Alice"));
    QVERIFY(server.waitForLines(2));
    QList<QByteArray> welcome{":irc.test 001 Alice :Welcome"};
    // With no mapping in the row, no 005 reply is sent at all, which tests the default and not an
    // empty value.
    if (!caseMapping.isEmpty())
        welcome << ":irc.test 005 Alice CASEMAPPING=" + caseMapping + " :are supported";
    // Reply 376 ends the message of the day. The copy's remaining opening lines are awaited next,
    // so that the advertisements do not come before it has joined.
    server.send(welcome << ":irc.test 376 Alice :End of MOTD");
    QVERIFY(server.waitForLines(ScriptedCopy::LobbyLines.size()));
    server.send(
        {":Ho[st]!h@h PRIVMSG #quorvanerun :game A\\Z",
         ":ho{ST}!h@h PRIVMSG #quorvanerun :game a|z", ":Ho[st]!h@h PRIVMSG #quorvanerun :game B",
         ":HO{st}!h@h PRIVMSG #quorvanerun :gameexit b", ":Ho[st]!h@h PRIVMSG #quorvanerun :done"});
    QTRY_VERIFY(copy.lobbyLog().endsWith(QStringLiteral("<Ho[st]> done")));
    QCOMPARE(copy.gameListEntries(), entries);
}

void TestLobby::enterInTheTargetPressesGo()
{
    GameCopy *copy = newCopy(QStringLiteral("Alice"), false);
    auto *target = copy->lobbyControl<QComboBox>(QStringLiteral("ComboBox1"));
    target->setEditText(QStringLiteral("Iliad"));
    // The key goes to the combo box's inner line edit, which has the focus when a player types
    // there.
    QTest::keyClick(target->lineEdit(), Qt::Key_Return);
    TForm2 &game = copy->windows->game;
    QTRY_VERIFY(game.isVisible());
    QVERIFY(game.session().IsHost());
    QCOMPARE(game.session().TargetArticle(), QStringLiteral("Iliad"));
    QCOMPARE(game.session().GameChannel(), QStringLiteral("#Alice"));
}

// Three ways to join that must all end in the same game; the word in the column selects the branch
// in the test.
void TestLobby::keysJoinAListedGame_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter on the entry") << "enter";
    QTest::newRow("a double click on the entry") << "double click";
    QTest::newRow("Go! with the entry selected, the focus on another") << "go";
}

void TestLobby::keysJoinAListedGame()
{
    QFETCH(QString, how);

    ScriptedCopy lobby;
    QVERIFY(lobby.startLobby());
    // Two games are listed and the second is the one to join, so code that simply took the first
    // row would fail.
    lobby.server.send({":Other!h@h PRIVMSG #quorvanerun :game Chair",
                       ":Host!h@h PRIVMSG #quorvanerun :game Iliad Troy"});
    QTRY_COMPARE(lobby.copy->gameListEntries(), (QStringList{"Other - Chair", "Host - Iliad"}));
    auto *list = lobby.copy->lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    list->setCurrentRow(1);
    if (how == QLatin1String("enter")) {
        QTest::keyClick(list, Qt::Key_Return);
    } else if (how == QLatin1String("double click")) {
        const QPoint at = list->visualItemRect(list->item(1)).center();
        // A double click begins with a click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    } else {
        // NoUpdate moves the focus to row 0 and leaves the selection on row 1, as Ctrl with an
        // arrow key can do. "Go!" must follow the selection, the entry that the player sees
        // marked.
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                                QItemSelectionModel::NoUpdate);
        QCOMPARE(list->selectedItems().at(0)->text(), QStringLiteral("Host - Iliad"));
        lobby.copy->lobbyControl<QPushButton>(QStringLiteral("Button2"))->click();
    }
    TForm2 &game = lobby.copy->windows->game;
    QVERIFY(game.isVisible());
    QVERIFY(!game.session().IsHost());
    QCOMPARE(game.session().GameChannel(), QStringLiteral("#Host"));
    QCOMPARE(game.session().TargetArticle(), QStringLiteral("Iliad"));
    QCOMPARE(game.session().StartArticle(), QStringLiteral("Troy"));
}

void TestLobby::controlsHaveAccessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");

    QTest::newRow("the name field") << "umValidEdit1"
                                    << "Your name";
    QTest::newRow("the target") << "ComboBox1"
                                << "Target article";
    QTest::newRow("the list of games") << "ListBox1"
                                       << "Games";
    QTest::newRow("the log") << "Memo1"
                             << "Log";
    QTest::newRow("the chat input") << "Memo2"
                                    << "Chat message";
    // A push button without an accessible name of its own is announced by its caption, so this row
    // also fails when the caption changes.
    QTest::newRow("a button, by its caption") << "Button1"
                                              << "Refresh";
    QTest::newRow("Past races") << "PastRacesButton"
                                << "Past races";
}

// What a screen reader finds each control by.
void TestLobby::controlsHaveAccessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);

    GameCopy *copy = newCopy(QStringLiteral("Alice"), false);
    auto *widget = copy->lobbyControl<QWidget>(control);
    QVERIFY(widget);
    // This is the interface that assistive tools query, so a name set in a way that does not reach
    // them fails here.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

// The window of past races, and any web view in it, are made only once the
// player asks for them.
void TestLobby::pastRacesOpensWhenAsked()
{
    // Counts the web views inside all top-level windows. topLevelWidgets() lists hidden windows
    // too, so one made early but not yet shown would be noticed.
    const auto webViews = [] {
        qsizetype views = 0;
        for (QWidget *window : QApplication::topLevelWidgets())
            views += window->findChildren<QWebEngineView *>().size();
        return views;
    };
    GameCopy *copy = newCopy(QStringLiteral("Alice"), false);
    QVERIFY(!copy->windows->pastRaces());
    QCOMPARE(webViews(), 0);
    QSignalSpy asked(&copy->windows->lobby, &TForm1::pastRacesAsked);
    copy->lobbyControl<QPushButton>(QStringLiteral("PastRacesButton"))->click();
    QCOMPARE(asked.size(), 1);
    PastRacesWindow *pastRaces = copy->windows->pastRaces();
    QVERIFY(pastRaces);
    QVERIFY(pastRaces->isVisible());
    QCOMPARE(pastRaces->windowTitle(), QStringLiteral("Past races"));
    // Opening the window does not yet make the view for results, so the count of web views stays
    // at 0 even now.
    QVERIFY(!pastRaces->resultsView());
    QCOMPARE(webViews(), 0);
    QVERIFY(copy->windows->lobby.isVisible());

    // Asked again, the same window comes to the front.
    pastRaces->close();
    copy->lobbyControl<QPushButton>(QStringLiteral("PastRacesButton"))->click();
    QCOMPARE(copy->windows->pastRaces(), pastRaces);
    QVERIFY(pastRaces->isVisible());
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in this
// source file and uses Q_OBJECT, so the generated moc code has to be included after it.
QTEST_MAIN(TestLobby)
#include "tst_lobby.moc"
