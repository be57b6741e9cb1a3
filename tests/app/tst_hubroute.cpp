/*
 * Plays a race between two copies over a generated link graph and checks the shortest route they
 * report against the graph itself. The test picks the page with the most incoming links as the
 * target, lets one copy open it at once, and then reads the route from both logs and both results
 * pages. The graph gives the true number of clicks, and the encyclopedia's record of API requests
 * shows how the copies found it.
 */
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
#include <QUrlQuery>

#include <vector>

namespace {

constexpr int PageTimeoutMs = 30000;
constexpr int Pages = 20000;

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
    // Finds the page with the most links to it; on a tie the lowest number stays.
    qint32 hub = 0;
    for (qint32 page = 0; page < Pages; ++page) {
        if (graph.linksHere(page).size() > graph.linksHere(hub).size())
            hub = page;
    }
    const QString target = graph.title(hub);
    // More than 1000 of the 20000 pages must link to the target, or the test would not show that
    // listing them is avoided.
    QVERIFY(qsizetype(graph.linksHere(hub).size()) > Pages / 20);

    const QString base = encyclopedia.articleBaseUrl();
    GameCopy alice(server.host(), server.port(), base, QStringLiteral("Alice"));
    GameCopy bob(server.host(), server.port(), base, QStringLiteral("Bob"));
    QTRY_VERIFY(alice.lobbyConnected() && bob.lobbyConnected());
    QVERIFY(startRace(alice, bob, target, PageTimeoutMs));
    // The session holds the start as it stands in an address, while the graph knows plain titles:
    // "A_%28b%29" becomes "A (b)".
    const QString start =
        QUrl::fromPercentEncoding(alice.windows->game.session().StartArticle().toUtf8())
            .replace(QLatin1Char('_'), QLatin1Char(' '));
    const qint32 startPage = graph.find(start);
    QVERIFY2(startPage >= 0, qPrintable(start));
    const int clicks = graph.clicksFrom(startPage, hub)[hub];
    // With two clicks or more there is at least one page between start and target, so the copies
    // have a real route to find.
    QVERIFY(clicks >= 2);

    // Bob wins by going straight to the target, which takes spaces as underscores in its address.
    bob.gameControl<BrowserView>(QStringLiteral("brws"))
        ->navigate(
            encyclopedia.articleUrl(QString(target).replace(QLatin1Char(' '), QLatin1Char('_')))
                .toString());
    // The titles are escaped because they may hold characters that mean something in a pattern.
    // The middle is left open, since several routes can be equally short; the number of clicks is
    // captured and compared.
    const QRegularExpression shortestLine(
        QLatin1Char('^')
        + QRegularExpression::escape(QStringLiteral("> Shortest route: ") + start
                                     + QStringLiteral(" \u2192 "))
        + QStringLiteral(".*") + QRegularExpression::escape(target)
        + QStringLiteral(" \\((\\d+) clicks\\)$"));
    for (GameCopy *copy : {&alice, &bob}) {
        QTRY_VERIFY_WITH_TIMEOUT(!copy->shortestRouteLine().isEmpty(), PageTimeoutMs);
        const QRegularExpressionMatch match = shortestLine.match(copy->shortestRouteLine());
        QVERIFY2(match.hasMatch(), qPrintable(copy->shortestRouteLine()));
        QCOMPARE(match.captured(1).toInt(), clicks);

        auto *page = copy->gameControl<BrowserView>(QStringLiteral("brws"))->page();
        QJsonObject shown;
        // The page draws the route after the log has it, so it is read again until it is there.
        // The assignment inside the condition keeps the last reading for the checks below.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(shown = shownResults(page)).value("shortest").toArray().isEmpty(), PageTimeoutMs);
        const QStringList stations = shown.value("shortest")
                                         .toArray()
                                         .first()
                                         .toObject()
                                         .value("stations")
                                         .toVariant()
                                         .toStringList();
        // The stations include both ends, so 3 clicks make 4 stations.
        QCOMPARE(stations.size(), clicks + 1);
        QCOMPARE(stations.first(), start);
        QCOMPARE(stations.last(), target);
        // Checks that each step is a real link in the graph, because the right length and the
        // right ends alone would not prove the route. Both stations are resolved to their articles
        // first.
        for (qsizetype i = 0; i + 1 < stations.size(); ++i)
            QVERIFY2(graph.linksToArticle(graph.articleOf(graph.find(stations.at(i))),
                                          graph.articleOf(graph.find(stations.at(i + 1)))),
                     qPrintable(stations.join(QStringLiteral(" > "))));
    }

    // The target's names were asked once by each copy, at the race's start;
    // none of the pages linking to it were listed.
    int namesAsked = 0;
    // Looks just at requests that name the target. None of them may ask for linkshere, either as a
    // property or as a generator, and those for its redirects are counted: one from each copy
    // makes 2.
    for (const QByteArray &request : encyclopedia.apiRequests()) {
        const QUrlQuery query(QUrl::fromEncoded(request));
        if (query.queryItemValue(QStringLiteral("titles"), QUrl::FullyDecoded) != target)
            continue;
        const QString prop = query.queryItemValue(QStringLiteral("prop"));
        const QString generator = query.queryItemValue(QStringLiteral("generator"));
        QVERIFY2(prop != u"linkshere" && generator != u"linkshere", request.constData());
        namesAsked += prop == u"redirects" ? 1 : 0;
    }
    QCOMPARE(namesAsked, 2);
}

QTEST_MAIN(TestHubRoute)
#include "tst_hubroute.moc"
