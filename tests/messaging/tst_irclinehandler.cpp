/*
 * Feeds raw server lines to an IRC session without a network and compares what comes out: the
 * events raised, the lines sent, and the nickname left in effect. A small client object owns the
 * nickname and the two logs, and the session writes to them while it reads. Most tests are tables,
 * where a data function fills rows and a short function replays each row on a fresh client. The
 * same command can be handled differently before and after registration ends, so the two phases
 * have separate tables. The remaining tests cover handlers that throw or restart the session,
 * refused nicknames, the survey of a joined channel, and getting a kept nickname back.
 */
#include "messaging/ircevents.h"
#include "messaging/ircsession.h"
#include "tests/support/irceventlog.h"

#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using Lines = QList<QByteArray>;

namespace {

// One client without a socket: server bytes go in through its session, and
// every event and every line to send is written down.
struct Client : IrcEvents
{
    // The session works on this object's own nickname and the callback captures this, so a Client
    // has to stay where it was built; a copy would leave both pointing at the old one.
    Client()
        : session(*this, nick, [this](const QByteArray &line) { sent.append(line); })
    {}

    // Kept out of the constructor so that a test can register first and record later, or run with
    // no handlers set at all.
    void record() { recordIrcEvents(*this, events); }

    // Takes bytes as they would arrive from the server, so the caller supplies the line ending.
    // Reading happens before this returns, which lets a test check the results straight
    // afterwards.
    void feed(const QByteArray &bytes)
    {
        session.append(bytes);
        session.readLines();
    }

    void feedLines(const Lines &lines)
    {
        // Lines go in one at a time, so the session has dealt with one before the next is in its
        // buffer.
        for (const QByteArray &line : lines)
            feed(line + "\r\n");
    }

    // Shared with the session: tests set it before feeding anything, and the session changes it on
    // a welcome or on our own NICK.
    QString nick;
    QStringList events;
    Lines sent;
    // Declared last because members are built in order of declaration: the nickname and the log of
    // sent lines exist before the session that uses them, and outlive it on destruction.
    IrcSession session;
};

} // namespace

// Qt Test runs the private slots as tests. One whose name ends in _data is run first to fill the
// table, and its partner then runs once for each row.
class TestIrcLineHandler : public QObject
{
    Q_OBJECT

private slots:
    void registration_data();
    void registration();
    void registered_data();
    void registered();
    void throwingHandlerDoesNotStopTheClient();
    void newConnectionInsideAnEventDropsTheRestOfTheLine();
    void linesAreReadWithoutHandlers();
    void refusedNicknames_data();
    void refusedNicknames();
    void channelArrival_data();
    void channelArrival();
    void keptNickIsTakenBackOnceFree();

private:
    // Names and types here have to match the QFETCH calls in check(), which look the columns up by
    // name while the test runs.
    void addColumns();
    // Both tables share this body; the flag decides whether the row's lines arrive before or after
    // the end of registration.
    void check(bool registeredFirst);
};

void TestIrcLineHandler::addColumns()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<Lines>("sent");
    QTest::addColumn<QString>("nickAfter");
}

void TestIrcLineHandler::check(bool registeredFirst)
{
    QFETCH(QString, nick);
    QFETCH(Lines, lines);
    QFETCH(QStringList, events);
    QFETCH(Lines, sent);
    QFETCH(QString, nickAfter);

    Client client;
    client.nick = nick;
    // Reply 376 ends registration. It is fed before record(), so its own events stay out of the
    // row's list. The log of sent lines is not emptied, so anything sent in answer to it would
    // fail the comparison below.
    if (registeredFirst) {
        client.feed(":irc.test 376 " + nick.toUtf8() + " :End of MOTD\r\n");
        // A failed check returns from this helper alone. That is enough as long as the test
        // functions do nothing after calling it.
        QVERIFY(client.session.isRegistered());
    }
    client.record();
    client.feedLines(lines);
    QCOMPARE(client.events, events);
    QCOMPARE(client.sent, sent);
    QCOMPARE(client.nick, nickAfter);
}

