/*
 * Checks both directions of the channel text format: reading a text into a kind and one word, and
 * composing a text from them. QTest runs each function once per row of the table filled by its
 * _data twin, fetching the columns by name, so a new case is normally just a new row. The parse
 * table also pins what falls back to chat. The compose check feeds its text through parse again
 * wherever the row says nothing is lost on the way.
 */
#include "messaging/channelmessage.h"

#include <QTest>

using namespace ChannelMessages;

// QTest keeps table cells as QVariant, so Kind must be a known meta-type before addColumn and
// QFETCH can use it. The macro belongs at global scope, hence the qualified name despite the using
// line.
Q_DECLARE_METATYPE(ChannelMessages::Kind)

class TestChannelMessage : public QObject
{
    Q_OBJECT

private slots:
    void parseText_data();
    void parseText();
    void composeText_data();
    void composeText();
};

void TestChannelMessage::parseText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("word");

    QTest::newRow("update2") << QStringLiteral("update2") << Kind::Update2 << QString();
    QTest::newRow("game carries the target")
        << QStringLiteral("game Iliad") << Kind::Game << QStringLiteral("Iliad");
    QTest::newRow("gameexit carries the target")
        << QStringLiteral("gameexit United_States") << Kind::GameExit
        << QStringLiteral("United_States");
    QTest::newRow("navigate carries the address")
        << QStringLiteral("navigate http://x/wiki/Chair") << Kind::Navigate
        << QStringLiteral("http://x/wiki/Chair");
    QTest::newRow("ready") << QStringLiteral("ready") << Kind::Ready << QString();
    QTest::newRow("exit") << QStringLiteral("exit") << Kind::Exit << QString();
    QTest::newRow("alreadystarted")
        << QStringLiteral("alreadystarted") << Kind::AlreadyStarted << QString();
    // The leading tab must not produce an empty first word, and CR LF must count as one gap;
    // otherwise the word here would come out empty instead of Iliad.
    QTest::newRow("tabs, CR and LF separate like blanks")
        << QStringLiteral("\tgame\r\nIliad\n") << Kind::Game << QStringLiteral("Iliad");
    QTest::newRow("only the second word is carried")
        << QStringLiteral("navigate a b") << Kind::Navigate << QStringLiteral("a");
    // QString compares null and empty as equal, so QString() in the word column accepts either
    // from parse.
    QTest::newRow("a kind without its word carries the empty word")
        << QStringLiteral("game ") << Kind::Game << QString();
    QTest::newRow("a word after a kind that carries none is dropped")
        << QStringLiteral("ready now") << Kind::Ready << QString();
    QTest::newRow("kinds are compared case-sensitively")
        << QStringLiteral("Game Iliad") << Kind::Chat << QString();
    QTest::newRow("a kind inside a longer word is chat")
        << QStringLiteral("gamer Iliad") << Kind::Chat << QString();
    QTest::newRow("a kind after the first word is chat")
        << QStringLiteral("I am ready") << Kind::Chat << QString();
    QTest::newRow("empty text is chat") << QString() << Kind::Chat << QString();
}

void TestChannelMessage::parseText()
{
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(QString, word);

    const Message message = parse(text);
    QCOMPARE(message.kind, kind);
    QCOMPARE(message.word, word);
}

void TestChannelMessage::composeText_data()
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
    // The trailing blank is part of the expected text, so trimming the composed result would fail
    // this row even though parse ignores the blank.
    QTest::newRow("navigate keeps its blank before an empty address")
        << Kind::Navigate << QString() << QStringLiteral("navigate ") << true;
    QTest::newRow("ready") << Kind::Ready << QString() << QStringLiteral("ready") << true;
    QTest::newRow("exit") << Kind::Exit << QString() << QStringLiteral("exit") << true;
    QTest::newRow("alreadystarted")
        << Kind::AlreadyStarted << QString() << QStringLiteral("alreadystarted") << true;
    // Not read back: the x never reaches the text, so parse returns an empty word where the row's
    // word is x.
    QTest::newRow("a kind that carries no word ignores one")
        << Kind::Ready << QStringLiteral("x") << QStringLiteral("ready") << false;
    // Not read back: parse leaves the word of a chat empty, so "hello there" would not return as
    // the word.
    QTest::newRow("chat is its text")
        << Kind::Chat << QStringLiteral("hello there") << QStringLiteral("hello there") << false;
}

void TestChannelMessage::composeText()
{
    QFETCH(Kind, kind);
    QFETCH(QString, word);
    QFETCH(QString, text);
    QFETCH(bool, readsBack);

    QCOMPARE(compose(kind, word), text);
    if (readsBack) {
        // Parsing the expected text is as good as parsing the composed one, since a failed
        // QCOMPARE above has already left the function.
        const Message read = parse(text);
        QCOMPARE(read.kind, kind);
        QCOMPARE(read.word, word);
    }
}

// No application object is created, which is enough for plain functions on strings; a case needing
// an event loop would need another main macro.
QTEST_APPLESS_MAIN(TestChannelMessage)
#include "tst_channelmessage.moc"
