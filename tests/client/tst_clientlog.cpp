/*
 * Checks the log lines that client events and chat leave in a text widget, together with what the
 * server receives. Each test that needs a connection builds its own Rig, whose constructor points
 * the client at the scripted server and hooks the log to it. The test then registers the client,
 * feeds a server line or a chat text through it, and compares the log, the chat input and the
 * lines the server got. What crosses the connection arrives later through the event loop, so those
 * checks wait or retry, while the input is checked as soon as sayChat() returns.
 */
#include "client/clientlog.h"

#include "messaging/vortex.h"
#include "tests/support/scriptedircserver.h"
#include "ui/chatmemo.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

using Lines = QList<QByteArray>;

// What both windows tell in their logs about their client, and their chat
// going out, against a scripted server.
class TestClientLog : public QObject
{
    Q_OBJECT

private slots:
    void serverNewsIsTold_data();
    void serverNewsIsTold();
    void chatIsEchoedAsItLeaves_data();
    void chatIsEchoedAsItLeaves();
    void chatBeforeRegistrationIsNotSent();
    void chatStandsOutAsText();
};

namespace {

// A window's log and chat input, and its client on a scripted server.
struct Rig
{
    // The log is followed before Connect() is called, so nothing the client reports while
    // connecting can be missed.
    Rig()
    {
        client.IrcOptions.ServerHost = server.host();
        client.IrcOptions.ServerPort = QString::number(server.port());
        client.IrcOptions.MyNick = QStringLiteral("Me");
        ClientLog::follow(client, &window, log);
    }

    // Brings the client to the registered state. The server answers only once two lines have come
    // in, and the client then has ten seconds to take in the welcome. False means that one of the
    // two waits ran out.
    bool connectAndRegister()
    {
        client.Connect();
        if (!server.waitForLines(2))
            return false;
        server.send({":irc.test 001 Me :Welcome", ":irc.test 376 Me :End of MOTD"});
        return QTest::qWaitFor([this] { return client.Registered(); }, 10000);
    }

    // Splitting an empty text would give a list of one empty string, so an empty log is returned
    // as an empty list instead.
    QStringList logLines() const
    {
        const QString text = log->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    // Members are destroyed in reverse order: the client goes first, while the log and the server
    // still exist. The window owns the log and the input as its children and deletes both.
    ScriptedIrcServer server;
    QWidget window;
    QPlainTextEdit *log = new QPlainTextEdit(&window);
    ChatMemo *input = new ChatMemo(&window);
    TVortex client;
};

} // namespace

void TestClientLog::serverNewsIsTold_data()
{
    // The line is what the server sends, without a line end; logged is the one log line expected
    // from it.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("logged");

    QTest::newRow("a notice from services")
        << QByteArray(":NickServ!s@services. NOTICE Me :This nickname is registered")
        << "> -NickServ- This nickname is registered";
    QTest::newRow("a kick, joined again")
        << QByteArray(":Op!o@h KICK #room Me :enough")
        << "> Op kicked you out of #room (enough); joining it again in a few seconds.";
    QTest::newRow("a join refused")
        << QByteArray(":irc.test 474 Me #room :Cannot join channel (+b)")
        << "> Could not join #room: you are banned from it (Cannot join channel (+b)).";
    QTest::newRow("a message refused")
        << QByteArray(":irc.test 404 Me #room :Cannot send to channel")
        << "> Your message to #room was not delivered: the channel does not let you speak (it "
           "is moderated, or you are banned) (Cannot send to channel).";
}

void TestClientLog::serverNewsIsTold()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, logged);

    Rig rig;
    QVERIFY(rig.connectAndRegister());
    rig.server.send({line});
    // The whole log is compared, so the lines exchanged at registration must leave nothing in it.
    // The comparison is retried because the server's line still has to travel to the client.
    QTRY_COMPARE(rig.logLines(), QStringList{logged});
}

