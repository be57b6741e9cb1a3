/*
 * Drives a TVortex client over real sockets and compares the lines it writes, and the handler
 * calls it makes, with exact expected lists. A Rig ties one client to one scripted server: the
 * client's handlers append strings to a shared event list, the server keeps the lines it received,
 * and a test alternates between sending lines and waiting for either side. The usual order is
 * Connect, wait for USER and NICK, then send 001 and 376; later checks therefore skip the first
 * two lines with mid(2). Other tests swap in their own socket, handler or peer thread to reach
 * cases such as a connection made inside Connect, a nested event loop or a client destroyed with
 * data unsent.
 */
#include "messaging/channelmessages.h"
#include "messaging/vortex.h"
#include "tests/support/irceventlog.h"
#include "tests/support/scriptedircserver.h"
#include "tests/support/testnameserver.h"

#include <QRandomGenerator>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>

using Lines = QList<QByteArray>;
using namespace ChannelMessages;

namespace {

// One client pointed at a scripted server, its events written down.
struct Rig
{
    // The recorder is installed last, so a test that then assigns a handler of its own replaces
    // the recording of that event and must append to the list itself if it still wants it.
    explicit Rig(const QString &nick = QStringLiteral("Me"))
        : vortex(std::make_unique<TVortex>())
    {
        vortex->IrcOptions.ServerHost = server.host();
        vortex->IrcOptions.ServerPort = QString::number(server.port());
        vortex->IrcOptions.MyNick = nick;
        recordIrcEvents(*vortex, events);
    }

    // Compares the whole string, and an event recorded before the call counts too. It runs the
    // event loop while it waits and gives false after ten seconds.
    bool waitForEvent(const QString &event)
    {
        return QTest::qWaitFor([&] { return events.contains(event); }, 10000);
    }

    // The line is given without its line end, as the server's list holds it.
    bool waitForLine(const QByteArray &line)
    {
        return QTest::qWaitFor([&] { return server.receivedLines().contains(line); }, 10000);
    }

    // Connects, and the server accepts the registration.
    bool connectAndRegister()
    {
        // The server answers only after USER and NICK are in. The 376 is what makes OnMOTD report
        // true, so waiting for that event means that both replies have been handled.
        vortex->Connect();
        if (!server.waitForLines(2))
            return false;
        server.send({":irc.test 001 Me :Welcome", ":irc.test 376 Me :End of MOTD"});
        return waitForEvent("OnMOTD End of MOTD|true");
    }

    // The blank after the kind makes the whole event name match, so a kind never removes events
    // whose longer name merely begins with it.
    QStringList eventsBut(const QString &kind) const
    {
        QStringList kept;
        for (const QString &event : events) {
            if (!event.startsWith(kind + ' '))
                kept << event;
        }
        return kept;
    }

    // Members are destroyed in reverse order, so the server is still there when the client ends.
    ScriptedIrcServer server;
    std::unique_ptr<TVortex> vortex;
    QStringList events;
};

// Takes every connection to one port, whatever port it is asked for, as a
// proxy would.
class RedirectingSocket : public QTcpSocket
{
public:
    // Host, mode and protocol are passed on unchanged; just the port is replaced. The counter
    // counts calls, whether or not they lead to a connection.
    explicit RedirectingSocket(quint16 port)
        : m_port(port)
    {}

    void connectToHost(const QString &host, quint16, OpenMode mode,
                       NetworkLayerProtocol protocol) override
    {
        ++connects;
        QTcpSocket::connectToHost(host, m_port, mode, protocol);
    }

