/*
 * Checks how a starting article is picked: drawn pages are filtered and ordered into candidates,
 * the first candidate that does not link to the target is chosen, and then the whole draw is run
 * through the API. The first two steps are static calls fed from data tables, so they need no
 * server. The last two tests go through a WikiApi and wait until the callback has filled an
 * optional, which tells an empty title apart from no answer yet.
 */
#include "encyclopedia/startdraw.h"
#include "encyclopedia/wikiapi.h"
#include "encyclopedia/wikiqueries.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QTest>

using Pages = QList<WikiAnswers::RandomPage>;
using PageLists = QHash<QString, QStringList>;

namespace {

// An upper bound for one wait, not a delay: qWaitFor returns as soon as its condition holds.
constexpr int AnswerTimeoutMs = 20000;

WikiAnswers::RandomPage article(const QString &title, qint64 length, bool disambiguation = false)
{
    return {title, length, disambiguation};
}

} // namespace

// The host's draw of the article where every player starts.
class TestStartDraw : public QObject
{
    Q_OBJECT

private slots:
    void candidates_data();
    void candidates();
    void choose_data();
    void choose();
    void drawnFromTheSampleEncyclopedia();
    void noEncyclopediaNoStart();
};

void TestStartDraw::candidates_data()
{
    QTest::addColumn<Pages>("pages");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("long articles in the order drawn")
        << Pages{article("Troy", 5000), article("Homer", 1000), article("Ithaca", 9000)} << "Iliad"
        << QStringList{"Troy", "Homer", "Ithaca"};
    QTest::newRow("disambiguation pages and the target left out")
        << Pages{article("Mercury", 4000, true), article("Iliad", 8000), article("Troy", 5000)}
        << "Iliad" << QStringList{"Troy"};
    // Troy and Homer keep the order drawn, then the stubs follow by length, 900 before 120. Since
    // the first row treats 1000 as long, the limit lies above 900 and at 1000 at most.
    QTest::newRow("stubs after every long article, the longest first")
        << Pages{article("Stub", 120), article("Troy", 5000), article("Longer stub", 900),
                 article("Homer", 2000)}
        << "Iliad" << QStringList{"Troy", "Homer", "Longer stub", "Stub"};
    QTest::newRow("a title drawn twice is asked once")
        << Pages{article("Troy", 5000), article("Troy", 5000)} << "Iliad" << QStringList{"Troy"};
    // A length of 5000 is enough for a long article, so only the missing title can drop this page.
    QTest::newRow("an answer without titles")
        << Pages{article(QString(), 5000)} << "Iliad" << QStringList{};
    QTest::newRow("nothing drawn") << Pages{} << "Iliad" << QStringList{};
}

void TestStartDraw::candidates()
{
    QFETCH(Pages, pages);
    QFETCH(QString, target);
    QFETCH(QStringList, expected);
    QCOMPARE(StartDraw::candidates(pages, target), expected);
}

void TestStartDraw::choose_data()
{
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<PageLists>("linksToTarget");
    QTest::addColumn<QString>("expected");

    // Troy is passed over because its list holds the target. Homer is taken, and Ithaca, which
    // would do as well, comes too late.
    QTest::newRow("the first that does not link to the target")
        << QStringList{"Troy", "Homer", "Ithaca"}
        << PageLists{{"Troy", {"Iliad"}}, {"Homer", {}}, {"Ithaca", {}}} << "Homer";
    // Homer has no key in the hash, and that counts the same as an empty list.
    QTest::newRow("a candidate the answer does not speak of links nowhere")
        << QStringList{"Troy", "Homer"} << PageLists{{"Troy", {"Iliad"}}} << "Homer";
    // An empty title is how choose says that nothing fits, whether all candidates were passed over
    // or there were none.
    QTest::newRow("every one a click from the target")
        << QStringList{"Troy", "Homer"} << PageLists{{"Troy", {"Iliad"}}, {"Homer", {"Iliad"}}}
        << QString();
    QTest::newRow("no candidates") << QStringList{} << PageLists{} << QString();
}

void TestStartDraw::choose()
{
    QFETCH(QStringList, candidates);
    QFETCH(PageLists, linksToTarget);
    QFETCH(QString, expected);
    QCOMPARE(StartDraw::choose(candidates, linksToTarget), expected);
}

// Every draw is an article of the encyclopedia, never a disambiguation page,
// the target or a page that links to it.
void TestStartDraw::drawnFromTheSampleEncyclopedia()
{
    SampleEncyclopedia encyclopedia;
    QVERIFY(encyclopedia.listen());
    WikiApi api(WikiApi::apiUrlFor(encyclopedia.articleBaseUrl()),
                WikiApi::userAgentFor(QStringLiteral("http://test.example")));
    const QString target = QStringLiteral("Milk");

    QSet<QString> drawn;
    for (int round = 0; round < 10; ++round) {
        // Counted anew in each round, because the resolve and links queries further down add
        // requests of their own. A draw costs exactly two, even when it ends without a start.
        const qsizetype before = encyclopedia.apiRequests().size();
        std::optional<QString> start;
        QString error;
        StartDraw::draw(api, target, {}, [&](const QString &s, const QString &e) {
            start = s;
            error = e;
        });
        QVERIFY(QTest::qWaitFor([&] { return start.has_value(); }, AnswerTimeoutMs));
        QCOMPARE(error, QString());
        QCOMPARE(encyclopedia.apiRequests().size() - before, 2);
        // An empty title without an error is a valid outcome: no drawn page would do. The round
        // then has nothing more to check.
        if (start->isEmpty())
            continue;
        drawn.insert(*start);

        std::optional<QHash<QString, WikiAnswers::Article>> articles;
        std::optional<PageLists> links;
        WikiQueries::resolve(api, {*start}, [&](const auto &a, const QString &) { articles = a; });
        WikiQueries::links(api, {*start}, [&](const PageLists &l, const QString &) { links = l; });
        // Waiting for links alone is enough: the client sends one request at a time in the order
        // asked, so the earlier resolve has been answered by then and articles can be read.
        QVERIFY(QTest::qWaitFor([&] { return links.has_value(); }, AnswerTimeoutMs));
        QCOMPARE(articles->value(*start).title, *start);
        QVERIFY2(!articles->value(*start).missing, qPrintable(*start));
        QVERIFY(*start != target);
        QVERIFY2(!links->value(*start).contains(target), qPrintable(*start));
        QVERIFY2(*start != QLatin1String("Bank") && *start != QLatin1String("Mercury"),
                 qPrintable(*start));
    }
    // Ten rounds must give at least two different titles, so a draw that keeps returning the same
    // article fails here.
    QVERIFY(drawn.size() > 1);
}

void TestStartDraw::noEncyclopediaNoStart()
{
    // A loopback address, so the request stays on this machine, at a port where no encyclopedia is
    // expected to answer.
    WikiApi api(QUrl(QStringLiteral("http://127.0.0.1:9/w/api.php")),
                WikiApi::userAgentFor(QStringLiteral("http://test.example")));
    std::optional<QString> start;
    QString error;
    StartDraw::draw(api, QStringLiteral("Milk"), {}, [&](const QString &s, const QString &e) {
        start = s;
        error = e;
    });
    QVERIFY(QTest::qWaitFor([&] { return start.has_value(); }, AnswerTimeoutMs));
    // The callback comes on failure too. The title is empty as in a draw that found nothing
    // fitting, so the error text is what tells the two apart.
    QCOMPARE(*start, QString());
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(TestStartDraw)
#include "tst_startdraw.moc"
