// The shortest-route search over the encyclopedia's API, against the sample
// encyclopedia standing for a large one: a generated graph (uniform, or
// shaped as the real encyclopedia is), every API answer a round trip after
// its request. Pairs are drawn by their target's tier (how many pages link
// to it: the most linked twenty, 5,000 to 50,000, 500 to 5,000, 20 to 500),
// each start drawn as the game draws one (StartDraw: never a page that links
// straight to the target), and a tier more of list pages as starts. Each pair
// is searched with the game's bounds, the target's names asked first as the
// game asks them when the race begins (not counted), and held against a
// breadth-first search over the graph in memory. For each tier it prints the share found at the
// true length, the share told "more than N clicks" (rightly), the median and
// 90th percentile of requests and of time, and whether every pair of every
// tier was found at its true length in a median of at most 10 requests and a
// 90th percentile of at most 16.
//
// usage: routebench [--shape uniform|real] [--pages N] [--links N] [--pairs N]
//                   [--round-trip ms] [--seed S]

#include "encyclopedia/linksource.h"
#include "encyclopedia/routesearch.h"
#include "encyclopedia/startdraw.h"
#include "encyclopedia/wikiapi.h"
#include "tools/sampleencyclopedia/graphgenerator.h"
#include "tools/sampleencyclopedia/linkgraph.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// The limits behind the verdict printed last. They decide only its wording, since main returns 0
// whether they are kept or not.
constexpr int MedianRequests = 10;
constexpr int Percentile90Requests = 16;

// A class of targets by backlink count, with both ends included. A most of 0 is a marker rather
// than a range: tierTargets then takes the head of the sorted list and ignores fewest.
struct Tier
{
    QString name;
    qint64 fewest;
    qint64 most;
    // When set, starts come from the pages of 2,000 links or more instead of from drawStart.
    bool listStarts = false;
};

// One search to run, as page numbers in the graph. The clicks are the true shortest distance,
// negative when no route leads from start to target.
struct Pair
{
    qint32 start;
    qint32 target;
    int clicks;
};

// One tier's tally. Each pair raises exactly one of foundTrue, toldMoreThan and wrong, so the
// three add up to pairs, and it appends one entry to each list.
struct Row
{
    int pairs = 0;
    int foundTrue = 0;
    int toldMoreThan = 0;
    int wrong = 0;
    QList<int> requests;
    QList<qint64> times;
};

// The article a page stands for: a redirect's target, or itself.
// The articles linking to each page, directly or through a redirect to it.
std::vector<qint64> backlinkCounts(const LinkGraph &graph)
{
    // Indexed by page number. Only written pages are counted; the rest stay at 0.
    std::vector<qint64> counts(graph.pageCount(), 0);
    for (qint32 page = 0; page < graph.writtenCount(); ++page) {
        for (const qint32 linking : graph.linksHere(page)) {
            // A redirect counts as the pages that link to it, not as a link itself: a page linked
            // from 3 articles and from one redirect that 4 pages link to gets 3 + 4 = 7. Redirects
            // are followed one level deep, and a page that links both ways counts twice.
            if (graph.has(linking, LinkGraph::Redirect))
                counts[page] += qint64(graph.linksHere(linking).size());
            else
                ++counts[page];
        }
    }
    return counts;
}

// Draws until the page is no redirect, which keeps every article equally likely. The graph must
// hold at least one article, or the loop does not end.
qint32 randomArticle(const LinkGraph &graph, QRandomGenerator &random)
{
    for (;;) {
        const qint32 page = qint32(random.bounded(quint32(graph.writtenCount())));
        if (!graph.has(page, LinkGraph::Redirect))
            return page;
    }
}

// A start as the game draws one for the target: ten random articles, the
// first long enough that does not link to the target.
qint32 drawStart(const LinkGraph &graph, qint32 target, QRandomGenerator &random)
{
    // A round whose candidates all fall through is thrown away and ten new pages are drawn, so the
    // function returns only with a usable start.
    for (;;) {
        QList<WikiAnswers::RandomPage> drawn;
        for (int i = 0; i < StartDraw::Candidates; ++i) {
            const qint32 page = randomArticle(graph, random);
            drawn.append({graph.title(page), graph.length(page), false});
        }
        const QStringList candidates = StartDraw::candidates(drawn, graph.title(target));
        // Built from the graph in memory, so drawing a start sends no request. A candidate gets an
        // entry only if it links to the target; a missing entry means it does not.
        QHash<QString, QStringList> linking;
        for (const QString &title : candidates) {
            if (graph.linksToArticle(graph.find(title), target))
                linking[title] = {graph.title(target)};
        }
        const QString start = StartDraw::choose(candidates, linking);
        if (!start.isEmpty())
            return graph.find(start);
    }
}

