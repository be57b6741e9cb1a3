#include "game/browserview.h"
#include "messaging/vortex.h"
#include "tests/support/cutproxy.h"
#include "tests/support/gamecopy.h"
#include "tests/support/hybridserver.h"
#include "tests/support/inspircdserver.h"
#include "tests/support/irctestclient.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/ngircdserver.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"
#include "ui/connectionlog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// The real windows on servers that keep a public network's rules: flood
// limits, nicks that change under a player, refusals, kicks, channel names
// in another letter case, channels that belong to somebody else.
class TestPublicNetwork : public QObject
{
    Q_OBJECT

private slots:
    void pasteGoesOutWholeAndPaced_data();
    void pasteGoesOutWholeAndPaced();
    void strangersAskingAgainAndAgain();
    void hostTakesItsNickBackAfterASilentDrop();
    void refusalsAreTold_data();
    void refusalsAreTold();
    void kickedPlayerJoinsAgainOnce();
    void lobbyChannelSpeltAnotherWay();
    void channelOfSomebodyElse_data();
    void channelOfSomebodyElse();
    void channelsWeMakeAreSecret();
};

namespace {

const QByteArray Lobby = "#quorvanerun";
// Forty lines of about 150 bytes: six kilobytes, as a pasted text.
constexpr int PasteLines = 40;
// A paced paste of forty lines takes some forty seconds.
constexpr int PasteTimeoutMs = 90000;
constexpr int ReconnectTimeoutMs = 20000;

QString pasteLine(int i)
{
    return QStringLiteral("line %1 ").arg(i, 2, 10, QLatin1Char('0'))
           + QStringLiteral("of a long pasted text, ").repeated(6);
}

QString paste()
{
    QStringList lines;
    for (int i = 0; i < PasteLines; ++i)
        lines << pasteLine(i);
    return lines.join(QLatin1Char('\n'));
}

void pressEnter(QPlainTextEdit *input, const QString &text)
{
    input->setPlainText(text);
    QTest::keyClick(input, Qt::Key_Return);
}

// Every line that nick said to channel, in the order received.
QStringList saidBy(const IrcTestClient &client, const QByteArray &nick, const QByteArray &channel)
{
    QStringList texts;
    const QByteArray head = " PRIVMSG " + channel + " :";
    for (const QByteArray &line : client.lines()) {
        if (line.startsWith(":" + nick + "!") && line.contains(head))
            texts << QString::fromUtf8(line.sliced(line.indexOf(head) + head.size()));
    }
    return texts;
}

std::unique_ptr<IrcServerProcess> makeServer(const QString &kind)
{
    if (kind == QLatin1String("hybrid"))
        return std::make_unique<HybridServer>();
    if (kind == QLatin1String("inspircd")) {
        auto server = std::make_unique<InspircdServer>();
        server->setFakeLag(true);
        return server;
    }
    return std::make_unique<NgircdServer>();
}

} // namespace

void TestPublicNetwork::pasteGoesOutWholeAndPaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inGame");
    QTest::newRow("lobby, ircd-hybrid") << "hybrid" << false;
    QTest::newRow("game window, ircd-hybrid") << "hybrid" << true;
    QTest::newRow("game window, InspIRCd with fake lag") << "inspircd" << true;
}

