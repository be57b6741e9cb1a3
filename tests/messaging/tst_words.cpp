/*
 * Checks how TWords cuts a text into words and when it does that work again. split() runs once per
 * row of split_data(), feeding the row's text to a fresh splitter and comparing its text, count
 * and words. The remaining tests cover a splitter without text and a second SetText() on the same
 * splitter, with equal and with changed text.
 */
#include "messaging/words.h"

#include <QTest>

class TestWords : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void newSplitterIsEmpty();
    void sameTextIsNotSplitAgain();
    void changedTextIsSplitAgain();
};

void TestWords::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("empty text") << QString() << QStringList();
    QTest::newRow("separators only") << QStringLiteral(" \t\r\n  ") << QStringList();
    QTest::newRow("game message with double blank and CR LF")
        << QStringLiteral("game  Iliad\r\n") << QStringList{"game", "Iliad"};
    QTest::newRow("lobby entry keeps the hyphen as a word")
        << QStringLiteral("Lobby42 - United_States")
        << QStringList{"Lobby42", "-", "United_States"};
    QTest::newRow("tab, CR and LF separate like blanks")
        << QStringLiteral("a\tb\rc\nd") << QStringList{"a", "b", "c", "d"};
    // Only blank, tab, CR and LF separate. QChar::isSpace() would also accept form feed, vertical
    // tab and the no-break space of a later row, so a splitter built on it fails here.
    QTest::newRow("form feed and vertical tab belong to the word")
        << QStringLiteral("a\fb c\vd") << QStringList{"a\fb", "c\vd"};
    QTest::newRow("hyphen, underscore, colon never separate")
        << QStringLiteral("x-y_z:w") << QStringList{"x-y_z:w"};
    QTest::newRow("characters above 127 stay in the word")
        << QStringLiteral("Caf\u00e9 \u00a0na\u00efve")
        << QStringList{"Caf\u00e9", "\u00a0na\u00efve"};
    QTest::newRow("leading and trailing separators yield nothing")
        << QStringLiteral("  ready  ") << QStringList{"ready"};
    QTest::newRow("a repeated word is listed twice")
        << QStringLiteral("go go") << QStringList{"go", "go"};
    QTest::newRow("letter case is kept")
        << QStringLiteral("Game GAME") << QStringList{"Game", "GAME"};
}

void TestWords::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);

    TWords splitter;
    splitter.SetText(text);
    // The text comes back as it was set, separators included.
    QCOMPARE(splitter.Text(), text);
    QCOMPARE(splitter.Count(), words.size());
    for (int i = 0; i < words.size(); ++i)
        QCOMPARE(splitter.Word(i), words.at(i));
    // Past the end there is always the empty word, never an error.
    QCOMPARE(splitter.Word(int(words.size())), QString());
    // An index well past the end must behave like the first one past it.
    QCOMPARE(splitter.Word(int(words.size()) + 7), QString());
}

void TestWords::newSplitterIsEmpty()
{
    TWords splitter;
    QCOMPARE(splitter.Count(), 0);
    QCOMPARE(splitter.Word(0), QString());
    QCOMPARE(splitter.Text(), QString());
}

void TestWords::sameTextIsNotSplitAgain()
{
    TWords splitter;
    splitter.SetText(QStringLiteral("navigate https://en.wikipedia.org/wiki/Chair"));
    // This copy keeps the word's buffer alive, so a rebuilt word could not land at the same
    // address and pass the pointer comparison by chance.
    const QString before = splitter.Word(1);
    splitter.SetText(QStringLiteral("navigate https://en.wikipedia.org/wiki/Chair"));
    QCOMPARE(splitter.Count(), 2);
    // A rebuilt list would hold freshly made copies of the words.
    QCOMPARE(splitter.Word(1).constData(), before.constData());
}

void TestWords::changedTextIsSplitAgain()
{
    TWords splitter;
    splitter.SetText(QStringLiteral("ready"));
    // The new text differs in letter case as well as length, and the old word must not remain in
    // the list.
    splitter.SetText(QStringLiteral("Ready now"));
    QCOMPARE(splitter.Count(), 2);
    QCOMPARE(splitter.Word(0), QStringLiteral("Ready"));
    // An empty text counts as a change too and clears the list.
    splitter.SetText(QString());
    QCOMPARE(splitter.Count(), 0);
}

QTEST_APPLESS_MAIN(TestWords)
#include "tst_words.moc"