// The nearest-rank percentile: always a value that occurs, never an average of two. For 50 values
// the 90th is at (4500 + 99) / 100 - 1 = 44, the 45th smallest, and the median at 24, the 25th
// smallest. The list is taken by value, so sorting leaves the caller's order alone. It must not be
// empty.
template <typename Value>
Value percentile(QList<Value> values, int percent)
{
    std::sort(values.begin(), values.end());
    const qsizetype at = (values.size() * percent + 99) / 100 - 1;
    return values.at(qBound(qsizetype(0), at, values.size() - 1));
}

QString outcomeName(RouteSearch::Outcome outcome)
{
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
    // Reached only by a value outside the enumeration. Without a default case the compiler can
    // still warn when an outcome is added and not named here.
    return {};
}

} // namespace

// Works in stages that must keep their order: make the graph, print its shape, draw every pair
// with its true distance, and only then listen and search the pairs one at a time. The result is 1
// when the server cannot listen; a verdict that does not hold still ends in 0.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption shapeOption(QStringLiteral("shape"), QStringLiteral("uniform|real"),
                                         QStringLiteral("shape"), QStringLiteral("real"));
    const QCommandLineOption pagesOption(QStringLiteral("pages"), QStringLiteral("Pages."),
                                         QStringLiteral("count"), QStringLiteral("1000000"));
    const QCommandLineOption linksOption(QStringLiteral("links"),
                                         QStringLiteral("Links a page has on average."),
                                         QStringLiteral("count"), QStringLiteral("85"));
    const QCommandLineOption pairsOption(QStringLiteral("pairs"), QStringLiteral("Pairs a tier."),
                                         QStringLiteral("count"), QStringLiteral("50"));
    const QCommandLineOption roundTripOption(QStringLiteral("round-trip"),
                                             QStringLiteral("Round trip of a request."),
                                             QStringLiteral("ms"), QStringLiteral("100"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed."),
                                        QStringLiteral("seed"), QStringLiteral("2024"));
    parser.addOptions(
        {shapeOption, pagesOption, linksOption, pairsOption, roundTripOption, seedOption});
    parser.addHelpOption();
    // Ends the program itself on --help or an unknown option.
    parser.process(app);
    // Any value but "real" gives the uniform shape.
    const bool real = parser.value(shapeOption) == u"real";
    const int pageCount = parser.value(pagesOption).toInt();
    const int links = parser.value(linksOption).toInt();
    const int perTier = parser.value(pairsOption).toInt();
    const int roundTripMs = parser.value(roundTripOption).toInt();
    const quint32 seed = parser.value(seedOption).toUInt();
    QTextStream out(stdout);

    SampleEncyclopedia encyclopedia(seed);
    QElapsedTimer clock;
    clock.start();
    encyclopedia.generateGraph(pageCount, links, seed,
                               real ? GraphGenerator::Shape::Real : GraphGenerator::Shape::Uniform);
    // A reference into the encyclopedia, which has to outlive it. Distances and backlinks are read
    // from here directly, without the API.
    const LinkGraph &graph = encyclopedia.linkGraph();
    const qint64 madeMs = clock.elapsed();

    // One entry for each article, redirects left out, so its size serves below as the number of
    // articles.
    QList<qint64> outDegrees;
    qint64 articleLinks = 0;
    int lists = 0;
    for (qint32 page = 0; page < graph.writtenCount(); ++page) {
        if (graph.has(page, LinkGraph::Redirect))
            continue;
        outDegrees.append(qint64(graph.links(page).size()));
        articleLinks += outDegrees.last();
        lists += outDegrees.last() >= 2000 ? 1 : 0;
    }
    const std::vector<qint64> backlinks = backlinkCounts(graph);
    // The possible targets: articles with fewer than 2,000 links. Longer pages are kept for
    // listPages, so a list page is never a target.
    std::vector<qint32> byBacklinks;
    for (qint32 page = 0; page < graph.writtenCount(); ++page) {
        if (!graph.has(page, LinkGraph::Redirect) && graph.links(page).size() < 2000)
            byBacklinks.push_back(page);
    }
    // Most linked first, which both the tail estimate and the top 20 rely on. Ties go by page
    // number, because std::sort does not keep equal elements in order and the seeded draws pick
    // targets by index.
    std::sort(byBacklinks.begin(), byBacklinks.end(), [&](qint32 a, qint32 b) {
        return backlinks[a] != backlinks[b] ? backlinks[a] > backlinks[b] : a < b;
    });
    // The Hill estimate of the tail exponent of the backlinks' distribution,
    // over the pages linked from 2,000 or more.
    constexpr qint64 TailFrom = 2000;
    // Becomes the index of the last page in the tail. The first page is not tested, so with fewer
    // than two pages in the tail it stays 0.
    qsizetype tail = 0;
    while (tail + 1 < qsizetype(byBacklinks.size()) && backlinks[byBacklinks[tail + 1]] >= TailFrom)
        ++tail;
    // The logarithms are taken against the smallest page of the tail, which would add log 1 = 0
    // itself and is left out. Backlinks of 8000, 4000, 2000 and 500 give tail = 2 and a sum of ln
    // 4 + ln 2 = 2.08, so an exponent of 1 + 2 / 2.08 = 1.96.
    double logSum = 0;
    for (qsizetype i = 0; i < tail; ++i)
        logSum +=
            std::log(double(backlinks[byBacklinks[i]]) / double(backlinks[byBacklinks[tail]]));
    // This one generator serves the distance sample and then the pairs. Changing how many numbers
    // the sample takes therefore changes the pairs drawn for the same seed.
    QRandomGenerator random(seed);
    QList<int> distances;
    for (int start = 0; start < 5; ++start) {
        // One search from a start gives the distance to every page, so 400 targets share its cost.
        const std::vector<qint8> clicks = graph.clicksFrom(randomArticle(graph, random));
        for (int target = 0; target < 400; ++target) {
            const qint8 far = clicks[randomArticle(graph, random)];
            // Leaves out the start itself, at 0, and pages that cannot be reached, which are
            // negative.
            if (far > 0)
                distances.append(far);
        }
    }
    // The mean is a whole-number division and so rounded down. The lower bound on logSum keeps the
    // exponent from dividing by zero when the tail has no spread; with tail at 0 it prints 1.00.
    out << "Graph (" << (real ? "real" : "uniform") << " shape): " << outDegrees.size()
        << " articles, " << graph.writtenCount() - outDegrees.size() << " redirects, "
        << graph.linkCount() << " links, made in " << madeMs << " ms\n"
        << "Links a page: median " << percentile(outDegrees, 50) << ", mean "
        << articleLinks / qMax(qsizetype(1), outDegrees.size()) << ", " << lists
        << " pages of 2,000 or more\n"
        << "Backlinks: the most linked page linked from " << backlinks[byBacklinks.front()]
        << " articles ("
        << QString::number(100.0 * double(backlinks[byBacklinks.front()]) / outDegrees.size(), 'f',
                           1)
        << "%), tail exponent " << QString::number(1.0 + double(tail) / qMax(logSum, 1e-9), 'f', 2)
        << "; clicks between random articles: median " << percentile(distances, 50) << '\n';
    // The stream buffers, so without this the graph's figures would wait until the pairs are
    // drawn.
    out.flush();

    // Neighbouring ranges share their ends: a page with exactly 500 backlinks can be drawn in two
    // tiers. The list starts tier takes any target from 20 backlinks up.
    const QList<Tier> tiers{
        {QStringLiteral("top 20"), 0, 0},
        {QStringLiteral("5k-50k"), 5000, 50000},
        {QStringLiteral("500-5k"), 500, 5000},
        {QStringLiteral("20-500"), 20, 500},
        {QStringLiteral("list starts"), 20, std::numeric_limits<qint64>::max(), true},
    };
    // The articles that byBacklinks leaves out; the limit of 2,000 has to stay the same in both.
    std::vector<qint32> listPages;
    for (qint32 page = 0; page < graph.writtenCount(); ++page) {
        if (!graph.has(page, LinkGraph::Redirect) && graph.links(page).size() >= 2000)
            listPages.push_back(page);
    }
    const auto tierTargets = [&](const Tier &tier) {
        if (tier.most == 0)
            return std::vector<qint32>(byBacklinks.begin(),
                                       byBacklinks.begin()
                                           + qMin(qsizetype(20), qsizetype(byBacklinks.size())));
        std::vector<qint32> targets;
        for (const qint32 page : byBacklinks) {
            if (backlinks[page] >= tier.fewest && backlinks[page] <= tier.most)
                targets.push_back(page);
        }
        return targets;
    };
    clock.restart();
    QList<QList<Pair>> pairs;
    for (const Tier &tier : tiers) {
        QList<Pair> drawn;
        const std::vector<qint32> targets = tierTargets(tier);
        // Targets are drawn with repetition, so a tier with few pages still gets its full number
        // of pairs.
        for (int i = 0; i < perTier && !targets.empty(); ++i) {
            const qint32 target = targets[random.bounded(quint32(targets.size()))];
            qint32 start = -1;
            if (tier.listStarts) {
                // Without list pages the tier stays empty and is reported as having no pairs.
                if (listPages.empty())
                    break;
                // Drawn again while the start links straight to the target, the same rule
                // drawStart keeps. It ends only if some list page does not link there.
                do {
                    start = listPages[random.bounded(quint32(listPages.size()))];
                } while (graph.linksToArticle(start, target) || start == target);
            } else {
                start = drawStart(graph, target, random);
            }
            // The true distance is worked out here, before any search runs, so it takes nothing
            // from the times measured later.
            drawn.append({start, target, graph.clicksFrom(start, target)[target]});
        }
        // Appended even when empty, so that pairs, rows and tiers share one index.
        pairs.append(drawn);
    }
    const RouteSearch::Limits limits;
    out << "Pairs drawn in " << clock.elapsed() << " ms; round trip " << roundTripMs
        << " ms; bounds " << limits.maxRequests << " requests, " << limits.maxMs << " ms\n\n";
    out.flush();

    // The delay touches only what goes through the server; the drawing above read the graph and
    // paid no round trip.
    encyclopedia.setDistance({std::chrono::milliseconds(roundTripMs), 0});
    if (!encyclopedia.listen()) {
        out << "Cannot listen: " << encyclopedia.errorString() << '\n';
        return 1;
    }
    WikiApi api(WikiApi::apiUrlFor(encyclopedia.articleBaseUrl()),
                WikiApi::userAgentFor(QStringLiteral("http://bench.example")));
    // One api and one source serve all pairs, so the count of requests sent runs on from pair to
    // pair and is read as a difference.
    WikiLinkSource source(api);

    QList<Row> rows;
    for (qsizetype t = 0; t < tiers.size(); ++t) {
        Row row;
        for (const Pair &pair : pairs.at(t)) {
            // Filled by the search's callback and read without a check after the second exec(), so
            // the callback must have set it before it ends the loop.
            std::optional<RouteSearch::Result> result;
            QEventLoop loop;
            // The names of the target, as the game asks them when the race
            // begins.
            std::optional<QStringList> redirects;
            WikiQueries::names(
                api, {graph.title(pair.target)},
                [&](const QHash<QString, WikiQueries::Names> &names, const QString &error) {
                    // On an error redirects stays unset, which differs from an empty list: the
                    // names were not learnt, rather than there being none.
                    if (error.isEmpty())
                        redirects = names.value(graph.title(pair.target)).redirects;
                    loop.quit();
                });
            // The answer must arrive while the loop runs. A quit() that comes before exec() has no
            // effect, and the wait would not end.
            loop.exec();
            // Read after the names have come, which keeps their request out of the number sent.
            const int sentBefore = api.requestsSent();
            RouteSearch::find(source, graph.title(pair.start), graph.title(pair.target), limits,
                              [&](const RouteSearch::Result &answer) {
                                  result = answer;
                                  loop.quit();
                              },
                              {true, redirects});
            loop.exec();
            const bool found = result->outcome == RouteSearch::Outcome::Found;
            // The length must match exactly; a valid route one click too long counts as wrong.
            const bool foundTrue = found && result->clicks() == pair.clicks;
            // Right only if the true distance lies beyond the number told, or there is no route.
            // "More than 3" is right for a pair 4 clicks apart and wrong for one 3 apart.
            const bool toldMoreThan = result->outcome == RouteSearch::Outcome::BeyondBound
                                      && (pair.clicks < 0 || result->moreThanClicks < pair.clicks);
            ++row.pairs;
            row.foundTrue += foundTrue ? 1 : 0;
            row.toldMoreThan += toldMoreThan ? 1 : 0;
            row.wrong += foundTrue || toldMoreThan ? 0 : 1;
            // The search's own count goes into the percentiles; the number the api sent is only
            // printed beside it.
            row.requests.append(result->requests);
            row.times.append(result->elapsedMs);
            out << tiers.at(t).name << "  " << graph.title(pair.start) << " ("
                << graph.links(pair.start).size() << " links) -> " << graph.title(pair.target)
                << " (" << backlinks[pair.target] << " backlinks), " << pair.clicks
                << " clicks: " << outcomeName(result->outcome);
            if (found)
                out << ", " << result->clicks() << " clicks ("
                    << result->route.join(QStringLiteral(" > ")) << ")";
            else
                out << ", more than " << result->moreThanClicks << " clicks";
            out << ", " << result->requests << " requests (" << api.requestsSent() - sentBefore
                << " sent), " << result->elapsedMs << " ms"
                << (foundTrue      ? ""
                    : toldMoreThan ? "  NOT FOUND"
                                   : "  WRONG")
                << '\n';
            // Shows each pair as soon as it is done, since a run can be long.
            out.flush();
        }
        rows.append(row);
    }

    // Shared by the heading and the rows, so their columns line up. Each arg() fills the lowest
    // marker left, which makes the order of calls the order of columns; a negative width aligns
    // left. A percent sign directly before a digit in a value would be taken for a marker, but the
    // shares end in a percent sign followed by a space.
    const QString line = QStringLiteral("%1 %2 %3 %4 %5 %6 / %7 %8 / %9\n");
    out << '\n'
        << line.arg(QStringLiteral("tier"), -12)
               .arg(QStringLiteral("pairs"), 5)
               .arg(QStringLiteral("found"), 6)
               .arg(QStringLiteral("more than N"), 11)
               .arg(QStringLiteral("wrong"), 5)
               .arg(QStringLiteral("requests median"), 15)
               .arg(QStringLiteral("p90"), 3)
               .arg(QStringLiteral("ms median"), 9)
               .arg(QStringLiteral("p90"), 5);
    // Once false it stays false. Tiers without pairs are skipped and do not change it.
    bool holds = true;
    for (qsizetype t = 0; t < tiers.size(); ++t) {
        const Row &row = rows.at(t);
        // The share divides by the pairs and percentile needs a value, so an empty row must not
        // get past here.
        if (row.pairs == 0) {
            out << tiers.at(t).name.leftJustified(12) << "  no pairs: no page in this tier\n";
            continue;
        }
        // Rounded down, so 100% appears only when every pair counts: 199 of 200 gives 99%.
        const auto share = [&row](int count) {
            return QStringLiteral("%1%").arg(100 * count / row.pairs);
        };
        const int median = percentile(row.requests, 50);
        const int p90 = percentile(row.requests, 90);
        // Compares counts, not rounded shares. A rightly told "more than N" still breaks the
        // verdict, while time plays no part in it. With 50 pairs the 90th percentile is the 45th
        // smallest, so up to five searches may need more than 16 requests.
        holds = holds && row.foundTrue == row.pairs && median <= MedianRequests
                && p90 <= Percentile90Requests;
        out << line.arg(tiers.at(t).name, -12)
                   .arg(row.pairs, 5)
                   .arg(share(row.foundTrue), 6)
                   .arg(share(row.toldMoreThan), 11)
                   .arg(row.wrong, 5)
                   .arg(median, 15)
                   .arg(p90, 3)
                   .arg(percentile(row.times, 50), 9)
                   .arg(percentile(row.times, 90), 5);
    }
    out << "\nEvery pair found at its true length, requests median at most " << MedianRequests
        << " and 90th percentile at most " << Percentile90Requests
        << " in every tier: " << (holds ? "holds" : "does not hold") << '\n';
    return 0;
}