// Rows for lines that arrive while registration is still going on. Here chat lines such as PRIVMSG
// and JOIN are logged by OnQuoteServer and raise nothing else.
void TestIrcLineHandler::registration_data()
{
    addColumns();

    // In this phase a PING at the start of the line has the rest of it echoed untouched, colon
    // included. The registered table expects the same line to be answered without the colon, and
    // later rows use that difference to tell which phase the session is in.
    QTest::newRow("PING with a colon answered with it")
        << "Me" << Lines{"PING :irc.test"} << QStringList{"OnQuoteServer PING :irc.test"}
        << Lines{"PONG :irc.test"} << "Me";
    QTest::newRow("PING without a colon answered as it came")
        << "Me" << Lines{"PING 12345"} << QStringList{"OnQuoteServer PING 12345"}
        << Lines{"PONG 12345"} << "Me";
    // Letter case counts only in this phase; once registered, a small "ping" is answered.
    QTest::newRow("ping in small letters is not answered")
        << "Me" << Lines{"ping :x"} << QStringList{"OnQuoteServer ping :x"} << Lines{} << "Me";
    QTest::newRow("ERROR raises OnServerError with the whole line")
        << "Me" << Lines{"ERROR :Closing link: (quor@127.0.0.1) [Access denied]"}
        << QStringList{"OnQuoteServer ERROR :Closing link: (quor@127.0.0.1) [Access denied]",
                       "OnServerError ERROR :Closing link: (quor@127.0.0.1) [Access denied]"}
        << Lines{} << "Me";
    // The nickname comes from the first parameter of reply 001, so "Asked" becomes "Given" even
    // though nobody sent a NICK.
    QTest::newRow("welcome sets the nickname in effect")
        << "Asked" << Lines{":irc.test 001 Given :Welcome to the net"}
        << QStringList{"OnQuoteServer :irc.test 001 Given :Welcome to the net",
                       "OnMOTD Welcome to the net|false"}
        << Lines{} << "Given";
    // The second line refuses Lobby12, yet the event still says Lobby: before registration the
    // name is taken from the client's nickname, not from the reply. Nothing is sent either, so
    // choosing another name is left to the handler.
    QTest::newRow("two refusals both carry the nickname the window wrote")
        << "Lobby"
        << Lines{":irc.test 433 * Lobby :Nickname is already in use",
                 ":irc.test 433 * Lobby12 :Nickname is already in use"}
        << QStringList{"OnQuoteServer :irc.test 433 * Lobby :Nickname is already in use",
                       "OnNickInUse Lobby",
                       "OnQuoteServer :irc.test 433 * Lobby12 :Nickname is already in use",
                       "OnNickInUse Lobby"}
        << Lines{} << "Lobby";
    // Had the nickname stayed "Lobby", the JOIN of Lobby7 would count as another user's.
    // Recognised as ours, it raises no AfterUserJoin and sends a MODE query for the channel
    // instead.
    QTest::newRow("after a refusal the welcome's nickname makes the own JOIN silent")
        << "Lobby"
        << Lines{":irc.test 433 * Lobby :Nickname is already in use",
                 ":irc.test 001 Lobby7 :Welcome", ":irc.test 376 Lobby7 :End of MOTD",
                 ":Lobby7!~quor@h JOIN :#quorvanerun"}
        << QStringList{"OnQuoteServer :irc.test 433 * Lobby :Nickname is already in use",
                       "OnNickInUse Lobby",
                       "OnQuoteServer :irc.test 001 Lobby7 :Welcome",
                       "OnMOTD Welcome|false",
                       "OnQuoteServer :irc.test 376 Lobby7 :End of MOTD",
                       "OnMOTD End of MOTD|true",
                       "OnQuoteServer :Lobby7!~quor@h JOIN :#quorvanerun"}
        << Lines{"MODE #quorvanerun"} << "Lobby7";
    // The same reply means something else once registered, where it can name a channel and raises
    // OnRefused.
    QTest::newRow("437 (nickname held for now) is a nickname in use")
        << "Lobby" << Lines{":irc.test 437 * Lobby :Nick/channel is temporarily unavailable"}
        << QStringList{"OnQuoteServer :irc.test 437 * Lobby :Nick/channel is temporarily unavailable",
                       "OnNickInUse Lobby"}
        << Lines{} << "Lobby";
    // With a prefix in front, the line is taken apart into parameters, so the answer loses its
    // colon even before registration.
    QTest::newRow("PING with the server's name before it is answered")
        << "Me" << Lines{":irc.test PING :12345"}
        << QStringList{"OnQuoteServer :irc.test PING :12345"} << Lines{"PONG 12345"} << "Me";
    // Under ascii, braces and brackets are different letters, so me{1} is a stranger and raises
    // AfterUserNick, while me[1] differs from Me[1] in case alone and is us. Without this setting
    // the session folds them together, as a row of the registered table shows.
    QTest::newRow("a server that says ascii folds A to Z alone")
        << "Me[1]"
        << Lines{":s 005 Me[1] CASEMAPPING=ascii :are supported", ":s 376 Me[1] :End",
                 ":me{1}!~q@h NICK :Y", ":me[1]!~q@h NICK :Z"}
        << QStringList{"OnQuoteServer :s 005 Me[1] CASEMAPPING=ascii :are supported",
                       "OnMOTD are supported|false", "OnQuoteServer :s 376 Me[1] :End",
                       "OnMOTD End|true", "OnQuoteServer :me{1}!~q@h NICK :Y",
                       "AfterUserNick me{1}|Y", "OnQuoteServer :me[1]!~q@h NICK :Z",
                       "OnNickChanged Z"}
        << Lines{} << "Z";
    // The PING that follows proves the phase has changed: "PONG x" without a colon is the
    // registered form of the answer.
    QTest::newRow("no MOTD (422) ends registration too")
        << "Me" << Lines{":irc.test 422 Me :MOTD File is missing", "PING :x"}
        << QStringList{"OnQuoteServer :irc.test 422 Me :MOTD File is missing",
                       "OnMOTD MOTD File is missing|true", "OnQuoteServer PING :x"}
        << Lines{"PONG x"} << "Me";
    // The rows test the edges of both ranges; replies 6 and 250, just outside them, are in the
    // next row.
    QTest::newRow("2 to 5 and 251 to 255 raise OnMOTD")
        << "Me"
        << Lines{":s 002 Me :Your host", ":s 005 Me A=1 :are supported",
                 ":s 251 Me :There are 5 users and 2 invisible on 1 servers",
                 ":s 255 Me :I have 3 clients"}
        << QStringList{"OnQuoteServer :s 002 Me :Your host",
                       "OnMOTD Your host|false",
                       "OnQuoteServer :s 005 Me A=1 :are supported",
                       "OnMOTD are supported|false",
                       "OnQuoteServer :s 251 Me :There are 5 users and 2 invisible on 1 servers",
                       "OnMOTD There are 5 users and 2 invisible on 1 servers|false",
                       "OnQuoteServer :s 255 Me :I have 3 clients",
                       "OnMOTD I have 3 clients|false"}
        << Lines{} << "Me";
    // The bare 433 carries no nickname and no text and still raises OnNickInUse, because the name
    // comes from the client. Reply 375 is silent here but raises OnMOTD after registration.
    QTest::newRow("other replies, words and commands raise nothing more")
        << "Me"
        << Lines{":s 375 Me :- s Message of the day",
                 ":s 006 Me",
                 ":s 250 Me :x",
                 "NOTICE AUTH :*** Looking up your hostname",
                 ":n!u@h PRIVMSG #c :hi",
                 ":n!u@h JOIN :#c",
                 ":s 433"}
        << QStringList{"OnQuoteServer :s 375 Me :- s Message of the day",
                       "OnQuoteServer :s 006 Me",
                       "OnQuoteServer :s 250 Me :x",
                       "OnQuoteServer NOTICE AUTH :*** Looking up your hostname",
                       "OnQuoteServer :n!u@h PRIVMSG #c :hi",
                       "OnQuoteServer :n!u@h JOIN :#c",
                       "OnQuoteServer :s 433",
                       "OnNickInUse Me"}
        << Lines{} << "Me";
    QTest::newRow("ERROR with the server's name before it raises OnServerError too")
        << "Me" << Lines{":irc.test ERROR :Closing link"}
        << QStringList{"OnQuoteServer :irc.test ERROR :Closing link",
                       "OnServerError :irc.test ERROR :Closing link"}
        << Lines{} << "Me";
    QTest::newRow("a reply without the server's name is read as with it")
        << "Asked" << Lines{"001 Given :Welcome", "376 Given :End"}
        << QStringList{"OnQuoteServer 001 Given :Welcome", "OnMOTD Welcome|false",
                       "OnQuoteServer 376 Given :End", "OnMOTD End|true"}
        << Lines{} << "Given";
    // A line that is empty once its trailing blanks are gone is dropped before OnQuoteServer, so
    // not even that event is raised.
    QTest::newRow("empty lines skipped")
        << "Me" << Lines{"", "   "} << QStringList{} << Lines{} << "Me";
}

