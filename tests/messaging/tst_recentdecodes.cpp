/*
 * Checks a cache of decoded texts by counting how often it has to call the decoder it was given.
 * The decoder here raises a counter that init() puts back to zero before each test function, so a
 * count belongs to one test alone. One test shows that repeats cost no further decode, the other
 * that reusing slots never yields another text's value.
 */
#include "messaging/recentdecodes.h"

#include <QRandomGenerator>
#include <QString>
#include <QTest>

namespace {

int decodes = 0;

QString countedDecode(QByteArrayView bytes)
{
    ++decodes;
    return QString::fromUtf8(bytes);
}

} // namespace

class TestRecentDecodes : public QObject
{
    Q_OBJECT

private slots:
    void init() { decodes = 0; }
    void recurringTextDecodedOnce();
    void everyTextComesBackRight();
};

void TestRecentDecodes::recurringTextDecodedOnce()
{
    RecentDecodes<QString> recent(&countedDecode);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(recent.decode("Player1!~quor@host"), "Player1!~quor@host");
        QCOMPARE(recent.decode("#quorvanerun"), "#quorvanerun");
        QCOMPARE(recent.decode(""), QString());
    }
    // Thirty calls with three different texts, the empty one included, decode each text once.
    QCOMPARE(decodes, 3);
}

void TestRecentDecodes::everyTextComesBackRight()
{
    // Far more texts than the cache holds, long ones among them, revisited
    // in random order: a stale or mixed-up slot shows as a wrong value.
    QRandomGenerator random(3);
    QList<QByteArray> texts;
    for (int i = 0; i < 3000; ++i) {
        const int length = random.bounded(1, i % 10 == 0 ? 200 : 40);
        QByteArray text(length, Qt::Uninitialized);
        for (char &c : text)
            c = char(random.bounded(32, 127));
        texts << text;
    }
    // Beyond ASCII: one text of valid UTF-8 and one of invalid bytes.
    texts << QByteArray("caf\xc3\xa9") << QByteArray("\xff\xfe");
    RecentDecodes<QString> recent(&countedDecode);
    for (int i = 0; i < 50000; ++i) {
        const QByteArray &text = texts.at(random.bounded(int(texts.size())));
        QCOMPARE(recent.decode(text), QString::fromUtf8(text));
    }
}

QTEST_GUILESS_MAIN(TestRecentDecodes)
#include "tst_recentdecodes.moc"
