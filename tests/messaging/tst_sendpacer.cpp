#include "messaging/casemapping.h"
#include "messaging/sendpacer.h"

#include <QTest>

#include <algorithm>
#include <deque>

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

// A line that the client says, or sends at once (a PONG), at its time.
struct Said
{
    qint64 at = 0;
    QByteArray bytes;
    Lane lane = Lane::Game;
    bool atOnce = false;
};

// A line on the wire: when it reached the server, and its bytes with CR LF.
struct Sent
{
    qint64 at = 0;
    qsizetype bytes = 0;
};

QList<Said> paste(int lines, qsizetype bytes)
{
    QList<Said> said;
    for (int i = 0; i < lines; ++i) {
        const QByteArray text = "PRIVMSG #Alice :line " + QByteArray::number(i) + ' ';
        said.append({0, text.leftJustified(bytes, 'x'), Lane::Chat});
    }
    return said;
}

// A long paste, and the PONGs that leave at once meanwhile.
QList<Said> pasteAndPongs()
{
    QList<Said> said = paste(200, 60);
    for (qint64 at = 3000; at < 240000; at += 3000)
        said.append({at, "PONG :irc.test", Lane::Game, true});
    std::stable_sort(said.begin(), said.end(),
                     [](const Said &a, const Said &b) { return a.at < b.at; });
    return said;
}

// A player who is ready, lands on the start and clicks through twelve
// pages in six seconds.
QList<Said> race()
{
    const QByteArray navigate = "PRIVMSG #Alice :navigate https://en.wikipedia.org/wiki/Page_";
    QList<Said> said{{0, "PRIVMSG #Alice :ready"}, {300, navigate + "Start"}};
    for (int i = 1; i <= 12; ++i)
        said.append({300 + 500 * i, navigate + QByteArray::number(i)});
    return said;
}

// Plays the traffic through a pacer as TVortex does: each line said at its
// time, those that leave at once counted as sent, every waiting line taken
// as soon as it may leave.
QList<Sent> paced(const SendPacer::Pacing &pacing, const QList<Said> &traffic)
{
    SendPacer pacer(pacing);
    QList<Sent> left;
    qsizetype next = 0;
    SendPacer::Line taken;
    for (qint64 now = 0; next < traffic.size() || !pacer.isEmpty(); now += 10) {
        for (; next < traffic.size() && traffic[next].at <= now; ++next) {
            const Said &said = traffic[next];
            if (said.atOnce) {
                pacer.sentNow(now);
                left.append({now, said.bytes.size() + 2});
            } else {
                pacer.enqueue(line(said.bytes, said.lane));
            }
        }
        while (pacer.take(now, taken))
            left.append({now, taken.bytes.size() + 2});
    }
    return left;
}

// A server's flood control, as measured against the test servers: it
// handles a burst of lines at once, and its count of the lines handled runs
// down by so many on every tick of its own clock. A line beyond the count
// waits for a tick; a client whose waiting lines pass the receive queue's
// bytes is closed.
struct ServerRule
{
    int burst = 0;
    int perTick = 0;
    qint64 tickMs = 0;
    qsizetype recvqBytes = 0;
};

// ircd-hybrid with Debian's limits, the same running its count down 5 %
// late as a busy one does, and InspIRCd with the fake lag of its example
// configuration.
constexpr ServerRule Hybrid{5, 2, 2000, 2560};
constexpr ServerRule BusyHybrid{5, 2, 2100, 2560};
constexpr ServerRule Inspircd{10, 1, 1000, 10240};

enum class Outcome {
    // Every line handled by the server's next tick after it came.
    Kept,
    // Lines held back longer, and the longer the client goes on the longer.
    HeldBack,
    // Closed for flooding ("Excess Flood").
    Closed,
};

struct Verdict
{
    qint64 longestHoldMs = 0;
    bool closed = false;
};

