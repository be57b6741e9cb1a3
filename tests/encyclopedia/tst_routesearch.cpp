#include "memorylinksource.h"

#include "encyclopedia/routesearch.h"
#include "encyclopedia/wikiapi.h"
#include "tools/sampleencyclopedia/linkgraph.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QEventLoop>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <optional>

using RouteSearch::Outcome;

Q_DECLARE_METATYPE(RouteSearch::Outcome)

namespace {

constexpr int AnswerTimeoutMs = 30000;
// Far more than any of the graphs here needs.
constexpr RouteSearch::Limits Unbounded{100000, AnswerTimeoutMs};

// A search's answer, once it has come, and how many times it came.
struct Answer
{
    std::optional<RouteSearch::Result> result;
    int answers = 0;
};

// Runs the event loop until the search answers; a failed result when it
// does not, or answers twice.
RouteSearch::Result search(LinkSource &source, const QString &start, const QString &target,
                           RouteSearch::Limits limits = Unbounded,
                           const RouteSearch::Known &known = {})
{
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QTimer::singleShot(AnswerTimeoutMs, &loop, &QEventLoop::quit);
    RouteSearch::find(
        source, start, target, limits,
        [answer, loop = QPointer(&loop)](const RouteSearch::Result &result) {
            answer->result = result;
            ++answer->answers;
            if (loop)
                loop->quit();
        },
        known);
    loop.exec();
    QCoreApplication::processEvents();
    return answer->answers == 1 ? *answer->result : RouteSearch::Result{};
}

QString describe(const RouteSearch::Result &result)
{
    return QStringLiteral("outcome %1, route %2, more than %3, error \"%4\", %5 requests")
        .arg(int(result.outcome))
        .arg(result.route.join(QStringLiteral(" > ")))
        .arg(result.moreThanClicks)
        .arg(result.error)
        .arg(result.requests);
}

// Articles linking to a few titles each, picked at random among the
// articles, redirects to them and titles of no page; redirects to articles.
QString randomGraph(quint32 seed, int articles, int mostLinks, int redirects)
{
    QRandomGenerator random(seed);
    QStringList titles;
    for (int i = 0; i < articles; ++i)
        titles << QStringLiteral("Page %1").arg(i);
    for (int i = 0; i < redirects; ++i)
        titles << QStringLiteral("Other name %1").arg(i);
    titles << QStringLiteral("Nowhere") << QStringLiteral("Gone");
    QStringList entries;
    for (int i = 0; i < articles; ++i) {
        QStringList links;
        const int count = int(random.bounded(mostLinks + 1));
        for (int link = 0; link < count; ++link)
            links << titles.at(random.bounded(int(titles.size())));
        entries << QStringLiteral("Page %1 > %2").arg(i).arg(links.join(QStringLiteral(", ")));
    }
    for (int i = 0; i < redirects; ++i)
        entries << QStringLiteral("Other name %1 = Page %2").arg(i).arg(random.bounded(articles));
    return entries.join(QStringLiteral("; "));
}

// The same graph asked anew for every search, so that each counts its own
// requests.
void checkAgainstDistances(const QString &graph, int listed, quint32 seed, int pairs,
                           int mostRequests)
{
    QRandomGenerator random(seed);
    const QStringList titles = MemoryLinkSource(graph).titles();
    for (int pair = 0; pair < pairs; ++pair) {
        MemoryLinkSource source(graph);
        source.setListedPerRequest(listed);
        const QString start = titles.at(random.bounded(int(titles.size())));
        const QString target = titles.at(random.bounded(int(titles.size())));
        RouteSearch::Limits limits = Unbounded;
        if (mostRequests > 0)
            limits.maxRequests = 1 + int(random.bounded(mostRequests));
        // Every other pair with what the game knows of its ends, where they
        // are articles.
        RouteSearch::Known known;
        const auto isArticle = [&](const QString &title) {
            return pair % 2 == 1 && source.article(title) == title && titles.contains(title);
        };
        known.startIsArticle = isArticle(start);
        if (isArticle(target))
            known.targetRedirects = source.redirectsTo(target);
        const RouteSearch::Result result = search(source, start, target, limits, known);
        const int distance = source.distance(start, target);
        const QString what = start + QStringLiteral(" to ") + target + QStringLiteral(": ")
                             + describe(result) + QStringLiteral("; distance %1").arg(distance);
        QVERIFY2(result.requests <= limits.maxRequests, qPrintable(what));
        QCOMPARE(source.requests(), result.requests);
        switch (result.outcome) {
        case Outcome::Found:
            QVERIFY2(result.clicks() == distance, qPrintable(what));
            QVERIFY2(source.routeFault(result.route, start, target).isEmpty(), qPrintable(what));
            break;
        case Outcome::Unreachable:
            QVERIFY2(distance == -1, qPrintable(what));
            break;
        case Outcome::BeyondBound:
            QVERIFY2(mostRequests > 0, qPrintable(what));
            QVERIFY2(distance == -1 || result.moreThanClicks < distance, qPrintable(what));
            if (!result.route.isEmpty()) {
                QVERIFY2(source.routeFault(result.route, start, target).isEmpty(),
                         qPrintable(what));
                QVERIFY2(result.clicks() <= result.moreThanClicks + 2, qPrintable(what));
            }
            break;
        case Outcome::Failed:
            QFAIL(qPrintable(what));
        }
    }
}

// A page that links to a title that only a redirect to one of the target's
// sixty linking pages names, and, through a page of its own, to the first
// of them: widening the target's side finds the longer route first.
QString redirectWhereTheSidesMeetOnTheTargetsSide()
{
    QStringList entries;
    QStringList firstLinks{QStringLiteral("R"), QStringLiteral("A")};
    for (int i = 0; i < 68; ++i)
        firstLinks << QStringLiteral("D%1").arg(i);
    entries << QStringLiteral("S > ") + firstLinks.join(QStringLiteral(", "));
    entries << QStringLiteral("A > L0");
    for (int i = 0; i < 60; ++i)
        entries << QStringLiteral("L%1 > T").arg(i);
    entries << QStringLiteral("R = L59") << QStringLiteral("T");
    return entries.join(QStringLiteral("; "));
}

// The same on the start's side: the start's sixtieth link is a redirect to
// one of the seventy pages linking to the target, its first leads to
// another of them.
QString redirectWhereTheSidesMeetOnTheStartsSide()
{
    QStringList entries;
    QStringList firstLinks;
    for (int i = 0; i < 59; ++i)
        firstLinks << QStringLiteral("H%1").arg(i);
    firstLinks << QStringLiteral("R");
    entries << QStringLiteral("S > ") + firstLinks.join(QStringLiteral(", "));
    entries << QStringLiteral("H0 > L0") << QStringLiteral("R = X") << QStringLiteral("X > T");
    for (int i = 0; i < 70; ++i)
        entries << QStringLiteral("L%1 > T").arg(i);
    entries << QStringLiteral("T");
    return entries.join(QStringLiteral("; "));
}

QString chain(int pages)
{
    QStringList entries;
    for (int i = 0; i + 1 < pages; ++i)
        entries << QStringLiteral("P%1 > P%2").arg(i).arg(i + 1);
    entries << QStringLiteral("P%1").arg(pages - 1);
    return entries.join(QStringLiteral("; "));
}

// The sample encyclopedia's graph as a reader sees it: clicks from one
// title to another, a redirect's title standing for its article.
int sampleDistance(const LinkGraph &graph, const QString &start, const QString &target)
{
    const qint32 from = graph.find(start);
    const qint32 to = graph.find(target);
    if (from < 0 || to < 0)
        return -1;
    const qint32 goal = graph.articleOf(to);
    return graph.clicksFrom(from, goal)[goal];
}

// A small encyclopedia of the real one's shape, lists of ten entries a
// request standing for its five hundred: topics of pages linking mostly
// among themselves, a hub that two pages in five link to (some through its
// thirty redirects), a hub linked to only through its redirects, a list of
// a hundred and fifty pages, a stub of one link, and a chain of ten pages
// that only the last topic's first page leads to.
QString shapedGraph()
{
    constexpr int Pages = 400;
    constexpr int Topics = 8;
    QRandomGenerator random(11);
    QStringList entries;
    const auto page = [](int i) { return QStringLiteral("Page %1").arg(i); };
    for (int i = 0; i < 30; ++i)
        entries << QStringLiteral("Hub alias %1 = Hub").arg(i);
    for (int i = 0; i < 10; ++i)
        entries << QStringLiteral("Quiet alias %1 = Quiet hub").arg(i);
    for (int i = 0; i < Pages; ++i) {
        QStringList links;
        const int count = 3 + int(random.bounded(10));
        for (int link = 0; link < count; ++link) {
            const int topicMate = int(random.bounded(Pages / Topics)) * Topics + i % Topics;
            links << page(random.bounded(5) == 0 ? int(random.bounded(Pages)) : topicMate);
        }
        if (i % 5 < 2 && i % Topics != 0)
            links << (i % 3 == 0 ? QStringLiteral("Hub alias %1").arg(i % 30)
                                 : QStringLiteral("Hub"));
        if (i % 7 == 0)
            links << QStringLiteral("Quiet alias %1").arg(i % 10);
        if (i == Topics - 1)
            links << QStringLiteral("Far 0");
        entries << page(i) + QStringLiteral(" > ") + links.join(QStringLiteral(", "));
    }
    QStringList hubLinks;
    for (int i = 0; i < 40; ++i)
        hubLinks << page(int(random.bounded(Pages)));
    entries << QStringLiteral("Hub > ") + hubLinks.join(QStringLiteral(", "));
    entries << QStringLiteral("Quiet hub > ") + page(1);
    QStringList listed;
    for (int i = 0; i < 150; ++i)
        listed << page(int(random.bounded(Pages)));
    entries << QStringLiteral("List > ") + listed.join(QStringLiteral(", "));
    entries << QStringLiteral("Stub > ") + page(17);
    for (int i = 0; i + 1 < 10; ++i)
        entries << QStringLiteral("Far %1 > Far %2").arg(i).arg(i + 1);
    entries << QStringLiteral("Far 9");
    // Apart: a start of sixty links, each to five pages of their own, and a
    // target linked from a hundred and twenty pages, one of them linked from
    // one of those three hundred: four clicks.
    QStringList starts;
    for (int i = 0; i < 60; ++i) {
        starts << QStringLiteral("Near %1").arg(i);
        QStringList next;
        for (int j = 0; j < 5; ++j)
            next << QStringLiteral("Next %1.%2").arg(i).arg(j);
        entries << QStringLiteral("Near %1 > ").arg(i) + next.join(QStringLiteral(", "));
    }
    entries << QStringLiteral("Wide start > ") + starts.join(QStringLiteral(", "));
    entries << QStringLiteral("Next 41.3 > Linking 77");
    for (int i = 0; i < 120; ++i)
        entries << QStringLiteral("Linking %1 > Wide target").arg(i);
    entries << QStringLiteral("Wide target");
    return entries.join(QStringLiteral("; "));
}

} // namespace