    int connects = 0;

private:
    quint16 m_port;
};

// Connected before connectToHost returns, as a connection to the machine
// itself is on some systems: the client hears of it inside Connect.
class AtOnceSocket : public QTcpSocket
{
public:
    void connectToHost(const QString &host, quint16 port, OpenMode mode,
                       NetworkLayerProtocol protocol) override
    {
        QTcpSocket::connectToHost(host, port, mode, protocol);
        // Blocks until the connection stands, so the connected signal is emitted before the caller
        // gets control back.
        waitForConnected(10000);
    }
};

// The contents are the numbers from 0 to count - 1, so a receiver can check order and
// completeness: a count of 2 for #g gives two lines ending in ":0" and ":1".
QByteArray privmsgs(const QByteArray &channel, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += ":a!b@c PRIVMSG " + channel + " :" + QByteArray::number(i) + "\r\n";
    return bytes;
}

} // namespace

// The class has no fields and each test builds its client afresh, so no state passes from one test
// to the next. Qt Test calls a slot ending in _data first to fill the rows of its namesake.
class TestVortexWire : public QObject
{
    Q_OBJECT

private slots:
    void registrationLines_data();
    void registrationLines();
    void pongForms();
    void twoRefusalsDuringRegistration();
    void noMotdEndsRegistration();
    void remainderReadAtClose();
    void linesDroppedWhileNotConnected();
    void quitWhileConnectingGivesUp_data();
    void quitWhileConnectingGivesUp();
    void blankHostConnectsNowhere_data();
    void blankHostConnectsNowhere();
    void hostNamesAreLookedUp_data();
    void hostNamesAreLookedUp();
    void floodIsReadInOrderWithoutFreezing();
    void garbageNeverStopsTheClient();
    void handlersThatThrowStayInside();
    void nestedEventLoopInAHandlerKeepsTheOrder();
    void connectAgainDropsTheOldConnection();
    void connectWithoutHostInsideAHandler();
    void givenSocketCarriesEveryConnection();
    void farewellsLeaveWhenTheClientEnds();
    void largeFarewellLeavesWhole();
    void sayKeepsReservedWordsOffCuts_data();
    void sayKeepsReservedWordsOffCuts();
};

void TestVortexWire::registrationLines_data()
{
    // All rows expect the same bytes, so the blanks around the host must be gone from the USER
    // line as well.
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("connectedAtOnce");
    QTest::newRow("host as it is") << "127.0.0.1" << false;
    QTest::newRow("host with blanks around it") << " 127.0.0.1  " << false;
    QTest::newRow("connected inside Connect") << "127.0.0.1" << true;
}

void TestVortexWire::registrationLines()
{
    QFETCH(QString, host);
    QFETCH(bool, connectedAtOnce);

    // Starting with another nickname shows when MyNick is read: a NICK line made up inside Connect
    // would carry "Before", even where the socket connects at once.
    Rig rig("Before");
    rig.vortex->IrcOptions.ServerHost = host;
    if (connectedAtOnce)
        rig.vortex->setSocket(new AtOnceSocket);
    rig.vortex->Connect();
    // The window writes the nickname right after Connect, in the same handler.
    rig.vortex->IrcOptions.MyNick = "Written";
    QVERIFY(rig.server.waitForLines(2));
    QCOMPARE(rig.server.received(),
             QByteArray("USER quor 127.0.0.1 127.0.0.1 :quorvanerun\r\nNICK Written\r\n"));
}

void TestVortexWire::pongForms()
{
    // Before registration ends the token is sent back with its colon, afterwards without it. The
    // line counts run on from USER and NICK: one PONG makes three, two more make five.
    Rig rig;
    rig.vortex->Connect();
    QVERIFY(rig.server.waitForLines(2));
    rig.server.send({"PING :reg-token"});
    QVERIFY(rig.server.waitForLines(3));
    rig.server.send({":irc.test 001 Me :Welcome", ":irc.test 376 Me :End of MOTD",
                     "PING :later-token", "PING plain"});
    QVERIFY(rig.server.waitForLines(5));
    QCOMPARE(rig.server.receivedLines().mid(2),
             (Lines{"PONG :reg-token", "PONG later-token", "PONG plain"}));
}

