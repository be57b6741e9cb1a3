// The standings beside the page through a race of PLAYERS players who each
// announce a page a second for SECONDS seconds, on a simulated clock, as
// fast as the machine goes: every player joins and is ready first, one comes
// back under a stop-gap nick halfway and is renamed to the nick it had (its
// row merged into its first), and the last announcement wins. For each
// announcement the race is told, then the model updates; each simulated
// second the time column ticks. Printed: the median, 99th percentile and
// longest model update (as the players join, and in the race), tick and
// race step, in microseconds, first with the model alone, then with a table
// view over it that lays out and paints after each update (offscreen unless
// QT_QPA_PLATFORM says otherwise): the longest stall that the standings add
// to the game window.
//
// usage: standingsbench [PLAYERS] [SECONDS]

#include "race/race.h"
#include "race/standingsmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

const QString Base = QStringLiteral("http://127.0.0.1:9/wiki/");
const QString Target = QStringLiteral("Iliad");
constexpr qint64 Origin = 1700000000000;

struct Figures
{
    // Before the start, as the players join and are ready; in the race.
    std::vector<qint64> joining;
    std::vector<qint64> update;
    std::vector<qint64> tick;
    std::vector<qint64> race;
};

qint64 percentile(std::vector<qint64> ns, double share)
{
    if (ns.empty())
        return 0;
    std::sort(ns.begin(), ns.end());
    return ns[std::min(ns.size() - 1, size_t(share * double(ns.size())))];
}

QString line(const char *what, const std::vector<qint64> &ns)
{
    return QStringLiteral("  %1: %2 times, median %3 us, 99th %4 us, longest %5 us")
        .arg(QLatin1String(what))
        .arg(ns.size())
        .arg(double(percentile(ns, 0.5)) / 1000.0, 0, 'f', 1)
        .arg(double(percentile(ns, 0.99)) / 1000.0, 0, 'f', 1)
        .arg(double(percentile(ns, 1.0)) / 1000.0, 0, 'f', 1);
}

QString nickOf(int player)
{
    return QStringLiteral("player%1").arg(player);
}

// One race; with a view, the view lays out and paints after every change,
// and that is counted in the update.
Figures race(int players, int seconds, QTableView *view)
{
    Race race(Base, Target, [](const QString &nick) { return nick.toLower(); });
    StandingsModel model;
    model.setOwnNick(QStringLiteral("host"));
    model.setRace(&race, Origin);
    if (view)
        view->setModel(&model);
    Figures figures;
    QElapsedTimer timer;
    std::vector<qint64> *updates = &figures.joining;
    const auto updated = [&](qint64 now) {
        timer.start();
        model.update(now);
        if (view)
            QCoreApplication::processEvents();
        updates->push_back(timer.nsecsElapsed());
    };
    const auto stepped = [&](auto step) {
        timer.start();
        step();
        figures.race.push_back(timer.nsecsElapsed());
    };

    race.selfJoined();
    updated(Origin);
    for (int p = 1; p < players; ++p) {
        stepped([&] { race.joined(nickOf(p)); });
        updated(Origin);
        stepped([&] { race.ready(nickOf(p), Origin); });
        updated(Origin);
    }
    race.start(Origin);
    updates = &figures.update;
    const int comesBack = players / 2;
    for (int second = 0; second < seconds; ++second) {
        const qint64 at = Origin + second * 1000;
        for (int p = 0; p < players; ++p) {
            const qint64 now = at + p * 1000 / players;
            const bool last = second == seconds - 1 && p == players - 1;
            const QString article = last ? Target : QStringLiteral("Page_%1_%2").arg(p).arg(second);
            if (p == 0) {
                stepped([&] { race.ownNavigation(Base + article, now); });
            } else {
                const bool away = p == comesBack && second == seconds / 2;
                const QString nick = away ? nickOf(p) + QStringLiteral("_") : nickOf(p);
                stepped([&] { race.navigation(nick, Base + article, now, now); });
                if (away) {
                    updated(now);
                    stepped([&] { race.rename(nick, nickOf(p)); });
                }
            }
            updated(now);
        }
        timer.start();
        model.tick(at + 1000);
        if (view)
            QCoreApplication::processEvents();
        figures.tick.push_back(timer.nsecsElapsed());
    }
    if (view)
        view->setModel(nullptr);
    return figures;
}

void print(QTextStream &out, const char *title, const Figures &figures)
{
    out << title << '\n'
        << line("update as players join", figures.joining) << '\n'
        << line("update in the race", figures.update) << '\n'
        << line("tick", figures.tick) << '\n'
        << line("race step", figures.race) << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int players = arguments.size() > 1 ? arguments.at(1).toInt() : 12;
    const int seconds = arguments.size() > 2 ? arguments.at(2).toInt() : 60;
    if (players < 2 || seconds < 1) {
        QTextStream(stderr) << "usage: standingsbench [PLAYERS >= 2] [SECONDS >= 1]\n";
        return 2;
    }
    QTextStream out(stdout);
    out << players << " players, an announcement a second each for " << seconds << " s\n";
    print(out, "The model alone:", race(players, seconds, nullptr));

    QTableView view;
    view.horizontalHeader()->setStretchLastSection(true);
    view.resize(520, 360);
    view.show();
    QCoreApplication::processEvents();
    print(out,
          "With a table view that lays out and paints after each:", race(players, seconds, &view));
    return 0;
}