// The shortest route between two articles, searched over graphs held in
// memory that count requests as the encyclopedia's API would, and over the
// sample encyclopedia's API.
class TestRouteSearch : public QObject
{
    Q_OBJECT

private slots:
    void routes_data();
    void routes();
    void shortestOnRandomGraphs_data();
    void shortestOnRandomGraphs();
    void boundsAndFailures_data();
    void boundsAndFailures();
    void realShape_data();
    void realShape();
    void timeBoundAnswersAndStopsAsking();
    void cancelledSearchNeverAnswers();
    void sampleEncyclopedia_data();
    void sampleEncyclopedia();
};

void TestRouteSearch::routes_data()
{
    QTest::addColumn<QString>("graph");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("listed");
    QTest::addColumn<Outcome>("outcome");
    // The one shortest route, when there is only one.
    QTest::addColumn<QStringList>("route");

    QTest::newRow("one click") << "A > B; B"
                               << "A"
                               << "B" << 500 << Outcome::Found << QStringList{"A", "B"};
    QTest::newRow("the start is the target") << "A > B"
                                             << "A"
                                             << "A" << 500 << Outcome::Found << QStringList{"A"};
    QTest::newRow("three clicks") << "A > B; B > C; C > T; T"
                                  << "A"
                                  << "T" << 500 << Outcome::Found
                                  << QStringList{"A", "B", "C", "T"};
    QTest::newRow("two shortest routes, either") << "A > B, C; B > D; C > D; D"
                                                 << "A"
                                                 << "D" << 500 << Outcome::Found << QStringList();
    QTest::newRow("a shortcut beside a longer way")
        << "A > B, C; B > E; E > F; F > T; C > T; T"
        << "A"
        << "T" << 500 << Outcome::Found << QStringList{"A", "C", "T"};
    QTest::newRow("nothing links to the target")
        << "A > B; B > A; T > A"
        << "A"
        << "T" << 500 << Outcome::Unreachable << QStringList();
    QTest::newRow("the start links nowhere") << "A; B > T; T"
                                             << "A"
                                             << "T" << 500 << Outcome::Unreachable << QStringList();
    QTest::newRow("a link to a redirect is one click to its article")
        << "A > USA; USA = United States; United States > T; T"
        << "A"
        << "T" << 500 << Outcome::Found << QStringList{"A", "United States", "T"};
    QTest::newRow("the target reached under a redirect to it")
        << "A > B; B > Tee; Tee = Target; Target"
        << "A"
        << "Target" << 500 << Outcome::Found << QStringList{"A", "B", "Target"};
    QTest::newRow("the start a redirect") << "S = A; A > T; T"
                                          << "S"
                                          << "T" << 500 << Outcome::Found << QStringList{"S", "T"};
    QTest::newRow("the start a redirect to the target")
        << "S = T; T > A"
        << "S"
        << "T" << 500 << Outcome::Found << QStringList{"S"};
    QTest::newRow("red links on the way")
        << "A > Nowhere, B; B > T; T"
        << "A"
        << "T" << 500 << Outcome::Found << QStringList{"A", "B", "T"};
    QTest::newRow("lists continued over requests")
        << "A > B, C, D, E, F; F > T; B > X, Y, Z; T"
        << "A"
        << "T" << 2 << Outcome::Found << QStringList{"A", "F", "T"};
    QTest::newRow("a redirect where the two sides meet, on the target's side")
        << redirectWhereTheSidesMeetOnTheTargetsSide() << "S"
        << "T" << 500 << Outcome::Found << QStringList{"S", "L59", "T"};
    QTest::newRow("a redirect where the two sides meet, on the start's side")
        << redirectWhereTheSidesMeetOnTheStartsSide() << "S"
        << "T" << 500 << Outcome::Found << QStringList{"S", "X", "T"};
}

