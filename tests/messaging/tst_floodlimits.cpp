/*
 * Runs real IRC servers and measures how they treat a client that sends quickly, so that the
 * program's own message spacing can be held against their limits. In the flood tests one client
 * sends numbered lines and a second one in the same channel records what is relayed; comparing the
 * two lists shows loss, reordering and delay. The receiver joins before the sender writes, as a
 * channel message reaches only those already in it. Two further tests check server behaviour that
 * other tests may lean on: nickname length, user modes, pausing and restarting.
 */
#include "messaging/sendpacer.h"
#include "tests/support/hybridserver.h"
#include "tests/support/inspircdserver.h"
#include "tests/support/irctestclient.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>

#include <unistd.h>

// Without root ircd-hybrid cannot be run here (see HybridServer): skipped,
// as the package test is. With root, anything else missing is a fault.
#define REQUIRE_HYBRID()                                                                           \
    do {                                                                                           \
        const QString why = HybridServer::unavailable();                                           \
        if (!why.isEmpty() && ::geteuid() != 0)                                                    \
            QSKIP(qPrintable(why));                                                                \
        QVERIFY2(why.isEmpty(), qPrintable(why));                                                  \
    } while (false)

namespace {

// Must stay above MessageStart, which is built from it: objects at namespace scope are initialised
// in the order they appear in the file.
const QByteArray Channel = "#quorvanerun";
const QByteArray MessageStart = "PRIVMSG " + Channel + " :";

// Channel messages numbered from `first` on, each `bytes` long on the wire
// (CR LF included); gives their texts.
QList<QByteArray> numberedTexts(int first, int count, int bytes)
{
    // MessageStart takes 22 bytes and CR LF 2, so 150 bytes on the wire leave 126 for the text.
    // leftJustified only pads and does not cut, so a size too small for "line N " would give
    // longer lines than asked for.
    const int textSize = bytes - int(MessageStart.size()) - 2;
    QList<QByteArray> texts;
    for (int i = first; i < first + count; ++i)
        texts << QByteArray("line " + QByteArray::number(i) + ' ').leftJustified(textSize, 'x');
    return texts;
}

QList<QByteArray> messages(const QList<QByteArray> &texts)
{
    // The lines carry no CR LF, although numberedTexts has already counted those two bytes.
    QList<QByteArray> lines;
    for (const QByteArray &text : texts)
        lines << MessageStart + text;
    return lines;
}

// The texts of the channel messages from nick that the client got, in the
// order it got them.
QList<QByteArray> textsFrom(const IrcTestClient &client, const QByteArray &nick)
{
    const auto relayed = lineFrom(nick, MessageStart);
    QList<QByteArray> texts;
    // The colon that opens a relayed line has no blank before it, so the first " :" is the one in
    // front of the text, and a later one inside the text is kept.
    for (const QByteArray &line : client.lines()) {
        if (relayed(line))
            texts << line.mid(line.indexOf(" :") + 2);
    }
    return texts;
}

std::function<bool(const QByteArray &)> relayedText(const QByteArray &nick, const QByteArray &text)
{
    // The returned function captures by value because it is called after nick and text may have
    // gone out of scope. Matching from " :" to the end of the line demands the whole text, not
    // just its tail.
    const auto relayed = lineFrom(nick, MessageStart);
    return [=](const QByteArray &line) { return relayed(line) && line.endsWith(" :" + text); };
}

bool excessFlood(const QByteArray &line)
{
    // The server's own ERROR line has no sender prefix, whereas a relayed message begins with a
    // colon, so chat that mentions the words cannot match.
    return line.startsWith("ERROR ") && line.contains("Excess Flood");
}

QByteArray serverFailure(IrcServerProcess &server, const QString &log = QString())
{
    return (server.output() + log).toLocal8Bit();
}

} // namespace

