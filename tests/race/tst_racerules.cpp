/*
 * Checks the race rules as pure functions of strings, one table row at a time. Each data slot
 * fills a table, and the slot of the same name without the suffix then runs once per row and
 * fetches the columns by name. The first table covers announced addresses and wins, the second
 * turns address titles into readable text, and the third turns titles into start words and tests
 * which words are accepted. The last two meet in a round trip: an accepted start word made from a
 * title must read as that title again.
 */
#include "race/racerules.h"
#include "tests/support/raceruletable.h"

#include <QTest>

// The race's rules on their own: no window, no IRC server, no web engine.
class TestRaceRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name, so renaming a test means renaming its data slot too.
    void rules_data();
    void rules();
    void readableTitle_data();
    void readableTitle();
    void startWord_data();
    void startWord();
};

void TestRaceRules::rules_data()
{
    // The prefix has to equal the base in rules(), because the rows' addresses are judged against
    // that base.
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
    QFETCH(bool, sameTitle);

    const QString base = QStringLiteral("https://en.wikipedia.org/wiki/");
    QCOMPARE(RaceRules::isAnnounced(address, base), announced);
    QCOMPARE(RaceRules::isOwnWin(address, base, target), ownWin);
    QCOMPARE(RaceRules::announcedArticle(address, base), article);
    // The expected article is passed on here, which is sound because the comparison above has
    // already matched it to the extracted one; a failed QCOMPARE leaves the function.
    QCOMPARE(RaceRules::isAnnouncedWin(article, target), peerWin);
    // An address that is not announced must give false here, whatever the two title keys are.
    QCOMPARE(announced && RaceRules::titleKey(article) == RaceRules::titleKey(target), sameTitle);
}

void TestRaceRules::readableTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("readable");

    // Stands in the expected text for each character that must not reach the reader as it is.
    const QString replacement(QChar::ReplacementCharacter);
    QTest::newRow("underscores as blanks") << "United_States"
                                           << "United States";
    QTest::newRow("escapes decoded") << "Caf%C3%A9_au_lait"
                                     << "Caf\u00e9 au lait";
    QTest::newRow("a percent sign that escapes nothing") << "100%_sure"
                                                         << "100% sure";
    // The percent sign has only one digit after it, so it stays as text while the underscore still
    // becomes a blank.
    QTest::newRow("an escape cut short at the end") << "Tea_%4"
                                                    << "Tea %4";
    QTest::newRow("lower-case hexadecimal digits") << "Caf%c3%a9"
                                                   << "Caf\u00e9";
    QTest::newRow("fragment kept") << "Iliad#Plot"
                                   << "Iliad#Plot";
    // The result holds real angle brackets, so a caller has to show it as plain text, not as
    // markup.
    QTest::newRow("markup stays text") << "%3Cb%3Ex%3C/b%3E"
                                       << "<b>x</b>";
    // %0D and %0A each become one replacement character, so the forged second line stays visible
    // within the first.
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
    QTest::newRow("letters beyond the basic plane")
        << "%F0%9F%98%80_Smile" << QString::fromUtf8("\xF0\x9F\x98\x80 Smile");
}

void TestRaceRules::readableTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, readable);
    QCOMPARE(RaceRules::readableTitle(title), readable);
}

void TestRaceRules::startWord_data()
{
    // A title as the API gives it, the word a host advertises for it, and
    // whether that word is taken as a start; words from elsewhere have no
    // title.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("isStart");

    QTest::newRow("blanks as underscores") << "Trojan War"
                                           << "Trojan_War" << true;
    QTest::newRow("marks that paths take stay")
        << "AC/DC (band), Rock & Roll: 'Live' $1 +1 = 2!"
        << "AC/DC_(band),_Rock_&_Roll:_'Live'_$1_+1_=_2!" << true;
    QTest::newRow("query and fragment marks, percent sign and quotes escaped")
        << "Huh? 100% \"sure\""
        << "Huh%3F_100%25_%22sure%22" << true;
    QTest::newRow("letters beyond ASCII escaped") << "Caf\u00e9 \u5317\u4eac"
                                                  << "Caf%C3%A9_%E5%8C%97%E4%BA%AC" << true;
    QTest::newRow("a backslash escaped") << "C:\\"
                                         << "C:%5C" << true;
    QTest::newRow("a dot alone in a segment is escaped, and refused") << "../Main Page"
                                                                      << "../Main_Page" << false;
    QTest::newRow("no start") << QString() << QString() << false;
    QTest::newRow("a written query") << QString() << "Iliad?action=edit" << false;
    QTest::newRow("a written backslash") << QString() << "..\\Main_Page" << false;
    QTest::newRow("a fragment, written or escaped") << QString() << "Iliad%23Plot" << false;
    // Decodes to ../Main_Page, so looking for dot segments in the raw word alone would miss it.
    QTest::newRow("escaped dot segments") << QString() << "%2E%2E%2FMain_Page" << false;
    QTest::newRow("a dot segment inside") << QString() << "A/./B" << false;
    QTest::newRow("an escaped line break") << QString() << "Iliad%0D%0APRIVMSG" << false;
    QTest::newRow("markup characters") << QString() << "%3Cscript%3E" << false;
    // Dots are refused only when they make up a whole segment; here they sit among letters.
    QTest::newRow("dots inside a name") << QString() << "St._Louis...Blues" << true;
}

void TestRaceRules::startWord()
{
    QFETCH(QString, title);
    QFETCH(QString, word);
    QFETCH(bool, isStart);

    // Rows without a title test acceptance alone, as there is nothing to convert.
    if (!title.isEmpty())
        QCOMPARE(RaceRules::addressTitle(title), word);
    QCOMPARE(RaceRules::isStartWord(word), isStart);
    // What a player reads of the start is the title again.
    if (isStart && !title.isEmpty())
        QCOMPARE(RaceRules::readableTitle(word), title);
}

QTEST_GUILESS_MAIN(TestRaceRules)
#include "tst_racerules.moc"