void TestRouteSearch::routes()
{
    QFETCH(QString, graph);
    QFETCH(QString, start);
    QFETCH(QString, target);
    QFETCH(int, listed);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, route);

    MemoryLinkSource source(graph);
    source.setListedPerRequest(listed);
    const RouteSearch::Result result = search(source, start, target);
    QVERIFY2(result.outcome == outcome, qPrintable(describe(result)));
    QCOMPARE(source.requests(), result.requests);
    if (outcome == Outcome::Unreachable) {
        QCOMPARE(source.distance(start, target), -1);
        QVERIFY(result.route.isEmpty());
        return;
    }
    QCOMPARE(result.clicks(), source.distance(start, target));
    QCOMPARE(source.routeFault(result.route, start, target), QString());
    if (!route.isEmpty())
        QCOMPARE(result.route, route);
    if (start == target)
        QCOMPARE(result.requests, 0);
}

void TestRouteSearch::shortestOnRandomGraphs_data()
{
    QTest::addColumn<QString>("graph");
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("mostRequests");

    QTest::newRow("sparse, many redirects") << randomGraph(1, 40, 3, 25) << 500 << 0;
    QTest::newRow("sparse, lists of two a request") << randomGraph(2, 40, 3, 25) << 2 << 0;
    QTest::newRow("more links, few redirects") << randomGraph(3, 120, 6, 10) << 500 << 0;
    QTest::newRow("more than fifty titles a level") << randomGraph(4, 400, 12, 60) << 500 << 0;
    QTest::newRow("bounded: what is told is so") << randomGraph(5, 150, 4, 30) << 5 << 14;
    QTest::newRow("bounded, many titles a level") << randomGraph(6, 400, 12, 60) << 20 << 10;
}

