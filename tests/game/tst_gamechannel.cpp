/*
 * Drives real game windows against a real ngircd server and checks what they say in the lobby
 * channel and in the game's own channel. An IrcTestClient called the peer plays the other side: it
 * sends raw lines such as "ready", "navigate" or "exit" and keeps what it receives, while the
 * window's side is read from its log, buttons and session. Each test or data row gets a new peer
 * that is already in the lobby channel, so it hears a window from its first join on; the server
 * runs on throughout. Lines take time in both directions, so results are polled, and a check that
 * nothing came follows a sync or a timed wait.
 */
#include "game/browserview.h"
#include "game/gamelog.h"
#include "messaging/vortex.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/raceruletable.h"
#include "ui/connectionlog.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

const QByteArray Lobby = "#quorvanerun";

// Counts only what the client has read so far, so callers sync the client first; otherwise a
// surplus line still on its way would be overlooked.
int count(const IrcTestClient &client, const std::function<bool(const QByteArray &)> &match)
{
    return int(std::count_if(client.lines().begin(), client.lines().end(), match));
}

} // namespace

class TestGameChannel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hostAdvertisesAndAnswersUpdate2WhileOpen();
    void joinerNeverAnswersUpdate2();
    void hostStartsOnTheFirstReadyOfAnother();
    void joinerStartsOnceOnAlreadyStarted();
    void chatAndMessagesOfOtherChannels();
    void announcementOfAnother_data();
    void announcementOfAnother();
    void secondWinHeard_data();
    void secondWinHeard();
    void closingSaysFarewells_data();
    void closingSaysFarewells();
    void refusedHostNickKeepsTheChannelInStep();
    void longChatNeverSendsAMessageKind();
    void tabMovesOnThroughTheChat();

private:
    // Opens the game window the way the lobby does when a game is created
    // (host) or joined.
    GameCopy *openGame(const QString &nick, const QString &channel, const QString &target,
                       bool host);
    QString lastLogLine(const GameCopy &copy) const;

    NgircdServer m_server;
    std::unique_ptr<IrcTestClient> m_peer;
    std::vector<std::unique_ptr<GameCopy>> m_copies;
};

void TestGameChannel::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

void TestGameChannel::init()
{
    // Runs before every test and every data row. The rising number gives each peer a nick of its
    // own (peer1, peer2 and so on), so a nick the server has not yet released cannot get in the
    // way.
    static int round = 0;
    m_peer = std::make_unique<IrcTestClient>("peer" + QByteArray::number(++round));
    QVERIFY(m_peer->registerAt(m_server.host(), m_server.port()));
    QVERIFY(m_peer->join(Lobby));
}

void TestGameChannel::cleanup()
{
    // Destroys the game windows of this round while the server is still running, so the next round
    // starts without their nicks and channels.
    m_copies.clear();
    m_peer.reset();
}

GameCopy *TestGameChannel::openGame(const QString &nick, const QString &channel,
                                    const QString &target, bool host)
{
    // No server for the lobby: only the game window talks in these tests.
    m_copies.push_back(
        std::make_unique<GameCopy>(QString(), m_server.port(), UnreachableWiki, nick));
    GameCopy *copy = m_copies.back().get();
    copy->openGame(m_server.host(), nick, channel, target, host);
    return copy;
}

QString TestGameChannel::lastLogLine(const GameCopy &copy) const
{
    // split() yields at least one element even for an empty log, so last() always has something to
    // return.
    return copy.gameLog().split(QLatin1Char('\n')).last();
}

