/*
 * Drives a send pacer with a clock of plain numbers, so that minutes of pacing are checked without
 * waiting for them. The tests queue lines in a lane, then mostly let run() step the time and take
 * whatever may leave, and look at the order and the times it noted. Each test builds its own
 * pacer, so no cost carries over into the next. The last test stands apart from pacing and checks
 * which names count as the same under each case mapping.
 */
#include "messaging/casemapping.h"
#include "messaging/sendpacer.h"

#include <QTest>

using Lane = SendPacer::Lane;

namespace {

SendPacer::Line line(const QByteArray &bytes, Lane lane = Lane::Game)
{
    // The last two fields stay empty, as the tests look at the bytes and the lane alone.
    return {bytes, lane, {}, {}};
}

// Takes every line that may leave at each step of the clock from start to
// end, and notes when each left.
QList<QPair<qint64, QByteArray>> run(SendPacer &pacer, qint64 start, qint64 end, qint64 step)
{
    QList<QPair<qint64, QByteArray>> left;
    SendPacer::Line taken;
    for (qint64 now = start; now <= end; now += step) {
        // Takes until refused, because several lines may leave at the same moment, as the burst
        // does at time 0.
        while (pacer.take(now, taken))
            left.append({now, taken.bytes});
    }
    return left;
}

} // namespace

class TestSendPacer : public QObject
{
    Q_OBJECT

private slots:
    void aBurstThenALineEveryTwoSeconds();
    void longerLinesWaitLonger();
    void gameLinesGoAheadOfChatInTheirOwnOrder();
    void linesSentAtOnceCountToo();
    void drainTimeIsWhenTheLastLeaves();
    void waitingGameLinesAreFound();
    void caseMappings_data();
    void caseMappings();
};

void TestSendPacer::aBurstThenALineEveryTwoSeconds()
{
    SendPacer pacer;
    for (int i = 0; i < 40; ++i)
        pacer.enqueue(line("PRIVMSG #c :" + QByteArray::number(i), Lane::Chat));
    const auto left = run(pacer, 0, 200000, 100);
    QCOMPARE(left.size(), 40);
    int atOnce = 0;
    // The comparison adds 0 or 1, which counts the lines that left at time 0.
    for (const auto &sent : left)
        atOnce += sent.first == 0;
    QVERIFY2(atOnce >= 3 && atOnce <= 6, qPrintable(QString::number(atOnce)));
    for (qsizetype i = 0; i < left.size(); ++i)
        QCOMPARE(left[i].second, "PRIVMSG #c :" + QByteArray::number(i));
    // Past the burst, the lines are spaced as the server counts them.
    const qint64 spacing = (left.last().first - left[atOnce].first) / (left.size() - atOnce - 1);
    // With 5 lines at once, left[5] is the first paced line and 34 gaps lead from it to left[39],
    // hence the divisor 40 - 5 - 1.
    QVERIFY2(spacing >= 1400 && spacing <= 2200, qPrintable(QString::number(spacing)));
}

void TestSendPacer::longerLinesWaitLonger()
{
    const QByteArray shortLine = "PRIVMSG #c :hi";
    // 12 bytes of command and 440 of text make 452, against 14 for the short line.
    const QByteArray longLine = "PRIVMSG #c :" + QByteArray(440, 'x');
    QVERIFY(SendPacer::costMs(longLine.size()) > SendPacer::costMs(shortLine.size()));

    qint64 lastLeft[2] = {0, 0};
    for (int kind = 0; kind < 2; ++kind) {
        SendPacer pacer;
        for (int i = 0; i < 20; ++i)
            pacer.enqueue(line(kind ? longLine : shortLine));
        lastLeft[kind] = run(pacer, 0, 200000, 100).last().first;
    }
    QVERIFY(lastLeft[1] > lastLeft[0] * 1.3);
}

void TestSendPacer::gameLinesGoAheadOfChatInTheirOwnOrder()
{
    SendPacer pacer;
    for (int i = 0; i < 10; ++i)
        pacer.enqueue(line("chat " + QByteArray::number(i), Lane::Chat));
    SendPacer::Line taken;
    // One chat line leaves while nothing else waits; the game lines then have to overtake chat
    // that was queued before them.
    QVERIFY(pacer.take(0, taken));
    QCOMPARE(taken.bytes, "chat 0");
    pacer.enqueue(line("navigate A"));
    pacer.enqueue(line("navigate B"));
    QByteArrayList order;
    for (const auto &sent : run(pacer, 0, 100000, 100))
        order.append(sent.second);
    QCOMPARE(order.mid(0, 3), (QByteArrayList{"navigate A", "navigate B", "chat 1"}));
    // Two game lines and the nine chat lines that remain after "chat 0".
    QCOMPARE(order.size(), 11);
}

