/*
 * Runs the game's IRC client against real ngircd and InspIRCd processes and checks what it reports
 * and what others on the server receive. Each test row starts a server of its own, connects one or
 * two Players to it, and waits for events that a Player writes down as lines of text. The waits
 * run the event loop, which is what lets the clients make progress, so a check on the events has
 * to follow a wait for something that comes later on the wire. Where the client's own view is not
 * enough, an IrcTestClient named "watcher" looks on from the server's side.
 */
#include "messaging/channelmessages.h"
#include "messaging/vortex.h"
#include "tests/support/inspircdserver.h"
#include "tests/support/irceventlog.h"
#include "tests/support/irctestclient.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/testcertificates.h"

#include <QRegularExpression>
#include <QSslError>
#include <QTest>

#include <memory>

using namespace ChannelMessages;

namespace {

// Every kind but "inspircd" gives ngircd, so a further server needs a branch here as well as its
// rows in the data functions.
std::unique_ptr<IrcServerProcess> makeServer(const QString &kind)
{
    if (kind == "inspircd")
        return std::make_unique<InspircdServer>();
    return std::make_unique<NgircdServer>();
}

// One copy of the game's IRC client on a real server, its events written
// down.
struct Player
{
    // Over TLS when given the authority to trust, by the host name that the
    // server's certificate carries.
    Player(IrcServerProcess &server, const QString &nick, const QString &tlsCaFile = QString())
    {
        vortex.IrcOptions.ServerHost = server.host();
        vortex.IrcOptions.ServerPort = QString::number(server.port());
        if (!tlsCaFile.isEmpty()) {
            vortex.IrcOptions.ServerHost = QStringLiteral("localhost");
            vortex.IrcOptions.ServerPort = QString::number(server.tlsPort());
            vortex.IrcOptions.Tls = true;
            vortex.IrcOptions.CaFile = tlsCaFile;
        }
        // The client also keeps this option up to date: nickCollision() reads the nickname in use
        // back from it.
        vortex.IrcOptions.MyNick = nick;
        recordIrcEvents(vortex, events);
        // The handler holds on to this Player, so a Player has to stay where it was built for as
        // long as its client lives.
        vortex.OnCertificateError = [this](const QString &reason) {
            events << QStringLiteral("OnCertificateError ") + reason;
        };
    }

    // Looks through all events since the Player was made, not just new ones, and the pattern must
    // match a whole event. An event already written down ends the wait at once, so waiting for a
    // second one of the same text proves nothing; choose a pattern that earlier events cannot
    // match. Gives false after 15 seconds.
    bool waitFor(const QString &pattern)
    {
        const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
        return QTest::qWaitFor(
            [&] {
                return std::any_of(events.cbegin(), events.cend(), [&](const QString &event) {
                    return re.match(event).hasMatch();
                });
            },
            15000);
    }

    bool waitForRegistration() { return waitFor("OnMOTD .*\\|true"); }

    // Joins and waits for the server's end of the channel's names.
    bool join(const QString &channel)
    {
        // Callers rely on the wait: once numeric 366 is in, the player is a member, and whoever
        // joins or speaks afterwards is relayed to them. The channel is escaped because it becomes
        // part of a pattern.
        vortex.Join(channel);
        return waitFor("OnQuoteServer :\\S+ 366 \\S+ " + QRegularExpression::escape(channel)
                       + " .*");
    }

    QStringList eventsOf(const QString &kind) const
    {
        QStringList kept;
        for (const QString &event : events) {
            // The blank after the kind keeps out events whose name merely begins with the same
            // letters.
            if (event.startsWith(kind + ' '))
                kept << event;
        }
        return kept;
    }

    TVortex vortex;
    QStringList events;
};

// The sender's part of a relayed line: "nick!ident@host".
const QString Host = QStringLiteral("~?quor@127\\.0\\.0\\.1");

} // namespace

Q_DECLARE_METATYPE(TestCertificates::Server)

class TestVortexServers : public QObject
{
    Q_OBJECT

private slots:
    void playersMeet_data();
    void playersMeet();
    void certificateRefused_data();
    void certificateRefused();
    void nickCollision_data();
    void nickCollision();
    void injectionsReachOthersAsPrivmsgsOnly_data();
    void injectionsReachOthersAsPrivmsgsOnly();

private:
    void servers();

    // Made once with the test object and shared by the rows that use TLS, which check isValid()
    // before they start a server.
    TestCertificates m_certificates;
};

// Rows shared by the tests that need nothing but the kind of server. It is not among the slots, or
// Qt Test would run it as a test.
void TestVortexServers::servers()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("ngircd") << "ngircd";
    QTest::newRow("inspircd") << "inspircd";
}

