#include "game/gamelog.h"
#include "game/gamesession.h"
#include "messaging/channelmessages.h"
#include "messaging/ircevents.h"
#include "messaging/vortex.h"
#include "settings/gamesettings.h"
#include "tests/support/scriptedircserver.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace ChannelMessages;
using Phase = GameSession::Phase;

Q_DECLARE_METATYPE(GameSession::Phase)

namespace {

const QString Base = QStringLiteral("http://127.0.0.1:9/wiki/");
const QString WinPage = QStringLiteral("qrc:/pages/win.html");
const QString OverPage = QStringLiteral("qrc:/pages/gameover.html");

// One session over a client registered at a scripted server, driven as the
// game window drives it: each event of the client passed on by hand. The
// encyclopedia does not answer, so a host's start draw fails at once.
struct Rig
{
    explicit Rig(bool host, const QString &nick)
        : session(settings(), client)
        , logged(&session, &GameSession::logged)
        , started(&session, &GameSession::started)
        , ended(&session, &GameSession::ended)
    {
        client.IrcOptions.ServerHost = server.host();
        client.IrcOptions.ServerPort = QString::number(server.port());
        client.IrcOptions.Tls = false;
        client.IrcOptions.MyNick = nick;
        client.Connect();
        GameChoice game;
        game.nick = nick;
        game.channel = host ? QLatin1Char('#') + nick : QStringLiteral("#Alice");
        game.target = QStringLiteral("Milk");
        game.host = host;
        session.open(game);
    }

    static const GameSettings &settings()
    {
        static const GameSettings values = [] {
            GameSettings s;
            s.ArticleBaseUrl = Base;
            s.WinPageUrl = WinPage;
            s.GameOverPageUrl = OverPage;
            s.MakerWebAddress = QStringLiteral("http://quorvane.example");
            return s;
        }();
        return values;
    }

    // The server takes the registration; the client is in the game channel.
    bool enter()
    {
        if (!server.waitForLines(2))
            return false;
        const QByteArray nick = client.IrcOptions.MyNick.toUtf8();
        server.send({":irc.test 001 " + nick + " :Welcome", ":irc.test 376 " + nick + " :End"});
        if (!QTest::qWaitFor([&] { return client.Registered(); }, 10000))
            return false;
        session.motd(true);
        ChannelArrival arrival;
        arrival.users = 1;
        arrival.nicks = {client.IrcOptions.MyNick};
        session.joined(session.GameChannel(), arrival);
        return true;
    }

    void hear(const QString &nick, const QString &text)
    {
        session.channelMessage(session.GameChannel(), text, nick);
    }

    // A line that begins so has reached the server.
    bool hasSent(const QByteArray &start) const
    {
        const QList<QByteArray> lines = server.receivedLines();
        return std::any_of(lines.cbegin(), lines.cend(),
                           [&](const QByteArray &line) { return line.startsWith(start); });
    }

    bool sent(const QByteArray &start)
    {
        return QTest::qWaitFor([&] { return hasSent(start); }, 10000);
    }

    ScriptedIrcServer server;
    TVortex client;
    GameSession session;
    QSignalSpy logged;
    QSignalSpy started;
    QSignalSpy ended;
};

QString navigate(const QString &article, qint64 at = QDateTime::currentMSecsSinceEpoch())
{
    return QStringLiteral("navigate ") + Base + article + QLatin1Char(' ') + QString::number(at);
}

} // namespace

class TestGameSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void phases_data();
    void phases();
    void lateJoinerStartsUnlessOver_data();
    void lateJoinerStartsUnlessOver();
    void movesWaitForTheChannel();
    void winToldToNewcomersOnly_data();
    void winToldToNewcomersOnly();
    void hostsNextRaceJoined_data();
    void hostsNextRaceJoined();

private:
    QTemporaryDir m_data;
};

void TestGameSession::initTestCase()
{
    // Races that end are kept in the history, here a throwaway one.
    QVERIFY(m_data.isValid());
    qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
}