void TestIrcLineHandler::registration()
{
    check(false);
}

// Rows for lines that arrive after reply 376. Commands are now matched in any letter case and chat
// lines raise their own events.
void TestIrcLineHandler::registered_data()
{
    addColumns();

    QTest::newRow("PING with a colon answered without it")
        << "Me" << Lines{"PING :irc.test"} << QStringList{"OnQuoteServer PING :irc.test"}
        << Lines{"PONG irc.test"} << "Me";
    QTest::newRow("PING in any letter case, with a prefix")
        << "Me" << Lines{":irc.test ping tok"} << QStringList{"OnQuoteServer :irc.test ping tok"}
        << Lines{"PONG tok"} << "Me";
    // The recorded fields are channel, text, nickname, ident and host, in that order.
    QTest::newRow("channel message with its sender's parts")
        << "Me" << Lines{":Ann!~quor@host.example PRIVMSG #quorvanerun :game Iliad"}
        << QStringList{"OnQuoteServer :Ann!~quor@host.example PRIVMSG #quorvanerun :game Iliad",
                       "OnChannelMessage #quorvanerun|game Iliad|Ann|~quor|host.example"}
        << Lines{} << "Me";
    QTest::newRow("channel name kept as sent, command letter case ignored")
        << "Me" << Lines{":a!b@c privmsg #QuorvaneRun :hi"}
        << QStringList{"OnQuoteServer :a!b@c privmsg #QuorvaneRun :hi",
                       "OnChannelMessage #QuorvaneRun|hi|a|b|c"}
        << Lines{} << "Me";
    // The trimming is done on the whole line before OnQuoteServer sees it, so both events lack the
    // two blanks at the end.
    QTest::newRow("blanks at the end dropped, blanks after the colon kept")
        << "Me" << Lines{":a!b@c PRIVMSG #c :  ready  "}
        << QStringList{"OnQuoteServer :a!b@c PRIVMSG #c :  ready",
                       "OnChannelMessage #c|  ready|a|b|c"}
        << Lines{} << "Me";
    QTest::newRow("one word without a colon is the text")
        << "Me" << Lines{":a!b@c PRIVMSG #c exit"}
        << QStringList{"OnQuoteServer :a!b@c PRIVMSG #c exit", "OnChannelMessage #c|exit|a|b|c"}
        << Lines{} << "Me";
    // The closing \x01 goes with the trimming at the end of the line, so a request has to be
    // recognised by its opening \x01 alone. The literal is split before ACTION because a hex
    // escape takes in all the hex digits after it and would swallow the A and the C.
    QTest::newRow("CTCP requests consumed with nothing raised or sent")
        << "Me"
        << Lines{":a!b@c PRIVMSG #c :\x01"
                 "ACTION waves\x01",
                 ":a!b@c PRIVMSG Me :\x01VERSION\x01", ":a!b@c PRIVMSG #c :\x01PING 123\x01"}
        << QStringList{"OnQuoteServer :a!b@c PRIVMSG #c :\x01"
                       "ACTION waves",
                       "OnQuoteServer :a!b@c PRIVMSG Me :\x01VERSION",
                       "OnQuoteServer :a!b@c PRIVMSG #c :\x01PING 123"}
        << Lines{} << "Me";
    QTest::newRow("& channel, private message and empty text raise nothing")
        << "Me" << Lines{":a!b@c PRIVMSG &c :hi", ":a!b@c PRIVMSG Me :hi", ":a!b@c PRIVMSG #c :"}
        << QStringList{"OnQuoteServer :a!b@c PRIVMSG &c :hi", "OnQuoteServer :a!b@c PRIVMSG Me :hi",
                       "OnQuoteServer :a!b@c PRIVMSG #c :"}
        << Lines{} << "Me";
    QTest::newRow("text decoded from UTF-8")
        << "Me" << Lines{":a!b@c PRIVMSG #c :caf\xc3\xa9 \xe2\x82\xac"}
        << QStringList{QString::fromUtf8(":a!b@c PRIVMSG #c :caf\xc3\xa9 \xe2\x82\xac")
                           .prepend("OnQuoteServer "),
                       QString::fromUtf8("OnChannelMessage #c|caf\xc3\xa9 \xe2\x82\xac|a|b|c")}
        << Lines{} << "Me";
    // The bytes \x93, \x94 and \x80 show that this is Windows-1252 and not Latin-1, where they
    // would be control characters instead of quotes and the euro sign. The sender's name is
    // decoded the same way as the text.
    QTest::newRow("text of an older client read as Windows-1252")
        << "Me" << Lines{":Ren\xe9!b@c PRIVMSG #c :game Caf\xe9 \x93quoted\x94 \x80"}
        << QStringList{QString::fromUtf8(
                           "OnQuoteServer :Ren\xc3\xa9!b@c PRIVMSG #c :game Caf\xc3\xa9 "
                           "\xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x82\xac"),
                       QString::fromUtf8("OnChannelMessage #c|game Caf\xc3\xa9 "
                                         "\xe2\x80\x9cquoted\xe2\x80\x9d "
                                         "\xe2\x82\xac|Ren\xc3\xa9|b|c")}
        << Lines{} << "Me";
    // One bad byte decides for the whole line. The valid pair c3 a9 is then read as two
    // characters, Ã and ©, instead of é, and ff becomes ÿ.
    QTest::newRow("a text that is not all UTF-8 is read whole as Windows-1252")
        << "Me" << Lines{":a!b@c PRIVMSG #c :caf\xc3\xa9 \xff!"}
        << QStringList{QString::fromUtf8(":a!b@c PRIVMSG #c :caf\xc3\x83\xc2\xa9 \xc3\xbf!")
                           .prepend("OnQuoteServer "),
                       QString::fromUtf8("OnChannelMessage #c|caf\xc3\x83\xc2\xa9 \xc3\xbf!|a|b|c")}
        << Lines{} << "Me";
    // A prefix without "!" and "@" becomes the nickname whole, with ident and host empty. Without
    // a prefix there is no sender, and no message is raised.
    QTest::newRow("sender without ident and host")
        << "Me" << Lines{":irc.test PRIVMSG #c :notice", "PRIVMSG #c :no prefix"}
        << QStringList{"OnQuoteServer :irc.test PRIVMSG #c :notice",
                       "OnChannelMessage #c|notice|irc.test||",
                       "OnQuoteServer PRIVMSG #c :no prefix"}
        << Lines{} << "Me";
    QTest::newRow("JOIN of another, channel with or without a colon")
        << "Me" << Lines{":Bob!~quor@h.example JOIN :#g", ":Bob!~quor@h.example JOIN #g"}
        << QStringList{"OnQuoteServer :Bob!~quor@h.example JOIN :#g",
                       "AfterUserJoin Bob|~quor@h.example|#g",
                       "OnQuoteServer :Bob!~quor@h.example JOIN #g",
                       "AfterUserJoin Bob|~quor@h.example|#g"}
        << Lines{} << "Me";
    // Our JOIN is answered with a MODE query, the first step of the channel survey tested in
    // channelArrival(). Our PART sends nothing.
    QTest::newRow("own JOIN and PART raise nothing, letter case ignored")
        << "Me" << Lines{":me!~q@h JOIN :#c", ":ME!~q@h PART #c :bye"}
        << QStringList{"OnQuoteServer :me!~q@h JOIN :#c", "OnQuoteServer :ME!~q@h PART #c :bye"}
        << Lines{"MODE #c"} << "Me";
    QTest::newRow("PART with and without a reason")
        << "Me" << Lines{":Bob!~q@h PART #c :bye now", ":Bob!~q@h PART #c", ":Bob!~q@h PART :#d"}
        << QStringList{"OnQuoteServer :Bob!~q@h PART #c :bye now",
                       "AfterUserPart Bob|~q@h|#c|bye now",
                       "OnQuoteServer :Bob!~q@h PART #c",
                       "AfterUserPart Bob|~q@h|#c|",
                       "OnQuoteServer :Bob!~q@h PART :#d",
                       "AfterUserPart Bob|~q@h|#d|"}
        << Lines{} << "Me";
    QTest::newRow("QUIT of anyone")
        << "Me" << Lines{":Bob!~q@h QUIT :Quit: gone", ":Bob!~q@h QUIT"}
        << QStringList{"OnQuoteServer :Bob!~q@h QUIT :Quit: gone", "AfterUserQuit Bob|Quit: gone",
                       "OnQuoteServer :Bob!~q@h QUIT", "AfterUserQuit Bob|"}
        << Lines{} << "Me";
    // The JOIN that follows comes from Me2. That it stays silent and sends the MODE query shows
    // the new nickname is already the one being compared.
    QTest::newRow("own NICK changes the nickname in effect")
        << "Me" << Lines{":me!~q@h NICK :Me2", ":Me2!~q@h JOIN #c"}
        << QStringList{"OnQuoteServer :me!~q@h NICK :Me2", "OnNickChanged Me2",
                       "OnQuoteServer :Me2!~q@h JOIN #c"}
        << Lines{"MODE #c"} << "Me2";
    QTest::newRow("NICK of another is told, and leaves ours alone")
        << "Me" << Lines{":Bob!~q@h NICK :Me3"}
        << QStringList{"OnQuoteServer :Bob!~q@h NICK :Me3", "AfterUserNick Bob|Me3"} << Lines{}
        << "Me";
    // With no CASEMAPPING announced, { } and [ ] count as the same letters in two cases, so me{1}
    // is us.
    QTest::newRow("own nick in the letters that rfc1459 folds")
        << "Me[1]" << Lines{":me{1}!~q@h NICK :Renamed"}
        << QStringList{"OnQuoteServer :me{1}!~q@h NICK :Renamed", "OnNickChanged Renamed"}
        << Lines{} << "Renamed";
    // A kick without a reason still raises the event, with the last field empty.
    QTest::newRow("KICK of us names the channel, who and why; of another, nothing")
        << "Me"
        << Lines{":Op!~o@h KICK #c me :behave", ":Op!~o@h KICK #c Me", ":Op!~o@h KICK #c Bob :bye"}
        << QStringList{"OnQuoteServer :Op!~o@h KICK #c me :behave", "OnKicked #c|Op|behave",
                       "OnQuoteServer :Op!~o@h KICK #c Me", "OnKicked #c|Op|",
                       "OnQuoteServer :Op!~o@h KICK #c Bob :bye"}
        << Lines{} << "Me";
    // A private notice from an ordinary user and a notice to a channel are logged by OnQuoteServer
    // and go no further.
    QTest::newRow("NOTICE of the server and of services told, of a stranger not")
        << "Me"
        << Lines{":irc.test NOTICE Me :*** You are exempt", ":NickServ!s@services. NOTICE Me :Identify",
                 ":Bob!~q@h NOTICE Me :buy now", ":Bob!~q@h NOTICE #c :hi all"}
        << QStringList{"OnQuoteServer :irc.test NOTICE Me :*** You are exempt",
                       "OnNotice irc.test|*** You are exempt",
                       "OnQuoteServer :NickServ!s@services. NOTICE Me :Identify",
                       "OnNotice NickServ|Identify",
                       "OnQuoteServer :Bob!~q@h NOTICE Me :buy now",
                       "OnQuoteServer :Bob!~q@h NOTICE #c :hi all"}
        << Lines{} << "Me";
    // The fields are the reply number, the channel and the server's text. Reply 437 belongs here
    // because it names a channel; the earlier table has it naming a nickname.
    QTest::newRow("refusals name what was refused and the server's words")
        << "Me"
        << Lines{":s 404 Me #c :Cannot send to channel", ":s 474 Me #c :Cannot join channel (+b)",
                 ":s 437 Me #c :Channel is temporarily unavailable",
                 ":s 477 Me #c :You need to be identified"}
        << QStringList{"OnQuoteServer :s 404 Me #c :Cannot send to channel",
                       "OnRefused 404|#c|Cannot send to channel",
                       "OnQuoteServer :s 474 Me #c :Cannot join channel (+b)",
                       "OnRefused 474|#c|Cannot join channel (+b)",
                       "OnQuoteServer :s 437 Me #c :Channel is temporarily unavailable",
                       "OnRefused 437|#c|Channel is temporarily unavailable",
                       "OnQuoteServer :s 477 Me #c :You need to be identified",
                       "OnRefused 477|#c|You need to be identified"}
        << Lines{} << "Me";
    QTest::newRow("ERROR raises OnServerError with the whole line")
        << "Me" << Lines{"ERROR :Closing link: (quor@1.2.3.4) [Quit: ]"}
        << QStringList{"OnQuoteServer ERROR :Closing link: (quor@1.2.3.4) [Quit: ]",
                       "OnServerError ERROR :Closing link: (quor@1.2.3.4) [Quit: ]"}
        << Lines{} << "Me";
    // After registration the name comes from the reply, "Taken", and no longer from the client's
    // own nickname as it did before.
    QTest::newRow("433 carries the refused nickname")
        << "Me" << Lines{":s 433 Me Taken :Nickname is already in use"}
        << QStringList{"OnQuoteServer :s 433 Me Taken :Nickname is already in use",
                       "OnNickInUse Taken"}
        << Lines{} << "Me";
    QTest::newRow("MOTD replies carry their text, 376 alone ends it")
        << "Me" << Lines{":s 375 Me :- s Message of the day", ":s 372 Me :- hi", ":s 376 Me :End"}
        << QStringList{"OnQuoteServer :s 375 Me :- s Message of the day",
                       "OnMOTD - s Message of the day|false",
                       "OnQuoteServer :s 372 Me :- hi",
                       "OnMOTD - hi|false",
                       "OnQuoteServer :s 376 Me :End",
                       "OnMOTD End|true"}
        << Lines{} << "Me";
    // Compared with the first table, 266 now counts and 002 no longer does. Reply 422 raises
    // nothing once registration is over, and 0376 is not taken for 376, so the number is not
    // simply converted to an integer.
    QTest::newRow("user counts raise OnMOTD, other replies nothing more")
        << "Me"
        << Lines{":s 251 Me :There are 5 users and 2 invisible on 1 servers",
                 ":s 266 Me :Current global users: 1",
                 ":s 422 Me :MOTD File is missing",
                 ":s 353 Me = #c :a b",
                 ":s 0376 Me :x",
                 ":s 002 Me :Your host"}
        << QStringList{"OnQuoteServer :s 251 Me :There are 5 users and 2 invisible on 1 servers",
                       "OnMOTD There are 5 users and 2 invisible on 1 servers|false",
                       "OnQuoteServer :s 266 Me :Current global users: 1",
                       "OnMOTD Current global users: 1|false",
                       "OnQuoteServer :s 422 Me :MOTD File is missing",
                       "OnQuoteServer :s 353 Me = #c :a b",
                       "OnQuoteServer :s 0376 Me :x",
                       "OnQuoteServer :s 002 Me :Your host"}
        << Lines{} << "Me";
    // JOIN and QUIT without a prefix have no sender to report, and the lines that do have one lack
    // the channel, text or new nickname the event needs.
    QTest::newRow("malformed lines raise nothing beyond OnQuoteServer")
        << "Me"
        << Lines{":",           ":only-prefix",   "JOIN :#c",          "QUIT :x",    ":a!b@c JOIN",
                 ":a!b@c PART", ":a!b@c PRIVMSG", ":a!b@c PRIVMSG #c", ":a!b@c NICK"}
        << QStringList{"OnQuoteServer :",
                       "OnQuoteServer :only-prefix",
                       "OnQuoteServer JOIN :#c",
                       "OnQuoteServer QUIT :x",
                       "OnQuoteServer :a!b@c JOIN",
                       "OnQuoteServer :a!b@c PART",
                       "OnQuoteServer :a!b@c PRIVMSG",
                       "OnQuoteServer :a!b@c PRIVMSG #c",
                       "OnQuoteServer :a!b@c NICK"}
        << Lines{} << "Me";
}