// Whatever the graph, a route found is a route and none is shorter; no route
// is told only of pairs without one; and a bound is never more than the
// clicks that a route takes.
void TestRouteSearch::shortestOnRandomGraphs()
{
    QFETCH(QString, graph);
    QFETCH(int, listed);
    QFETCH(int, mostRequests);
    checkAgainstDistances(graph, listed, 7, 150, mostRequests);
}

void TestRouteSearch::boundsAndFailures_data()
{
    QTest::addColumn<QString>("graph");
    QTest::addColumn<int>("maxRequests");
    QTest::addColumn<int>("failing");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("moreThan");
    QTest::addColumn<int>("requests");
    // The clicks of the route told, -1 for none.
    QTest::addColumn<int>("clicks");

    // Each question of the chain is one request, a level deeper.
    QTest::newRow("the request bound: six levels")
        << chain(21) << 6 << 0 << Outcome::BeyondBound << 5 << 6 << -1;
    QTest::newRow("a request bound of one: the start's links")
        << chain(21) << 1 << 0 << Outcome::BeyondBound << 0 << 1 << -1;
    QTest::newRow("an error at the third request")
        << chain(21) << 40 << 3 << Outcome::Failed << 1 << 3 << -1;
    QTest::newRow("an error at once") << chain(21) << 40 << 1 << Outcome::Failed << -1 << 1 << -1;

    // The start's fifty links each lead to forty more, the first also to one
    // of the target's sixty linking pages: the start's level would take five
    // requests. Probing whether the start's links link to the target's
    // linking pages takes one, and finds the route; without it, only that
    // no route has one click is proved.
    QStringList hubs;
    QStringList entries;
    for (int i = 0; i < 50; ++i) {
        hubs << QStringLiteral("H%1").arg(i);
        QStringList ends;
        for (int j = 0; j < 40; ++j)
            ends << QStringLiteral("E%1-%2").arg(i).arg(j);
        if (i == 0)
            ends << QStringLiteral("L0");
        entries << hubs.last() + QStringLiteral(" > ") + ends.join(QStringLiteral(", "));
    }
    entries << QStringLiteral("S > ") + hubs.join(QStringLiteral(", "));
    for (int i = 0; i < 60; ++i)
        entries << QStringLiteral("L%1 > T").arg(i);
    const QString wide = entries.join(QStringLiteral("; ")) + QStringLiteral("; T");
    QTest::newRow("a level too wide for the requests left")
        << wide << 2 << 0 << Outcome::BeyondBound << 1 << 2 << -1;
    QTest::newRow("a level too wide, probed") << wide << 3 << 0 << Outcome::Found << -1 << 3 << 3;
}