// A paste gets nobody thrown off for flooding: every line arrives, in order,
// told in the log as it leaves. The game's own messages go ahead of it.
void TestPublicNetwork::pasteGoesOutWholeAndPaced()
{
    QFETCH(QString, kind);
    QFETCH(bool, inGame);
    if (kind == QLatin1String("hybrid") && !HybridServer::unavailable().isEmpty())
        QSKIP(qPrintable(HybridServer::unavailable()));
    const auto server = makeServer(kind);
    QVERIFY2(server->start(), qPrintable(server->output()));
    SampleEncyclopedia encyclopedia(3);
    QVERIFY(encyclopedia.listen());
    const QString base = encyclopedia.articleBaseUrl();
    ModalWatcher dialogs;

    IrcTestClient peer("Peer");
    QVERIFY(peer.registerAt(server->host(), server->port()));
    QVERIFY(peer.join(Lobby));
    GameCopy alice(server->host(), server->port(), base, QStringLiteral("Alice"));
    QTRY_VERIFY_WITH_TIMEOUT(alice.lobbyLog().contains(ConnectionLog::Connected),
                             ReconnectTimeoutMs);
    QByteArray channel = Lobby;
    auto *input = alice.lobbyControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    if (inGame) {
        channel = "#Alice";
        alice.hostGame(QStringLiteral("Whale"));
        QVERIFY(peer.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :game Whale"), 0,
                                 ReconnectTimeoutMs)
                >= 0);
        QVERIFY(peer.join(channel));
        peer.sendLine("PRIVMSG " + channel + " :ready");
        QTRY_VERIFY(alice.windows->game.session().Started());
        input = alice.gameControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    }
    const qsizetype from = peer.lines().size();

    pressEnter(input, paste());
    const QString log = inGame ? alice.gameLog() : alice.lobbyLog();
    QVERIFY2(log.contains(QStringLiteral("> The rest goes out over about ")), qPrintable(log));
    QVERIFY(!log.contains(pasteLine(PasteLines - 1)));
    if (inGame)
        alice.windows->game.findChild<BrowserView *>(QStringLiteral("brws"))
            ->navigate(base + QStringLiteral("Ocean"));

    const QByteArray last = pasteLine(PasteLines - 1).toUtf8();
    QVERIFY(peer.waitForLine(lineFrom("Alice", "PRIVMSG " + channel + " :" + last), from,
                             PasteTimeoutMs)
            >= 0);
    QStringList expected;
    for (int i = 0; i < PasteLines; ++i)
        expected << pasteLine(i);
    QStringList chat = saidBy(peer, "Alice", channel);
    if (inGame) {
        // Where the player went reached the others before most of the paste.
        const qsizetype navigate = chat.indexOf(QRegularExpression("^navigate .*/Ocean \\d+$"));
        QVERIFY2(navigate >= 0 && navigate < PasteLines / 2, qPrintable(chat.join(u'\n')));
    }
    chat.removeIf([](const QString &text) { return !text.startsWith(QLatin1String("line ")); });
    QCOMPARE(chat, expected);
    QVERIFY(alice.windows->game.Vortex1->Registered()
            || alice.windows->lobby.Vortex1->Registered());
    const QString after = inGame ? alice.gameLog() : alice.lobbyLog();
    QVERIFY(!after.contains(ConnectionLog::Lost));
    QVERIFY(!after.contains(QStringLiteral("Flood")));
    for (const QString &line : expected)
        QVERIFY(after.contains(ConnectionLog::YouSaid + line));
    QCOMPARE(dialogs.boxes.size(), 0);
}

