#include "game/browserview.h"
#include "tests/support/gamecopy.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/resultspage.h"
#include "tools/sampleencyclopedia/graphgenerator.h"
#include "tools/sampleencyclopedia/linkgraph.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <vector>

namespace {

constexpr int PageTimeoutMs = 30000;
constexpr int Pages = 20000;

qint32 articleOf(const LinkGraph &graph, qint32 page)
{
    return graph.has(page, LinkGraph::Redirect) ? graph.links(page).front() : page;
}

// Clicks from one article to another, a link to a redirect one to its
// article: a plain breadth-first search over the graph.
int distance(const LinkGraph &graph, qint32 start, qint32 target)
{
    std::vector<int> clicks(graph.pageCount(), -1);
    std::vector<qint32> level{articleOf(graph, start)};
    clicks[level.front()] = 0;
    for (int depth = 1; !level.empty() && clicks[target] < 0; ++depth) {
        std::vector<qint32> next;
        for (const qint32 page : level) {
            for (const qint32 link : graph.links(page)) {
                const qint32 article = articleOf(graph, link);
                if (clicks[article] < 0) {
                    clicks[article] = depth;
                    next.push_back(article);
                }
            }
        }
        level = std::move(next);
    }
    return clicks[target];
}

bool linked(const LinkGraph &graph, qint32 from, qint32 to)
{
    for (const qint32 link : graph.links(articleOf(graph, from))) {
        if (articleOf(graph, link) == articleOf(graph, to))
            return true;
    }
    return false;
}

} // namespace

// A whole game of two copies on a real IRC server, over a generated
// encyclopedia of the real one's shape, whose target is its most linked
// page, with redirects to it: once the race is won, the results tell the
// true shortest route from the start, found without listing the thousands
// of pages that link to the target.
class TestHubRoute : public QObject
{
    Q_OBJECT

private slots:
    void resultsShowTheShortestRouteToAWellLinkedTarget();
};

void TestHubRoute::resultsShowTheShortestRouteToAWellLinkedTarget()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    SampleEncyclopedia encyclopedia(7);
    encyclopedia.generateGraph(Pages, 85, 7, GraphGenerator::Shape::Real);
    QVERIFY(encyclopedia.listen());
    const LinkGraph &graph = encyclopedia.linkGraph();
    qint32 hub = 0;
    for (qint32 page = 0; page < Pages; ++page) {
        if (graph.linksHere(page).size() > graph.linksHere(hub).size())
            hub = page;
    }
    const QString target = graph.title(hub);
    QVERIFY(qsizetype(graph.linksHere(hub).size()) > Pages / 20);

    const QString base = encyclopedia.articleBaseUrl();
    GameCopy alice(server.host(), server.port(), base, QStringLiteral("Alice"));
    GameCopy bob(server.host(), server.port(), base, QStringLiteral("Bob"));
    QTRY_VERIFY(alice.lobbyConnected() && bob.lobbyConnected());
    QVERIFY(startRace(alice, bob, target, PageTimeoutMs));
    const QString start = QUrl::fromPercentEncoding(alice.windows->game.session().StartArticle().toUtf8())
                              .replace(QLatin1Char('_'), QLatin1Char(' '));
    const qint32 startPage = graph.find(start);
    QVERIFY2(startPage >= 0, qPrintable(start));
    const int clicks = distance(graph, startPage, hub);
    QVERIFY(clicks >= 2);

    bob.gameControl<BrowserView>(QStringLiteral("brws"))
        ->navigate(encyclopedia.articleUrl(QString(target).replace(QLatin1Char(' '), QLatin1Char('_')))
                       .toString());
    const QRegularExpression shortestLine(
        QLatin1Char('^')
        + QRegularExpression::escape(QStringLiteral("> Shortest route: ") + start
                                     + QStringLiteral(" \u2192 "))
        + QStringLiteral(".*") + QRegularExpression::escape(target)
        + QStringLiteral(" \\((\\d+) clicks\\)$"));
    for (GameCopy *copy : {&alice, &bob}) {
        QTRY_VERIFY_WITH_TIMEOUT(copy->gameLog().contains(QStringLiteral("> Shortest route: ")),
                                 PageTimeoutMs);
        const QStringList lines = copy->gameLog().split(QLatin1Char('\n'));
        const auto found = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
            return line.startsWith(QStringLiteral("> Shortest route: "));
        });
        const QRegularExpressionMatch match = shortestLine.match(*found);
        QVERIFY2(match.hasMatch(), qPrintable(*found));
        QCOMPARE(match.captured(1).toInt(), clicks);

        auto *page = copy->gameControl<BrowserView>(QStringLiteral("brws"))->page();
        QJsonObject shown;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(shown = shownResults(page)).value("shortest").toArray().isEmpty(), PageTimeoutMs);
        const QStringList stations = shown.value("shortest")
                                         .toArray()
                                         .first()
                                         .toObject()
                                         .value("stations")
                                         .toVariant()
                                         .toStringList();
        QCOMPARE(stations.size(), clicks + 1);
        QCOMPARE(stations.first(), start);
        QCOMPARE(stations.last(), target);
        for (qsizetype i = 0; i + 1 < stations.size(); ++i)
            QVERIFY2(linked(graph, graph.find(stations.at(i)), graph.find(stations.at(i + 1))),
                     qPrintable(stations.join(QStringLiteral(" > "))));
    }
}

QTEST_MAIN(TestHubRoute)
#include "tst_hubroute.moc"