void TestVortexWire::twoRefusalsDuringRegistration()
{
    Rig rig("Lobby");
    int tries = 0;
    // The handler gets "Lobby" on both refusals, not the name just refused, so the counter yields
    // Lobby1 and then Lobby2. Were the refused name passed, the second try would be Lobby12.
    rig.vortex->OnNickInUse = [&](const QString &nickname) {
        rig.events << "OnNickInUse " + nickname;
        rig.vortex->ChangeNick(nickname + QString::number(++tries));
    };
    rig.vortex->Connect();
    QVERIFY(rig.server.waitForLines(2));
    rig.server.send({":irc.test 433 * Lobby :Nickname is already in use"});
    QVERIFY(rig.server.waitForLines(3));
    rig.server.send({":irc.test 433 * Lobby1 :Nickname is already in use"});
    QVERIFY(rig.server.waitForLines(4));
    // The client's own JOIN must raise no AfterUserJoin. The other user's JOIN comes last, so once
    // its event is there the lines before it have been handled too.
    rig.server.send({":irc.test 001 Lobby2 :Welcome", ":irc.test 376 Lobby2 :End of MOTD",
                     ":Lobby2!~quor@h JOIN :#quorvanerun", ":Other!~quor@h JOIN :#quorvanerun"});
    QVERIFY(rig.waitForEvent("AfterUserJoin Other|~quor@h|#quorvanerun"));

    QCOMPARE(rig.server.receivedLines().mid(1),
             (Lines{"NICK Lobby", "NICK Lobby1", "NICK Lobby2"}));
    QCOMPARE(rig.eventsBut("OnQuoteServer"),
             (QStringList{"OnNickInUse Lobby", "OnNickInUse Lobby", "OnMOTD Welcome|false",
                          "OnMOTD End of MOTD|true", "AfterUserJoin Other|~quor@h|#quorvanerun"}));
    QCOMPARE(rig.vortex->IrcOptions.MyNick, "Lobby2");
}

void TestVortexWire::noMotdEndsRegistration()
{
    Rig rig;
    // What the lobby does at the end of the message of the day.
    rig.vortex->OnMOTD = [&](const QString &, bool endOfMotd) {
        // The 001 calls this handler as well, with false; without the check the three lines would
        // go out twice. The 422 has to arrive here as true, just as a 376 does.
        if (!endOfMotd)
            return;
        rig.vortex->Join(LobbyChannel);
        rig.vortex->Say(LobbyChannel, compose(Kind::Update2));
        rig.vortex->Quote("LUSERS");
    };
    rig.vortex->Connect();
    QVERIFY(rig.server.waitForLines(2));
    rig.server.send({":irc.test 001 Me :Welcome", ":irc.test 422 Me :MOTD File is missing"});
    QVERIFY(rig.server.waitForLines(5));
    QCOMPARE(rig.server.receivedLines().mid(2),
             (Lines{"Join #quorvanerun", "PRIVMSG #quorvanerun :update2", "LUSERS"}));
}

void TestVortexWire::remainderReadAtClose()
{
    Rig rig;
    QVERIFY(rig.connectAndRegister());
    // The second message has no line end. The client can take it as complete only when the
    // connection closes, and must still deliver it after the first. The mid(2) below skips the two
    // OnMOTD events of the registration.
    rig.server.sendRaw(":a!b@c PRIVMSG #g :first\r\n:a!b@c PRIVMSG #g :last words");
    rig.server.closeClient();
    QVERIFY(rig.waitForEvent("OnChannelMessage #g|last words|a|b|c"));
    QCOMPARE(
        rig.eventsBut("OnQuoteServer").mid(2),
        (QStringList{"OnChannelMessage #g|first|a|b|c", "OnChannelMessage #g|last words|a|b|c"}));
}

