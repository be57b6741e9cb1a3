/*
 * Checks the text format of channel messages in both directions, and which message kinds belong to
 * which channel. Texts are parsed into a kind, a word and, depending on the kind, a start or a
 * moment; composing is then checked against exact text and, where nothing is lost, parsed again.
 * The start belongs to game alone and the moment to navigate alone, and rows for the other kinds
 * make sure that an extra word does not leak into either field. All checks are driven by tables,
 * with one run per row.
 */
#include "messaging/channelmessages.h"

#include <QTest>

using namespace ChannelMessages;

// Lets Kind travel through the QVariant cells of the test tables; without it addColumn<Kind> would
// not compile.
Q_DECLARE_METATYPE(ChannelMessages::Kind)

class TestChannelMessages : public QObject
{
    Q_OBJECT

private slots:
    void parseText_data();
    void parseText();
    void composeText_data();
    void composeText();
    void composeGameWithStart_data();
    void composeGameWithStart();
    void navigateMoment_data();
    void navigateMoment();
    void kindsOfChannel_data();
    void kindsOfChannel();
};

void TestChannelMessages::parseText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("start");

    QTest::newRow("update2") << QStringLiteral("update2") << Kind::Update2 << QString()
                             << QString();
    // A third word means something only after game. Here the words are game, Iliad and Trojan_War,
    // giving the kind, the word and the start in that order.
    QTest::newRow("game carries its start after the target")
        << QStringLiteral("game Iliad Trojan_War") << Kind::Game << QStringLiteral("Iliad")
        << QStringLiteral("Trojan_War");
    QTest::newRow("only the third word of a game is its start")
        << QStringLiteral("game Iliad Trojan_War Troy") << Kind::Game << QStringLiteral("Iliad")
        << QStringLiteral("Trojan_War");
    // Same shape as the game row above but with a different kind: the third word must be ignored
    // and the start stay empty.
    QTest::newRow("gameexit has no start")
        << QStringLiteral("gameexit Iliad Trojan_War") << Kind::GameExit << QStringLiteral("Iliad")
        << QString();
    // For navigate the third word is the place of the moment, so a second address there must not
    // show up as a start.
    QTest::newRow("navigate has no start")
        << QStringLiteral("navigate http://x/wiki/Chair http://x/wiki/Table") << Kind::Navigate
        << QStringLiteral("http://x/wiki/Chair") << QString();
    QTest::newRow("game carries the target")
        << QStringLiteral("game Iliad") << Kind::Game << QStringLiteral("Iliad") << QString();
    QTest::newRow("gameexit carries the target")
        << QStringLiteral("gameexit United_States") << Kind::GameExit
        << QStringLiteral("United_States") << QString();
    QTest::newRow("navigate carries the address")
        << QStringLiteral("navigate http://x/wiki/Chair") << Kind::Navigate
        << QStringLiteral("http://x/wiki/Chair") << QString();
    QTest::newRow("ready") << QStringLiteral("ready") << Kind::Ready << QString() << QString();
    QTest::newRow("exit") << QStringLiteral("exit") << Kind::Exit << QString() << QString();
    QTest::newRow("alreadystarted")
        << QStringLiteral("alreadystarted") << Kind::AlreadyStarted << QString() << QString();
    QTest::newRow("tabs, CR and LF separate like blanks")
        << QStringLiteral("\tgame\r\nIliad\n") << Kind::Game << QStringLiteral("Iliad")
        << QString();
    // The b stands where a moment would, and has no effect on the word or the start.
    QTest::newRow("only the second word is carried")
        << QStringLiteral("navigate a b") << Kind::Navigate << QStringLiteral("a") << QString();
    QTest::newRow("a kind without its word carries the empty word")
        << QStringLiteral("game ") << Kind::Game << QString() << QString();
    QTest::newRow("a word after a kind that carries none is dropped")
        << QStringLiteral("ready now") << Kind::Ready << QString() << QString();
    QTest::newRow("kinds are compared case-sensitively")
        << QStringLiteral("Game Iliad") << Kind::Chat << QString() << QString();
    QTest::newRow("a kind inside a longer word is chat")
        << QStringLiteral("gamer Iliad") << Kind::Chat << QString() << QString();
    QTest::newRow("a kind after the first word is chat")
        << QStringLiteral("I am ready") << Kind::Chat << QString() << QString();
    // Chat leaves both fields empty, so a caller has to keep the text itself if it wants to show
    // it.
    QTest::newRow("empty text is chat") << QString() << Kind::Chat << QString() << QString();
}

void TestChannelMessages::parseText()
{
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(QString, word);
    QFETCH(QString, start);

    // The moment is left out of this comparison; navigateMoment covers it with its own table.
    const Message message = parse(text);
    QCOMPARE(message.kind, kind);
    QCOMPARE(message.word, word);
    QCOMPARE(message.start, start);
}

void TestChannelMessages::navigateMoment_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<qint64>("reachedAt");

    const QString page = QStringLiteral("http://x/wiki/Iliad");
    // The moment is written by momentWord and read by parse, so this row holds the two together
    // without fixing how the number is spelled. Changing one side alone fails here.
    QTest::newRow("the moment after the address")
        << "navigate " + page + " " + momentWord(1798000000123) << page << qint64(1798000000123);
    // -1 stands for "no moment given". A reader of reachedAt must test for it before using the
    // value as a time.
    QTest::newRow("an older copy's navigate says no moment")
        << "navigate " + page << page << qint64(-1);
    // A bad third word costs only the moment: the address is still expected in full, so the
    // message stays usable.
    QTest::newRow("a moment that is no number says nothing")
        << "navigate " + page + " soon" << page << qint64(-1);
    // If -5 were passed on as it stands, a reader testing only for -1 would take it for a real
    // moment.
    QTest::newRow("a negative moment says nothing")
        << "navigate " + page + " -5" << page << qint64(-1);
    // Twenty nines exceed the largest qint64, 9223372036854775807, which has 19 digits. The
    // conversion must be seen to fail, not wrap round to some other number.
    QTest::newRow("a moment too long to be one says nothing")
        << "navigate " + page + " 99999999999999999999" << page << qint64(-1);
    // The number is valid as a moment, but after game the third word is a start, so reachedAt must
    // stay at -1.
    QTest::newRow("only a navigate carries a moment")
        << QStringLiteral("game Iliad 1798000000123") << QStringLiteral("Iliad") << qint64(-1);
}

