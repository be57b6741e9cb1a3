// An evening's figures: how long from the host's press of "Next race" until
// every follower's window is on the new start (three copies on ngircd and the
// sample encyclopedia, on loopback, ten rounds), and how long the "Past
// races" window takes to draw its list of a thousand races.
//   build/bench/eveningbench

#include "game/browserview.h"
#include "game/gamelog.h"
#include "pastraces/pastraceswindow.h"
#include "race/race.h"
#include "race/racehistory.h"
#include "race/raceresults.h"
#include "tests/support/gamecopy.h"
#include "tests/support/ngircdserver.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

// Two timed scenarios run one after the other in a single process, and the first that cannot
// finish ends the program with exit code 1. Each repeats its run, collects milliseconds in lists
// and hands them to printFigures only once every run has succeeded. The three copies in nextRaces
// live side by side and move on only while a wait turns the event loop, so clicks and navigation
// are followed by a wait on the state they should bring about. The past races scenario needs no
// server: it writes its own history file and times a new window on it in each run.
constexpr int Rounds = 10;
constexpr int TimeoutMs = 60000;
constexpr int PastRaces = 1000;

// Events are processed between the checks, so windows and sockets of this thread make progress
// meanwhile. The condition is called many times, which lets callers note times inside it, and
// false means that it still failed after 60 seconds.
bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, TimeoutMs);
}

// Takes its own copy of the list, so sorting leaves the caller's order alone. With an even count
// the median is the upper of the two middle values: ten runs give index 5, the sixth smallest. The
// list must not be empty.
void printFigures(const char *what, QList<qint64> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %5lld ms, worst %5lld ms (%lld runs)\n", what,
                ms.at(ms.size() / 2), ms.last(), qint64(ms.size()));
}