// Follows a host's advert through its life: sent on opening, repeated on "update2", and withdrawn
// with "gameexit" once the race is won. The positions handed to waitForLine keep an earlier advert
// from being taken for a new answer.
void TestGameChannel::hostAdvertisesAndAnswersUpdate2WhileOpen()
{
    GameCopy *copy =
        openGame(QStringLiteral("Host"), QStringLiteral("#Host"), QStringLiteral("Iliad"), true);
    QVERIFY(m_peer->waitForLine(lineFrom("Host", "JOIN :" + Lobby)) >= 0);
    QVERIFY(m_peer->waitForLine(lineFrom("Host", "PRIVMSG " + Lobby + " :game Iliad")) >= 0);
    const auto *target = copy->gameControl<QLabel>(QStringLiteral("Label2"));
    QCOMPARE(target->text(), QStringLiteral("Iliad"));
    // The label must be wide enough for the whole target, or the player would see it cut off.
    QVERIFY(target->width() >= target->sizeHint().width());
    QTRY_VERIFY(copy->gameLog().contains(GameLog::HostWaits));

    m_peer->sendLine("PRIVMSG " + Lobby + " :update2");
    // Searching starts behind the lines already received, because the first advert reads exactly
    // the same.
    QVERIFY(m_peer->waitForLine(lineFrom("Host", "PRIVMSG " + Lobby + " :game Iliad"),
                                m_peer->lines().size())
            >= 0);

    // Once someone has won, the game is no longer open: the host takes it
    // off the lobbies' lists at once, and answers no "update2".
    QVERIFY(m_peer->join("#Host"));
    m_peer->sendLine("PRIVMSG #Host :ready");
    QVERIFY(m_peer->waitForLine(lineFrom("Host", "PRIVMSG #Host :ready")) >= 0);
    // Noted before the winning line is sent, so the withdrawal cannot slip in ahead of the search.
    const qsizetype beforeTheWin = m_peer->lines().size();
    m_peer->sendLine("PRIVMSG #Host :navigate " + UnreachableWiki.toUtf8() + "Iliad");
    QTRY_VERIFY(
        copy->gameLog().contains(QStringLiteral(" navigated to Iliad and won! Game over.")));
    QVERIFY(
        m_peer->waitForLine(lineFrom("Host", "PRIVMSG " + Lobby + " :gameexit Iliad"), beforeTheWin)
        >= 0);
    QVERIFY(m_peer->sync());
    const qsizetype before = m_peer->lines().size();
    m_peer->sendLine("PRIVMSG " + Lobby + " :update2");
    QVERIFY(m_peer->sync());
    // An answer waits out the five seconds kept between two adverts.
    QCOMPARE(m_peer->waitForLine(lineFrom("Host", "PRIVMSG " + Lobby), before, 7000), -1);
}

// The search covers the lines from the very first one, so a joiner that advertised on opening,
// before anyone asked, would fail as well.
void TestGameChannel::joinerNeverAnswersUpdate2()
{
    openGame(QStringLiteral("Joiner"), QStringLiteral("#Host"), QStringLiteral("Iliad"), false);
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "JOIN :" + Lobby)) >= 0);
    m_peer->sendLine("PRIVMSG " + Lobby + " :update2");
    QVERIFY(m_peer->sync());
    QCOMPARE(m_peer->waitForLine(lineFrom("Joiner", "PRIVMSG"), 0, 300), -1);
}

// Checks that joining alone does not start the race but another player's "ready" does. The host
// answers with a "ready" of its own, and does so once, however often it hears the word again.
void TestGameChannel::hostStartsOnTheFirstReadyOfAnother()
{
    GameCopy *copy =
        openGame(QStringLiteral("Host"), QStringLiteral("#Host"), QStringLiteral("Iliad"), true);
    TForm2 &game = copy->windows->game;
    QVERIFY(!game.Button1->isEnabled());
    QVERIFY(m_peer->waitForLine(lineFrom("Host", "PRIVMSG " + Lobby + " :game Iliad")) >= 0);

    QVERIFY(m_peer->join("#Host"));
    const QString peerNick = QString::fromUtf8(m_peer->lines().first().split(' ').value(2));
    // The $ stands for the end of the whole log, so this must be the newest entry and nothing may
    // have followed it.
    QTRY_VERIFY(copy->gameLog().contains(
        QRegularExpression(QStringLiteral("> peer\\d+ joined the game, but hasn't pressed "
                                          "\"I'm ready!\"\\.$"))));
    QVERIFY(!game.session().Started());

    m_peer->sendLine("PRIVMSG #Host :ready");
    QVERIFY(m_peer->waitForLine(lineFrom("Host", "PRIVMSG #Host :ready")) >= 0);
    QVERIFY(game.session().Started());
    QVERIFY(!game.Button1->isEnabled());
    QVERIFY(copy->gameLog().contains(QStringLiteral(" is ready to play.\n") + GameLog::SetOut));

    // A later "ready" only adds its line; a newcomer hears "alreadystarted".
    m_peer->sendLine("PRIVMSG #Host :ready");
    IrcTestClient late("late");
    QVERIFY(late.registerAt(m_server.host(), m_server.port()));
    QVERIFY(late.join("#Host"));
    QVERIFY(late.waitForLine(lineFrom("Host", "PRIVMSG #Host :alreadystarted")) >= 0);
    // A second "ready" from the host would have reached the peer by now, which gives the count of
    // one its meaning. The log shows two ready lines, one for each "ready" the peer sent.
    QVERIFY(m_peer->sync());
    QCOMPARE(count(*m_peer, lineFrom("Host", "PRIVMSG #Host :ready")), 1);
    QCOMPARE(copy->gameLog().count(QStringLiteral(" is ready to play.")), 2);
}