void TestClientLog::chatIsEchoedAsItLeaves_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Lines>("sent");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("one line") << QStringLiteral("hello") << Lines{"PRIVMSG #room :hello"}
                              << QStringList{"> You said: hello"};
    // Each line of the input goes out as a message of its own and is echoed separately, in the
    // same order.
    QTest::newRow("a line a message")
        << QStringLiteral("hello\nthere") << Lines{"PRIVMSG #room :hello", "PRIVMSG #room :there"}
        << QStringList{"> You said: hello", "> You said: there"};
}

void TestClientLog::chatIsEchoedAsItLeaves()
{
    QFETCH(QString, text);
    QFETCH(Lines, sent);
    QFETCH(QStringList, logged);

    Rig rig;
    QVERIFY(rig.connectAndRegister());
    // Counting what came in up to registration lets mid() below pick out the chat lines alone.
    const qsizetype registration = rig.server.receivedLines().size();
    rig.input->setPlainText(text);
    ClientLog::sayChat(rig.client, QStringLiteral("#room"), rig.input, rig.log);
    // Checked without waiting: the input must be empty by the time sayChat() returns.
    QCOMPARE(rig.input->toPlainText(), QString());
    // waitForLines() is given the total since the connection began, hence the sum.
    QVERIFY(rig.server.waitForLines(registration + sent.size()));
    QCOMPARE(rig.server.receivedLines().mid(registration), sent);
    QTRY_COMPARE(rig.logLines(), logged);
}

// Not kept for later either: the line never reaches the channel.
void TestClientLog::chatBeforeRegistrationIsNotSent()
{
    Rig rig;
    rig.client.Connect();
    // Two lines have reached the server but it has not answered, so the client is connected and
    // not yet registered.
    QVERIFY(rig.server.waitForLines(2));
    rig.input->setPlainText(QStringLiteral("hello"));
    ClientLog::sayChat(rig.client, QStringLiteral("#room"), rig.input, rig.log);
    QCOMPARE(rig.input->toPlainText(), QString());
    QCOMPARE(rig.logLines(), QStringList{"> Not connected to the server; not sent: hello"});

    rig.server.send({":irc.test 001 Me :Welcome", ":irc.test 376 Me :End of MOTD"});
    QTRY_VERIFY(rig.client.Registered());
    // This message marks a point in the stream. A "hello" kept back and sent on registration would
    // have reached the server ahead of "after", so once "after" is there its absence can be
    // checked without a delay.
    rig.client.Say(QStringLiteral("#room"), QStringLiteral("after"));
    QTRY_VERIFY(rig.server.receivedLines().contains("PRIVMSG #room :after"));
    QVERIFY(!rig.server.receivedLines().contains("PRIVMSG #room :hello"));
}

// Chat lines take a colour of their own, the window's lines around them none,
// and whatever a player writes stays text.
void TestClientLog::chatStandsOutAsText()
{
    QPlainTextEdit log;
    ClientLog::appendLine(&log, QStringLiteral("> Bob is at Milk"));
    ClientLog::appendChat(&log, QStringLiteral("> Bob said: <b>hi</b>"));
    ClientLog::appendLine(&log, QStringLiteral("> Bob is at Cow"));
    ClientLog::appendChat(&log, QStringLiteral("> You said: ho"));
    QCOMPARE(log.toPlainText(), QStringLiteral("> Bob is at Milk\n> Bob said: <b>hi</b>\n"
                                               "> Bob is at Cow\n> You said: ho"));
    // Only the first fragment of a line is examined. The test is whether a foreground is set at
    // all, so the choice of colour may change freely.
    const auto coloured = [&](int block) {
        const QTextBlock text = log.document()->findBlockByNumber(block);
        return text.begin().fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush);
    };
    QCOMPARE((QList<bool>{coloured(0), coloured(1), coloured(2), coloured(3)}),
             (QList<bool>{false, true, false, true}));
}

// The tests create widgets, which need the application object that this macro sets up.
QTEST_MAIN(TestClientLog)
#include "tst_clientlog.moc"
