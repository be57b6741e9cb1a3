/*
 * Runs the route check over small link graphs and compares the steps it asks about, the questions
 * it groups them into, the gaps it reports and the number of requests it spends. The first two are
 * plain calls on lists of titles. The whole check answers through a callback, so a helper starts
 * it, spins an event loop until the answer arrives and hands back the gaps as short strings that
 * the tables can spell out. Graphs in memory give exact request counts and failures on demand,
 * while the sample encyclopedia puts the real API client between the check and its pages.
 */
#include "memorylinksource.h"

#include "encyclopedia/routecheck.h"
#include "encyclopedia/wikiapi.h"
#include "tools/sampleencyclopedia/linkgraph.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QEventLoop>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

// Reached only when no answer comes, since the answer itself ends the loop sooner.
constexpr int AnswerTimeoutMs = 30000;

// "index:from>to", as the tables write steps.
QStringList describe(const QList<RouteCheck::Step> &steps)
{
    QStringList lines;
    for (const RouteCheck::Step &step : steps)
        lines << QStringLiteral("%1:%2>%3").arg(step.index).arg(step.from, step.to);
    return lines;
}

// Each route's gaps, described, and the error; each route's list is empty
// of gaps on an error.
struct Checked
{
    // One list for each route, in the order of the routes asked. A route without gaps still has
    // its own empty list.
    QList<QStringList> gaps;
    QString error;
    // Stays 0 when the time runs out and passes 1 when the callback is called again, so comparing
    // it with 1 catches both.
    int answers = 0;
};

// Runs the event loop until the check answers; no answer counts as none.
// The redirects to some articles, known before the check.
using KnownRedirects = QHash<QString, QStringList>;

Checked check(LinkSource &source, const QList<QStringList> &routes,
              const QHash<QString, QStringList> &knownRedirects = {})
{
    // Shared with the callback, which may still be held by the check after a timeout has made this
    // function return. The loop is held by a QPointer for the same reason: it is null once the
    // loop is gone.
    auto checked = std::make_shared<Checked>();
    QEventLoop loop;
    QTimer::singleShot(AnswerTimeoutMs, &loop, &QEventLoop::quit);
    RouteCheck::check(
        source, routes,
        [checked, loop = QPointer(&loop)](const QList<QList<RouteCheck::Step>> &gaps,
                                          const QString &error) {
            for (const QList<RouteCheck::Step> &route : gaps)
                checked->gaps << describe(route);
            checked->error = error;
            // Counted before the loop is told to quit, and also when the loop no longer exists.
            ++checked->answers;
            if (loop)
                loop->quit();
        },
        knownRedirects);
    loop.exec();
    // A second answer already queued behind the first is delivered here, and so is counted before
    // the result is copied out.
    QCoreApplication::processEvents();
    return *checked;
}

// Routes are parted by "/" and titles by ",": "A, B / C" gives {A, B} and {C}. Titles are trimmed,
// so spaces around the separators don't matter.
QList<QStringList> routesOf(const QString &text)
{
    QList<QStringList> routes;
    for (const QString &route : text.split(u'/', Qt::SkipEmptyParts)) {
        QStringList titles;
        for (const QString &title : route.split(u',', Qt::SkipEmptyParts))
            titles << title.trimmed();
        routes << titles;
    }
    return routes;
}

// Numbered from 0, so pages("A", 41) runs from A0 to A40: a route of forty steps, each to a new
// page.
QStringList pages(const QString &prefix, int count)
{
    QStringList titles;
    for (int i = 0; i < count; ++i)
        titles << prefix + QString::number(i);
    return titles;
}

} // namespace

// The check of the players' routes: which steps need the encyclopedia, how
// they are asked in few requests, and the gaps told, over graphs held in
// memory and over the sample encyclopedia's API.
class TestRouteCheck : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for every row added by the slot of the same name ending in _data.
    // The cancelling test has no such table and runs once.
    void stepsToAsk_data();
    void stepsToAsk();
    void questionsCoverEveryStep_data();
    void questionsCoverEveryStep();
    void gaps_data();
    void gaps();
    void cancelledCheckNeverAnswers();
    void sampleEncyclopedia_data();
    void sampleEncyclopedia();
};