// A joiner leaves the start to the host: it begins on "alreadystarted" and reports "ready" back.
// The word is sent twice here, as it may well be heard again when another player joins, and must
// bring one answer only.
void TestGameChannel::joinerStartsOnceOnAlreadyStarted()
{
    QVERIFY(m_peer->join("#Host"));
    GameCopy *copy =
        openGame(QStringLiteral("Joiner"), QStringLiteral("#Host"), QStringLiteral("Iliad"), false);
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "JOIN :#Host")) >= 0);
    // Another player's "ready" starts no joiner.
    m_peer->sendLine("PRIVMSG #Host :ready");
    QTRY_VERIFY(copy->gameLog().endsWith(QStringLiteral(" is ready to play.")));
    QVERIFY(!copy->windows->game.session().Started());

    m_peer->sendLine("PRIVMSG #Host :alreadystarted");
    m_peer->sendLine("PRIVMSG #Host :alreadystarted");
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "PRIVMSG #Host :ready")) >= 0);
    QVERIFY(m_peer->sync());
    QTRY_VERIFY(copy->windows->game.session().Started());
    QCOMPARE(count(*m_peer, lineFrom("Joiner", "PRIVMSG #Host :ready")), 1);
    QVERIFY(!copy->windows->game.Button1->isEnabled());
}

// Shows where the line between chat and message words runs: by channel, and by the exact text.
// Chat appears as it was sent, with leading blanks and markup untouched.
void TestGameChannel::chatAndMessagesOfOtherChannels()
{
    QVERIFY(m_peer->join("#Host"));
    GameCopy *copy =
        openGame(QStringLiteral("Joiner"), QStringLiteral("#Host"), QStringLiteral("Iliad"), false);
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "JOIN :#Host")) >= 0);
    // The first line a server sends after registration has the form ":server 001 peer5 :Welcome",
    // so the word at index 2 is the peer's own nick.
    const QByteArray nick = m_peer->lines().first().split(' ').value(2);

    m_peer->sendLine("PRIVMSG #Host :  Ready now");
    // One blank belongs to the log's wording and two to the message, which makes three after the
    // colon.
    QTRY_VERIFY(copy->gameLog().endsWith(" said:   Ready now"));
    // Message words of the game channel mean nothing in the lobby channel.
    m_peer->sendLine("PRIVMSG " + Lobby + " :alreadystarted");
    m_peer->sendLine("PRIVMSG " + Lobby + " :navigate " + UnreachableWiki.toUtf8() + "Iliad");
    // Doubles as a marker: lines from one client arrive in the order sent, so once this one is in
    // the log, the two lobby lines above have been through without starting or ending the race.
    m_peer->sendLine("PRIVMSG #Host :<b>exit</b>");
    QTRY_VERIFY(copy->gameLog().endsWith(" said: <b>exit</b>"));
    QVERIFY(!copy->windows->game.session().Started());
    m_peer->sendLine("PRIVMSG #Host :exit");
    QTRY_COMPARE(lastLogLine(*copy), QStringLiteral("> ") + QString::fromUtf8(nick)
                                         + QStringLiteral(" left the game."));

    auto *input = copy->gameControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    QCOMPARE(input->toPlainText(), QStringLiteral("Type here and press ENTER to \nchat."));
    // The first click clears the prompt. It goes to the viewport because that is the child widget
    // which receives the mouse in a scrolling text field.
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QCOMPARE(input->toPlainText(), QString());
    QTest::keyClicks(input, QStringLiteral("see you"));
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "PRIVMSG #Host :see you")) >= 0);
    QCOMPARE(lastLogLine(*copy), ConnectionLog::YouSaid + QStringLiteral("see you"));
    QCOMPARE(input->toPlainText(), QString());
}