void TestIrcLineHandler::registered()
{
    check(true);
}

// The handler throws on each line before the rest of that line is dealt with, so the answers and
// events below exist only if the session catches the exception and carries on with the same line.
void TestIrcLineHandler::throwingHandlerDoesNotStopTheClient()
{
    Client client;
    client.nick = "Me";
    client.record();
    // Set after record() because it replaces the recorder for this one event. That is why no
    // OnQuoteServer entries appear in the expected list.
    client.OnQuoteServer = [](const QString &) { throw std::runtime_error("handler fault"); };
    client.feedLines({"PING :one", ":s 376 Me :End", "PING :two", ":a!b@c PRIVMSG #c :hi"});
    // "PONG two" without a colon shows that 376 ended registration although the handler threw on
    // that line too.
    QCOMPARE(client.sent, (Lines{"PONG :one", "PONG two"}));
    QCOMPARE(client.events, (QStringList{"OnMOTD End|true", "OnChannelMessage #c|hi|a|b|c"}));
}

void TestIrcLineHandler::newConnectionInsideAnEventDropsTheRestOfTheLine()
{
    Client client;
    client.nick = "Me";
    client.record();
    client.feed(":s 376 Me :End\r\n");
    client.events.clear();
    // Restarts the session from within its own readLines(). The line being read belongs to the old
    // connection, so its PING must not be answered on the new one.
    client.OnQuoteServer = [&](const QString &) { client.session.restart(); };
    client.feed("PING :x\r\n");
    QVERIFY(client.sent.isEmpty());
    // Registration was complete before the restart, so the session has to have forgotten it.
    QVERIFY(!client.session.isRegistered());
}