// A step's index is the position in the route of the title it leaves, counted with the steps that
// are not asked. In A, B, A, C the step back from B to A needs no question, as A was already
// reached, so the second step asked is "2:A>C".
void TestRouteCheck::stepsToAsk_data()
{
    QTest::addColumn<QStringList>("route");
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("no route") << QStringList() << QStringList();
    QTest::newRow("the start alone") << QStringList{"A"} << QStringList();
    QTest::newRow("links all the way")
        << QStringList{"A", "B", "C"} << QStringList{"0:A>B", "1:B>C"};
    QTest::newRow("back, then another link")
        << QStringList{"A", "B", "A", "C"} << QStringList{"0:A>B", "2:A>C"};
    QTest::newRow("back and forward again")
        << QStringList{"A", "B", "C", "B", "C", "D"} << QStringList{"0:A>B", "1:B>C", "4:C>D"};
    QTest::newRow("back several pages at once") << QStringList{"A", "B", "C", "D", "A", "E"}
                                                << QStringList{"0:A>B", "1:B>C", "2:C>D", "4:A>E"};
    QTest::newRow("the same page again") << QStringList{"A", "A", "B"} << QStringList{"1:A>B"};
    // Titles are compared as they are written here: the step from a redirect to its article is
    // asked like any other, and the source's answer settles it.
    QTest::newRow("a redirect's title, then its article's")
        << QStringList{"A", "USA", "United States", "B"}
        << QStringList{"0:A>USA", "1:USA>United States", "2:United States>B"};
    QTest::newRow("the same step twice, after going back")
        << QStringList{"A", "B", "A", "B"} << QStringList{"0:A>B"};
}

void TestRouteCheck::stepsToAsk()
{
    QFETCH(QStringList, route);
    QFETCH(QStringList, steps);
    QCOMPARE(describe(RouteCheck::stepsToAsk(route)), steps);
}

void TestRouteCheck::questionsCoverEveryStep_data()
{
    QTest::addColumn<QList<QStringList>>("routes");
    QTest::addColumn<int>("questions");

    QTest::newRow("one route of three steps") << routesOf("A, B, C, D") << 1;
    // A hundred and twenty different froms, at most fifty in a question, need three.
    QTest::newRow("three routes of forty steps, none shared")
        << QList<QStringList>{pages("A", 41), pages("B", 41), pages("C", 41)} << 3;
    // Fifty-one pages make fifty steps, which just fill one question; one page more makes the
    // fifty-first from, which needs a second.
    QTest::newRow("fifty froms, fifty tos: one question")
        << QList<QStringList>{pages("A", 51)} << 1;
    QTest::newRow("fifty-one froms: two questions") << QList<QStringList>{pages("A", 52)} << 2;
    // Every route goes from its own page to the same ten, back to its page
    // each time: one from with ten tos a route.
    QList<QStringList> hub;
    // The route reads Start 0, Shared 0, Start 0, Shared 1 and so on. The steps back to the start
    // drop out, which leaves 12 froms and 10 tos for 120 steps.
    for (int route = 0; route < 12; ++route) {
        QStringList titles;
        for (const QString &page : pages(QStringLiteral("Shared "), 10))
            titles << QStringLiteral("Start %1").arg(route) << page;
        hub << titles;
    }
    QTest::newRow("many froms, the same tos") << hub << 1;
    // The limit on tos splits the question here: 120 tos of a single from go as 50, 50 and 20.
    QTest::newRow("one from with more than fifty tos") << QList<QStringList>{[] {
        QStringList titles;
        for (const QString &page : pages(QStringLiteral("T"), 120))
            titles << QStringLiteral("Hub") << page;
        return titles;
    }()} << 3;
}

// Every step asked is in a question whose froms and tos hold it, each
// question is one request's worth, and they are as few as the tables say.
void TestRouteCheck::questionsCoverEveryStep()
{
    QFETCH(QList<QStringList>, routes);
    QFETCH(int, questions);

    QList<RouteCheck::Step> steps;
    for (const QStringList &route : routes)
        steps += RouteCheck::stepsToAsk(route);
    const QList<RouteCheck::Question> asked = RouteCheck::questions(steps);
    QCOMPARE(asked.size(), questions);
    for (const RouteCheck::Question &question : asked) {
        QVERIFY(!question.froms.isEmpty() && question.froms.size() <= 50);
        QVERIFY(!question.tos.isEmpty() && question.tos.size() <= 50);
    }
    // A question pairs all its froms with all its tos, so it may hold pairs that no route takes.
    // What matters is that each step has both its ends in the same question.
    for (const RouteCheck::Step &step : steps) {
        const bool covered = std::any_of(asked.begin(), asked.end(), [&step](const auto &question) {
            return question.froms.contains(step.from) && question.tos.contains(step.to);
        });
        QVERIFY2(covered, qPrintable(step.from + u'>' + step.to));
    }
}

