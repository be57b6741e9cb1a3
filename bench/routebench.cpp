// The shortest-route search over the encyclopedia's API, against the sample
// encyclopedia standing for a large one: a generated graph of PAGES pages of
// about LINKS links each (some pages linked from thousands), every API answer
// a round trip after its request. Pairs of pages CLICKS apart (as a
// breadth-first search over the graph in memory tells) are searched with the
// game's bounds, and for each distance the requests and the time are printed,
// the median and the worst, with whether every route was found within the
// target: up to four clicks in at most 40 requests and 6 seconds.
//
// usage: routebench [PAIRS] [ROUND_TRIP_MS] [PAGES] [LINKS] [SEED]

#include "encyclopedia/linksource.h"
#include "encyclopedia/routesearch.h"
#include "encyclopedia/wikiapi.h"
#include "tools/sampleencyclopedia/linkgraph.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// pickPairs and the closing table both loop over these, so a distance added here gets its pairs
// and its row; the "Up to 4 clicks" of the last line is fixed text and has to be changed along
// with them.
constexpr int Distances[] = {2, 3, 4};
// What the verdict holds each search to, both values still allowed. They are apart from
// RouteSearch::Limits, which decides when a search gives up.
constexpr int TargetRequests = 40;
constexpr qint64 TargetMs = 6000;

struct Pair
{
    int clicks;
    QString start;
    QString target;
};

// The pages each number of clicks away from the start, up to the most asked
// for.
std::vector<std::vector<qint32>> levelsFrom(const LinkGraph &graph, qint32 start, int most)
{
    // -1 marks a page not reached yet. A page is numbered when first met and never again, so it
    // lands in one level only, the one of its shortest distance.
    std::vector<int> clicks(graph.pageCount(), -1);
    std::vector<std::vector<qint32>> levels{{start}};
    clicks[start] = 0;
    // The count of levels is also the number of the next one: with most = 2 the loop runs at sizes
    // 1 and 2 and leaves levels 0, 1 and 2.
    while (int(levels.size()) <= most) {
        std::vector<qint32> next;
        for (const qint32 page : levels.back()) {
            for (const qint32 linked : graph.links(page)) {
                if (clicks[linked] < 0) {
                    clicks[linked] = int(levels.size());
                    next.push_back(linked);
                }
            }
        }
        // An empty level is not stored, so a result of fewer than most + 1 levels tells the caller
        // that no page lies that far away.
        if (next.empty())
            break;
        levels.push_back(std::move(next));
    }
    return levels;
}

// For each distance, pairs that far apart, each from a start of its own.
QList<Pair> pickPairs(const LinkGraph &graph, int perDistance, quint32 seed)
{
    // The generator is seeded, so the same graph and seed give the same pairs and two runs can be
    // compared.
    QRandomGenerator random(seed);
    QList<Pair> pairs;
    for (const int clicks : Distances) {
        for (int picked = 0; picked < perDistance;) {
            const qint32 start = qint32(random.bounded(graph.writtenCount()));
            const auto levels = levelsFrom(graph, start, clicks);
            // Level 3 exists only when there are at least four levels. A start with nothing that
            // far away is dropped and another drawn, without counting towards picked.
            if (int(levels.size()) <= clicks)
                continue;
            const std::vector<qint32> &far = levels[clicks];
            // No page of this level can be reached in fewer clicks, so pair.clicks is the exact
            // length that main expects of the route found.
            const qint32 target = far[random.bounded(quint32(far.size()))];
            pairs.append({clicks, graph.title(start), graph.title(target)});
            ++picked;
        }
    }
    return pairs;
}