// record() is left out on purpose: answering PING, following the nickname and ending registration
// must not depend on somebody listening.
void TestIrcLineHandler::linesAreReadWithoutHandlers()
{
    Client client;
    client.nick = "Me";
    client.feedLines({"PING :a", ":s 001 Given :Welcome", ":s 376 Given :End",
                      ":a!b@c PRIVMSG #c :hi", ":given!u@h NICK :Later", "PING :b"});
    QCOMPARE(client.sent, (Lines{"PONG :a", "PONG b"}));
    QCOMPARE(client.nick, "Later");
    QVERIFY(client.session.isRegistered());
}

// Here the sent column holds patterns instead of exact lines, because the digits of a guest
// nickname are not known beforehand.
void TestIrcLineHandler::refusedNicknames_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<bool>("registeredFirst");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("nickLength");

    // Alexandria has ten letters, so the first retry drops one and asks for Alexandri. The limit
    // of 9 does not come from these words: the 9lives row ends with the same limit, and its server
    // text gives none.
    const QByteArray tooLong = ":s 432 * Alexandria :Nickname too long, max. 9 characters";
    // Five letters and at most four digits make nine characters, so a guest nickname fits the
    // shortest limit assumed here.
    const QString guest = QStringLiteral("NICK Guest\\d{1,4}");
    QTest::newRow("too long: shortened to the nine letters every server takes")
        << "Alexandria" << false << Lines{tooLong} << QStringList{"NICK Alexandri"} << 9;
    QTest::newRow("shortened form refused too: a guest nickname")
        << "Alexandria" << false << Lines{tooLong, ":s 432 * Alexandri :Erroneous nickname"}
        << QStringList{"NICK Alexandri", guest} << 9;
    QTest::newRow("short but refused: a guest nickname at once")
        << "9lives" << false << Lines{":s 432 * 9lives :Erroneous nickname"} << QStringList{guest}
        << 9;
    // Four refusals bring two tries, the shortened name and one guest name, and after those
    // nothing more is sent. Guest1 stands for whichever guest name was really asked for.
    QTest::newRow("every try refused: registration gives up, no loop")
        << "Alexandria" << false
        << Lines{tooLong, ":s 432 * Alexandri :Erroneous", ":s 432 * Guest1 :Erroneous",
                 ":s 432 * Guest1 :Erroneous"}
        << QStringList{"NICK Alexandri", guest} << 9;
    // KICKLEN stands next to it with a similar name and a different number, and must not be
    // mistaken for the nickname limit.
    QTest::newRow("announced limit read from reply 5")
        << "Me" << false
        << Lines{":s 001 Me :Welcome",
                 ":s 005 Me CHANTYPES=# NICKLEN=12 KICKLEN=400 :are supported"}
        << QStringList{} << 12;
    QTest::newRow("announced without the server's words after it")
        << "Me" << false << Lines{":s 005 Me CHANTYPES=# NICKLEN=12"} << QStringList{} << 12;
    // Only the parameters before the colon hold settings. A result of 0 means that no limit has
    // been learned.
    QTest::newRow("a limit written as a trailing word is not one")
        << "Me" << false << Lines{":s 005 Me CHANTYPES=# :NICKLEN=12 are supported"}
        << QStringList{} << 0;
    // Once registered we already have a working nickname, so a refusal neither starts the retries
    // nor sets the limit to nine.
    QTest::newRow("a refusal after the registration tries nothing")
        << "Me" << true << Lines{":s 432 Me Other_nick_too_long :Erroneous nickname"}
        << QStringList{} << 0;
}