// Strangers who ask for the games again and again, and one who joins and
// leaves a game channel over and over, cannot make a host flood itself off
// the server: it answers them all with one line now and then.
void TestPublicNetwork::strangersAskingAgainAndAgain()
{
    if (!HybridServer::unavailable().isEmpty())
        QSKIP(qPrintable(HybridServer::unavailable()));
    HybridServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    ModalWatcher dialogs;
    GameCopy alice(server.host(), server.port(), UnreachableWiki, QStringLiteral("Alice"));
    QTRY_VERIFY_WITH_TIMEOUT(alice.lobbyLog().contains(ConnectionLog::Connected),
                             ReconnectTimeoutMs);
    alice.hostGame(QStringLiteral("Iliad"));

    IrcTestClient starter("Starter");
    QVERIFY(starter.registerAt(server.host(), server.port()));
    QVERIFY(starter.join(Lobby));
    QVERIFY(starter.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :game Iliad"), 0,
                                ReconnectTimeoutMs)
            >= 0);
    QVERIFY(starter.join("#Alice"));
    starter.sendLine("PRIVMSG #Alice :ready");
    TForm2 &game = alice.windows->game;
    QTRY_VERIFY(game.session().Started());

    std::vector<std::unique_ptr<IrcTestClient>> askers;
    for (int i = 0; i < 4; ++i) {
        askers.push_back(std::make_unique<IrcTestClient>("Asker" + QByteArray::number(i)));
        QVERIFY(askers.back()->registerAt(server.host(), server.port()));
        QVERIFY(askers.back()->join(Lobby));
    }
    IrcTestClient cycler("Cycler");
    QVERIFY(cycler.registerAt(server.host(), server.port()));
    const qsizetype from = starter.lines().size();
    for (int round = 0; round < 30; ++round) {
        for (const auto &asker : askers)
            asker->sendLine("PRIVMSG " + Lobby + " :update2");
        if (round % 2 == 0)
            cycler.sendLine("JOIN #Alice");
        else
            cycler.sendLine("PART #Alice");
        QTest::qWait(200);
    }

    // The host is still there, and a newcomer's lobby lists its game.
    GameCopy bob(server.host(), server.port(), UnreachableWiki, QStringLiteral("Bob"));
    QTRY_COMPARE_WITH_TIMEOUT(bob.gameListEntries(), QStringList{"Alice - Iliad"}, 30000);
    QVERIFY(game.Vortex1->Registered());
    QVERIFY(!alice.gameLog().contains(ConnectionLog::Lost));
    QVERIFY(starter.sync());
    qsizetype adverts = 0;
    qsizetype started = 0;
    for (qsizetype i = from; i < starter.lines().size(); ++i) {
        adverts += lineFrom("Alice", "PRIVMSG " + Lobby + " :game Iliad")(starter.lines().at(i));
        started += lineFrom("Alice", "PRIVMSG #Alice :alreadystarted")(starter.lines().at(i));
    }
    // Six seconds of asking, and a few more until Bob's lobby asked.
    QVERIFY2(adverts >= 1 && adverts <= 6, qPrintable(QString::number(adverts)));
    QCOMPARE(started, 1);
    QCOMPARE(dialogs.boxes.size(), 0);
}