// The request counts follow the rounds of the check: one for the links themselves, one for the
// redirects to pages that no link was found to, and one for links to those redirects. In the gaps,
// {{}} is a single route without any, while an error expects a list with no routes at all.
void TestRouteCheck::gaps_data()
{
    QTest::addColumn<QString>("graph");
    QTest::addColumn<QList<QStringList>>("routes");
    QTest::addColumn<int>("failing");
    QTest::addColumn<QList<QStringList>>("gaps");
    QTest::addColumn<int>("requests");
    // The target's, known from the race's start.
    QTest::addColumn<KnownRedirects>("known");

    // A links to United States only through USA, and F links to USA too. B links to neither, and
    // Nowhere is linked but never described.
    const QString graph = "A > B, C, USA, Nowhere; B > D; C > A; USA = United States; "
                          "United States > E; D; E > A; F > USA";
    QTest::newRow("links all the way")
        << graph << routesOf("A, B, D") << 0 << QList<QStringList>{{}} << 1 << KnownRedirects();
    QTest::newRow("back and forward, then a link")
        << graph << routesOf("A, B, D, B, A, B, D, B, A, C") << 0 << QList<QStringList>{{}} << 1
        << KnownRedirects();
    QTest::newRow("a jump") << graph << routesOf("A, B, E, A") << 0 << QList<QStringList>{{"1:B>E"}}
                            << 2 << KnownRedirects();
    QTest::newRow("a redirect's title, then its article's")
        << graph << routesOf("A, USA, United States, E") << 0 << QList<QStringList>{{}} << 1
        << KnownRedirects();
    // The first request finds no link from A to United States, the second finds its redirect USA,
    // and the third finds that A links to USA. With the redirects known beforehand, as in the next
    // row, the second is saved.
    QTest::newRow("a link to a redirect shown as its article")
        << graph << routesOf("A, United States, E") << 0 << QList<QStringList>{{}} << 3
        << KnownRedirects();
    QTest::newRow("a link to a redirect shown as its article, its names known")
        << graph << routesOf("A, United States, E") << 0 << QList<QStringList>{{}} << 2
        << KnownRedirects{{"United States", {"USA"}}};
    // An empty list of known redirects differs from no entry: E is then known to have no other
    // names, so the gap stands after the first request.
    QTest::newRow("a jump to a page known to have no other names")
        << graph << routesOf("A, B, E, A") << 0 << QList<QStringList>{{"1:B>E"}} << 1
        << KnownRedirects{{"E", {}}};
    QTest::newRow("a red link") << graph << routesOf("A, Nowhere") << 0 << QList<QStringList>{{}}
                                << 1 << KnownRedirects();
    QTest::newRow("a redirect's article is no link of another page")
        << graph << routesOf("B, United States") << 0 << QList<QStringList>{{"0:B>United States"}}
        << 3 << KnownRedirects();
    // Both missing steps share the second request, and indexes start anew in each route. Neither E
    // nor A has a redirect, so there is no third.
    QTest::newRow("several routes, gaps told for each")
        << graph << routesOf("A, B, D / C, A, E / F, USA, United States, A, C") << 0
        << QList<QStringList>{{}, {"1:A>E"}, {"2:United States>A"}} << 2 << KnownRedirects();
    QList<QStringList> many{pages("A", 41), pages("B", 41), pages("C", 41)};
    QString chains;
    for (const QStringList &route : many) {
        for (qsizetype i = 0; i + 1 < route.size(); ++i)
            chains += route.at(i) + QStringLiteral(" > ") + route.at(i + 1) + u';';
    }
    QTest::newRow("a hundred and twenty steps in three requests")
        << chains << many << 0 << QList<QStringList>{{}, {}, {}} << 3 << KnownRedirects();
    QTest::newRow("an error: no gaps told") << graph << routesOf("A, B, E / A, C") << 1
                                            << QList<QStringList>() << 1 << KnownRedirects();
    // The first request has already shown that B doesn't link to E, but a redirect might still
    // explain the step, so nothing is told when the second fails.
    QTest::newRow("an error asking again: no gaps told")
        << graph << routesOf("A, B, E") << 2 << QList<QStringList>() << 2 << KnownRedirects();
}

