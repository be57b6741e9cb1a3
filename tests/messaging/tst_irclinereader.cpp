/*
 * Feeds an IRC line reader byte chunks cut at awkward places and compares the lines it gives back.
 * Each row of lines_data() holds the chunks, whether the connection has closed and the expected
 * lines. lines() hands them to readAll(), which drains the reader after every append and asks for
 * the remainder only at close. A separate test reuses one reader to check that clear() drops its
 * state.
 */
#include "messaging/irclinereader.h"

#include <QTest>

using Chunks = QList<QByteArray>;
using Lines = QList<QByteArray>;

class TestIrcLineReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the _data slot first, then runs the slot of the same name once per row.
    void lines_data();
    void lines();
    void clearForgetsEverything();
};

namespace {

// Everything the reader gives for these chunks, with the remainder at close.
Lines readAll(const Chunks &chunks, bool closed)
{
    IrcLineReader reader;
    Lines lines;
    QByteArrayView line;
    // A full drain follows each chunk, so a row can pin down what the reader holds over between
    // reads. The view owns no bytes, so each line is copied before the reader is called again.
    for (const QByteArray &chunk : chunks) {
        reader.append(chunk);
        while (reader.nextLine(line))
            lines.append(line.toByteArray());
    }
    if (closed && reader.takeRemainder(line))
        lines.append(line.toByteArray());
    return lines;
}

} // namespace

void TestIrcLineReader::lines_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<Lines>("lines");

    const QByteArray max(IrcLineReader::MaxLineLength, 'x');

    QTest::newRow("two lines in one read")
        << Chunks{"PING :a\r\n:s 001 me :hi\r\n"} << false << Lines{"PING :a", ":s 001 me :hi"};
    QTest::newRow("CR LF split across two reads")
        << Chunks{"PING :a\r", "\nPING :b\r\n"} << false << Lines{"PING :a", "PING :b"};
    QTest::newRow("a line over many reads")
        << Chunks{"PI", "NG", " :", "a", "\r", "\n"} << false << Lines{"PING :a"};
    QTest::newRow("lone LF and lone CR stay inside the line")
        << Chunks{"a\nb\rc\r\n"} << false << Lines{"a\nb\rc"};
    QTest::newRow("LF CR is no line end") << Chunks{"a\n\rb\r\n"} << false << Lines{"a\n\rb"};
    QTest::newRow("codes 32 and below trimmed at both ends, kept inside")
        << Chunks{QByteArray("\t \x01 a \x01\x02 b\x1f \x01\r\n", 15)} << false
        << Lines{QByteArray("a \x01\x02 b", 6)};
    QTest::newRow("CTCP marker at the end trimmed")
        << Chunks{":n!u@h PRIVMSG #c :\x01VERSION\x01\r\n"} << false
        << Lines{":n!u@h PRIVMSG #c :\x01VERSION"};
    // The length is given because a byte array made from the literal alone would end at the NUL
    // after "a".
    QTest::newRow("NUL and bytes above 127 pass through")
        << Chunks{QByteArray("a\0b\xff\xc3\xa9\r\n", 8)} << false
        << Lines{QByteArray("a\0b\xff\xc3\xa9", 6)};
    QTest::newRow("empty and blank lines come out empty")
        << Chunks{"\r\n  \r\nx\r\n"} << false << Lines{"", "", "x"};
    QTest::newRow("unterminated rest waits while open") << Chunks{"a\r\nb"} << false << Lines{"a"};
    QTest::newRow("unterminated rest read as last line at close")
        << Chunks{"a\r\n", " b "} << true << Lines{"a", "b"};
    QTest::newRow("rest ending in CR read at close")
        << Chunks{"a\r\nERROR :x\r"} << true << Lines{"a", "ERROR :x"};
    QTest::newRow("nothing left at close") << Chunks{"a\r\n"} << true << Lines{"a"};
    QTest::newRow("line of exactly the limit kept")
        << Chunks{max + "\r\nb\r\n"} << false << Lines{max, "b"};
    // The limit counts the content without its CR LF, so a full line whose CR has arrived must
    // still wait for the LF.
    QTest::newRow("line of exactly the limit kept when its CR LF comes later")
        << Chunks{max, "\r", "\nb\r\n"} << false << Lines{max, "b"};
    QTest::newRow("line past the limit discarded whole, in one read")
        << Chunks{max + "y\r\nb\r\n"} << false << Lines{"b"};
    // "PING :z" is a chunk of its own but still the middle of the overlong line, so it must not
    // come out as a line.
    QTest::newRow("line past the limit discarded whole, over many reads")
        << Chunks{"a\r\n" + max, "yy", "PING :z", "\r\nb\r\n"} << false << Lines{"a", "b"};
    QTest::newRow("discarded line's CR LF split across reads")
        << Chunks{max + "y\r", "\nb\r\n"} << false << Lines{"b"};
    QTest::newRow("overlong rest not read at close")
        << Chunks{"a\r\n" + max + "y"} << true << Lines{"a"};
    QTest::newRow("rest of a discarded line not read at close")
        << Chunks{max + "y", "tail"} << true << Lines{};
    QTest::newRow("rest of the limit read at close") << Chunks{max} << true << Lines{max};
}

void TestIrcLineReader::lines()
{
    QFETCH(Chunks, chunks);
    QFETCH(bool, closed);
    QFETCH(Lines, lines);

    QCOMPARE(readAll(chunks, closed), lines);
}

void TestIrcLineReader::clearForgetsEverything()
{
    IrcLineReader reader;
    // One byte over the limit starts a discard. If clear() kept that state, the next CR LF would
    // only end the discard and "PING :a" would be lost.
    reader.append(QByteArray(IrcLineReader::MaxLineLength + 1, 'x'));
    QByteArrayView line;
    QVERIFY(!reader.nextLine(line));
    reader.append("half");
    reader.clear();
    reader.append("PING :a\r\n");
    QVERIFY(reader.nextLine(line));
    QCOMPARE(line, "PING :a");
    QVERIFY(!reader.takeRemainder(line));
}

QTEST_GUILESS_MAIN(TestIrcLineReader)
#include "tst_irclinereader.moc"