void TestVortexWire::linesDroppedWhileNotConnected()
{
    Rig rig;
    // Say is tried in four states: before Connect, while connecting, registered, and after the
    // close. Just the registered one may arrive, so lines are dropped rather than kept for later.
    rig.vortex->Say("#g", "before Connect");
    rig.vortex->Connect();
    rig.vortex->Say("#g", "while connecting");
    QVERIFY(rig.server.waitForLines(2));
    rig.server.send({":irc.test 001 Me :Welcome", ":irc.test 376 Me :End of MOTD"});
    QVERIFY(rig.waitForEvent("OnMOTD End of MOTD|true"));
    rig.vortex->Say("#g", "registered");
    QVERIFY(rig.server.waitForLines(3));

    rig.server.closeClient();
    QVERIFY(rig.server.waitForClientGone());
    // The server seeing the client gone says nothing about the client's own socket, so its state
    // is awaited too before the last Say.
    QTRY_VERIFY(rig.vortex->findChild<QTcpSocket *>()->state()
                == QAbstractSocket::UnconnectedState);
    rig.vortex->Say("#g", "after the end");

    QCOMPARE(rig.server.receivedLines().mid(2), (Lines{"PRIVMSG #g :registered"}));
    // Speaking on a closed connection must not open a new one.
    QCOMPARE(rig.server.connectionCount(), 1);
}

// A client told to quit before its connection is made never registers: it
// would hold its nick on the server with nobody to end it.
void TestVortexWire::quitWhileConnectingGivesUp_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("before the socket is connected") << false;
    // The server never answers the handshake: the socket is connected, the
    // connection is not made.
    QTest::newRow("connected, in the TLS handshake") << true;
}

void TestVortexWire::quitWhileConnectingGivesUp()
{
    QFETCH(bool, tls);

    Rig rig;
    // Quit has to hold even with Reconnect switched on.
    rig.vortex->IrcOptions.Reconnect = true;
    rig.vortex->IrcOptions.Tls = tls;
    rig.vortex->Connect();
    // The plain row quits with no turn of the event loop after Connect; the TLS row first waits
    // until the server has the connection, so that Quit falls into the handshake.
    if (tls)
        QVERIFY(rig.server.waitForClient());
    rig.vortex->Quit();
    if (!tls) {
        // A late registration needs time to show, so an empty list right after Quit would prove
        // little. The TLS row leaves this out, since a TLS client sends handshake bytes of its
        // own.
        QTest::qWait(1500);
        QVERIFY(rig.server.receivedLines().isEmpty());
    }
    QVERIFY(rig.server.waitForClientGone(3000));
}

void TestVortexWire::blankHostConnectsNowhere_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << " \t ";
}

void TestVortexWire::blankHostConnectsNowhere()
{
    QFETCH(QString, host);

    // No server is needed here. The empty port must still become 6667, although the blank host
    // stops Connect before it creates a socket, and Say without a socket must pass quietly.
    TVortex vortex;
    QStringList events;
    recordIrcEvents(vortex, events);
    vortex.IrcOptions.ServerHost = host;
    vortex.IrcOptions.ServerPort.clear();
    vortex.Connect();
    QCOMPARE(vortex.IrcOptions.ServerPort, "6667");
    QVERIFY(!vortex.findChild<QTcpSocket *>());
    vortex.Say("#g", "nobody hears this");
    QVERIFY(events.isEmpty());
}

void TestVortexWire::hostNamesAreLookedUp_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("one address") << "localhost";
    QTest::newRow("the first address refuses") << TestNameServer::twoAddressHost();
}

void TestVortexWire::hostNamesAreLookedUp()
{
    QFETCH(QString, host);

    Rig rig;
    rig.vortex->IrcOptions.ServerHost = host;
    QVERIFY(rig.connectAndRegister());
    // The USER line carries the name as it was given, not the address it was resolved to.
    QCOMPARE(rig.server.receivedLines().first(),
             "USER quor 127.0.0.1 " + host.toUtf8() + " :quorvanerun");
    // An address that refuses never reaches the server, so going on to the next one still leaves a
    // single connection.
    QCOMPARE(rig.server.connectionCount(), 1);
}