void TestRouteSearch::boundsAndFailures()
{
    QFETCH(QString, graph);
    QFETCH(int, maxRequests);
    QFETCH(int, failing);
    QFETCH(Outcome, outcome);
    QFETCH(int, moreThan);
    QFETCH(int, requests);
    QFETCH(int, clicks);

    MemoryLinkSource source(graph);
    if (failing > 0)
        source.failRequest(failing, QStringLiteral("Database is locked"));
    const QString start =
        source.titles().contains("S") ? QStringLiteral("S") : QStringLiteral("P0");
    const QString target =
        source.titles().contains("T") ? QStringLiteral("T") : QStringLiteral("P20");
    const RouteSearch::Result result = search(source, start, target, {maxRequests, 10000});
    QVERIFY2(result.outcome == outcome, qPrintable(describe(result)));
    QCOMPARE(result.moreThanClicks, moreThan);
    QCOMPARE(result.requests, requests);
    QCOMPARE(source.requests(), requests);
    QCOMPARE(result.clicks(), clicks);
    if (clicks >= 0)
        QCOMPARE(source.routeFault(result.route, start, target), QString());
    QCOMPARE(result.error, outcome == Outcome::Failed ? "Database is locked" : QString());
}

void TestRouteSearch::realShape_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("maxRequests");
    QTest::addColumn<int>("failing");
    QTest::addColumn<Outcome>("outcome");
    // Found: the requests the search takes at most, far fewer than listing
    // what the case is about would.
    QTest::addColumn<int>("mostRequests");
    // The entries of a list that a request gives: few, so that lists are
    // long, or the API's own.
    QTest::addColumn<int>("listed");

    // Listing the hub's backlinks, through its redirects too, would take
    // some twenty requests; its thirty redirects, known from the race's
    // start, tell it before a request is spent on them.
    QTest::newRow("a hub target") << "Page 8"
                                  << "Hub" << 40 << 0 << Outcome::Found << 5 << 10;
    // Fifteen requests would list the start's own links: it is probed
    // instead, a part of them at a time.
    QTest::newRow("a list start") << "List"
                                  << "Page 203" << 40 << 0 << Outcome::Found << 10 << 10;
    QTest::newRow("a stub start") << "Stub"
                                  << "Page 42" << 40 << 0 << Outcome::Found << 12 << 10;
    // A request for each of its ten redirects would be ten.
    QTest::newRow("a hub reached only through its redirects")
        << "Page 12"
        << "Quiet hub" << 40 << 0 << Outcome::Found << 4 << 10;
    QTest::newRow("a route longer than the bound")
        << "Page 2"
        << "Far 9" << 8 << 0 << Outcome::BeyondBound << 0 << 10;
    // The names of the hundred and twenty pages linking to the target are
    // read from the target's own list again, in one request where asking
    // for them takes three.
    QTest::newRow("a target linked from many, four clicks away")
        << "Wide start"
        << "Wide target" << 40 << 0 << Outcome::Found << 16 << 500;
    QTest::newRow("an error midway") << "Page 8"
                                     << "Page 203" << 40 << 3 << Outcome::Failed << 0 << 10;
}