// What the server makes of the lines, its first tick at firstTickMs.
Verdict judge(const ServerRule &rule, const QList<Sent> &lines, qint64 firstTickMs)
{
    Verdict verdict;
    std::deque<Sent> waiting;
    qsizetype waitingBytes = 0;
    int handled = 0;
    qint64 tick = firstTickMs;
    const auto handle = [&](qint64 now) {
        for (; !waiting.empty() && handled < rule.burst; ++handled) {
            verdict.longestHoldMs = std::max(verdict.longestHoldMs, now - waiting.front().at);
            waitingBytes -= waiting.front().bytes;
            waiting.pop_front();
        }
    };
    const auto countDown = [&] {
        handled = std::max(0, handled - rule.perTick);
        handle(tick);
        tick += rule.tickMs;
    };
    for (const Sent &sent : lines) {
        while (tick <= sent.at)
            countDown();
        waiting.push_back(sent);
        waitingBytes += sent.bytes;
        handle(sent.at);
        if (waitingBytes > rule.recvqBytes) {
            verdict.closed = true;
            return verdict;
        }
    }
    while (!waiting.empty())
        countDown();
    return verdict;
}

} // namespace

Q_DECLARE_METATYPE(ServerRule)
Q_DECLARE_METATYPE(SendPacer::Pacing)
Q_DECLARE_METATYPE(QList<Said>)
Q_DECLARE_METATYPE(Outcome)

class TestSendPacer : public QObject
{
    Q_OBJECT

private slots:
    void aBurstThenALineASecond();
    void serversTakeWhatLeaves_data();
    void serversTakeWhatLeaves();
    void gameLinesGoAheadOfChatInTheirOwnOrder();
    void linesSentAtOnceCountToo();
    void drainTimeIsWhenTheLastLeaves();
    void waitingGameLinesAreFound();
    void caseMappings_data();
    void caseMappings();
};

void TestSendPacer::aBurstThenALineASecond()
{
    SendPacer pacer;
    for (int i = 0; i < 40; ++i)
        pacer.enqueue(line("PRIVMSG #c :" + QByteArray::number(i), Lane::Chat));
    const auto left = run(pacer, 0, 200000, 100);
    QCOMPARE(left.size(), 40);
    int atOnce = 0;
    for (const auto &sent : left)
        atOnce += sent.first == 0;
    // ircd-hybrid handles no more than five at once.
    QVERIFY2(atOnce >= 3 && atOnce <= 5, qPrintable(QString::number(atOnce)));
    for (qsizetype i = 0; i < left.size(); ++i)
        QCOMPARE(left[i].second, "PRIVMSG #c :" + QByteArray::number(i));
    // Past the burst, never faster than the servers' one a second, and not
    // much slower.
    for (qsizetype i = atOnce + 1; i < left.size(); ++i) {
        const qint64 spacing = left[i].first - left[i - 1].first;
        QVERIFY2(spacing >= 1000 && spacing <= 1300, qPrintable(QString::number(spacing)));
    }
}