// The host's connection dies without a word; the server keeps the old session
// for a while. The host comes back under another nick, does not advertise
// under it, and takes its own back once the old session is gone. A player who
// joined meanwhile is in the real game.
void TestPublicNetwork::hostTakesItsNickBackAfterASilentDrop()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    CutProxy proxy(server.host(), server.port());
    ModalWatcher dialogs;
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(server.host(), server.port()));
    QVERIFY(watcher.join(Lobby));
    GameCopy alice(proxy.host(), proxy.port(), UnreachableWiki, QStringLiteral("Alice"));
    GameCopy bob(server.host(), server.port(), UnreachableWiki, QStringLiteral("Bob"));
    QTRY_VERIFY(alice.lobbyLog().contains(ConnectionLog::Connected)
                && bob.lobbyLog().contains(ConnectionLog::Connected));
    TForm2 &host = alice.windows->game;
    // A silence of four seconds is a lost connection. Every ping counts
    // against the host's flood allowance, so not every half second.
    host.Vortex1->setKeepAlive(3000, 1000);
    alice.hostGame(QStringLiteral("Iliad"));
    QTRY_COMPARE_WITH_TIMEOUT(bob.gameListEntries(), QStringList{"Alice - Iliad"},
                              ReconnectTimeoutMs);
    QVERIFY(watcher.join("#Alice"));

    proxy.cut();
    QTRY_VERIFY_WITH_TIMEOUT(alice.gameLog().contains(ConnectionLog::Lost), ReconnectTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(host.Vortex1->Registered(), ReconnectTimeoutMs);
    const QString stopGap = host.Vortex1->IrcOptions.MyNick;
    QVERIFY(stopGap.startsWith(QLatin1String("Alice")) && stopGap != QLatin1String("Alice"));
    QCOMPARE(host.session().GameChannel(), QStringLiteral("#Alice"));
    // The host is back in its channel before Bob comes: one who joins
    // earlier is only among the names that the host finds there, and is not
    // told as joining.
    QVERIFY(watcher.waitForLine(lineFrom(stopGap.toUtf8(), "JOIN :#Alice"), 0, ReconnectTimeoutMs)
            >= 0);

    // Bob joins from the list meanwhile, and asks for the games: nothing
    // answers under the stop-gap nick.
    bob.joinListedGame(0);
    TForm2 &joiner = bob.windows->game;
    QTRY_VERIFY(alice.gameLog().contains(QStringLiteral("> Bob joined the game")));
    watcher.sendLine("PRIVMSG " + Lobby + " :update2");
    QTest::qWait(1000);

    proxy.closeCut();
    QTRY_COMPARE_WITH_TIMEOUT(host.Vortex1->IrcOptions.MyNick, QStringLiteral("Alice"),
                              ReconnectTimeoutMs);
    QVERIFY(alice.gameLog().contains(QStringLiteral("> You are now known as Alice.")));
    QVERIFY(bob.gameLog().contains(QStringLiteral(" is now known as Alice.")));
    // Back under its name, the host advertises again.
    QVERIFY(watcher.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :game Iliad"), 0,
                                ReconnectTimeoutMs)
            >= 0);
    for (const QByteArray &line : watcher.lines()) {
        if (line.contains(" PRIVMSG " + Lobby + " :game "))
            QVERIFY2(line.startsWith(":Alice!"), line.constData());
    }

    // The game goes on between the two, and a nick change of Bob's leaves
    // one player.
    joiner.Button1->click();
    QTRY_VERIFY(host.session().Started());
    joiner.Vortex1->ChangeNick(QStringLiteral("Bobby"));
    QTRY_VERIFY(alice.gameLog().contains(QStringLiteral("> Bob is now known as Bobby.")));
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestPublicNetwork::refusalsAreTold_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("told");
    QTest::newRow("banned") << "ngircd" << QByteArray("+b *!*@*")
                            << "> Could not join #Host: you are banned from it";
    QTest::newRow("invite only") << "ngircd" << QByteArray("+i")
                                 << "> Could not join #Host: it is for invited users only";
    QTest::newRow("keyed") << "ngircd" << QByteArray("+k secret")
                           << "> Could not join #Host: it needs a key";
    QTest::newRow("full") << "ngircd" << QByteArray("+l 1") << "> Could not join #Host: it is full";
    QTest::newRow("registered only") << "hybrid" << QByteArray("+R")
                                     << "> Could not join #Host: it is for registered users only";
    QTest::newRow("moderated") << "ngircd" << QByteArray("+m")
                               << "> Your message to #Host was not delivered";
}