void TestVortexServers::playersMeet_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("tls");
    QTest::newRow("ngircd") << "ngircd" << false;
    QTest::newRow("inspircd") << "inspircd" << false;
    QTest::newRow("ngircd over TLS") << "ngircd" << true;
    QTest::newRow("inspircd over TLS") << "inspircd" << true;
}

void TestVortexServers::playersMeet()
{
    QFETCH(QString, kind);
    QFETCH(bool, tls);
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.error()));
    const auto server = makeServer(kind);
    if (tls)
        server->enableTls(m_certificates, TestCertificates::Server::Trusted);
    QVERIFY2(server->start(), qPrintable(server->output()));

    // An empty file name makes the Player connect in plain text.
    const QString ca = tls ? m_certificates.caFile() : QString();
    Player alice(*server, "alice", ca);
    Player bob(*server, "bob", ca);
    alice.vortex.Connect();
    bob.vortex.Connect();
    QVERIFY(alice.waitForRegistration());
    QVERIFY(bob.waitForRegistration());

    // Alice enters both channels before Bob does. She therefore sees his two joins, and he sees
    // none of hers, which the counts at the end depend on.
    QVERIFY(alice.join(LobbyChannel));
    QVERIFY(alice.join("#alice"));
    QVERIFY(bob.join(LobbyChannel));
    QVERIFY(bob.join("#alice"));
    QVERIFY(alice.waitFor("AfterUserJoin bob\\|" + Host + "\\|#quorvanerun"));
    QVERIFY(alice.waitFor("AfterUserJoin bob\\|" + Host + "\\|#alice"));

    bob.vortex.Say(LobbyChannel, "game Iliad");
    QVERIFY(alice.waitFor(
        "OnChannelMessage #quorvanerun\\|game Iliad\\|bob\\|~?quor\\|127\\.0\\.0\\.1"));
    // The text has characters of two and three bytes, two blanks in a row and one at the end. Bob
    // must get it with the inner blanks intact, but without the last one.
    const QString chat = QString::fromUtf8("caf\xc3\xa9 \xe6\x96\x87  ready ");
    alice.vortex.Say("#alice", chat);
    QVERIFY(bob.waitFor("OnChannelMessage #alice\\|" + QRegularExpression::escape(chat.trimmed())
                        + "\\|alice\\|.*"));

    // Bob leaves #alice but stays in the lobby, so he still shares a channel with Alice, and the
    // server relays his quit to her.
    bob.vortex.Quote("PART #alice :see you");
    QVERIFY(alice.waitFor("AfterUserPart bob\\|" + Host + "\\|#alice\\|see you"));
    bob.vortex.Quit();
    QVERIFY(alice.waitFor("AfterUserQuit bob\\|.*"));

    // No one hears themselves, and their own joins raise nothing.
    QCOMPARE(alice.eventsOf("OnChannelMessage").size(), 1);
    // Each of them said one line and heard one; an echo of their own would make it two.
    QCOMPARE(bob.eventsOf("OnChannelMessage").size(), 1);
    QVERIFY(bob.eventsOf("AfterUserJoin").isEmpty());
    QCOMPARE(alice.eventsOf("AfterUserJoin").size(), 2);
    QVERIFY(alice.eventsOf("OnServerError").isEmpty());
    QVERIFY(alice.eventsOf("OnCertificateError").isEmpty());
}

void TestVortexServers::certificateRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<TestCertificates::Server>("certificate");
    // The error travels as an int and is turned back into a QSslError below, to compare its text.
    QTest::addColumn<int>("error");
    const auto unknown = TestCertificates::Server::UnknownAuthority;
    // The Player connects to "localhost", so a certificate for another host fails on the name even
    // though its authority is trusted.
    const auto elsewhere = TestCertificates::Server::OtherHostName;
    QTest::newRow("ngircd, unknown authority")
        << "ngircd" << unknown << int(QSslError::UnableToGetLocalIssuerCertificate);
    QTest::newRow("ngircd, another host's certificate")
        << "ngircd" << elsewhere << int(QSslError::HostNameMismatch);
    QTest::newRow("inspircd, unknown authority")
        << "inspircd" << unknown << int(QSslError::UnableToGetLocalIssuerCertificate);
    QTest::newRow("inspircd, another host's certificate")
        << "inspircd" << elsewhere << int(QSslError::HostNameMismatch);
}