void TestGameChannel::announcementOfAnother_data()
{
    addRaceRuleRows(UnreachableWiki);
}

// Runs the shared table of race rules over an announcement from another player and checks the log
// line, the results and the buttons that follow from it.
void TestGameChannel::announcementOfAnother()
{
    QFETCH(QString, target);
    QFETCH(QString, address);
    QFETCH(QString, article);
    QFETCH(bool, peerWin);
    QFETCH(bool, sameTitle);
    // A row marked sameTitle counts as a win here too, whatever its peerWin column says.
    peerWin = peerWin || sameTitle;

    QVERIFY(m_peer->join("#Host"));
    GameCopy *copy = openGame(QStringLiteral("Joiner"), QStringLiteral("#Host"), target, false);
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "JOIN :#Host")) >= 0);
    const QString nick = QString::fromUtf8(m_peer->lines().first().split(' ').value(2));
    m_peer->sendLine("PRIVMSG #Host :navigate " + address.toUtf8());
    // The window follows the race's rules; a win is told back after its line.
    const QString line = QStringLiteral("> ") + nick
                         + (peerWin ? QStringLiteral(" navigated to ") + target
                                          + QStringLiteral(" and won! Game over.")
                                    : QStringLiteral(" is at ") + article);
    QTRY_VERIFY(copy->gameLog().split(QLatin1Char('\n')).contains(line));
    // Takes the log behind the announcement's line. The text starts with the line break, so
    // element 0 is empty and element 1 is the next entry: "\n> Results" gives "" and "> Results".
    // With nothing behind it, value(1) is empty and counts as no results.
    const QStringList after = copy->gameLog().section(line, 1).split(QLatin1Char('\n'));
    QCOMPARE(after.value(1).startsWith(QStringLiteral("> Results of the race to ")), peerWin);
    TForm2 &game = copy->windows->game;
    // After another player's win these two buttons go dead; after a mere page visit they stay
    // usable.
    QCOMPARE(game.findChild<QPushButton *>(QStringLiteral("Button3"))->isEnabled(), !peerWin);
    QCOMPARE(game.findChild<QPushButton *>(QStringLiteral("Button4"))->isEnabled(), !peerWin);
    // A joiner that has not started keeps its button and can still start.
    QVERIFY(game.Button1->isEnabled());
    QVERIFY(!game.session().Started());
}

void TestGameChannel::secondWinHeard_data()
{
    // Whether the second win says when it was reached; whether it says it
    // was a second before the first.
    QTest::addColumn<bool>("timeWord");
    QTest::addColumn<bool>("earlier");
    QTest::newRow("a later arrival") << true << false;
    QTest::newRow("an earlier arrival, heard later") << true << true;
    QTest::newRow("without a time word") << false << false;
}

