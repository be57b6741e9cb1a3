/*
 * Checks the exact bytes of the IRC commands the program builds, above all how a chat text becomes
 * one or more PRIVMSG lines. The short commands are compared whole, with emphasis on line breaks
 * in their arguments, which must not start a second command. For long texts the cutting point is
 * not spelled out; instead the pieces are tested for length as relayed, whole UTF-8 characters,
 * sensible cuts and an unchanged text when joined. The last test adds that a later piece must not
 * open with a word the receivers would read as a message kind.
 */
#include "messaging/irccommands.h"

#include <QTest>

using Lines = QList<QByteArray>;

class TestIrcCommands : public QObject
{
    Q_OBJECT

private slots:
    void singleLines_data();
    void singleLines();
    void privmsg_data();
    void privmsg();
    void longTextIsSplit_data();
    void longTextIsSplit();
    void continuationNeverBeginsWithAKind_data();
    void continuationNeverBeginsWithAKind();
};

namespace {

// The longest relayed prefix the splitting must leave room for: the
// nickname, an unverified ident of 10 and a host name of 63.
qsizetype relayedLength(const QString &nick, const QByteArray &line)
{
    // Everything is counted in bytes, the nickname as UTF-8. For "Me" the prefix is 1 + 2 + 2 + 10
    // + 1 + 63 + 1 = 80, and CR LF makes it 82 on top of the line the client sends.
    return QByteArray(":" + nick.toUtf8() + "!~" + QByteArray(10, 'i') + "@" + QByteArray(63, 'h')
                      + " ")
               .size()
           + line.size() + 2;
}

QByteArray firstCharacter(const QByteArray &utf8)
{
    // The first byte of a UTF-8 character tells its length: 0x61 gives 1, 0xc3 gives 2, 0xe6 gives
    // 3 and 0xf0 gives 4. The input must not be empty and must start at a character.
    const auto lead = static_cast<unsigned char>(utf8.front());
    return utf8.left(lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4);
}

QByteArray textOf(const QByteArray &privmsg)
{
    // Cuts at the first " :", so blanks at the start of the text and any later " :" are kept:
    // "PRIVMSG #g :QUIT :x" gives "QUIT :x".
    return privmsg.mid(privmsg.indexOf(" :") + 2);
}

} // namespace

void TestIrcCommands::singleLines_data()
{
    // The commands are already built while the table is filled, so singleLines has only the bytes
    // to compare.
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("USER: ident, address, host, user name")
        << IrcCommands::user("quor", "192.0.2.7", "irc.example.org", "quorvanerun")
        << QByteArray("USER quor 192.0.2.7 irc.example.org :quorvanerun");
    QTest::newRow("Join spelled so")
        << IrcCommands::join("#quorvanerun", {}) << QByteArray("Join #quorvanerun");
    QTest::newRow("Join with a key") << IrcCommands::join("#g", "k") << QByteArray("Join #g :k");
    QTest::newRow("NICK") << IrcCommands::nick("Player_1") << QByteArray("NICK Player_1");
    QTest::newRow("nickname encoded as UTF-8")
        << IrcCommands::nick(QString::fromUtf8("Zo\xc3\xab")) << QByteArray("NICK Zo\xc3\xab");
    // Everything from the first CR on is dropped. Sent as it is, the rest would reach the server
    // as a QUIT of its own.
    QTest::newRow("nickname from an edited file cannot add a command")
        << IrcCommands::nick("Player\r\nQUIT :bye") << QByteArray("NICK Player");
    QTest::newRow("channel cut at a line feed")
        << IrcCommands::join("#g\nPART #quorvanerun", {}) << QByteArray("Join #g");
    // The length 3 is needed to get the NUL into the string; without it the literal would end
    // after the k.
    QTest::newRow("key cut at a NUL")
        << IrcCommands::join("#g", QString::fromLatin1("k\0x", 3)) << QByteArray("Join #g :k");
    QTest::newRow("Quote sends the line unchanged")
        << IrcCommands::quote("LUSERS") << QByteArray("LUSERS");
    QTest::newRow("Quote sends one line only")
        << IrcCommands::quote("LUSERS\r\nQUIT :x") << QByteArray("LUSERS");
    // The colon stays even without a reason, marking an empty last parameter.
    QTest::newRow("QUIT without a reason") << IrcCommands::quit({}) << QByteArray("QUIT :");
    QTest::newRow("QUIT reason cut at a carriage return")
        << IrcCommands::quit("bye\rJOIN #x") << QByteArray("QUIT :bye");
    // The token goes out as given: its colon is neither doubled here nor added in the row below.
    QTest::newRow("PONG") << IrcCommands::pong(":irc.test") << QByteArray("PONG :irc.test");
    QTest::newRow("PONG cut at a lone line feed")
        << IrcCommands::pong("tok\nQUIT") << QByteArray("PONG tok");
}