void TestChannelMessages::navigateMoment()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(qint64, reachedAt);

    const Message message = parse(text);
    QCOMPARE(message.word, address);
    QCOMPARE(message.reachedAt, reachedAt);
}

void TestChannelMessages::composeText_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("text");
    // Whether the text is read back as the same kind and word.
    QTest::addColumn<bool>("readsBack");

    QTest::newRow("update2") << Kind::Update2 << QString() << QStringLiteral("update2") << true;
    QTest::newRow("game") << Kind::Game << QStringLiteral("Iliad") << QStringLiteral("game Iliad")
                          << true;
    QTest::newRow("gameexit") << Kind::GameExit << QStringLiteral("Iliad")
                              << QStringLiteral("gameexit Iliad") << true;
    QTest::newRow("navigate") << Kind::Navigate << QStringLiteral("http://x/wiki/Caf%C3%A9")
                              << QStringLiteral("navigate http://x/wiki/Caf%C3%A9") << true;
    // The blank is kept although nothing follows it; parse then still finds navigate with an empty
    // word, so the row can be read back.
    QTest::newRow("navigate keeps its blank before an empty address")
        << Kind::Navigate << QString() << QStringLiteral("navigate ") << true;
    QTest::newRow("ready") << Kind::Ready << QString() << QStringLiteral("ready") << true;
    QTest::newRow("exit") << Kind::Exit << QString() << QStringLiteral("exit") << true;
    QTest::newRow("alreadystarted")
        << Kind::AlreadyStarted << QString() << QStringLiteral("alreadystarted") << true;
    // The x is dropped when composing, so reading back gives an empty word and the second half of
    // the check is switched off for this row.
    QTest::newRow("a kind that carries no word ignores one")
        << Kind::Ready << QStringLiteral("x") << QStringLiteral("ready") << false;
    // Parse recognises this as chat but leaves the word empty, which would not match "hello
    // there".
    QTest::newRow("chat is its text")
        << Kind::Chat << QStringLiteral("hello there") << QStringLiteral("hello there") << false;
}

void TestChannelMessages::composeText()
{
    QFETCH(Kind, kind);
    QFETCH(QString, word);
    QFETCH(QString, text);
    QFETCH(bool, readsBack);

    QCOMPARE(compose(kind, word), text);
    // Only the kind and the word are compared; compose takes neither a start nor a moment, so
    // there is nothing more to bring back.
    if (readsBack) {
        const Message read = parse(text);
        QCOMPARE(read.kind, kind);
        QCOMPARE(read.word, word);
    }
}

void TestChannelMessages::composeGameWithStart_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("text");

    // The target must stay the second word, since that is where parse looks for it; the start may
    // only be added behind it.
    QTest::newRow("with a start") << QStringLiteral("Iliad") << QStringLiteral("Trojan_War")
                                  << QStringLiteral("game Iliad Trojan_War");
    // What a copy without a start has always sent.
    QTest::newRow("without a start")
        << QStringLiteral("Iliad") << QString() << QStringLiteral("game Iliad");
}

// A copy that reads only the target reads the same target from both.
void TestChannelMessages::composeGameWithStart()
{
    QFETCH(QString, target);
    QFETCH(QString, start);
    QFETCH(QString, text);

    QCOMPARE(composeGame(target, start), text);
    // Read back in both rows. Without a start the text is "game Iliad", with no trailing blank,
    // and parse must give an empty start, not a repeat of the target.
    const Message read = parse(text);
    QCOMPARE(read.kind, Kind::Game);
    QCOMPARE(read.word, target);
    QCOMPARE(read.start, start);
}

void TestChannelMessages::kindsOfChannel_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QList<QByteArray>>("words");

    // The order matters too: the lists are compared element by element, so reordering the words in
    // kindsOf means changing them here.
    const QList<QByteArray> lobby{"update2", "game", "gameexit"};
    const QList<QByteArray> game{"ready", "navigate", "exit", "alreadystarted"};
    QTest::newRow("the lobby") << LobbyChannel << lobby;
    QTest::newRow("a game's channel") << QStringLiteral("#Alice") << game;
    // IRC servers commonly ignore case in channel names, but kindsOf is held to an exact match: a
    // different spelling gets the words of a game's channel.
    QTest::newRow("the lobby's name in other letters is a game's channel")
        << QStringLiteral("#QuorvaneRun") << game;
}

// Each channel's words are read back as kinds, so that a text cut from a
// longer one never begins with them.
void TestChannelMessages::kindsOfChannel()
{
    QFETCH(QString, channel);
    QFETCH(QList<QByteArray>, words);

    // Two checks: the list itself, and that parse knows every word in it. A word renamed in only
    // one of the two places would parse as chat and be named in the failure.
    QCOMPARE(kindsOf(channel), words);
    for (const QByteArray &word : words)
        QVERIFY2(parse(QString::fromUtf8(word)).kind != Kind::Chat, word.constData());
}

// The functions under test need no event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestChannelMessages)
#include "tst_channelmessages.moc"