// Another player's win heard after the first one is a win only when its
// moment says it came first; otherwise that player finished after the
// winner, and the log says so.
void TestGameChannel::secondWinHeard()
{
    QFETCH(bool, timeWord);
    QFETCH(bool, earlier);
    const auto epochMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    IrcTestClient other("other");
    QVERIFY(other.registerAt(m_server.host(), m_server.port()));
    QVERIFY(m_peer->join("#Host"));
    QVERIFY(other.join("#Host"));
    GameCopy *copy =
        openGame(QStringLiteral("Joiner"), QStringLiteral("#Host"), QStringLiteral("Iliad"), false);
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "JOIN :#Host")) >= 0);
    const QString first = QString::fromUtf8(m_peer->lines().first().split(' ').value(2));
    const QByteArray navigate = "PRIVMSG #Host :navigate " + UnreachableWiki.toUtf8();

    // The other player's clock is known from a page it announced at once.
    const qint64 racing = epochMs();
    other.sendLine(navigate + "Troy " + QByteArray::number(racing));
    QTRY_VERIFY(copy->gameLog().contains(QStringLiteral("> other is at Troy")));
    // Leaves room for the earlier arrival, which is dated 1000 ms before the first win. If Troy
    // was announced at 0, the first win comes at 1100 or later and the other one at 100 or later,
    // still after Troy.
    QTest::qWait(1100);
    const qint64 firstAt = epochMs();
    m_peer->sendLine(navigate + "Iliad " + QByteArray::number(firstAt));
    QTRY_VERIFY(copy->gameLog().contains(
        QStringLiteral("> ") + first + QStringLiteral(" navigated to Iliad and won! Game over.")));

    const QByteArray win = navigate + "Iliad";
    other.sendLine(
        !timeWord ? win : win + ' ' + QByteArray::number(earlier ? firstAt - 1000 : epochMs()));
    const QString told = earlier ? GameLog::won(QStringLiteral("other"), QStringLiteral("Iliad"))
                                 : QStringLiteral("> other reached Iliad, after ") + first + '.';
    QTRY_VERIFY(copy->gameLog().contains(told));
    const QString log = copy->gameLog();
    // The log is not rewritten: when the verdict changes, the first win's line stays and a second
    // one joins it.
    QCOMPARE(log.count(QStringLiteral(" and won! Game over.")), earlier ? 2 : 1);
    // The times differ by exactly the 1000 ms taken off above, hence "1.0 s".
    QCOMPARE(
        log.contains(QStringLiteral("> other reached Iliad 1.0 s before ") + first
                     + QStringLiteral("; other's announcement waited in the network's queue.")),
        earlier);
    // The results after the line, and after why the verdict changed, name
    // the first to arrive.
    const QStringList after = log.section(told, 1).split(QLatin1Char('\n')).mid(earlier ? 1 : 0);
    QCOMPARE(after.value(1), QStringLiteral("> Results of the race to Iliad:"));
    QVERIFY2(after.value(2).startsWith(QStringLiteral("> ")
                                       + (earlier ? QStringLiteral("other") : first)
                                       + QStringLiteral(" won: ")),
             qPrintable(log));
    // Nobody's win was this player's: the window stays on the game-over
    // page.
    QTRY_COMPARE(copy->gameControl<BrowserView>(QStringLiteral("brws"))->url(),
                 QUrl(copy->settings.GameOverPageUrl));
}

void TestGameChannel::closingSaysFarewells_data()
{
    QTest::addColumn<bool>("host");
    QTest::newRow("host") << true;
    QTest::newRow("joiner") << false;
}

// A closing window says "exit" in the game channel, and a host afterwards also takes its game off
// the lobby's list with "gameexit".
void TestGameChannel::closingSaysFarewells()
{
    QFETCH(bool, host);
    QVERIFY(m_peer->join("#Host"));
    GameCopy *copy = openGame(host ? QStringLiteral("Host") : QStringLiteral("Joiner"),
                              QStringLiteral("#Host"), QStringLiteral("Iliad"), host);
    const QByteArray nick = host ? "Host" : "Joiner";
    QVERIFY(m_peer->waitForLine(lineFrom(nick, "JOIN :#Host")) >= 0);
    QVERIFY(copy->windows->game.close());
    // Closing the game window must ask for exactly one restart.
    QCOMPARE(copy->restarts, 1);
    const qsizetype exit = m_peer->waitForLine(lineFrom(nick, "PRIVMSG #Host :exit"));
    QVERIFY(exit >= 0);
    // A host gets ten seconds for this line. For a joiner it should not come, so a short wait has
    // to do.
    const qsizetype gameexit = m_peer->waitForLine(
        lineFrom(nick, "PRIVMSG " + Lobby + " :gameexit Iliad"), 0, host ? 10000 : 300);
    // Covers both rows at once. A line that did not come is -1 and thus never greater than exit,
    // which is right for a joiner and a failure for a host; for a host the order of the two
    // farewells is checked as well.
    QCOMPARE(gameexit > exit, host);
}