// A certificate that does not verify ends the connection before a line is
// sent, and nothing is tried in plain text instead.
void TestVortexServers::certificateRefused()
{
    QFETCH(QString, kind);
    QFETCH(TestCertificates::Server, certificate);
    QFETCH(int, error);
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.error()));
    const auto server = makeServer(kind);
    server->enableTls(m_certificates, certificate);
    QVERIFY2(server->start(), qPrintable(server->output()));

    // The client trusts the same authority in every row; what differs is the certificate that the
    // server shows.
    Player refused(*server, "refused", m_certificates.caFile());
    refused.vortex.Connect();
    QVERIFY(refused.waitFor("OnCertificateError .+"));
    const QString reason = refused.eventsOf("OnCertificateError").constFirst();
    QVERIFY2(reason.contains(QSslError(QSslError::SslError(error)).errorString()),
             qPrintable(reason));
    QCOMPARE(refused.eventsOf("OnCertificateError").size(), 1);
    // No line from the server was reported, so the connection ended before any IRC was spoken.
    QVERIFY(refused.eventsOf("OnQuoteServer").isEmpty());
    QVERIFY(refused.eventsOf("OnMOTD").isEmpty());
    // The list is kept to be compared again at the end: the watcher's waits run the event loop in
    // between, and a new attempt on another socket in that time would change it.
    const auto sockets = refused.vortex.findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(sockets.size(), 1);
    QCOMPARE(sockets.constFirst()->state(), QAbstractSocket::UnconnectedState);

    // Asked after the refusal, the server knows of no such user: "refused"
    // never registered, over TLS or in plain text.
    IrcTestClient watcher("watcher");
    // The watcher registers on the plain port, which shows that the port is open, and that a
    // client falling back to plain text could have got in.
    QVERIFY(watcher.registerAt(server->host(), server->port()));
    watcher.sendLine("WHOIS refused");
    // Numeric 401 is the server's "no such nick". The wait gives the index of the line found, so 0
    // is a success too.
    QVERIFY(watcher.waitForLine([](const QByteArray &line) {
        return line.contains(" 401 watcher refused ");
    }) >= 0);
    QCOMPARE(refused.vortex.findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly), sockets);
}

void TestVortexServers::nickCollision_data()
{
    servers();
}

void TestVortexServers::nickCollision()
{
    QFETCH(QString, kind);
    const auto server = makeServer(kind);
    QVERIFY2(server->start(), qPrintable(server->output()));

    Player holder(*server, "Player");
    holder.vortex.Connect();
    QVERIFY(holder.waitForRegistration());
    QVERIFY(holder.join("#g"));

    // The windows' way: a new try made from the nickname they wrote.
    Player late(*server, "Player");
    int tries = 0;
    // The handler writes the event down itself, because the checks below read it from the list.
    // The first refusal of "Player" leads to "Player1", which is free, so a single event is
    // expected.
    late.vortex.OnNickInUse = [&](const QString &nickname) {
        late.events << "OnNickInUse " + nickname;
        late.vortex.ChangeNick(nickname + QString::number(++tries));
    };
    late.vortex.Connect();
    QVERIFY(late.waitForRegistration());
    QCOMPARE(late.eventsOf("OnNickInUse"), QStringList{"OnNickInUse Player"});
    QCOMPARE(late.vortex.IrcOptions.MyNick, "Player1");

    QVERIFY(late.join("#g"));
    QVERIFY(holder.waitFor("AfterUserJoin Player1\\|" + Host + "\\|#g"));

    // Refused once registered: the event carries the refused nickname.
    late.vortex.OnNickInUse = [&](const QString &nickname) {
        late.events << "OnNickInUse " + nickname;
    };
    // The server compares nicknames without regard to case, so "player" collides with the holder's
    // "Player". The wait does mind case, so the earlier event "OnNickInUse Player" cannot satisfy
    // it.
    late.vortex.ChangeNick("player");
    QVERIFY(late.waitFor("OnNickInUse player"));
    QCOMPARE(late.vortex.IrcOptions.MyNick, "Player1");

    late.vortex.ChangeNick("Racer");
    // MyNick is checked after the server has confirmed the change. The colon is optional in the
    // pattern, as both forms are valid IRC.
    QVERIFY(late.waitFor("OnQuoteServer :Player1!\\S+ NICK :?Racer"));
    QCOMPARE(late.vortex.IrcOptions.MyNick, "Racer");
    QVERIFY(late.join("#h"));
    holder.vortex.Join("#h");
    QVERIFY(late.waitFor("AfterUserJoin Player\\|" + Host + "\\|#h"));
    // The one join is the holder's. Were the client still to know itself as Player1, its own join
    // to #h as Racer would be counted as another user's.
    QCOMPARE(late.eventsOf("AfterUserJoin").size(), 1);
}