void TestRouteCheck::gaps()
{
    QFETCH(QString, graph);
    QFETCH(QList<QStringList>, routes);
    QFETCH(int, failing);
    QFETCH(QList<QStringList>, gaps);
    QFETCH(int, requests);
    // The alias is needed in the macro, which would take the comma in QHash<QString, QStringList>
    // as the start of another argument.
    QFETCH(KnownRedirects, known);

    MemoryLinkSource source(graph);
    // Requests are counted from 1, so 0 in the table means that none fails.
    if (failing > 0)
        source.failRequest(failing, QStringLiteral("Database is locked"));
    const Checked checked = check(source, routes, known);
    QCOMPARE(checked.answers, 1);
    QCOMPARE(checked.error, failing > 0 ? "Database is locked" : QString());
    QCOMPARE(checked.gaps, gaps);
    QCOMPARE(source.requests(), requests);
}

// The step from A to D has no link and would lead to a second request for D's redirects.
// Cancelling while the first is under way must stop both that request and the answer.
void TestRouteCheck::cancelledCheckNeverAnswers()
{
    MemoryLinkSource source("A > B; B > C");
    source.setRequestMs(50);
    bool answered = false;
    const Cancel cancel = RouteCheck::check(
        source, routesOf("A, B, C, A, D"),
        [&answered](const QList<QList<RouteCheck::Step>> &, const QString &) { answered = true; });
    QTRY_COMPARE(source.requests(), 1);
    cancel();
    // Several times the 50 ms of a request, so that a late answer or another request would have
    // time to show.
    QTest::qWait(300);
    QVERIFY(!answered);
    QCOMPARE(source.requests(), 1);
}

void TestRouteCheck::sampleEncyclopedia_data()
{
    QTest::addColumn<QStringList>("route");
    QTest::addColumn<int>("gaps");

    QTest::newRow("links, back, a link")
        << QStringList{"Coffee", "Milk", "Cow", "Milk", "Cheese"} << 0;
    QTest::newRow("a redirect's title, then its article's")
        << QStringList{"North America", "USA", "United States", "Wheat"} << 0;
    // Four steps but three gaps: the one from Cat to Coffee goes back to the start of the route.
    QTest::newRow("jumps") << QStringList{"Coffee", "Whale", "Cat", "Coffee", "Bank"} << 3;
    QTest::newRow("a red link") << QStringList{"Café", "Mercury", "Mercury (planet)"} << 1;
}

// Through the API as the sample encyclopedia serves it, the gaps are the
// steps that its pages do not link, as its graph holds them.
void TestRouteCheck::sampleEncyclopedia()
{
    QFETCH(QStringList, route);
    QFETCH(int, gaps);

    SampleEncyclopedia encyclopedia;
    // Comes before the client is made, which takes its address from the running server.
    QVERIFY(encyclopedia.listen());
    WikiApi api(WikiApi::apiUrlFor(encyclopedia.articleBaseUrl()),
                WikiApi::userAgentFor(QStringLiteral("http://test.example")));
    WikiLinkSource source(api);
    const Checked checked = check(source, {route});
    QCOMPARE(checked.error, QString());
    QCOMPARE(checked.answers, 1);

    const LinkGraph &graph = encyclopedia.linkGraph();
    const auto article = [&graph](const QString &title) {
        // A title that isn't found keeps its negative number, as only a page of the graph can be
        // followed to its article.
        const qint32 page = graph.find(title);
        return page >= 0 ? graph.articleOf(page) : page;
    };
    QStringList expected;
    QSet<QString> reached;
    for (qsizetype i = 0; i + 1 < route.size(); ++i) {
        // Added before the step is judged, so that a step from a page to itself counts as reached.
        reached << route.at(i);
        const QString to = route.at(i + 1);
        // The next title is looked up without following a redirect: going from USA to United
        // States is no gap, but the way from an article to its redirect's title isn't excused by
        // this comparison.
        bool linked = reached.contains(to) || article(route.at(i)) == graph.find(to);
        // Links are read from the article behind the title, and both ends are compared as
        // articles, so a link to a redirect counts as one to its article.
        for (const qint32 link : graph.links(article(route.at(i))))
            linked = linked || article(graph.title(link)) == article(to);
        if (!linked)
            expected << QStringLiteral("%1:%2>%3").arg(i).arg(route.at(i), to);
    }
    // Checks the table against the sample's own graph first, so a change in the sample's pages
    // shows up here and not as a fault of the check.
    QCOMPARE(expected.size(), gaps);
    QCOMPARE(checked.gaps, QList<QStringList>{expected});
}

// Makes a QCoreApplication, which the event loops need, without any GUI. The .moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRouteCheck)
#include "tst_routecheck.moc"