class TestFloodLimits : public QObject
{
    Q_OBJECT

private slots:
    void hybridRecvQueue_data();
    void hybridRecvQueue();
    void hybridUserDefaults();
    void hybridPausesAndRestarts();
    void inspircdFakeLag();
};

void TestFloodLimits::hybridRecvQueue_data()
{
    // The paste is 40 x 150 = 6,000 bytes; after five lines handled at once 5,250 still wait, well
    // over the limit.
    QTest::addColumn<int>("burst");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("paced");
    QTest::addColumn<bool>("closed");
    // Five lines are handled at once, then two every two seconds; what waits
    // must stay within 2,560 bytes.
    QTest::newRow("a paste of 40 lines of 150 bytes is closed") << 40 << 150 << 0 << true;
    // 25 x 40 is 1,000 bytes in all, so the queue cannot reach the limit even before the first
    // line is handled.
    QTest::newRow("25 short lines at once are held back, not closed") << 25 << 40 << 0 << false;
    QTest::newRow("5 lines of 150 bytes at once, then 15 at the game's spacing")
        << 5 << 150 << 15 << false;
}

void TestFloodLimits::hybridRecvQueue()
{
    QFETCH(int, burst);
    QFETCH(int, bytes);
    QFETCH(int, paced);
    QFETCH(bool, closed);
    // A macro and not a function, because QSKIP and QVERIFY2 return from the function they are
    // written in; from a helper the test would simply carry on.
    REQUIRE_HYBRID();
    HybridServer server;
    QVERIFY2(server.start(), serverFailure(server, server.log()).constData());

    IrcTestClient receiver("receiver");
    IrcTestClient sender("sender");
    QVERIFY(receiver.registerAt(server.host(), server.port()));
    QVERIFY(receiver.join(Channel));
    QVERIFY(sender.registerAt(server.host(), server.port()));
    QVERIFY(sender.join(Channel));

    QElapsedTimer clock;
    clock.start();
    const QList<QByteArray> pasted = numberedTexts(0, burst, bytes);
    sender.sendLines(messages(pasted));
    QList<QByteArray> sent = pasted;
    // Numbering goes on from the burst, so no two texts are alike and a lost or swapped line shows
    // in the comparison.
    for (const QByteArray &text : numberedTexts(burst, paced, bytes)) {
        // Waiting before each send, and not after it, also puts the spacing between the burst and
        // the first paced line.
        QTest::qWait(int(SendPacer::gamePacing().lineCostMs));
        sender.sendLine(MessageStart + text);
        sent << text;
    }

    if (closed) {
        QVERIFY2(sender.waitForLine(excessFlood) >= 0, sender.lines().join('\n').constData());
        QTRY_VERIFY(!sender.isConnected());
        QVERIFY(receiver.waitForLine(lineFrom("sender", "QUIT :Excess Flood")) >= 0);
        // What the server had handled before it closed the client went out,
        // in order; the rest was dropped.
        const QList<QByteArray> got = textsFrom(receiver, "sender");
        qInfo("%lld of %lld lines reached the other client before the sender was closed",
              qlonglong(got.size()), qlonglong(sent.size()));
        // At least one line must be lost, and those that arrived must be the first ones sent,
        // without gaps.
        QVERIFY(got.size() < sent.size());
        QCOMPARE(got, sent.first(got.size()));
        return;
    }
    // The last text is waited for, so the earlier ones should be in by then. The long limit is
    // needed: of 25 lines five pass at once and 20 follow at two every two seconds, about 20
    // seconds.
    QVERIFY2(receiver.waitForLine(relayedText("sender", sent.last()), 0, 60000) >= 0,
             receiver.lines().join('\n').constData());
    qInfo("%lld lines reached the other client in %lld ms", qlonglong(sent.size()),
          qlonglong(clock.elapsed()));
    QCOMPARE(textsFrom(receiver, "sender"), sent);
    QVERIFY(sender.sync());
    QVERIFY(!std::any_of(sender.lines().cbegin(), sender.lines().cend(), excessFlood));
}

