/*
 * Runs real lobby and game windows against one ngIRCd server that takes nicks of at most nine
 * characters, while plain IRC clients watch what is relayed. The expected nicks are read from the
 * wire as well as from the windows, so a window that believes in a nick it did not get is caught.
 * A game channel is named after its host's nick, so shortening the nick has to change the channel,
 * the advert and the joiner's list together.
 */
#include "game/gamelog.h"
#include "messaging/vortex.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/ngircdserver.h"
#include "ui/connectionlog.h"
#include "ui/tumvalidedit.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

// A server whose limit on nicknames is below the names that players type
// (ngIRCd's own default of nine), or that refuses a saved name outright:
// every window still registers, and a game is advertised and joined.
class TestNickLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lobbyRegistersWhateverTheName_data();
    void lobbyRegistersWhateverTheName();
    void gameWithLongNamesIsAdvertisedAndJoined();
    void gameWindowShortensTheNickItWasGiven();

private:
    NgircdServer m_server;
};

namespace {

const QByteArray Lobby = "#quorvanerun";

// The nick that a relayed line came from.
QString senderOf(const QByteArray &line)
{
    // In ":Alice!user@host PRIVMSG ..." the "!" is at 6, so five characters from index 1 give
    // "Alice".
    return QString::fromUtf8(line.mid(1, line.indexOf('!') - 1));
}

} // namespace

void TestNickLimits::initTestCase()
{
    // The ten-letter names in these tests each lose exactly their last letter to this limit.
    m_server.setMaxNickLength(9);
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

void TestNickLimits::lobbyRegistersWhateverTheName_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QString>("registered");

    QTest::newRow("too long: shortened") << "Alexandria" << QByteArray() << "Alexandri";
    // Each alternative is nine characters long: the more digits are added, the more letters give
    // way, from "Maxim" with four to "Maximili" with one.
    QTest::newRow("shortened name in use: shortened further for the digits")
        << "Maximilian" << QByteArray("Maximilia")
        << "Maxim\\d{4}|Maximi\\d{3}|Maximil\\d{2}|Maximili\\d";
    // A nick may not begin with a digit, so no shortening helps. "Guest" with four digits just
    // fits the nine.
    QTest::newRow("refused outright: a guest name") << "9lives" << QByteArray() << "Guest\\d{1,4}";
}

void TestNickLimits::lobbyRegistersWhateverTheName()
{
    QFETCH(QString, saved);
    QFETCH(QByteArray, held);
    QFETCH(QString, registered);

    // Declared out here so that the nick stays in use until the test ends; it is null in rows
    // where nobody holds the name.
    std::unique_ptr<IrcTestClient> holder;
    if (!held.isEmpty()) {
        holder = std::make_unique<IrcTestClient>(held);
        QVERIFY(holder->registerAt(m_server.host(), m_server.port()));
    }
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(m_server.host(), m_server.port()));
    // In the lobby before the copy starts, or its "update2" could go by unseen.
    QVERIFY(watcher.join(Lobby));
    GameCopy copy(m_server.host(), m_server.port(), UnreachableWiki, saved);
    QTRY_VERIFY(copy.lobbyLog().contains(ConnectionLog::Connected));
    // The nick is what this test is finding out, so the line is matched by its end alone and the
    // sender read from it afterwards.
    const qsizetype update = watcher.waitForLine(
        [](const QByteArray &line) { return line.endsWith(" PRIVMSG " + Lobby + " :update2"); });
    QVERIFY(update >= 0);
    const QString nick = senderOf(watcher.lines().at(update));
    // Anchored, because an unanchored "Alexandri" would also match the full "Alexandria".
    QVERIFY2(
        QRegularExpression(QRegularExpression::anchoredPattern(registered)).match(nick).hasMatch(),
        qPrintable(nick));
    QCOMPARE(copy.windows->lobby.Vortex1->IrcOptions.MyNick, nick);
}

void TestNickLimits::gameWithLongNamesIsAdvertisedAndJoined()
{
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(m_server.host(), m_server.port()));
    QVERIFY(watcher.join(Lobby));
    GameCopy host(m_server.host(), m_server.port(), UnreachableWiki, QStringLiteral("Penelopeia"));
    GameCopy joiner(m_server.host(), m_server.port(), UnreachableWiki,
                    QStringLiteral("Telemachos"));
    QTRY_VERIFY(host.lobbyLog().contains(ConnectionLog::Connected)
                && joiner.lobbyLog().contains(ConnectionLog::Connected));

    host.hostGame(QStringLiteral("Iliad"));
    QVERIFY(watcher.waitForLine(lineFrom("Penelopei", "PRIVMSG " + Lobby + " :game Iliad")) >= 0);
    // The channel follows the nick that was registered, not the name that was typed.
    QCOMPARE(host.windows->game.session().GameChannel(), QStringLiteral("#Penelopei"));

    QTRY_COMPARE(joiner.gameListEntries(), QStringList{"Penelopei - Iliad"});
    joiner.joinListedGame(0);
    QCOMPARE(joiner.windows->game.session().GameChannel(), QStringLiteral("#Penelopei"));
    // Waits until the host has seen the player arrive; a "hello" sent sooner might not find both
    // in the channel.
    QTRY_VERIFY(host.gameLog().contains(GameLog::joined(QStringLiteral("Telemacho"))));
    auto *input = joiner.gameControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    input->setPlainText(QStringLiteral("hello"));
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_VERIFY(host.gameLog().endsWith(
        GameLog::said(QStringLiteral("Telemacho"), QStringLiteral("hello"))));
}

// A game window given a nick longer than the server takes, by a lobby that
// had not learned the limit, registers all the same and keeps its channel in
// step with the nick it got.
void TestNickLimits::gameWindowShortensTheNickItWasGiven()
{
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(m_server.host(), m_server.port()));
    QVERIFY(watcher.join(Lobby));
    GameCopy copy(QString(), m_server.port(), UnreachableWiki, QStringLiteral("Cassiopeia"));
    // Nick and channel are handed over at their full ten letters, so the window itself has to
    // shorten both.
    copy.openGame(m_server.host(), QStringLiteral("Cassiopeia"), QStringLiteral("#Cassiopeia"),
                  QStringLiteral("Iliad"), true);
    QVERIFY(watcher.waitForLine(lineFrom("Cassiopei", "PRIVMSG " + Lobby + " :game Iliad")) >= 0);
    QCOMPARE(copy.windows->game.session().GameChannel(), QStringLiteral("#Cassiopei"));
    // A message through the shortened channel shows that the window really sits in it, and has not
    // merely changed the name it reports.
    QVERIFY(watcher.join("#Cassiopei"));
    watcher.sendLine("PRIVMSG #Cassiopei :hi");
    QTRY_VERIFY(
        copy.gameLog().endsWith(GameLog::said(QStringLiteral("watcher"), QStringLiteral("hi"))));
}

QTEST_MAIN(TestNickLimits)
#include "tst_nicklimits.moc"