// A refused nickname never leaves the registration waiting: the handler
// tries shorter and guest nicknames itself, and learns the server's limit.
void TestIrcLineHandler::refusedNicknames()
{
    QFETCH(QString, nick);
    QFETCH(bool, registeredFirst);
    QFETCH(Lines, lines);
    QFETCH(QStringList, sent);
    QFETCH(int, nickLength);

    Client client;
    client.nick = nick;
    if (registeredFirst)
        client.feed(":irc.test 376 " + nick.toUtf8() + " :End of MOTD\r\n");
    client.feedLines(lines);
    // Compared first because the loop indexes both lists by the same position; a shorter log would
    // be read past its end.
    QCOMPARE(client.sent.size(), sent.size());
    for (qsizetype i = 0; i < sent.size(); ++i) {
        // The pattern has to cover the whole line. Unanchored, "NICK Alexandri" would also match
        // inside "NICK Alexandria" and hide a name that was never shortened.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(sent.at(i)));
        QVERIFY2(pattern.match(QString::fromUtf8(client.sent.at(i))).hasMatch(),
                 client.sent.at(i).constData());
    }
    // Asking for another nickname does not change ours; that waits until the server confirms one.
    QCOMPARE(client.nick, nick);
    QCOMPARE(client.session.nickLength(), nickLength);
}