// Each fact that the window and the lobby read follows the one phase, from
// the hand-over to the end, for a host and for a joiner.
void TestGameSession::phases_data()
{
    QTest::addColumn<bool>("host");
    QTest::addColumn<QString>("event");
    QTest::addColumn<GameSession::Phase>("phase");
    QTest::addColumn<bool>("gameOpen");
    QTest::addColumn<bool>("started");

    QTest::newRow("host opened") << true << "" << Phase::Connecting << true << false;
    QTest::newRow("host in its channel") << true << "enter" << Phase::Waiting << true << false;
    QTest::newRow("host, a player ready") << true << "ready" << Phase::Racing << true << true;
    QTest::newRow("host, another won") << true << "won" << Phase::Ended << false << true;
    QTest::newRow("joiner opened") << false << "" << Phase::Connecting << false << false;
    QTest::newRow("joiner in the channel") << false << "enter" << Phase::Waiting << false << false;
    QTest::newRow("joiner ready") << false << "press" << Phase::Racing << false << true;
    QTest::newRow("joiner, another won unstarted")
        << false << "won" << Phase::Ended << false << false;
}

void TestGameSession::phases()
{
    QFETCH(bool, host);
    QFETCH(QString, event);
    QFETCH(GameSession::Phase, phase);
    QFETCH(bool, gameOpen);
    QFETCH(bool, started);

    Rig rig(host, host ? QStringLiteral("Alice") : QStringLiteral("Bob"));
    const QStringList steps{QString(), QStringLiteral("enter"),
                            host ? QStringLiteral("ready") : QStringLiteral("press"),
                            QStringLiteral("won")};
    const bool joinerUnstarted = !host && event == QLatin1String("won");
    for (const QString &step : steps.mid(0, steps.indexOf(event) + 1)) {
        if (step == QLatin1String("enter")) {
            QVERIFY(rig.enter());
            // A host lists its game once its channel is checked and its
            // start is settled.
            if (host)
                QVERIFY(rig.sent("PRIVMSG #quorvanerun :game Milk"));
        } else if (step == QLatin1String("ready")) {
            rig.hear(QStringLiteral("Bob"), compose(Kind::Ready));
        } else if (step == QLatin1String("press") && !joinerUnstarted) {
            rig.session.ready();
        } else if (step == QLatin1String("won")) {
            const QString other = host ? QStringLiteral("Bob") : QStringLiteral("Carol");
            rig.hear(other, navigate(QStringLiteral("Cow")));
            rig.hear(other, navigate(QStringLiteral("Milk")));
        }
    }
    QCOMPARE(rig.session.phase(), phase);
    QCOMPARE(rig.session.GameOpen(), gameOpen);
    QCOMPARE(rig.session.Started(), started);
    QCOMPARE(rig.started.size(), started ? 1 : 0);
    if (started)
        QCOMPARE(rig.started.first().first().toString(), Base + QStringLiteral("Special:Random"));
    QCOMPARE(rig.ended.size(), phase == Phase::Ended ? 1 : 0);
    if (phase == Phase::Ended)
        QCOMPARE(rig.ended.first().first().toString(), OverPage);
    // A host takes its game off the lists as the race ends.
    if (host && phase == Phase::Ended)
        QVERIFY(rig.sent("PRIVMSG #quorvanerun :gameexit Milk"));
    if (started)
        QVERIFY(rig.sent("PRIVMSG " + rig.session.GameChannel().toUtf8() + " :ready"));
}

// A newcomer told that the race has begun sets out a moment later, unless
// the winner's word comes first.
void TestGameSession::lateJoinerStartsUnlessOver_data()
{
    QTest::addColumn<bool>("winHeard");
    QTest::newRow("race going on") << false;
    QTest::newRow("race over meanwhile") << true;
}

void TestGameSession::lateJoinerStartsUnlessOver()
{
    QFETCH(bool, winHeard);
    Rig rig(false, QStringLiteral("Bob"));
    QVERIFY(rig.enter());
    rig.hear(QStringLiteral("Alice"), compose(Kind::AlreadyStarted));
    QVERIFY(!rig.session.Started());
    if (winHeard)
        rig.hear(QStringLiteral("Alice"), navigate(QStringLiteral("Milk")));
    QTest::qWait(1500);
    QCOMPARE(rig.session.Started(), !winHeard);
    // The encyclopedia's review of an ended race follows its end.
    QCOMPARE(rig.session.phase(), winHeard ? Phase::Reviewed : Phase::Racing);
}

