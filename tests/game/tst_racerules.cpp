/*
 * Runs tables of cases through RaceRules, whose functions take strings and give back a verdict or
 * a string. One table follows an address through both sides of a race: whether it is announced,
 * whether it wins for the player there, which article the others read from it, and whether that
 * counts as a win for them. The other checks how an article's title is turned into text fit to
 * show on one line.
 */
#include "game/racerules.h"
#include "tests/support/raceruletable.h"

#include <QTest>

// The race's rules on their own: no window, no IRC server, no web engine.
class TestRaceRules : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void readableTitle_data();
    void readableTitle();
};

void TestRaceRules::rules_data()
{
    addRaceRuleRows(QStringLiteral("https://en.wikipedia.org/wiki/"));
}

void TestRaceRules::rules()
{
    QFETCH(QString, target);
    QFETCH(QString, address);
    QFETCH(bool, announced);
    QFETCH(bool, ownWin);
    QFETCH(QString, article);
    QFETCH(bool, peerWin);

    const QString base = QStringLiteral("https://en.wikipedia.org/wiki/");
    QCOMPARE(RaceRules::isAnnounced(address, base), announced);
    QCOMPARE(RaceRules::isOwnWin(address, base, target), ownWin);
    QCOMPARE(RaceRules::announcedArticle(address, base), article);
    // Reached only if announcedArticle() gave exactly this article, since a failed QCOMPARE
    // returns; the column can therefore stand for the result.
    QCOMPARE(RaceRules::isAnnouncedWin(article, target), peerWin);
}

void TestRaceRules::readableTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("readable");

    const QString replacement(QChar::ReplacementCharacter);
    QTest::newRow("underscores as blanks") << "United_States"
                                           << "United States";
    QTest::newRow("escapes decoded") << "Caf%C3%A9_au_lait"
                                     << "Caf\u00e9 au lait";
    // The two characters after the sign, _s, are not hexadecimal digits, so it stays and only the
    // underscore turns into a blank.
    QTest::newRow("a percent sign that escapes nothing") << "100%_sure"
                                                         << "100% sure";
    QTest::newRow("an escape cut short at the end") << "Tea_%4"
                                                    << "Tea %4";
    QTest::newRow("lower-case hexadecimal digits") << "Caf%c3%a9"
                                                   << "Caf\u00e9";
    QTest::newRow("fragment kept") << "Iliad#Plot"
                                   << "Iliad#Plot";
    QTest::newRow("markup stays text") << "%3Cb%3Ex%3C/b%3E"
                                       << "<b>x</b>";
    // CR and LF become one replacement character each, hence two; kept, they would put "> Eve won"
    // on a line of its own.
    QTest::newRow("escaped line break stays on the line")
        << "A%0D%0A>_Eve_won"
        << "A" + replacement + replacement + "> Eve won";
    QTest::newRow("raw line separator") << "A\u2028B"
                                        << "A" + replacement + "B";
    QTest::newRow("bidirectional override") << "%E2%80%AEevil" << replacement + "evil";
    QTest::newRow("NUL") << "A%00B"
                         << "A" + replacement + "B";
    QTest::newRow("invalid UTF-8") << "A%FFB"
                                   << "A" + replacement + "B";
    // Four bytes make one character, held in a QString as two surrogates; neither half may be
    // replaced.
    QTest::newRow("letters beyond the basic plane")
        << "%F0%9F%98%80_Smile" << QString::fromUtf8("\xF0\x9F\x98\x80 Smile");
}

void TestRaceRules::readableTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, readable);
    QCOMPARE(RaceRules::readableTitle(title), readable);
}

QTEST_GUILESS_MAIN(TestRaceRules)
#include "tst_racerules.moc"