void TestVortexWire::floodIsReadInOrderWithoutFreezing()
{
    // Small enough to arrive in one read, so that only the client itself
    // can give the event loop its turn.
    constexpr int Count = 2000;
    Rig rig;
    QVERIFY(rig.connectAndRegister());

    QList<int> received;
    qsizetype handledWhenTheLoopRan = -1;
    // A handler may be empty; the client has to go on without it.
    rig.vortex->OnQuoteServer = nullptr;
    rig.vortex->OnChannelMessage = [&](const QString &, const QString &content, const QString &,
                                       const QString &, const QString &) {
        received << content.toInt();
        // The zero timer set at the first message fires on the next turn of the event loop and
        // notes how many messages had been handled by then.
        if (received.size() == 1)
            QTimer::singleShot(0, [&] { handledWhenTheLoopRan = received.size(); });
    };
    rig.server.sendRaw(privmsgs("#g", Count));
    QVERIFY(QTest::qWaitFor([&] { return received.size() == Count; }, 30000));

    QList<int> inOrder(Count);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    QCOMPARE(received, inOrder);
    // The event loop had its turn before the flood was through.
    QVERIFY(handledWhenTheLoopRan > 0);
    // A value of 2000 would mean the flood was handled in one go, and -1 that the timer never ran;
    // a value between shows that the client paused on the way.
    QVERIFY(handledWhenTheLoopRan < Count);
}

void TestVortexWire::garbageNeverStopsTheClient()
{
    Rig rig;
    QVERIFY(rig.connectAndRegister());

    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    QRandomGenerator random(42);
    QByteArray noise(20000, Qt::Uninitialized);
    for (char &c : noise)
        c = char(random.bounded(256));
    // Without line feeds the noise stays one line of 20000 bytes, ended by the "\r\n" sent after
    // it.
    noise.replace('\n', 'n');
    rig.server.sendRaw(noise + "\r\n");
    rig.server.sendRaw(QByteArray(100000, 'x'));
    // The first "\r\n" ends the 100000 bytes sent before. The explicit length 4 is needed because
    // a QByteArray made from the bare literal would stop at the first zero byte. The PING comes
    // last, so its PONG shows that the client got through everything ahead of it.
    rig.server.sendRaw("\r\n:\r\n" + QByteArray("\0\0\r\n", 4)
                       + ":a!b@c PRIVMSG #g :\xff\xfe ok\r\nPING :alive\r\n");
    QVERIFY(rig.waitForLine("PONG alive"));
    // Bytes that are not UTF-8 are read as Windows-1252.
    QVERIFY(rig.events.contains(QStringLiteral("OnChannelMessage #g|\u00ff\u00fe ok|a|b|c")));
}

void TestVortexWire::handlersThatThrowStayInside()
{
    Rig rig;
    // One handler throws a std::exception type and the other a plain int, so catching
    // std::exception alone would not be enough.
    rig.vortex->OnQuoteServer = [](const QString &) { throw std::runtime_error("window fault"); };
    rig.vortex->OnMOTD = [](const QString &, bool) { throw 42; };
    rig.vortex->Connect();
    QVERIFY(rig.server.waitForLines(2));
    rig.server.send(
        {"PING :one", ":irc.test 001 Me :Welcome", ":irc.test 376 Me :End of MOTD", "PING :two"});
    QVERIFY(rig.server.waitForLines(4));
    // The second PONG has lost its colon: registration was completed although OnMOTD threw.
    QCOMPARE(rig.server.receivedLines().mid(2), (Lines{"PONG :one", "PONG two"}));
}