void TestSendPacer::serversTakeWhatLeaves_data()
{
    QTest::addColumn<ServerRule>("server");
    QTest::addColumn<SendPacer::Pacing>("pacing");
    QTest::addColumn<QList<Said>>("traffic");
    QTest::addColumn<Outcome>("outcome");

    const SendPacer::Pacing game = SendPacer::gamePacing();
    const struct
    {
        const char *name;
        ServerRule rule;
    } servers[] = {
        {"ircd-hybrid", Hybrid}, {"busy ircd-hybrid", BusyHybrid}, {"InspIRCd", Inspircd}};
    for (const auto &server : servers) {
        const QByteArray name = server.name;
        QTest::newRow(name + ": a paste of 40 lines of 150 bytes")
            << server.rule << game << paste(40, 150) << Outcome::Kept;
        QTest::newRow(name + ": a paste of 40 full lines")
            << server.rule << game << paste(40, 510) << Outcome::Kept;
        QTest::newRow(name + ": twelve pages in six seconds")
            << server.rule << game << race() << Outcome::Kept;
        QTest::newRow(name + ": 200 lines and a PONG every 3 s")
            << server.rule << game << pasteAndPongs() << Outcome::Kept;
    }
    // Pacers that send too much are caught.
    QTest::newRow("ircd-hybrid: ten lines at once")
        << Hybrid << SendPacer::Pacing{1100, 9900} << race() << Outcome::HeldBack;
    QTest::newRow("ircd-hybrid: a line every 950 ms")
        << Hybrid << SendPacer::Pacing{950, 3800} << pasteAndPongs() << Outcome::HeldBack;
    QTest::newRow("busy ircd-hybrid: a line a second")
        << BusyHybrid << SendPacer::Pacing{1000, 4000} << pasteAndPongs() << Outcome::HeldBack;
    QTest::newRow("ircd-hybrid: three lines a second")
        << Hybrid << SendPacer::Pacing{330, 1320} << paste(40, 150) << Outcome::Closed;
    QTest::newRow("InspIRCd: two lines a second")
        << Inspircd << SendPacer::Pacing{500, 2000} << paste(40, 150) << Outcome::HeldBack;
}

// The lines that leave the pacer reach a server with a public network's
// flood control, whatever the phase of its ticks against the client's clock.
void TestSendPacer::serversTakeWhatLeaves()
{
    QFETCH(ServerRule, server);
    QFETCH(SendPacer::Pacing, pacing);
    QFETCH(QList<Said>, traffic);
    QFETCH(Outcome, outcome);
    const QList<Sent> left = paced(pacing, traffic);
    QCOMPARE(left.size(), traffic.size());
    Verdict worst;
    for (qint64 phase = 0; phase < server.tickMs; phase += 50) {
        const Verdict verdict = judge(server, left, phase);
        worst.closed = worst.closed || verdict.closed;
        worst.longestHoldMs = std::max(worst.longestHoldMs, verdict.longestHoldMs);
    }
    const Outcome seen = worst.closed                          ? Outcome::Closed
                         : worst.longestHoldMs > server.tickMs ? Outcome::HeldBack
                                                               : Outcome::Kept;
    QVERIFY2(seen == outcome, qPrintable(QStringLiteral("closed %1, a line held for %2 ms")
                                             .arg(worst.closed)
                                             .arg(worst.longestHoldMs)));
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
    for (int i = 0; i < 10; ++i)
        pacer.sentNow(0);
    pacer.enqueue(line("PRIVMSG #c :late"));
    SendPacer::Line taken;
    QVERIFY(!pacer.take(0, taken));
    QVERIFY(pacer.nextInMs(0) > 0);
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

    QTest::newRow("rfc1459: letters") << QByteArray("rfc1459") << "#QuorvaneRun"
                                      << "#quorvanerun" << true;
    QTest::newRow("rfc1459: brackets and tilde") << QByteArray("rfc1459") << "[A]\\~"
                                                 << "{a}|^" << true;
    QTest::newRow("strict: tilde stays") << QByteArray("strict-rfc1459") << "[a]~"
                                         << "{a}^" << false;
    QTest::newRow("strict: brackets") << QByteArray("strict-rfc1459") << "[a]\\"
                                      << "{A}|" << true;
    QTest::newRow("ascii: letters only") << QByteArray("ascii") << "[Bob]"
                                         << "{bob}" << false;
    QTest::newRow("ascii: letters") << QByteArray("ascii") << "#Alice"
                                    << "#alice" << true;
    QTest::newRow("unknown: read as rfc1459") << QByteArray("rfc7613") << "#Ali[ce]"
                                              << "#ali{ce}" << true;
    QTest::newRow("letters beyond ASCII are not folded")
        << QByteArray("rfc1459") << QStringLiteral("#Café") << QStringLiteral("#CAFÉ") << false;
    QTest::newRow("other lengths") << QByteArray("rfc1459") << "#a"
                                   << "#ab" << false;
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