// Sorts its own copy, so the caller's list keeps its order. Of an even count it takes the upper
// middle: index 2, the third smallest, of four values. It needs at least one value.
template <typename Value>
Value median(QList<Value> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString outcomeName(RouteSearch::Outcome outcome)
{
    // Without a default label, compilers can warn here when an outcome is added to the enum.
    switch (outcome) {
    case RouteSearch::Outcome::Found:
        return QStringLiteral("found");
    case RouteSearch::Outcome::Unreachable:
        return QStringLiteral("unreachable");
    case RouteSearch::Outcome::BeyondBound:
        return QStringLiteral("beyond bound");
    case RouteSearch::Outcome::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int perDistance = args.size() > 1 ? args.at(1).toInt() : 5;
    const int roundTripMs = args.size() > 2 ? args.at(2).toInt() : 100;
    const int pageCount = args.size() > 3 ? args.at(3).toInt() : 100000;
    const int links = args.size() > 4 ? args.at(4).toInt() : 85;
    const quint32 seed = args.size() > 5 ? args.at(5).toUInt() : 2024;
    QTextStream out(stdout);

    SampleEncyclopedia encyclopedia(seed);
    QElapsedTimer clock;
    clock.start();
    encyclopedia.generateGraph(pageCount, links, seed);
    const LinkGraph &graph = encyclopedia.linkGraph();
    qsizetype mostLinkedFrom = 0;
    for (qint32 page = 0; page < graph.pageCount(); ++page)
        mostLinkedFrom = qMax(mostLinkedFrom, qsizetype(graph.linksHere(page).size()));
    out << "Graph: " << graph.writtenCount() << " pages, " << graph.linkCount()
        << " links (the most linked page linked from " << mostLinkedFrom << "), made in "
        << clock.elapsed() << " ms\n";
    clock.restart();
    const QList<Pair> pairs = pickPairs(graph, perDistance, seed);
    out << "Pairs picked in " << clock.elapsed() << " ms; round trip " << roundTripMs
        << " ms; bounds " << RouteSearch::Limits{}.maxRequests << " requests, "
        << RouteSearch::Limits{}.maxMs << " ms\n\n";
    out.flush();

    encyclopedia.setDistance({std::chrono::milliseconds(roundTripMs), 0});
    if (!encyclopedia.listen()) {
        out << "Cannot listen: " << encyclopedia.errorString() << '\n';
        return 1;
    }
    WikiApi api(WikiApi::apiUrlFor(encyclopedia.articleBaseUrl()),
                WikiApi::userAgentFor(QStringLiteral("http://bench.example")));
    // Holds a reference to api, so it is declared after it and destroyed before it.
    WikiLinkSource source(api);

    QMap<int, QList<int>> requests;
    QMap<int, QList<qint64>> times;
    bool targetHolds = true;
    for (const Pair &pair : pairs) {
        std::optional<RouteSearch::Result> result;
        QEventLoop loop;
        // The API's counter runs on through all the searches; the difference from this value is
        // what this one sent.
        const int sentBefore = api.requestsSent();
        // The search answers from the event loop, never inside this call, so quit() comes after
        // exec() has begun; a quit() before it would be lost and the loop would not end. Waiting
        // here also keeps result and loop alive for the lambda, which captures them by reference.
        RouteSearch::find(source, pair.start, pair.target, {},
                          [&](const RouteSearch::Result &answer) {
                              result = answer;
                              loop.quit();
                          });
        loop.exec();
        const bool found = result->outcome == RouteSearch::Outcome::Found;
        // The route must be as short as the one in memory: for a pair 3 clicks apart, a route of 4
        // clicks is a miss however few requests it took.
        const bool withinTarget = found && result->clicks() == pair.clicks
                                  && result->requests <= TargetRequests
                                  && result->elapsedMs <= TargetMs;
        targetHolds = targetHolds && withinTarget;
        // Searches that found no route count in the medians and worst values too, with what they
        // spent before ending.
        requests[pair.clicks].append(result->requests);
        times[pair.clicks].append(result->elapsedMs);
        out << pair.clicks << " clicks  " << pair.start << " -> " << pair.target << ": "
            << outcomeName(result->outcome);
        if (found)
            out << ", " << result->clicks() << " clicks ("
                << result->route.join(QStringLiteral(" > ")) << ")";
        else
            out << ", more than " << result->moreThanClicks << " clicks";
        out << ", " << result->requests << " requests (" << api.requestsSent() - sentBefore
            << " sent), " << result->elapsedMs << " ms" << (withinTarget ? "" : "  MISSED") << '\n';
        // Shows each line as its search ends instead of leaving it in the stream's buffer.
        out.flush();
    }

    // Heading and rows share this pattern. The field widths given for the rows, 6, 15, 5, 16 and
    // 5, are the lengths of the heading's words, so a changed heading needs its width changed too.
    const QString row = QStringLiteral("%1   %2 / %3   %4 / %5\n");
    out << '\n'
        << row.arg(QStringLiteral("clicks"))
               .arg(QStringLiteral("requests median"))
               .arg(QStringLiteral("worst"))
               .arg(QStringLiteral("time median (ms)"))
               .arg(QStringLiteral("worst"));
    for (const int clicks : Distances) {
        const QList<int> &sent = requests[clicks];
        const QList<qint64> &took = times[clicks];
        out << row.arg(clicks, 6)
                   .arg(median(sent), 15)
                   .arg(*std::max_element(sent.begin(), sent.end()), 5)
                   .arg(median(took), 16)
                   .arg(*std::max_element(took.begin(), took.end()), 5);
    }
    out << "\nUp to 4 clicks in at most " << TargetRequests << " requests and " << TargetMs / 1000
        << " s: " << (targetHolds ? "holds" : "does not hold") << '\n';
    // A missed target shows only in the printed text; the exit code is 1 just when the sample
    // encyclopedia cannot listen.
    return 0;
}