// Rounds of a race that the host wins at once and a next race that both
// followers join by their tick.
bool nextRaces()
{
    NgircdServer server;
    if (!server.start()) {
        std::fprintf(stderr, "ngircd: %s\n", qPrintable(server.output()));
        return false;
    }
    SampleEncyclopedia encyclopedia(7);
    if (!encyclopedia.listen())
        return false;
    const QString base = encyclopedia.articleBaseUrl();
    std::vector<std::unique_ptr<GameCopy>> copies;
    for (const QString &nick : QStringList{QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Carol")}) {
        copies.push_back(std::make_unique<GameCopy>(server.host(), server.port(), base, nick));
        copies.back()->restartsAfresh = true;
        copies.back()->settings.HistoryFile = copies.back()->dir.filePath(QStringLiteral("races.jsonl"));
    }
    // Index 0 is the host and 1 and 2 are the followers from here on. The reference stays good
    // because the vector no longer grows.
    GameCopy &host = *copies.at(0);
    if (!waitFor([&] {
            return std::all_of(copies.cbegin(), copies.cend(),
                               [](const auto &copy) { return copy->lobbyConnected(); });
        }))
        return false;
    host.hostGame(QStringLiteral("United States"));
    for (std::size_t i = 1; i < copies.size(); ++i) {
        GameCopy &follower = *copies.at(i);
        // Waiting for exactly one entry makes index 0 below the host's game, and no other.
        if (!waitFor([&] { return follower.gameListEntries().size() == 1; }))
            return false;
        follower.joinListedGame(0);
        follower.gameControl<QCheckBox>(QStringLiteral("FollowHost"))->setChecked(true);
        follower.windows->game.Button1->click();
    }
    QList<qint64> untilAllOnStart;
    QList<qint64> hostInChannel;
    QList<qint64> followersOpened;
    for (int round = 0; round < Rounds; ++round) {
        TForm2 &game = host.windows->game;
        // After the first round this already holds, since the round before ended only when all
        // three sessions had started.
        if (!waitFor([&] {
                return std::all_of(copies.cbegin(), copies.cend(), [](const auto &copy) {
                    return copy->windows->game.session().Started();
                });
            }))
            return false;
        game.findChild<BrowserView *>(QStringLiteral("brws"))
            ->navigate(base + game.session().TargetArticle());
        auto *next = host.gameControl<QLineEdit>(QStringLiteral("NextTargetEdit"));
        // Waiting here keeps the finish of the old race and the arrival of a next target out of
        // the timing, as the clock starts only afterwards.
        if (!waitFor([&] { return next->isVisibleTo(&game) && !next->text().isEmpty(); }))
            return false;
        // Started() is still true of the old race just after the click, so only a restart count
        // that differs from this one shows that a copy has moved on.
        std::vector<int> restartsBefore;
        for (const auto &copy : copies)
            restartsBefore.push_back(copy->restarts);
        QElapsedTimer clock;
        clock.start();
        host.gameControl<QPushButton>(QStringLiteral("NextRace"))->click();
        // Where the time goes: the host's next game in its channel, its
        // advertisement heard and the followers' windows open on their way.
        bool hostAfresh = false;
        // Below zero means not seen yet. The condition is polled repeatedly, and this keeps the
        // first time instead of overwriting it at each poll.
        qint64 inChannelAt = -1;
        qint64 openedAt = -1;
        if (!waitFor([&] {
                const GameSession &next = host.windows->game.session();
                // The old session may itself be past Waiting, so a phase counts only once the host
                // has restarted and been seen Connecting.
                if (host.restarts > restartsBefore.at(0)
                    && next.phase() == GameSession::Phase::Connecting)
                    hostAfresh = true;
                // Comparing with >= also catches a session that passed through Waiting between two
                // polls.
                if (inChannelAt < 0 && hostAfresh && next.phase() >= GameSession::Phase::Waiting)
                    inChannelAt = clock.elapsed();
                // Both followers must have restarted, so this is the time of the slower one.
                if (openedAt < 0 && copies.at(1)->restarts > restartsBefore.at(1)
                    && copies.at(2)->restarts > restartsBefore.at(2))
                    openedAt = clock.elapsed();
                for (std::size_t i = 0; i < copies.size(); ++i)
                    if (copies.at(i)->restarts == restartsBefore.at(i)
                        || !copies.at(i)->windows->game.session().Started())
                        return false;
                return true;
            }))
            return false;
        // All three figures run from the same click, so they are points on one stretch of time and
        // do not add up.
        untilAllOnStart.append(clock.elapsed());
        hostInChannel.append(inChannelAt);
        followersOpened.append(openedAt);
    }
    printFigures("next race, every follower on the new start:", untilAllOnStart);
    printFigures("  the host's next game in its channel:", hostInChannel);
    printFigures("  the followers' windows open:", followersOpened);
    return true;
}

// A history of races of four players each, one every few minutes.
bool writeHistory(const QString &file)
{
    const QString base = QStringLiteral("http://127.0.0.1:9/wiki/");
    // Races start 300 seconds apart, so the last, at i = 999, begins 299,700 seconds or about
    // three and a half days after the first, which still lies well in the past.
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int i = 0; i < PastRaces; ++i) {
        Race race(base, QStringLiteral("United_States"));
        race.start(0);
        race.ownNavigation(base + QStringLiteral("Tea"), 1000);
        race.ownNavigation(base + QStringLiteral("Coffee"), 4000);
        for (const QString &nick : QStringList{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Dora")}) {
            race.navigation(nick, base + QStringLiteral("Tea"), 1200);
            race.navigation(nick, base + QStringLiteral("Milk"), 9000);
        }
        // Bob alone comes to the article the race was made with, at 20000, ahead of the 30000
        // given to the record below.
        race.navigation(QStringLiteral("Bob"), base + QStringLiteral("United_States"), 20000);
        QString error;
        if (!RaceHistory::append(file,
                                 RaceResults::historyRecord(race, QStringLiteral("Alice"), 30000,
                                                            first.addSecs(i * 300),
                                                            QStringLiteral("Alice"),
                                                            QStringLiteral("#Alice")),
                                 &error))
            return false;
    }
    return true;
}

// From the window's making to the first paint of its list.
bool pastRacesWindow()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("races.jsonl"));
    // The file is complete before any clock starts, so writing it costs the figures nothing.
    if (!writeHistory(file))
        return false;
    QList<qint64> untilDrawn;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        // A new window in each run, made after the clock starts, puts its construction into the
        // figure.
        PastRacesWindow window(file, QStringLiteral("qrc:/pages/win.html"),
                               QStringLiteral("qrc:/pages/gameover.html"));
        auto *list = window.findChild<QTableView *>(QStringLiteral("RaceList"));
        struct PaintSeen : QObject
        {
            qint64 at = -1;
            const QElapsedTimer *clock = nullptr;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // Only the first paint is noted. Returning false below lets the event go on to the
                // viewport, so the list is drawn as usual.
                if (event->type() == QEvent::Paint && at < 0)
                    at = clock->elapsed();
                return false;
            }
        } seen;
        // The filter reads the clock through this pointer, so it must be set before the filter is
        // installed.
        seen.clock = &clock;
        // A table view paints on its viewport, so that is where the paint events arrive, not at
        // the view itself.
        list->viewport()->installEventFilter(&seen);
        window.open();
        if (!QTest::qWaitFor([&] { return seen.at >= 0; }, TimeoutMs))
            return false;
        // A paint alone could be that of an empty list; a run counts only if the model holds all
        // the races.
        if (list->model()->rowCount() != PastRaces)
            return false;
        untilDrawn.append(seen.at);
    }
    printFigures("past races, 1,000 races until the list is drawn:", untilDrawn);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QApplication is made, which chooses its platform then. It replaces a value
    // set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!pastRacesWindow()) {
        std::fprintf(stderr, "the past races window did not draw its list\n");
        return 1;
    }
    if (!nextRaces()) {
        std::fprintf(stderr, "a next race did not come together\n");
        return 1;
    }
    return 0;
}
