#include "game/browserview.h"
#include "game/gamelog.h"
#include "race/racehistory.h"
#include "race/standingsmodel.h"
#include "tests/support/gamecopy.h"
#include "tests/support/ngircdserver.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int PageTimeoutMs = 30000;
// The race is kept once its verdict (ten seconds after the first win) and
// the encyclopedia's review are in.
constexpr int KeptTimeoutMs = 40000;

TForm2 &gameOf(GameCopy &copy)
{
    return copy.windows->game;
}

// Each player's wins as a copy's standings show them, by nick.
QMap<QString, QString> winsShown(GameCopy &copy)
{
    const StandingsModel &standings = gameOf(copy).session().standings();
    QMap<QString, QString> wins;
    for (int row = 0; row < standings.rowCount(); ++row)
        wins.insert(standings.index(row, StandingsModel::NickColumn)
                        .data()
                        .toString()
                        .remove(QStringLiteral(" (you)")),
                    standings.index(row, StandingsModel::WinsColumn).data().toString());
    return wins;
}

} // namespace

// An evening of races with one group: the host opens the next race from the
// ended one's window, one player follows with a click, another by the tick
// that follows the host for the evening, and nobody sees the lobby between.
class TestEvening : public QObject
{
    Q_OBJECT

private slots:
    void twoRacesInARow();
};

void TestEvening::twoRacesInARow()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    SampleEncyclopedia encyclopedia(7);
    QVERIFY(encyclopedia.listen());
    const QString base = encyclopedia.articleBaseUrl();
    std::map<QString, std::unique_ptr<GameCopy>> copies;
    for (const QString &nick : QStringList{"Alice", "Bob", "Carol"}) {
        auto copy = std::make_unique<GameCopy>(server.host(), server.port(), base, nick);
        copy->restartsAfresh = true;
        // Each copy keeps a history of its own, as each player's computer does.
        copy->settings.HistoryFile = copy->dir.filePath(QStringLiteral("races.jsonl"));
        copies[nick] = std::move(copy);
    }
    GameCopy &alice = *copies.at("Alice");
    GameCopy &bob = *copies.at("Bob");
    GameCopy &carol = *copies.at("Carol");
    QTRY_VERIFY(alice.lobbyConnected() && bob.lobbyConnected() && carol.lobbyConnected());

    // The first race: Bob and Carol join from their lobbies; Carol follows
    // the host for the evening.
    alice.hostGame(QStringLiteral("United States"));
    QTRY_COMPARE(bob.gameListEntries().size(), 1);
    QTRY_COMPARE(carol.gameListEntries().size(), 1);
    bob.joinListedGame(0);
    carol.joinListedGame(0);
    auto *follow = carol.gameControl<QCheckBox>(QStringLiteral("FollowHost"));
    QVERIFY(follow->isVisibleTo(&gameOf(carol)));
    QVERIFY(
        !alice.gameControl<QCheckBox>(QStringLiteral("FollowHost"))->isVisibleTo(&gameOf(alice)));
    follow->setChecked(true);
    QTRY_VERIFY(alice.gameLog().contains(GameLog::joined(QStringLiteral("Carol"))));
    gameOf(bob).Button1->click();
    gameOf(carol).Button1->click();
    QTRY_VERIFY(gameOf(alice).session().Started());
    QTRY_VERIFY(alice.gameLog().contains(QStringLiteral("> Carol is at ")));
    gameOf(alice).findChild<BrowserView *>(QStringLiteral("brws"))->navigate(base + "USA");
    QTRY_VERIFY_WITH_TIMEOUT(alice.gameLog().contains(GameLog::YouWon), PageTimeoutMs);

    // The host is offered an article everyone knows, and types another, a
    // title with a letter beyond ASCII: it is named to the others as a game
    // from the lobby names it.
    auto *nextTarget = alice.gameControl<QLineEdit>(QStringLiteral("NextTargetEdit"));
    QTRY_VERIFY(nextTarget->isVisibleTo(&gameOf(alice)));
    QTRY_VERIFY_WITH_TIMEOUT(!nextTarget->text().isEmpty(), PageTimeoutMs);
    QVERIFY(encyclopedia.articleTitles().contains(nextTarget->text()));
    const QString typed = QStringLiteral("Café");
    QVERIFY(encyclopedia.articleTitles().contains(typed));
    nextTarget->setText(typed);
    QTRY_VERIFY_WITH_TIMEOUT(RaceHistory::read(alice.settings.HistoryFile).races.size() == 1,
                             KeptTimeoutMs);
    alice.gameControl<QPushButton>(QStringLiteral("NextRace"))->click();

    // The host's copy starts afresh straight into its next game; Bob is
    // offered it, Carol is taken there.
    QTRY_COMPARE(alice.restarts, 1);
    QTRY_VERIFY(gameOf(alice).isVisible());
    QVERIFY(!alice.windows->lobby.isVisible());
    QTRY_COMPARE(gameOf(alice).session().TargetArticle(), typed);
    auto *join = bob.gameControl<QPushButton>(QStringLiteral("JoinNext"));
    QTRY_VERIFY_WITH_TIMEOUT(join->isVisibleTo(&gameOf(bob)), PageTimeoutMs);
    QCOMPARE(join->text(), QStringLiteral("Join Alice's next race"));
    QTRY_COMPARE_WITH_TIMEOUT(carol.restarts, 1, PageTimeoutMs);
    join->click();
    QTRY_COMPARE(bob.restarts, 1);
    for (GameCopy *copy : {&alice, &bob, &carol}) {
        QTRY_VERIFY_WITH_TIMEOUT(gameOf(*copy).session().Started(), PageTimeoutMs);
        QVERIFY(!copy->windows->lobby.isVisible());
        QCOMPARE(gameOf(*copy).session().GameChannel(), QStringLiteral("#Alice"));
    }
    QVERIFY(carol.gameControl<QCheckBox>(QStringLiteral("FollowHost"))->isChecked());
    QVERIFY(!bob.gameControl<QCheckBox>(QStringLiteral("FollowHost"))->isChecked());
    QCOMPARE(gameOf(bob).session().StartArticle(), gameOf(alice).session().StartArticle());

    // The second race: Bob wins it; every copy counts one win each for
    // Alice and Bob over the evening.
    QTRY_VERIFY(bob.gameLog().contains(QStringLiteral("> Alice is at ")));
    gameOf(bob)
        .findChild<BrowserView *>(QStringLiteral("brws"))
        ->navigate(base + gameOf(bob).session().TargetArticle());
    QTRY_VERIFY_WITH_TIMEOUT(bob.gameLog().contains(GameLog::YouWon), PageTimeoutMs);
    const QMap<QString, QString> expected{{"Alice", "1"}, {"Bob", "1"}, {"Carol", "0"}};
    for (GameCopy *copy : {&alice, &bob, &carol}) {
        QTRY_VERIFY_WITH_TIMEOUT(RaceHistory::read(copy->settings.HistoryFile).races.size() == 2,
                                 KeptTimeoutMs);
        QTRY_COMPARE(winsShown(*copy), expected);
    }
}

QTEST_MAIN(TestEvening)
#include "tst_evening.moc"