void TestIrcCommands::singleLines()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    QCOMPARE(built, expected);
}

void TestIrcCommands::privmsg_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Lines>("lines");

    QTest::newRow("one line") << "#quorvanerun"
                              << "game Iliad" << Lines{"PRIVMSG #quorvanerun :game Iliad"};
    QTest::newRow("empty text still sends its PRIVMSG")
        << "#g" << QString() << Lines{"PRIVMSG #g :"};
    QTest::newRow("blanks kept at both ends") << "#g"
                                              << "  hi  " << Lines{"PRIVMSG #g :  hi  "};
    // CR LF has to count as one break, and "QUIT :x" goes out as chat behind its own PRIVMSG
    // instead of as a command.
    QTest::newRow("one PRIVMSG per line; CR LF, CR and LF alike")
        << "#g"
        << "a\r\nQUIT :x\rJOIN #y\nd"
        << Lines{"PRIVMSG #g :a", "PRIVMSG #g :QUIT :x", "PRIVMSG #g :JOIN #y", "PRIVMSG #g :d"};
    QTest::newRow("empty lines left out") << "#g"
                                          << "\na\n\n\r\nb\r\n"
                                          << Lines{"PRIVMSG #g :a", "PRIVMSG #g :b"};
    // Leaving out empty lines would leave nothing to send here, so a single empty PRIVMSG takes
    // their place, as for empty text.
    QTest::newRow("line breaks only send one empty PRIVMSG") << "#g"
                                                             << "\r\n\n"
                                                             << Lines{"PRIVMSG #g :"};
    // In a text only the NUL itself goes and the b survives, unlike a key, which is cut there.
    QTest::newRow("NUL dropped") << "#g" << QString::fromLatin1("a\0b", 3)
                                 << Lines{"PRIVMSG #g :ab"};
    QTest::newRow("target cut at a line break") << "#g\r\nQUIT"
                                                << "hi" << Lines{"PRIVMSG #g :hi"};
    QTest::newRow("text encoded as UTF-8")
        << "#g" << QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x8f\x81")
        << Lines{"PRIVMSG #g :caf\xc3\xa9 \xf0\x9f\x8f\x81"};
}

void TestIrcCommands::privmsg()
{
    QFETCH(QString, target);
    QFETCH(QString, text);
    QFETCH(Lines, lines);
    // No kinds are passed, so these rows show the splitting by line breaks alone, without any
    // joining.
    QCOMPARE(IrcCommands::privmsg(target, text, "Me"), lines);
}