// A channel that will not have the player, or will not let it speak, says
// so in the log: one line that names the channel and why.
void TestPublicNetwork::refusalsAreTold()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, mode);
    QFETCH(QString, told);
    if (kind == QLatin1String("hybrid") && !HybridServer::unavailable().isEmpty())
        QSKIP(qPrintable(HybridServer::unavailable()));
    const auto server = makeServer(kind);
    QVERIFY2(server->start(), qPrintable(server->output()));
    ModalWatcher dialogs;
    IrcTestClient owner("Host");
    QVERIFY(owner.registerAt(server->host(), server->port()));
    QVERIFY(owner.join("#Host"));
    const bool speaking = mode == "+m";
    if (!speaking)
        owner.sendLine("MODE #Host " + mode);
    QVERIFY(owner.sync());

    GameCopy joiner(QString(), server->port(), UnreachableWiki, QStringLiteral("Joiner"));
    joiner.openGame(server->host(), QStringLiteral("Joiner"), QStringLiteral("#Host"),
                    QStringLiteral("Iliad"), false);
    if (speaking) {
        QVERIFY(owner.waitForLine(lineFrom("Joiner", "JOIN")) >= 0);
        owner.sendLine("MODE #Host " + mode);
        QVERIFY(owner.waitForLine([](const QByteArray &line) { return line.contains(" MODE "); })
                >= 0);
        QTRY_VERIFY(joiner.windows->game.Vortex1->Registered());
        pressEnter(joiner.gameControl<QPlainTextEdit>(QStringLiteral("Memo2")),
                   QStringLiteral("anyone?"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(joiner.gameLog().contains(told), ReconnectTimeoutMs);
    QCOMPARE(joiner.gameLog().count(told), 1);
    QCOMPARE(dialogs.boxes.size(), 0);
}

// Put out of the game channel, a player hears who did it and why, and is back
// a few seconds later; put out again, it stays out.
void TestPublicNetwork::kickedPlayerJoinsAgainOnce()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    IrcTestClient owner("Host");
    QVERIFY(owner.registerAt(server.host(), server.port()));
    QVERIFY(owner.join("#Host"));
    GameCopy joiner(QString(), server.port(), UnreachableWiki, QStringLiteral("Joiner"));
    joiner.openGame(server.host(), QStringLiteral("Joiner"), QStringLiteral("#Host"),
                    QStringLiteral("Iliad"), false);
    const qsizetype joined = owner.waitForLine(lineFrom("Joiner", "JOIN"));
    QVERIFY(joined >= 0);

    owner.sendLine("KICK #Host Joiner :too slow");
    QTRY_VERIFY(joiner.gameLog().contains(
        QStringLiteral("> Host kicked you out of #Host (too slow); joining it again in a few "
                       "seconds.")));
    const qsizetype back = owner.waitForLine(lineFrom("Joiner", "JOIN"), joined + 1);
    QVERIFY(back >= 0);

    owner.sendLine("KICK #Host Joiner :really");
    QTRY_VERIFY(joiner.gameLog().contains(
        QStringLiteral("> Host kicked you out of #Host (really); not joining it again.")));
    QTest::qWait(6000);
    QCOMPARE(owner.waitForLine(lineFrom("Joiner", "JOIN"), back + 1, 0), -1);
}

// The lobby channel made by someone who spelt it in capitals: the server
// keeps that spelling, and the lobbies still hear one another.
void TestPublicNetwork::lobbyChannelSpeltAnotherWay()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    IrcTestClient founder("Founder");
    QVERIFY(founder.registerAt(server.host(), server.port()));
    QVERIFY(founder.join("#QuorvaneRun"));
    GameCopy alice(server.host(), server.port(), UnreachableWiki, QStringLiteral("Alice"));
    GameCopy bob(server.host(), server.port(), UnreachableWiki, QStringLiteral("Bob"));
    QTRY_VERIFY(alice.lobbyLog().contains(ConnectionLog::Connected)
                && bob.lobbyLog().contains(ConnectionLog::Connected));
    founder.sendLine("PRIVMSG #QuorvaneRun :hello players");
    QTRY_VERIFY(alice.lobbyLog().contains(QStringLiteral("<Founder> hello players")));

    alice.hostGame(QStringLiteral("Iliad"));
    QTRY_COMPARE(bob.gameListEntries(), QStringList{"Alice - Iliad"});
    bob.joinListedGame(0);
    QTRY_VERIFY(alice.gameLog().contains(QStringLiteral("> Bob joined the game")));
    bob.windows->game.Button1->click();
    QTRY_VERIFY(alice.windows->game.session().Started());
}

void TestPublicNetwork::channelOfSomebodyElse_data()
{
    QTest::addColumn<int>("others");
    QTest::addColumn<bool>("topic");
    QTest::addColumn<bool>("advertised");
    QTest::newRow("a stranger's topic and 25 people") << 25 << true << false;
    QTest::newRow("25 people") << 25 << false << false;
    QTest::newRow("a stranger's topic") << 1 << true << false;
    QTest::newRow("two early joiners") << 2 << false << true;
}