// Makes a main() with a QCoreApplication and no GUI. The .moc include below it is needed because
// the Q_OBJECT class is declared in a .cpp file. Test functions defined further down still run,
// since they are found through the class's meta-object.
QTEST_GUILESS_MAIN(TestIrcLineHandler)
#include "tst_irclinehandler.moc"

void TestIrcLineHandler::channelArrival_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("arrival");
    QTest::addColumn<Lines>("sent");

    // Our JOIN sends the MODE query. The names then show one member, us with "@", and the modes
    // lack s, so "+s" is sent as well.
    QTest::newRow("a channel we made: alone and its operator, made secret")
        << Lines{":Me!~q@h JOIN :#Me", ":s 353 Me = #Me :@Me", ":s 366 Me #Me :End of NAMES",
                 ":s 324 Me #Me +nt"}
        << "AfterJoined #Me||1|op||+nt" << Lines{"MODE #Me", "MODE #Me +s"};
    // The names are added up over both 353 replies, three and then one, which gives 4. The colon
    // before the modes is not part of them.
    QTest::newRow("a channel that was there: its topic told, its modes left alone")
        << Lines{":Me!~q@h JOIN #linux", ":s 332 Me #linux :Linux talk",
                 ":s 353 Me = #linux :@Op Me +Voiced", ":s 353 Me = #linux :Other",
                 ":s 366 Me #linux :End of NAMES", ":s 324 Me #linux :+nt"}
        << "AfterJoined #linux|Linux talk|4|||+nt" << Lines{"MODE #linux"};
    QTest::newRow("registered with services (+r)")
        << Lines{":Me!~q@h JOIN #g", ":s 353 Me = #g :Me", ":s 366 Me #g :End",
                 ":s 324 Me #g +ntr"}
        << "AfterJoined #g||1||registered|+ntr" << Lines{"MODE #g"};
    // The modes have no r here; ChanServ among the names is enough to count the channel as
    // registered.
    QTest::newRow("a services bot in it")
        << Lines{":Me!~q@h JOIN #g", ":s 353 Me @ #g :@ChanServ Me", ":s 366 Me #g :End",
                 ":s 324 Me #g +nt"}
        << "AfterJoined #g||2||registered|+nt" << Lines{"MODE #g"};
    // We are alone and operator as in the first row, and the s already in the modes is what holds
    // the second MODE back.
    QTest::newRow("secret already: not set again")
        << Lines{":Me!~q@h JOIN #g", ":s 353 Me @ #g :@Me", ":s 366 Me #g :End",
                 ":s 324 Me #g +nst"}
        << "AfterJoined #g||1|op||+nst" << Lines{"MODE #g"};
    // Replies may spell the channel differently, with { } for [ ], and still belong to it. The
    // event and the lines sent keep the spelling of our JOIN.
    QTest::newRow("an old server's names without the \"=\", the channel in another case")
        << Lines{":Me!~q@h JOIN :#Game[1]", ":s 353 Me #game{1} :@Me", ":s 366 Me #GAME{1} :End",
                 ":s 324 Me #game{1} +n"}
        << "AfterJoined #Game[1]||1|op||+n" << Lines{"MODE #Game[1]", "MODE #Game[1] +s"};
    // Being operator is not enough to change the modes: with three people present the channel is
    // not ours alone, so no "+s" follows.
    QTest::newRow("names each given as a parameter of their own")
        << Lines{":Me!~q@h JOIN #g", ":s 353 Me = #g @Me +Bob Ann", ":s 366 Me #g :End",
                 ":s 324 Me #g +n"}
        << "AfterJoined #g||3|op||+n" << Lines{"MODE #g"};
    // Reply 366 does not come in this row. Modes alone are not enough for an arrival, as the count
    // of names could still grow.
    QTest::newRow("modes before the names have ended tell nothing yet")
        << Lines{":Me!~q@h JOIN #g", ":s 324 Me #g +n", ":s 353 Me = #g :@Me"} << QString()
        << Lines{"MODE #g"};
    // Without a JOIN of our own there is no survey to add these replies to, so neither an event
    // nor a MODE query results.
    QTest::newRow("a channel we did not join is not surveyed")
        << Lines{":s 353 Me = #other :@Me", ":s 366 Me #other :End", ":s 324 Me #other +n"}
        << QString() << Lines{};
}