// Nicknames of up to 15 letters, a longer one cut; every user invisible.
void TestFloodLimits::hybridUserDefaults()
{
    REQUIRE_HYBRID();
    HybridServer server;
    QVERIFY2(server.start(), serverFailure(server, server.log()).constData());

    // Twenty letters, a to t; the first 15 end at o, which is the name expected in the welcome
    // line.
    IrcTestClient client("abcdefghijklmnopqrst");
    QVERIFY(client.registerAt(server.host(), server.port()));
    QVERIFY(client.waitForLine([](const QByteArray &line) {
        return line.contains(" 001 abcdefghijklmno :");
    }) >= 0);
    QVERIFY(client.waitForLine(lineFrom("abcdefghijklmno", "MODE abcdefghijklmno :+i")) >= 0);
}

// A paused server answers nothing and then everything; a restarted one
// takes new clients on the same port.
void TestFloodLimits::hybridPausesAndRestarts()
{
    REQUIRE_HYBRID();
    HybridServer server;
    QVERIFY2(server.start(), serverFailure(server, server.log()).constData());
    IrcTestClient before("before");
    QVERIFY(before.registerAt(server.host(), server.port()));

    server.pause();
    // Marks where the new lines begin, so that both waits look only at what arrives after the
    // pause.
    const qsizetype from = before.lines().size();
    before.sendLine("PING :paused");
    const auto pong = [](const QByteArray &line) {
        return line.contains(" PONG ") && line.endsWith("paused");
    };
    // -1 means that no matching line came in time, which is the success here. The PING was sent
    // once and is not repeated: its answer must come after resume.
    QCOMPARE(before.waitForLine(pong, from, 1500), -1);
    server.resume();
    QVERIFY(before.waitForLine(pong, from) >= 0);

    QVERIFY2(server.restart(), serverFailure(server, server.log()).constData());
    QTRY_VERIFY(!before.isConnected());
    IrcTestClient after("after");
    QVERIFY(after.registerAt(server.host(), server.port()));
}

// With InspIRCd's example limits a burst is not refused but held back: it
// reaches the others in order, over many seconds.
void TestFloodLimits::inspircdFakeLag()
{
    InspircdServer server;
    // Set before start, so that the server comes up with the limits in force.
    server.setFakeLag(true);
    QVERIFY2(server.start(), serverFailure(server).constData());

    IrcTestClient receiver("receiver");
    IrcTestClient sender("sender");
    QVERIFY(receiver.registerAt(server.host(), server.port()));
    QVERIFY(receiver.join(Channel));
    QVERIFY(sender.registerAt(server.host(), server.port()));
    QVERIFY(sender.join(Channel));

    const QList<QByteArray> sent = numberedTexts(0, 20, 40);
    QElapsedTimer clock;
    clock.start();
    sender.sendLines(messages(sent));
    QVERIFY(receiver.waitForLine(relayedText("sender", sent.first())) >= 0);
    // The delay is taken from the first arrival, not from sending, so the time for the first relay
    // does not count towards it.
    const qint64 first = clock.elapsed();
    QVERIFY2(receiver.waitForLine(relayedText("sender", sent.last()), 0, 60000) >= 0,
             receiver.lines().join('\n').constData());
    const qint64 last = clock.elapsed();
    qInfo("the first of %lld lines arrived after %lld ms, the last after %lld ms",
          qlonglong(sent.size()), qlonglong(first), qlonglong(last));

    QCOMPARE(textsFrom(receiver, "sender"), sent);
    // Without this lower bound the test would also pass on a server that holds nothing back.
    QVERIFY2(last - first > 5000, QByteArray::number(last - first).constData());
    QVERIFY(sender.sync());
    QVERIFY(sender.isConnected());
}

// Gives the tests a QCoreApplication, whose event loop qWait and the timed waits rely on.
QTEST_GUILESS_MAIN(TestFloodLimits)
#include "tst_floodlimits.moc"
