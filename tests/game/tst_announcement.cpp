/*
 * Checks that navigateMessage puts the word navigate and an address into a given room, dropping
 * the fragment first and then cutting the end. Each row is built twice, without and with the
 * moment of arrival, and the second message is read back through ChannelMessages::parse.
 */
#include "game/announcement.h"
#include "messaging/channelmessages.h"

#include <QTest>

// The announcement of a page is one message whatever the address: the
// receivers read the address from that one message alone.
class TestAnnouncement : public QObject
{
    Q_OBJECT

private slots:
    void addressFitsOneMessage_data();
    void addressFitsOneMessage();
};

void TestAnnouncement::addressFitsOneMessage_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("message");

    // The word with its blank takes 9 characters and this base 30, all ASCII, so their size in
    // characters is also their size in bytes.
    const QString base = QStringLiteral("https://en.wikipedia.org/wiki/");
    const QString longTitle(400, 'T');
    QTest::newRow("an address that fits is sent whole, fragment and all")
        << base + "Paris#History" << 100 << "navigate " + base + "Paris#History";
    QTest::newRow("an address that fits exactly")
        << base + "Paris" << int(("navigate " + base + "Paris").size())
        << "navigate " + base + "Paris";
    QTest::newRow("too long: the fragment goes first")
        << base + "Paris#" + longTitle << 100 << "navigate " + base + "Paris";
    QTest::newRow("still too long: cut to the room")
        << base + longTitle + "#Section" << 100
        << "navigate " + base + longTitle.left(100 - 9 - base.size());
    // 60 less 9 and 30 leaves 21 bytes. The letter takes two, so ten fit and one byte stays
    // unused.
    QTest::newRow("cut between characters, never inside one")
        << base + QString::fromUtf8("\xc3\xa9").repeated(100) << 60
        << "navigate " + base + QString::fromUtf8("\xc3\xa9").repeated(10);
    // Five bytes hold ab but not the four-byte character as well. QString stores that one as two
    // units, which must not be parted.
    QTest::newRow("cut before a character beyond 16 bits that would not fit whole")
        << base + QString::fromUtf8("ab\xf0\x9f\x8f\x81") << 9 + int(base.size()) + 5
        << "navigate " + base + "ab";
}

void TestAnnouncement::addressFitsOneMessage()
{
    QFETCH(QString, address);
    QFETCH(int, room);
    QFETCH(QString, message);

    const QString built = navigateMessage(address, room);
    QCOMPARE(built, message);
    QVERIFY(built.toUtf8().size() <= room);

    // The moment the page was reached follows the address and takes its room
    // from it; the receivers still read the address first.
    constexpr qint64 ReachedAt = 1798000000123;
    // The blank and 13 digits take 14 bytes. With the room grown by as much, say from 100 to 114,
    // the address is cut exactly as before.
    const QString moment = QStringLiteral(" 1798000000123");
    const QString timed = navigateMessage(address, room + int(moment.size()), ReachedAt);
    QCOMPARE(timed, message + moment);
    const ChannelMessages::Message read = ChannelMessages::parse(timed);
    QCOMPARE(read.word, ChannelMessages::parse(message).word);
    QCOMPARE(read.reachedAt, ReachedAt);
}

QTEST_GUILESS_MAIN(TestAnnouncement)
#include "tst_announcement.moc"
