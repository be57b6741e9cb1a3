/*
 * Fills the data table of a Qt Test function with targets, addresses and the verdict expected for
 * each. It adds to the table of the test being set up, so it belongs in a test's _data function.
 * Each row gives its values in the order of the columns.
 */
#include "tests/support/raceruletable.h"

#include <QTest>

// The base is put straight before the title, so it must bring its own separator at the end. It
// also needs a lower-case letter, or the row with b.toUpper() would test nothing.
void addRaceRuleRows(const QString &b)
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("ownWin");
    QTest::addColumn<QString>("article");
    QTest::addColumn<bool>("peerWin");
    QTest::addColumn<bool>("sameTitle");

    QTest::newRow("another article")
        << "Iliad" << b + "Chair" << true << false << "Chair" << false << false;
    QTest::newRow("the target") << "Iliad" << b + "Iliad" << true << true << "Iliad" << true
                                << true;
    QTest::newRow("the target, other case of A to Z")
        << "The_Simpsons_Movie" << b + "the_SIMPSONS_movie" << true << true << "the_SIMPSONS_movie"
        << true << false;
    QTest::newRow("letters beyond A to Z are folded on the own side only")
        << "Caf\u00e9" << b + "CAF\u00c9" << true << true << "CAF\u00c9" << false << false;
    QTest::newRow("accented target as the web view reports it")
        << "Caf\u00e9" << b + "Caf\u00e9" << true << true << "Caf\u00e9" << true << true;
    // As text "Caf%C3%A9" differs from the target, so both letter comparisons fail; only
    // sameTitle, which decodes the escapes, holds.
    QTest::newRow("escapes compared as text")
        << "Caf\u00e9" << b + "Caf%C3%A9" << true << false << "Caf%C3%A9" << false << true;
    QTest::newRow("fragment is no win")
        << "Iliad" << b + "Iliad#Plot" << true << false << "Iliad#Plot" << false << false;
    QTest::newRow("base later in the address")
        << "Iliad"
        << "http://mirror.example/?u=" + b + "Iliad" << true << false
        << "http://mirror.example/?u=Iliad" << false << false;
    QTest::newRow("base twice, the first one removed")
        << "Iliad" << b + b + "Iliad" << true << false << b + "Iliad" << false << false;
    // The own win ignores the base's letter case, but the announcement looks for its exact
    // letters, finds none and leaves the address whole.
    QTest::newRow("base in another letter case: won, not announced")
        << "Iliad" << b.toUpper() + "Iliad" << false << true << b.toUpper() + "Iliad" << false
        << false;
    QTest::newRow("a page outside the encyclopedia")
        << "Iliad"
        << "qrc:/pages/win.html" << false << false << "qrc:/pages/win.html" << false << false;
    // peerWin judges the letters alone, so it is true although this address would not be
    // announced.
    QTest::newRow("an announcement without the base")
        << "Iliad"
        << "Iliad" << false << false << "Iliad" << true << false;
    QTest::newRow("the base itself, empty target") << "" << b << true << true << "" << true << true;
    QTest::newRow("no address, empty target") << ""
                                              << "" << false << false << "" << true << false;
}