void TestVortexServers::injectionsReachOthersAsPrivmsgsOnly_data()
{
    servers();
}

void TestVortexServers::injectionsReachOthersAsPrivmsgsOnly()
{
    QFETCH(QString, kind);
    const auto server = makeServer(kind);
    QVERIFY2(server->start(), qPrintable(server->output()));

    IrcTestClient watcher("watcher");
    Player sender(*server, "sender");
    sender.vortex.Connect();
    QVERIFY(watcher.registerAt(server->host(), server->port()));
    QVERIFY(watcher.join("#quorvanerun"));
    QVERIFY(sender.waitForRegistration());
    QVERIFY(sender.join(LobbyChannel));
    // The watcher is in the channel first and so sees the sender's join. Lines are examined from
    // the one after it, where everything the sender causes has to be a PRIVMSG until the quit.
    const qsizetype joined = watcher.waitForLine([](const QByteArray &line) {
        return line.startsWith(":sender!") && line.contains(" JOIN ");
    });
    QVERIFY(joined >= 0);
    const qsizetype from = joined + 1;

    // In UTF-8 the unit is 16 bytes, so the text has 90 * 16 + 6 = 1446 bytes and cannot fit into
    // one line of 512. Its characters take one to four bytes, and a cut inside one of them would
    // spoil the text when it is joined again below.
    const QString longText =
        QString::fromUtf8("race \xc3\xa9\xe6\x96\x87\xf0\x9f\x8f\x81  ").repeated(90) + "finish";
    // Each kind of line break, CR LF, LF and CR, has to start a new message, so this one call
    // gives four texts, and "QUIT :gone" arrives as something said.
    sender.vortex.Say(LobbyChannel, "first\r\nQUIT :gone\nJOIN #evil\rlast");
    sender.vortex.Join("#quorvanerun\r\nPART #quorvanerun :smuggled");
    sender.vortex.Quote("LUSERS\r\nPART #quorvanerun :smuggled");
    sender.vortex.Say(LobbyChannel, longText);
    // Said last, this line marks the end: once the watcher has it, the chat said before it has
    // arrived too.
    sender.vortex.Say(LobbyChannel, "end");
    // Past the first five, the lines go out paced, about one a second.
    QVERIFY(watcher.waitForLine([](const QByteArray &line) { return line.endsWith(" :end"); }, from,
                                60000)
            >= 0);

    QStringList texts;
    for (qsizetype i = from; i < watcher.lines().size(); ++i) {
        const QByteArray &line = watcher.lines().at(i);
        if (!line.startsWith(":sender!"))
            continue;
        // The 2 is for CR LF, which count towards IRC's limit of 512 bytes. The line is measured
        // as the watcher gets it, with the prefix that the server put in front.
        QVERIFY2(line.size() + 2 <= 512, line.constData());
        const QByteArray head = " PRIVMSG #quorvanerun :";
        const qsizetype at = line.indexOf(head);
        // The command has to follow the first blank, right after the prefix; the same words
        // further on, within another command's text, do not count.
        QVERIFY2(at > 0 && line.indexOf(' ') == at, line.constData());
        texts << QString::fromUtf8(line.mid(at + head.size()));
    }
    QVERIFY(texts.size() > 6);
    QCOMPARE(texts.first(4), (QStringList{"first", "QUIT :gone", "JOIN #evil", "last"}));
    QCOMPARE(texts.last(), "end");
    // Between the first four texts and "end" lie the pieces of the long one: of 8 texts, mid(4, 3)
    // takes those at 4 to 6. Joined with nothing between them they must give the original, so no
    // cut may drop a blank.
    QCOMPARE(texts.mid(4, texts.size() - 5).join(QString()), longText);

    // A quit reason cannot carry a line of its own either.
    sender.vortex.Quit("bye\r\nPRIVMSG #quorvanerun :smuggled");
    QVERIFY(watcher.waitForLine(
                [](const QByteArray &line) {
                    return line.startsWith(":sender!") && line.contains(" QUIT ");
                },
                from)
            >= 0);
    QVERIFY(watcher.sync());
    // The word marks what followed a line break in the Join, Quote and Quit calls. The whole log
    // is searched, so none of the three may have reached the watcher in any form.
    for (const QByteArray &line : watcher.lines())
        QVERIFY2(!line.contains("smuggled"), line.constData());
}

QTEST_GUILESS_MAIN(TestVortexServers)
#include "tst_vortexservers.moc"