void TestIrcCommands::longTextIsSplit_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII") << "Me" << QString(1500, 'a');
    // 700 letters but 1,400 bytes: a limit counted in characters would give lines that are too
    // long.
    QTest::newRow("two-byte letters") << "Me" << QString(700, QChar(0xe9));
    QTest::newRow("three-byte letters") << "Player_12" << QString(500, QChar(0x6587));
    QTest::newRow("four-byte letters")
        << "Me" << QString::fromUtf8("\xf0\x9f\x8f\x81").repeated(300);
    // The long nickname leaves less room, and the characters of one to four bytes make the limit
    // fall at varying places inside them.
    QTest::newRow("mixed, with a long nickname")
        << QString(30, 'n')
        << QString::fromUtf8("ab\xc3\xa9\xe6\x96\x87\xf0\x9f\x8f\x81 ").repeated(120);
    // The line is 22 + 450 bytes, and 82 more when relayed under "Me": 554, over the 512 that IRC
    // allows. Its own length of 472 would not show that it has to be split.
    QTest::newRow("a little over one line") << "Me" << QString(450, 'a');
    QTest::newRow("words") << "Me" << QString("word ").repeated(300);
    QTest::newRow("runs of blanks") << "Me" << QString("long    gaps ").repeated(100);
    // Cutting at the only blank would send a PRIVMSG holding just "a"; the long word has to be cut
    // instead.
    QTest::newRow("a blank early on, then one long word")
        << "Me" << QString("a ") + QString(1000, 'b');
}

void TestIrcCommands::longTextIsSplit()
{
    QFETCH(QString, nick);
    QFETCH(QString, text);

    const Lines lines = IrcCommands::privmsg("#quorvanerun", text, nick);
    // Makes sure the row really is split, since the checks on neighbouring pieces below would
    // otherwise never run.
    QVERIFY(lines.size() > 1);
    QByteArray joined;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        QVERIFY(line.startsWith("PRIVMSG #quorvanerun :"));
        QVERIFY2(relayedLength(nick, line) <= IrcCommands::MaxLineLength, line.constData());
        const QByteArray piece = textOf(line);
        QVERIFY(!piece.isEmpty());
        QVERIFY2(piece.isValidUtf8(), "a PRIVMSG ends inside a character");
        joined += piece;
        // Cut as late as it could be (one more character would not fit), or
        // before the blanks between two words; never after a blank, which a
        // server may strip from the end of a line.
        if (i + 1 < lines.size()) {
            const QByteArray next = textOf(lines.at(i + 1));
            // Either the next character would have gone over the limit, or the cut was moved back
            // to a blank, which then opens the next piece. Measuring a whole character matters:
            // two free bytes cannot take a three-byte letter.
            QVERIFY(relayedLength(nick, line + firstCharacter(next)) > IrcCommands::MaxLineLength
                    || next.startsWith(' '));
            QVERIFY(!piece.endsWith(' '));
        }
    }
    // Pieces are joined with nothing between them, so a blank swallowed or added at a cut shows up
    // here.
    QCOMPARE(QString::fromUtf8(joined), text);
    // No PRIVMSG much shorter than the others: a cut between words is taken
    // only from the latter half of the room.
    qsizetype longest = 0;
    for (const QByteArray &line : lines)
        longest = qMax(longest, line.size());
    // The last line is exempt, as it holds whatever remains. Doubling the size avoids the rounding
    // of a division.
    for (const QByteArray &line : lines.first(lines.size() - 1))
        QVERIFY(line.size() * 2 >= longest);
}