void TestIrcLineHandler::channelArrival()
{
    QFETCH(Lines, lines);
    QFETCH(QString, arrival);
    QFETCH(Lines, sent);

    Client client;
    client.nick = "Me";
    client.feed(":s 376 Me :End of MOTD\r\n");
    client.record();
    client.feedLines(lines);
    // Other events raised along the way are left to the other tables. Comparing whole lists also
    // catches an arrival told twice.
    const QStringList arrivals = client.events.filter(QRegularExpression("^AfterJoined "));
    QCOMPARE(arrivals, arrival.isEmpty() ? QStringList{} : QStringList{arrival});
    QCOMPARE(client.sent, sent);
}

// After a reconnection the server still holds our nick for the old session:
// we go on under another and take ours back once it is free, and the refusals
// of our tries are nobody's business but ours.
void TestIrcLineHandler::keptNickIsTakenBackOnceFree()
{
    Client client;
    client.nick = "Alice";
    // Tells the session which nickname to want back; it differs from the one in effect as soon as
    // the welcome gives us Alice12.
    client.session.keepNick("Alice");
    client.record();
    client.feedLines({":s 433 * Alice :Nickname is already in use", ":s 001 Alice12 :Welcome",
                      ":s 376 Alice12 :End of MOTD"});
    // The refusal during registration is still reported, because the client has to pick another
    // name to get in.
    QVERIFY(client.events.contains("OnNickInUse Alice"));
    QVERIFY(client.session.wantsNickBack());

    client.events.clear();
    client.session.askNickBack();
    // Only the refusal of Alice answers our own try and is kept quiet. The one for Bob is reported
    // as usual.
    client.feedLines({":s 433 Alice12 Alice :Nickname is already in use",
                      ":s 433 Alice12 Bob :Nickname is already in use"});
    // One NICK, from askNickBack(); the refusal does not trigger another try by itself, which
    // could go on without end.
    QCOMPARE(client.sent, (Lines{"NICK Alice"}));
    QCOMPARE(client.events.filter(QRegularExpression("^OnNickInUse")),
             QStringList{"OnNickInUse Bob"});

    // The old session's QUIT frees the nickname, and the session asks for it at once without a
    // call from outside. The name is matched in any letter case.
    client.feedLines({":alice!~q@old QUIT :Ping timeout: 240 seconds"});
    QCOMPARE(client.sent, (Lines{"NICK Alice", "NICK Alice"}));
    // The nickname counts as ours again only with the server's confirmation, and this also ends
    // the wish to have it back.
    client.feedLines({":Alice12!~q@h NICK :Alice"});
    QCOMPARE(client.nick, "Alice");
    QVERIFY(client.events.contains("OnNickChanged Alice"));
    QVERIFY(!client.session.wantsNickBack());

    // Another user's QUIT sends nothing: the count stays at the two tries made before.
    client.feedLines({":Bob!~q@h QUIT :bye"});
    QCOMPARE(client.sent.size(), 2);
}