void TestSendPacer::linesSentAtOnceCountToo()
{
    SendPacer pacer;
    // These lines never pass through the queue, yet they use up the burst, so the line queued next
    // has to wait.
    for (int i = 0; i < 10; ++i)
        pacer.sentNow(20, 0);
    pacer.enqueue(line("PRIVMSG #c :late"));
    SendPacer::Line taken;
    QVERIFY(!pacer.take(0, taken));
    QVERIFY(pacer.nextInMs(0) > 0);
    // Asked at time 0, the wait is also the time on the clock, and the line must be free to leave
    // at exactly that moment.
    QVERIFY(pacer.take(pacer.nextInMs(0), taken));
}

void TestSendPacer::drainTimeIsWhenTheLastLeaves()
{
    SendPacer pacer;
    // With nothing queued there is no next moment, which is told as -1.
    QCOMPARE(pacer.nextInMs(0), -1);
    for (int i = 0; i < 25; ++i)
        pacer.enqueue(line("PRIVMSG #c :" + QByteArray(100, 'a'), Lane::Chat));
    // Asked before the first line is taken, so it is a forecast for all 25.
    const qint64 drain = pacer.drainMs(0);
    // Steps of 10 ms can make the measured time up to 10 ms late, which is the tolerance below.
    const qint64 last = run(pacer, 0, 200000, 10).last().first;
    QVERIFY2(qAbs(drain - last) <= 10, qPrintable(QStringLiteral("%1 %2").arg(drain).arg(last)));
    QVERIFY(pacer.isEmpty());
}

void TestSendPacer::waitingGameLinesAreFound()
{
    SendPacer pacer;
    pacer.enqueue(line("PRIVMSG #quorvanerun :game Iliad"));
    pacer.enqueue(line("PRIVMSG #c :chat", Lane::Chat));
    QVERIFY(pacer.isWaiting("PRIVMSG #quorvanerun :game Iliad"));
    // The chat line is waiting as well, but the search covers the game lane alone.
    QVERIFY(!pacer.isWaiting("PRIVMSG #c :chat"));
    const QList<SendPacer::Line> dropped = pacer.clear();
    QCOMPARE(dropped.size(), 2);
    QCOMPARE(dropped[1].lane, Lane::Chat);
    QVERIFY(!pacer.isWaiting("PRIVMSG #quorvanerun :game Iliad"));
}

void TestSendPacer::caseMappings_data()
{
    QTest::addColumn<QByteArray>("mapping");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("rfc1459: letters") << QByteArray("rfc1459") << "#QuorvaneRun" << "#quorvanerun"
                                      << true;
    QTest::newRow("rfc1459: brackets and tilde") << QByteArray("rfc1459") << "[A]\\~" << "{a}|^"
                                                 << true;
    // The brackets match here; the tilde alone, which rfc1459 pairs with ^ and the strict form
    // does not, makes the names differ.
    QTest::newRow("strict: tilde stays") << QByteArray("strict-rfc1459") << "[a]~" << "{a}^"
                                         << false;
    QTest::newRow("strict: brackets") << QByteArray("strict-rfc1459") << "[a]\\" << "{A}|" << true;
    QTest::newRow("ascii: letters only") << QByteArray("ascii") << "[Bob]" << "{bob}" << false;
    QTest::newRow("ascii: letters") << QByteArray("ascii") << "#Alice" << "#alice" << true;
    // The brackets tell the fallback apart from ascii, under which [ and { are different
    // characters.
    QTest::newRow("unknown: read as rfc1459") << QByteArray("rfc7613") << "#Ali[ce]" << "#ali{ce}"
                                              << true;
    QTest::newRow("letters beyond ASCII are not folded")
        << QByteArray("rfc1459") << QStringLiteral("#Café") << QStringLiteral("#CAFÉ") << false;
    QTest::newRow("other lengths") << QByteArray("rfc1459") << "#a" << "#ab" << false;
}

void TestSendPacer::caseMappings()
{
    QFETCH(QByteArray, mapping);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const CaseMapping named = caseMappingNamed(mapping);
    QCOMPARE(sameName(a, b, named), same);
    // Folding both names must give the same verdict as comparing them directly.
    QCOMPARE(foldName(a, named) == foldName(b, named), same);
}

QTEST_GUILESS_MAIN(TestSendPacer)
#include "tst_sendpacer.moc"