void TestVortexWire::nestedEventLoopInAHandlerKeepsTheOrder()
{
    // Far enough into a flood that the line is read on a later turn of the
    // event loop, not inside the socket's own signal.
    constexpr int Count = 1500;
    // The handler stops at message 1000, so 1001 messages have been seen and 499 of the flood are
    // still to come when the nested loop starts.
    constexpr int Nested = 1000;
    Rig rig;
    QVERIFY(rig.connectAndRegister());

    QStringList contents;
    QStringList seenInsideTheNestedLoop;
    rig.vortex->OnQuoteServer = nullptr;
    rig.vortex->OnChannelMessage = [&](const QString &, const QString &content, const QString &,
                                       const QString &, const QString &) {
        contents << content;
        if (content != QString::number(Nested))
            return;
        // A modal error box runs an event loop of its own inside a handler;
        // meanwhile the last words arrive and the server hangs up.
        const QTcpSocket *socket = rig.vortex->findChild<QTcpSocket *>();
        rig.server.sendRaw(":a!b@c PRIVMSG #g :last");
        rig.server.closeClient();
        // This loop gives the client every chance to read on and to notice the close. It must not
        // call the handler again from in here: the copy taken afterwards would then hold more than
        // messages 0 to 1000.
        QVERIFY(QTest::qWaitFor(
            [&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 10000));
        seenInsideTheNestedLoop = contents;
    };
    rig.server.sendRaw(privmsgs("#g", Count));
    // The flood's 1500 messages and the unfinished "last", which the close completes.
    QVERIFY(QTest::qWaitFor([&] { return contents.size() == Count + 1; }, 10000));

    QStringList expected;
    for (int i = 0; i < Count; ++i)
        expected << QString::number(i);
    QCOMPARE(seenInsideTheNestedLoop, expected.first(Nested + 1));
    // Appending "last" changes the list, so this must stay behind the comparison that uses its
    // first 1001 entries. Though it was read during the nested loop, "last" has to come after the
    // 499 waiting messages.
    QCOMPARE(contents, expected << "last");
}

void TestVortexWire::connectAgainDropsTheOldConnection()
{
    Rig rig;
    ScriptedIrcServer second;
    QVERIFY(rig.connectAndRegister());
    rig.vortex->OnChannelMessage = [&](const QString &, const QString &content, const QString &,
                                       const QString &, const QString &) {
        rig.events << "OnChannelMessage " + content;
        if (content == "switch") {
            rig.vortex->IrcOptions.ServerPort = QString::number(second.port());
            // Connect is called while the client is still handling the old connection's input. The
            // line sent along with this one belongs to that connection and must not be delivered
            // any more.
            rig.vortex->Connect();
        }
    };
    rig.server.send({":a!b@c PRIVMSG #g :switch", ":a!b@c PRIVMSG #g :old connection"});
    QVERIFY(second.waitForLines(2));
    QCOMPARE(second.receivedLines(),
             (Lines{"USER quor 127.0.0.1 127.0.0.1 :quorvanerun", "NICK Me"}));
    QVERIFY(rig.server.waitForClientGone());
    // Still just USER and NICK: the old server gets no further line when it is dropped.
    QCOMPARE(rig.server.receivedLines().size(), 2);
    QVERIFY(rig.events.contains("OnChannelMessage switch"));
    QVERIFY(!rig.events.contains("OnChannelMessage old connection"));
}

void TestVortexWire::connectWithoutHostInsideAHandler()
{
    Rig rig;
    QVERIFY(rig.connectAndRegister());
    rig.vortex->OnChannelMessage = [&](const QString &, const QString &content, const QString &,
                                       const QString &, const QString &) {
        rig.events << "OnChannelMessage " + content;
        // With no host, Connect must still end the present connection, discard the second line and
        // leave no socket behind, all from inside a handler that this very connection called.
        rig.vortex->IrcOptions.ServerHost.clear();
        rig.vortex->Connect();
    };
    rig.server.send({":a!b@c PRIVMSG #g :first", ":a!b@c PRIVMSG #g :second"});
    QVERIFY(rig.server.waitForClientGone());
    QVERIFY(rig.events.contains("OnChannelMessage first"));
    QVERIFY(!rig.events.contains("OnChannelMessage second"));
    QVERIFY(!rig.vortex->findChild<QTcpSocket *>());
}

void TestVortexWire::givenSocketCarriesEveryConnection()
{
    Rig rig;
    // Nothing listens there: only the given socket reaches the server.
    rig.vortex->IrcOptions.ServerPort = QStringLiteral("1");
    auto *socket = new RedirectingSocket(rig.server.port());
    rig.vortex->setSocket(socket);
    // The client becomes the socket's parent and so its owner; the test must not delete it.
    QCOMPARE(socket->parent(), rig.vortex.get());
    QVERIFY(rig.connectAndRegister());
    QCOMPARE(socket->connects, 1);

    // Connecting again while connected must reuse the given socket: its counter goes to 2 and it
    // remains the client's one QTcpSocket child. USER and NICK are sent afresh on the new
    // connection.
    rig.vortex->Connect();
    QTRY_COMPARE(rig.server.connectionCount(), 2);
    QVERIFY(rig.server.waitForLines(2));
    QCOMPARE(rig.server.receivedLines(),
             (Lines{"USER quor 127.0.0.1 127.0.0.1 :quorvanerun", "NICK Me"}));
    QCOMPARE(socket->connects, 2);
    QCOMPARE(rig.vortex->findChildren<QTcpSocket *>(), QList<QTcpSocket *>{socket});
}

void TestVortexWire::farewellsLeaveWhenTheClientEnds()
{
    Rig rig;
    QVERIFY(rig.connectAndRegister());
    // Input the client never reads: closing over it must not reset the
    // connection under the farewells.
    rig.server.sendRaw(privmsgs("#g", 20000));
    rig.vortex->Say("#g", compose(Kind::Exit));
    rig.vortex->Say(LobbyChannel, compose(Kind::GameExit, "Iliad"));
    // The client is destroyed straight after the two Say calls, with no turn of the event loop
    // between, so getting the lines out, in order, is up to its destructor.
    rig.vortex.reset();

    QVERIFY(rig.server.waitForClientGone());
    QCOMPARE(rig.server.receivedLines().mid(2),
             (Lines{"PRIVMSG #g :exit", "PRIVMSG #quorvanerun :gameexit Iliad"}));
}

void TestVortexWire::largeFarewellLeavesWhole()
{
    // A peer on a thread of its own that starts reading only once the client
    // has handed over far more than the system buffers hold.
    QByteArray received;
    // The peer writes the port before it releases the first semaphore, and the test reads it after
    // acquiring that. The received bytes are read only after join, so neither variable needs a
    // lock.
    quint16 port = 0;
    QSemaphore listening;
    QSemaphore said;
    std::thread peer([&] {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        listening.release();
        if (!server.waitForNewConnection(10000))
            return;
        QTcpSocket *socket = server.nextPendingConnection();
        said.acquire();
        // Ends when the client has disconnected, or after ten seconds of silence; the read after
        // the loop takes what is left in the buffer.
        while (socket->waitForReadyRead(10000))
            received += socket->readAll();
        received += socket->readAll();
    });
    listening.acquire();

    auto vortex = std::make_unique<TVortex>();
    vortex->IrcOptions.ServerHost = "127.0.0.1";
    vortex->IrcOptions.ServerPort = QString::number(port);
    vortex->IrcOptions.MyNick = "Me";
    vortex->Connect();
    // Say drops its text while there is no connection. The peer never sends a 001, so being
    // connected has to be enough here.
    QTRY_VERIFY(vortex->findChild<QTcpSocket *>()->state() == QAbstractSocket::ConnectedState);

    const QString line(400, 'a');
    QString text;
    QByteArray expected;
    // Each line makes 414 bytes on the wire: 12 for "PRIVMSG #g :", 400 for the text and 2 for the
    // line end. 40000 of them come to 16,560,000 bytes.
    for (int i = 0; i < 40000; ++i) {
        text += line + '\n';
        expected += "PRIVMSG #g :" + line.toUtf8() + "\r\n";
    }
    vortex->Say("#g", text);
    // Must come before the reset: until then the peer reads nothing, and the ending client could
    // not get rid of its data.
    said.release();
    vortex.reset();
    peer.join();

    const QByteArray registration = "USER quor 127.0.0.1 127.0.0.1 :quorvanerun\r\nNICK Me\r\n";
    // The sizes are compared first, so that a loss shows as two numbers; the contents are then
    // checked without printing millions of bytes.
    QCOMPARE(received.size(), registration.size() + expected.size());
    QVERIFY(received == registration + expected);
}

void TestVortexWire::sayKeepsReservedWordsOffCuts_data()
{
    // The columns choose SayOnce over Say, whether ReservedWords is set, and whether the cut falls
    // inside a word or near a blank.
    QTest::addColumn<bool>("once");
    QTest::addColumn<bool>("told");
    QTest::addColumn<bool>("insideWord");

    QTest::newRow("Say, a blank before the word, reserved words told") << false << true << false;
    QTest::newRow("Say, a blank before the word, none told") << false << false << false;
    QTest::newRow("SayOnce, a blank before the word, reserved words told")
        << true << true << false;
    QTest::newRow("SayOnce, an address ending in the word, reserved words told")
        << true << true << true;
    QTest::newRow("SayOnce, an address ending in the word, none told") << true << false << true;
}

// A text too long for one PRIVMSG is cut, before a blank when one is near
// enough and else inside a word: a word that its caller reserves for the
// target never begins a PRIVMSG that a cut starts, or the receivers would
// read it as a message of that kind. A page announcement whose address ends
// in "exit" is cut inside the address.
void TestVortexWire::sayKeepsReservedWordsOffCuts()
{
    QFETCH(bool, once);
    QFETCH(bool, told);
    QFETCH(bool, insideWord);

    Rig rig;
    QStringList asked;
    if (told) {
        rig.vortex->ReservedWords = [&asked](const QString &target) {
            asked << target;
            return QList<QByteArray>{"exit"};
        };
    }
    QVERIFY(rig.connectAndRegister());
    // The texts are measured from the room the client itself reports, so the word sits at the cut
    // whatever that room is.
    const qsizetype room = rig.vortex->TextRoom("#g");
    const QString address = QStringLiteral("https://en.wikipedia.org/wiki/");
    // Inside a word, "navigate " takes 9 characters, the address 30 and the filler the rest of the
    // room, so "exit" starts exactly where a full first line ends. In the other text the blank
    // stands at room - 3 and "exit" runs from room - 2 to room + 1, so it does not fit and a cut
    // before the blank puts it at the head of the second line.
    const QString text =
        insideWord ? QStringLiteral("navigate ") + address
                         + QString(room - 9 - address.size(), u'B') + QStringLiteral("exit")
                   : QString(room - 3, u'a') + QStringLiteral(" exit ") + QString(20, u'b');
    if (once)
        rig.vortex->SayOnce("#g", text);
    else
        rig.vortex->Say("#g", text);
    QVERIFY(rig.server.waitForLines(4));

    const Lines lines = rig.server.receivedLines().mid(2);
    const QByteArray head = "PRIVMSG #g :";
    QCOMPARE(lines.size(), 2);
    QByteArray carried;
    for (const QByteArray &line : lines) {
        QVERIFY2(line.startsWith(head), line.constData());
        carried += line.sliced(head.size());
    }
    // The pieces joined must give the whole text: a cut may move, but it loses no character, not
    // even the blank.
    QCOMPARE(carried, text.toUtf8());
    const QByteArray second = lines.at(1).sliced(head.size()).trimmed();
    // Trimmed because a cut before a blank leaves that blank at the start of the second line. The
    // rows without reserved words must begin with "exit", which proves that the text really tempts
    // the cut.
    QCOMPARE(second.split(' ').constFirst() == "exit", !told);
    // The target is asked about once for the whole text, not once per line.
    QCOMPARE(asked, told ? QStringList{"#g"} : QStringList{});
}

// Gives the tests a QCoreApplication, whose event loop the sockets and timers need, without a
// display. The moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestVortexWire)
#include "tst_vortexwire.moc"