void TestIrcCommands::continuationNeverBeginsWithAKind_data()
{
    QTest::addColumn<QList<QByteArray>>("kinds");
    QTest::addColumn<QString>("text");
    // What the receivers read when the PRIVMSGs are put back together: the
    // text, with a line break before a kind become a blank.
    QTest::addColumn<QString>("joined");

    const QList<QByteArray> game{"ready", "navigate", "exit", "alreadystarted"};
    const QList<QByteArray> lobby{"update2", "game", "gameexit"};
    const auto row = [&](const char *name, const QList<QByteArray> &kinds, const QString &text,
                         const QString &joined = QString()) {
        // Tests for null, not empty: an omitted argument means that the text comes back unchanged.
        QTest::newRow(name) << kinds << text << (joined.isNull() ? text : joined);
    };
    // The hellos take 408 bytes. Of 512, "PRIVMSG #Host :" uses 15 and relaying 80 plus the
    // nickname, so names of 1 to 30 letters move the room from 416 down to 387, past the start of
    // "ready".
    row("chat ending in a kind and more", game, QString("hello ").repeated(68) + "ready now");
    row("a kind after every blank", game, QString("ready ").repeated(200));
    row("kinds after runs of blanks", game, QString("exit    ").repeated(120));
    // A tab separates words for the receivers as a blank does, so a piece opening with a tab and
    // then "ready" would count as a kind too.
    row("kinds after tabs", game, QString("x\tready\t").repeated(100));
    row("a word ending in another kind", lobby, QString("gameexit ").repeated(110));
    row("lobby kinds", lobby, QString("game Iliad update2 ").repeated(40));
    // 430 letters exceed even the largest room, 416, so the word itself is cut and its rest stands
    // before "navigate" in the next piece.
    row("one long word, then a kind", game, QString(430, 'a') + " navigate x");
    row("letters beyond ASCII before kinds", game,
        QString::fromUtf8("\xc3\xa9\xe6\x96\x87 alreadystarted ").repeated(60));
    // Sent as a line of its own, "ready now" would be read as a kind, so the break becomes a blank
    // and both go out together.
    row("a line that begins with a kind joins the line before", game, "hi\nready now",
        "hi ready now");
    // One blank from the break and two from the line make three. "bye" is no kind and keeps its
    // own PRIVMSG.
    row("and so does one that begins with blanks and a kind", lobby, "hi\r\n  game Iliad\nbye",
        "hi   game Iliad\nbye");
    // Only the second line is joined; the first may begin with a kind, since that is the message
    // the sender meant.
    row("a first line that is a kind stays the message's kind", game, "ready\nexit", "ready exit");
}

// Every place the text could be cut, for every length of nickname the
// server relays it under: no PRIVMSG after the first begins with a word
// that the receivers would take for a message of its own.
void TestIrcCommands::continuationNeverBeginsWithAKind()
{
    QFETCH(QList<QByteArray>, kinds);
    QFETCH(QString, text);
    QFETCH(QString, joined);

    for (int nickLength = 1; nickLength <= 30; ++nickLength) {
        const QString nick(nickLength, 'n');
        const Lines lines = IrcCommands::privmsg("#Host", text, nick, kinds);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            QVERIFY2(relayedLength(nick, line) <= IrcCommands::MaxLineLength, line.constData());
            const QByteArray piece = textOf(line);
            QVERIFY(!piece.isEmpty());
            QVERIFY2(piece.isValidUtf8(), "a PRIVMSG ends inside a character");
            if (i > 0) {
                // simplified trims the ends and turns tabs and runs of blanks into single blanks,
                // so the word compared is the first one a receiver would see, whatever precedes
                // it.
                const QByteArray first = piece.simplified().split(' ').constFirst();
                QVERIFY2(!kinds.contains(first), piece.constData());
            }
        }
        // The pieces of one line put back together make it whole again, and
        // the lines come in their order.
        qsizetype line = 0;
        // Each expected line uses up pieces until its length is reached. A piece running over into
        // the next line makes the comparison fail, because the rebuilt string is then too long.
        const QStringList expectedLines = joined.split('\n');
        for (const QString &expected : expectedLines) {
            QString rebuilt;
            while (line < lines.size() && rebuilt.size() < expected.size())
                rebuilt += QString::fromUtf8(textOf(lines.at(line++)));
            QCOMPARE(rebuilt, expected);
        }
        // All pieces must have been used; one sent in excess after the last expected line would go
        // unnoticed without this.
        QCOMPARE(line, lines.size());
    }
}

QTEST_GUILESS_MAIN(TestIrcCommands)
#include "tst_irccommands.moc"