// On a graph of the real encyclopedia's shape, every answer is what a plain
// breadth-first search tells, in few requests: a well-linked target's
// backlinks are never listed, nor are the redirects to it asked one by one.
void TestRouteSearch::realShape()
{
    QFETCH(QString, start);
    QFETCH(QString, target);
    QFETCH(int, maxRequests);
    QFETCH(int, failing);
    QFETCH(Outcome, outcome);
    QFETCH(int, mostRequests);
    QFETCH(int, listed);

    MemoryLinkSource source(shapedGraph());
    source.setListedPerRequest(listed);
    if (failing > 0)
        source.failRequest(failing, QStringLiteral("Database is locked"));
    // The two ends as the game knows them from the race's start: the start an
    // article, and the target's names.
    const RouteSearch::Result result =
        search(source, start, target, {maxRequests, 10000}, {true, source.redirectsTo(target)});
    const int distance = source.distance(start, target);
    const QString what = describe(result) + QStringLiteral("; distance %1").arg(distance);
    QVERIFY2(result.outcome == outcome, qPrintable(what));
    QVERIFY(distance > 0);
    QCOMPARE(source.requests(), result.requests);
    QVERIFY2(result.requests <= maxRequests, qPrintable(what));
    if (outcome == Outcome::Found) {
        QCOMPARE(result.clicks(), distance);
        QCOMPARE(source.routeFault(result.route, start, target), QString());
        QVERIFY2(result.requests <= mostRequests, qPrintable(what));
        return;
    }
    QVERIFY2(result.moreThanClicks < distance, qPrintable(what));
    QCOMPARE(result.error, outcome == Outcome::Failed ? "Database is locked" : QString());
}

