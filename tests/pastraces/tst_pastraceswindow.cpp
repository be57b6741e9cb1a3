#include "game/browserpage.h"
#include "game/browserview.h"
#include "pastraces/pastracesmodel.h"
#include "pastraces/pastraceswindow.h"
#include "settings/gamesettings.h"
#include "tests/pastraces/keptraces.h"
#include "tests/support/pagescript.h"
#include "tests/support/resultspage.h"

#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The page's heading, its score line and whether it tells the player to close
// the game window.
QStringList pageTexts(QWebEnginePage *page)
{
    return runPageScript(page, QStringLiteral(R"JS(
        (function () {
            const score = document.getElementById('score');
            return [document.querySelector('h1').textContent,
                    score.hidden ? '' : score.textContent,
                    String(!document.getElementById('back').hidden)];
        })()
    )JS"))
        .toStringList();
}

} // namespace

// The window of past races with a history file as the game keeps it: the
// results page of a race picked is the page drawn at its end.
class TestPastRacesWindow : public QObject
{
    Q_OBJECT

private slots:
    void drawsEachRaceAsAtTheEnd();
    void emptyHistorySaysSo();
};

void TestPastRacesWindow::drawsEachRaceAsAtTheEnd()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("races.jsonl"));
    const QList<KeptRaces::Kept> kept = KeptRaces::write(path);
    const GameSettings settings = GameSettings::defaults();
    PastRacesWindow window(path, settings.WinPageUrl, settings.GameOverPageUrl);
    window.open();
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("Past races"));
    QVERIFY(!window.resultsView());
    auto *note = window.findChild<QLabel *>(QStringLiteral("Note"));
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), window.model()->note());
    auto *list = window.findChild<QTableView *>(QStringLiteral("RaceList"));
    QCOMPARE(list->model()->rowCount(), kept.size());

    for (int row : {2, 1}) {
        list->setCurrentIndex(list->model()->index(row, 0));
        QVERIFY(window.resultsView());
        const QJsonObject shown = shownResults(window.resultsView()->page());
        QVERIFY(!shown.isEmpty());

        // The page as the game window drew it at the end of that race.
        BrowserView atTheEnd;
        atTheEnd.browserPage()->setResults(kept.at(row).page);
        atTheEnd.navigate(kept.at(row).won ? settings.WinPageUrl : settings.GameOverPageUrl);
        QCOMPARE(shown, shownResults(atTheEnd.page()));
        QStringList texts = pageTexts(atTheEnd.page());
        QCOMPARE(texts.takeLast(), QStringLiteral("true"));
        texts << QStringLiteral("false");
        QCOMPARE(pageTexts(window.resultsView()->page()), texts);
    }
    QCOMPARE(pageTexts(window.resultsView()->page()), QStringList({"Game over", "", "false"}));
    list->setCurrentIndex(list->model()->index(2, 0));
    QTRY_COMPARE(pageTexts(window.resultsView()->page()),
                 QStringList({"You won!", "This evening, 1 race: Alice 1 win, <b>Bob</b> 0 wins.",
                              "false"}));
}

void TestPastRacesWindow::emptyHistorySaysSo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("races.jsonl"));
    PastRacesWindow window(path, QString(), QString());
    window.open();
    auto *note = window.findChild<QLabel *>(QStringLiteral("Note"));
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("No races yet: every race you finish is listed here."));
    QCOMPARE(window.findChild<QTableView *>(QStringLiteral("RaceList"))->model()->rowCount(), 0);
    QVERIFY(!window.resultsView());

    // Races kept meanwhile are there when it is opened again.
    KeptRaces::write(path);
    window.open();
    QCOMPARE(window.findChild<QTableView *>(QStringLiteral("RaceList"))->model()->rowCount(), 3);
}

QTEST_MAIN(TestPastRacesWindow)
#include "tst_pastraceswindow.moc"