// The game channel is named after the host's nick, so when the server refuses the nick, the
// channel has to change along with it. The holder stays connected to the end of the test and keeps
// "Host" taken.
void TestGameChannel::refusedHostNickKeepsTheChannelInStep()
{
    IrcTestClient holder("Host");
    QVERIFY(holder.registerAt(m_server.host(), m_server.port()));
    GameCopy *copy =
        openGame(QStringLiteral("Host"), QStringLiteral("#Host"), QStringLiteral("Iliad"), true);
    // The sender's nick is not known yet, so the advert is recognised by its ending alone.
    const qsizetype advert = m_peer->waitForLine(
        [](const QByteArray &line) { return line.endsWith(" PRIVMSG " + Lobby + " :game Iliad"); });
    QVERIFY(advert >= 0);
    // A line starts like ":Host12!user@host"; without the colon and cut at the "!", it leaves
    // "Host12".
    const QString nick = QString::fromUtf8(m_peer->lines().at(advert).mid(1).split('!').first());
    QVERIFY2(QRegularExpression(QStringLiteral("^Host\\d{1,4}$")).match(nick).hasMatch(),
             qPrintable(nick));
    QCOMPARE(copy->windows->game.session().GameChannel(), QLatin1Char('#') + nick);
    QCOMPARE(copy->windows->game.Vortex1->IrcOptions.MyNick, nick);
}

// A chat too long for one message goes out in pieces; a piece that began
// with "ready" would start a waiting host.
void TestGameChannel::longChatNeverSendsAMessageKind()
{
    GameCopy *host =
        openGame(QStringLiteral("Host"), QStringLiteral("#Host"), QStringLiteral("Iliad"), true);
    QVERIFY(m_peer->waitForLine(lineFrom("Host", "PRIVMSG " + Lobby + " :game Iliad")) >= 0);
    GameCopy *joiner =
        openGame(QStringLiteral("Joiner"), QStringLiteral("#Host"), QStringLiteral("Iliad"), false);
    QTRY_VERIFY(host->gameLog().contains(QStringLiteral("> Joiner joined the game")));

    // 68 times 6 characters are 408, and "ready now" makes 417. The dangerous word thus stands
    // near the end, within reach of the cut between the two pieces.
    const QString chat = QString(QStringLiteral("hello ")).repeated(68) + "ready now";
    auto *input = joiner->gameControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    input->setPlainText(chat);
    QTest::keyClick(input, Qt::Key_Return);
    // The pieces go out paced, behind the joiner's own joins.
    QTRY_COMPARE_WITH_TIMEOUT(host->gameLog().count(QStringLiteral("> Joiner said: ")), 2, 15000);
    const QStringList lines = host->gameLog().split(QLatin1Char('\n'));
    QString received;
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("> Joiner said: ")))
            received += line.sliced(15);
    }
    QCOMPARE(received, chat);
    QVERIFY(!host->windows->game.session().Started());
    QVERIFY(!host->gameLog().contains(QStringLiteral("is ready to play")));
}

// Tab must move the focus out of the chat input in both directions instead of typing a tab
// character.
void TestGameChannel::tabMovesOnThroughTheChat()
{
    GameCopy *copy =
        openGame(QStringLiteral("Joiner"), QStringLiteral("#Host"), QStringLiteral("Iliad"), false);
    TForm2 &game = copy->windows->game;
    game.activateWindow();
    // focusWidget() is null while no window of the application is active, and the checks below
    // would then pass without proving anything.
    QVERIFY(QTest::qWaitForWindowActive(&game));
    auto *input = copy->gameControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    const QString prompt = input->toPlainText();
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != input);
    input->setFocus();
    // Qt reports Shift+Tab as a key of its own, Backtab, so that is what has to be sent.
    QTest::keyClick(input, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(QApplication::focusWidget() != input);
    // The prompt must still be there: focus gained without a click does not clear it, and neither
    // key press left a character behind.
    QCOMPARE(input->toPlainText(), prompt);
}

QTEST_MAIN(TestGameChannel)
#include "tst_gamechannel.moc"