// At the deadline the search answers with what it has proved, and sends
// nothing more.
void TestRouteSearch::timeBoundAnswersAndStopsAsking()
{
    MemoryLinkSource source(chain(41));
    source.setRequestMs(40);
    const RouteSearch::Result result = search(source, "P0", "P40", {40, 300});
    QVERIFY2(result.outcome == Outcome::BeyondBound, qPrintable(describe(result)));
    QVERIFY(result.elapsedMs >= 300);
    QVERIFY2(result.requests < 40, qPrintable(describe(result)));
    QVERIFY(result.moreThanClicks >= 0);
    QCOMPARE(result.moreThanClicks, result.requests - 2);
    QTest::qWait(200);
    QCOMPARE(source.requests(), result.requests);
}

void TestRouteSearch::cancelledSearchNeverAnswers()
{
    MemoryLinkSource source(chain(41));
    source.setRequestMs(20);
    bool answered = false;
    const Cancel cancel = RouteSearch::find(
        source, "P0", "P40", {}, [&answered](const RouteSearch::Result &) { answered = true; });
    QTRY_VERIFY(source.requests() >= 2);
    cancel();
    const int sent = source.requests();
    QTest::qWait(200);
    QVERIFY(!answered);
    QCOMPARE(source.requests(), sent);
    // Cancelling what has answered does nothing.
    cancel();
}

void TestRouteSearch::sampleEncyclopedia_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("target");

    QTest::newRow("across the sample") << "Cat"
                                       << "Whale";
    QTest::newRow("to a page reached through a redirect") << "North America"
                                                          << "Wheat";
    QTest::newRow("from a redirect") << "USA"
                                     << "Seine";
    QTest::newRow("to a page of no article") << "Tea"
                                             << "Mercury (planet)";
    QTest::newRow("to a page nothing links to") << "Coffee"
                                                << "Bank";
}

// The same through the encyclopedia's API, served by the sample: the
// route is a route of its pages, as short as any, and the requests counted
// are the requests sent.
void TestRouteSearch::sampleEncyclopedia()
{
    QFETCH(QString, start);
    QFETCH(QString, target);

    SampleEncyclopedia encyclopedia;
    QVERIFY(encyclopedia.listen());
    WikiApi api(WikiApi::apiUrlFor(encyclopedia.articleBaseUrl()),
                WikiApi::userAgentFor(QStringLiteral("http://test.example")));
    WikiLinkSource source(api);
    const RouteSearch::Result result = search(source, start, target);
    const LinkGraph &graph = encyclopedia.linkGraph();
    const int distance = sampleDistance(graph, start, target);
    QVERIFY2(result.outcome == (distance < 0 ? Outcome::Unreachable : Outcome::Found),
             qPrintable(describe(result)));
    QCOMPARE(result.requests, api.requestsSent());
    if (distance < 0)
        return;
    QCOMPARE(result.clicks(), distance);
    QCOMPARE(result.route.front(), start);
    QCOMPARE(result.route.back(), target);
    for (qsizetype i = 0; i + 1 < result.route.size(); ++i) {
        const qint32 from = graph.find(result.route.at(i));
        const qint32 to = graph.find(result.route.at(i + 1));
        QVERIFY(from >= 0 && to >= 0);
        QVERIFY2(graph.linksToArticle(graph.articleOf(from), graph.articleOf(to)),
                 qPrintable(result.route.join(QStringLiteral(" > "))));
    }
}

QTEST_GUILESS_MAIN(TestRouteSearch)
#include "tst_routesearch.moc"
