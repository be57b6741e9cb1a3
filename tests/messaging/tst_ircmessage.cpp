/*
 * Checks how one raw IRC line is split into prefix, command and parameters, and what is then
 * derived from those parts: the sender's nick, ident and host, and the number of a numeric reply.
 * Each check is a pair of slots: the one ending in _data fills a table, and Qt Test runs its
 * partner once for each row. Every row goes through IrcMessage::fromLine(), even where the sender
 * or the reply is the subject, so a fault in the splitting shows in all three tests. No server or
 * network is involved.
 */
#include "messaging/ircmessage.h"

#include <QTest>

using Params = QList<QByteArray>;

class TestIrcMessage : public QObject
{
    Q_OBJECT

private slots:
    void fromLine_data();
    void fromLine();
    void sender_data();
    void sender();
    void reply_data();
    void reply();
};

void TestIrcMessage::fromLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<Params>("params");
    QTest::addColumn<bool>("hasTrailing");

    // "parameters" is the raw rest of the line after the command, colon included ("#c :hi there"),
    // while "params" holds the same text split up, with the colon of the last one removed ("#c",
    // "hi there").
    QTest::newRow("prefix, command, a middle and a trailing one with blanks")
        << QByteArray(":n!u@h PRIVMSG #c :hi there") << QByteArray("n!u@h") << QByteArray("PRIVMSG")
        << QByteArray("#c :hi there") << Params{"#c", "hi there"} << true;
    QTest::newRow("no prefix, the last parameter after its colon")
        << QByteArray("PING :irc.test") << QByteArray() << QByteArray("PING")
        << QByteArray(":irc.test") << Params{"irc.test"} << true;
    QTest::newRow("the last parameter without a colon")
        << QByteArray(":s 324 Me #c +kl key 10") << QByteArray("s") << QByteArray("324")
        << QByteArray("Me #c +kl key 10") << Params{"Me", "#c", "+kl", "key", "10"} << false;
    // Blanks are skipped between words, but kept inside "parameters" and inside the last
    // parameter: "x  y" keeps both of its blanks. A colon opens the last parameter just where it
    // begins a word, so "a:b" stays whole.
    QTest::newRow("runs of blanks part words, a colon inside a word is a letter")
        << QByteArray(":s   NOTICE   a:b    :x  y") << QByteArray("s") << QByteArray("NOTICE")
        << QByteArray("a:b    :x  y") << Params{"a:b", "x  y"} << true;
    // The colon with nothing after it still counts: the list has two entries, the second of them
    // empty, and hasTrailing is true.
    QTest::newRow("an empty last parameter")
        << QByteArray("PRIVMSG #c :") << QByteArray() << QByteArray("PRIVMSG") << QByteArray("#c :")
        << Params{"#c", ""} << true;
    // Nineteen parameters come back as nineteen entries; the splitting must not stop at fifteen
    // and lump the rest together.
    QTest::newRow("names, each a parameter of its own, past fifteen")
        << QByteArray(":s 353 Me = #c a b c d e f g h i j k l m n o p") << QByteArray("s")
        << QByteArray("353") << QByteArray("Me = #c a b c d e f g h i j k l m n o p")
        << Params{"Me", "=", "#c", "a", "b", "c", "d", "e", "f", "g",
                  "h",  "i", "j",  "k", "l", "m", "n", "o", "p"}
        << false;
    QTest::newRow("a prefix alone") << QByteArray(":only-prefix") << QByteArray("only-prefix")
                                    << QByteArray() << QByteArray() << Params{} << false;
    // The prefix is empty here, yet hasPrefix() must be true, since fromLine() below expects it to
    // follow the line's first byte and not the length of the prefix.
    QTest::newRow("a colon alone")
        << QByteArray(":") << QByteArray() << QByteArray() << QByteArray() << Params{} << false;
    QTest::newRow("an empty line")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray() << Params{} << false;
}

void TestIrcMessage::fromLine()
{
    // QFETCH finds a column by the variable's name and checks its type at run time, so a renamed
    // column must be renamed here too.
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(Params, params);
    QFETCH(bool, hasTrailing);

    const IrcMessage message = IrcMessage::fromLine(line);
    QCOMPARE(message.prefix, prefix);
    QCOMPARE(message.hasPrefix(), line.startsWith(':'));
    QCOMPARE(message.command, command);
    QCOMPARE(message.parameters, parameters);
    // The parameters are read as views and copied into byte arrays, which gives a list of the same
    // type as the expected one.
    Params read;
    for (QByteArrayView param : message.params)
        read << param.toByteArray();
    QCOMPARE(read, params);
    QCOMPARE(message.hasTrailing, hasTrailing);
    // With no parameters, lastParam() gives an empty value, and an index one past the end gives an
    // empty view, so callers may ask without checking the count first.
    QCOMPARE(message.lastParam(), params.isEmpty() ? QByteArray() : params.last());
    QCOMPARE(message.param(params.size()), QByteArrayView());
}

void TestIrcMessage::sender_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<QByteArray>("ident");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("userHost");

    QTest::newRow("nick, ident and host")
        << QByteArray("Ann!~quor@host.example") << QByteArray("Ann") << QByteArray("~quor")
        << QByteArray("host.example") << QByteArray("~quor@host.example");
    // Without a "!" the whole prefix is the nick, and the other three parts stay empty.
    QTest::newRow("a server's name") << QByteArray("irc.test") << QByteArray("irc.test")
                                     << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("an ident without a host") << QByteArray("a!b") << QByteArray("a")
                                             << QByteArray("b") << QByteArray() << QByteArray("b");
    // The nick ends at the "!", and the "@" that parts ident from host is the one after it:
    // "a@x!b@c" gives "a@x", "b" and "c".
    QTest::newRow("an \"@\" before the \"!\" belongs to the nick")
        << QByteArray("a@x!b@c") << QByteArray("a@x") << QByteArray("b") << QByteArray("c")
        << QByteArray("b@c");
}

void TestIrcMessage::sender()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, nick);
    QFETCH(QByteArray, ident);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, userHost);

    // The prefix is set into a complete line, so that sender() works on what the parser cut out.
    const QByteArray line = ":" + prefix + " PRIVMSG #c :hi";
    const IrcSender sender = IrcMessage::fromLine(line).sender();
    QCOMPARE(sender.nick, nick);
    QCOMPARE(sender.ident, ident);
    QCOMPARE(sender.host, host);
    QCOMPARE(sender.userHost, userHost);
}

void TestIrcMessage::reply_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("reply");

    QTest::newRow("three digits") << QByteArray(":s 001 Me :Welcome") << 1;
    QTest::newRow("without a prefix") << QByteArray("376 Me :End") << 376;
    // Read as a number, "0376" would be 376, so the length of the command has to be checked as
    // well as its digits. -1 stands for a command that is no numeric reply.
    QTest::newRow("four digits are no reply") << QByteArray(":s 0376 Me :x") << -1;
    QTest::newRow("nor one digit") << QByteArray(":s 1 Me :x") << -1;
    QTest::newRow("nor digits and a letter") << QByteArray(":s 37a Me") << -1;
    QTest::newRow("nor a command") << QByteArray("PING :x") << -1;
}

void TestIrcMessage::reply()
{
    QFETCH(QByteArray, line);
    QFETCH(int, reply);

    QCOMPARE(IrcMessage::fromLine(line).reply(), reply);
}

QTEST_GUILESS_MAIN(TestIrcMessage)
#include "tst_ircmessage.moc"