// Out of the channel, a move waits; back in, it goes out, and the log says
// it was sent late.
void TestGameSession::movesWaitForTheChannel()
{
    Rig rig(false, QStringLiteral("Bob"));
    QVERIFY(rig.enter());
    rig.session.ready();
    QVERIFY(rig.session.pageReached(Base + QStringLiteral("Cow")).announced);
    QVERIFY(rig.sent("PRIVMSG #Alice :navigate " + Base.toUtf8() + "Cow "));
    rig.session.kicked(QStringLiteral("#alice"));
    QVERIFY(rig.session.pageReached(Base + QStringLiteral("Grass")).announced);
    const QByteArray grass = "PRIVMSG #Alice :navigate " + Base.toUtf8() + "Grass ";
    QTest::qWait(300);
    QVERIFY(!rig.hasSent(grass));
    ChannelArrival arrival;
    arrival.nicks = {QStringLiteral("Bob"), QStringLiteral("Alice")};
    rig.session.joined(QStringLiteral("#Alice"), arrival);
    QVERIFY(rig.sent(grass));
}

// The winner tells a newcomer that the race is over, in its winning words;
// not the host that closed the game and comes back under its name to open
// the next one there, whose race those words would enter.
void TestGameSession::winToldToNewcomersOnly_data()
{
    QTest::addColumn<QString>("comer");
    QTest::addColumn<int>("winsSaid");
    QTest::newRow("a newcomer") << "Dora" << 2;
    QTest::newRow("the host, back to open its next game") << "Alice" << 1;
}

void TestGameSession::winToldToNewcomersOnly()
{
    QFETCH(QString, comer);
    QFETCH(int, winsSaid);
    Rig rig(false, QStringLiteral("Bob"));
    QVERIFY(rig.enter());
    rig.hear(QStringLiteral("Alice"), compose(Kind::Ready));
    rig.session.ready();
    QVERIFY(rig.session.pageReached(Base + QStringLiteral("Milk")).won);
    const QByteArray win = "PRIVMSG #Alice :navigate " + Base.toUtf8() + "Milk ";
    QVERIFY(rig.sent(win));
    rig.hear(QStringLiteral("Alice"), compose(Kind::Exit));
    rig.session.userJoined(comer, QStringLiteral("#Alice"));
    const auto said = [&] {
        const QList<QByteArray> lines = rig.server.receivedLines();
        return int(std::count_if(lines.cbegin(), lines.cend(),
                                 [&](const QByteArray &line) { return line.startsWith(win); }));
    };
    QTest::qWait(2500);
    QCOMPARE(said(), winsSaid);
}

// Once the race is over, the host's advert of its next game is offered; a
// player who follows the host is taken there at once, one who does not when
// they choose to. Either way the game chosen sets out as it opens.
void TestGameSession::hostsNextRaceJoined_data()
{
    QTest::addColumn<bool>("follow");
    QTest::newRow("following the host") << true;
    QTest::newRow("not following") << false;
}

void TestGameSession::hostsNextRaceJoined()
{
    QFETCH(bool, follow);
    Rig rig(false, QStringLiteral("Bob"));
    QSignalSpy offered(&rig.session, &GameSession::nextRaceOffered);
    QSignalSpy chosen(&rig.session, &GameSession::nextGameChosen);
    QVERIFY(rig.enter());
    rig.session.setFollowHost(follow);
    const QString lobby = QStringLiteral("#quorvanerun");
    rig.session.channelMessage(lobby, QStringLiteral("game Sun"), QStringLiteral("Alice"));
    QCOMPARE(offered.size(), 0);
    rig.hear(QStringLiteral("Carol"), navigate(QStringLiteral("Milk")));
    rig.session.channelMessage(lobby, QStringLiteral("game Sun"), QStringLiteral("Alice"));
    QCOMPARE(offered.size(), 1);
    QCOMPARE(chosen.size(), follow ? 1 : 0);
    if (!follow)
        rig.session.joinNextRace();
    QCOMPARE(chosen.size(), 1);
    const auto game = chosen.first().first().value<GameChoice>();
    QCOMPARE(game.channel, QStringLiteral("#Alice"));
    QCOMPARE(game.target, QStringLiteral("Sun"));
    QCOMPARE(game.nick, QStringLiteral("Bob"));
    QVERIFY(game.setOut);
    QCOMPARE(game.followHost, follow);
}

QTEST_GUILESS_MAIN(TestGameSession)
#include "tst_gamesession.moc"