// A host whose name is a busy channel of the network is told, and its game
// is not advertised there; a few early joiners do not count.
void TestPublicNetwork::channelOfSomebodyElse()
{
    QFETCH(int, others);
    QFETCH(bool, topic);
    QFETCH(bool, advertised);
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    std::vector<std::unique_ptr<IrcTestClient>> people;
    for (int i = 0; i < others; ++i) {
        people.push_back(std::make_unique<IrcTestClient>("Person" + QByteArray::number(i)));
        QVERIFY(people.back()->registerAt(server.host(), server.port()));
        QVERIFY(people.back()->join("#linux"));
    }
    if (topic) {
        people.front()->sendLine("TOPIC #linux :Talk about Linux");
        QVERIFY(people.front()->sync());
    }
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(server.host(), server.port()));
    QVERIFY(watcher.join(Lobby));

    GameCopy host(server.host(), server.port(), UnreachableWiki, QStringLiteral("linux"));
    QTRY_VERIFY(host.lobbyLog().contains(ConnectionLog::Connected));
    host.hostGame(QStringLiteral("Iliad"));
    const QString told = QStringLiteral("> #linux is a channel that others use on this network");
    if (advertised) {
        QVERIFY(watcher.waitForLine(lineFrom("linux", "PRIVMSG " + Lobby + " :game Iliad")) >= 0);
        QVERIFY(!host.gameLog().contains(told));
        return;
    }
    QTRY_VERIFY(host.gameLog().contains(told));
    watcher.sendLine("PRIVMSG " + Lobby + " :update2");
    QTest::qWait(1500);
    QCOMPARE(watcher.waitForLine(lineFrom("linux", "PRIVMSG " + Lobby + " :game"), 0, 0), -1);
    for (const auto &person : people)
        QCOMPARE(person->waitForLine(lineFrom("linux", "MODE"), 0, 0), -1);
}

// The lobby channel when the first copy makes it, and a host's game channel,
// are secret; a lobby channel that was there before is left as it was.
void TestPublicNetwork::channelsWeMakeAreSecret()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(server.host(), server.port()));
    const auto modesOf = [&watcher](const QByteArray &channel) {
        const qsizetype from = watcher.lines().size();
        watcher.sendLine("MODE " + channel);
        const qsizetype at = watcher.waitForLine(
            [&channel](const QByteArray &line) { return line.contains(" 324 watcher " + channel); },
            from);
        return at < 0 ? QByteArray() : watcher.lines().at(at).split(' ').value(4);
    };

    GameCopy alice(server.host(), server.port(), UnreachableWiki, QStringLiteral("Alice"));
    QTRY_VERIFY(alice.lobbyLog().contains(ConnectionLog::Connected));
    QVERIFY(watcher.join(Lobby));
    QTRY_VERIFY(modesOf(Lobby).contains('s'));
    alice.hostGame(QStringLiteral("Iliad"));
    QVERIFY(watcher.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :game Iliad")) >= 0);
    QVERIFY(watcher.join("#Alice"));
    QTRY_VERIFY(modesOf("#Alice").contains('s'));

    NgircdServer other;
    QVERIFY2(other.start(), qPrintable(other.output()));
    IrcTestClient founder("Founder");
    QVERIFY(founder.registerAt(other.host(), other.port()));
    QVERIFY(founder.join(Lobby));
    GameCopy bob(other.host(), other.port(), UnreachableWiki, QStringLiteral("Bob"));
    QTRY_VERIFY(bob.lobbyLog().contains(ConnectionLog::Connected));
    QVERIFY(founder.waitForLine(lineFrom("Bob", "PRIVMSG " + Lobby + " :update2")) >= 0);
    QVERIFY(founder.sync());
    QCOMPARE(founder.waitForLine(lineFrom("Bob", "MODE"), 0, 0), -1);
}

QTEST_MAIN(TestPublicNetwork)
#include "tst_publicnetwork.moc"
