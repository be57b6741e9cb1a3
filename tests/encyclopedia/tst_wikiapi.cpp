/*
 * Drives WikiQueries through a WikiApi over local HTTP to a SampleEncyclopedia started anew for
 * each test, and checks both what comes back and, often, how many requests it took. A test starts
 * a query with the callback of an Outcome, runs the event loop in wait until that callback has
 * come, then reads error and value. Where the server is to be slow, busy, broken or silent, or the
 * client's limits shorter, this is set before the query starts.
 */
#include "encyclopedia/wikiapi.h"
#include "encyclopedia/wikiqueries.h"
#include "tools/sampleencyclopedia/graphgenerator.h"
#include "tools/sampleencyclopedia/linkgraph.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>

using Articles = QHash<QString, WikiAnswers::Article>;
using PageLists = QHash<QString, QStringList>;

namespace {

// The limit for one wait. Limits that a test sets on the client must run out sooner, or the wait
// fails before the client's own error arrives.
constexpr int AnswerTimeoutMs = 20000;

// The answer of one query, once it has come.
template <typename Value>
struct Outcome
{
    // Empty until the callback runs. A failed query also hands over a value beside its error, so
    // having a value means answered, not succeeded.
    std::optional<Value> value;
    QString error;

    // The returned function keeps a pointer to this object, so the Outcome has to stay in place,
    // neither moved nor destroyed, until the query has answered.
    auto callback()
    {
        return [this](const Value &v, const QString &e) {
            value = v;
            error = e;
        };
    }
    bool wait()
    {
        // qWaitFor keeps processing events, without which no network answer would be delivered. It
        // returns at once if the value is already there, and false when the time is up.
        return QTest::qWaitFor([this] { return value.has_value(); }, AnswerTimeoutMs);
    }
};

} // namespace

// The game's client of the encyclopedia's API against the sample
// encyclopedia, which answers as the real one does, and fails as it can.
class TestWikiApi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void titlesAreResolved();
    void titlesKeepTheirCharacters();
    void manyTitlesGoFiftyARequest();
    void longAnswersAreContinued();
    void pagesAskedUnderRedirects();
    void linksAmongManyTitles();
    void listsAsPages();
    void linksBeyondInParts();
    void gateStopsAQuestion_data();
    void gateStopsAQuestion();
    void randomPagesTellDisambiguation();
    void busyServerIsWaitedOut();
    void busyServerTooLongIsAnError();
    void brokenAnswerIsAnError();
    void noAnswerIsAnError();
    void requestsGoOneAtATimeAndSayWhoAsks();

private:
    std::unique_ptr<SampleEncyclopedia> m_encyclopedia;
    std::unique_ptr<WikiApi> m_api;
};

// Qt Test calls init before each test function and each data row, so request counts, retry limits
// and server faults left by one test do not reach the next.
void TestWikiApi::init()
{
    m_encyclopedia = std::make_unique<SampleEncyclopedia>();
    QVERIFY(m_encyclopedia->listen());
    m_api = std::make_unique<WikiApi>(WikiApi::apiUrlFor(m_encyclopedia->articleBaseUrl()),
                                      WikiApi::userAgentFor(QStringLiteral("http://test.example")));
}

void TestWikiApi::titlesAreResolved()
{
    Outcome<Articles> outcome;
    // The titles differ from their articles by a redirect, a small first letter, an underscore as
    // well, or by having no article at all. Each gets an entry under the title as asked.
    WikiQueries::resolve(*m_api, {"USA", "whale", "north_America", "Nowhere land"},
                         outcome.callback());
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.error, QString());
    const Articles &articles = *outcome.value;
    QCOMPARE(articles.size(), 4);
    QCOMPARE(articles.value("USA").title, QStringLiteral("United States"));
    QCOMPARE(articles.value("whale").title, QStringLiteral("Whale"));
    QCOMPARE(articles.value("north_America").title, QStringLiteral("North America"));
    for (const char *title : {"USA", "whale", "north_America"})
        QVERIFY(!articles.value(QLatin1String(title)).missing);
    QVERIFY(articles.value("Nowhere land").missing);
}

// A title's own "+", "&" and "=" reach the encyclopedia as they are, not as
// a blank or the start of another parameter.
void TestWikiApi::titlesKeepTheirCharacters()
{
    // None of these is in the sample, so each comes back missing, and its title shows how the
    // server decoded it. A bare + would be read as a blank, and a bare & would cut AT&T to AT.
    const QStringList titles{"C++", "AT&T", "E=mc2", "100% pure"};
    Outcome<Articles> outcome;
    WikiQueries::resolve(*m_api, titles, outcome.callback());
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.error, QString());
    for (const QString &title : titles) {
        QCOMPARE(outcome.value->value(title).title, title);
        QVERIFY(outcome.value->value(title).missing);
    }
}

void TestWikiApi::manyTitlesGoFiftyARequest()
{
    QStringList titles = m_encyclopedia->articleTitles();
    while (titles.size() < 120)
        titles += titles;
    titles = titles.mid(0, 120);
    const qsizetype before = m_encyclopedia->requests().size();
    Outcome<Articles> outcome;
    WikiQueries::resolve(*m_api, titles, outcome.callback());
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.error, QString());
    for (const QString &title : std::as_const(titles))
        QVERIFY2(outcome.value->contains(title), qPrintable(title));
    // 120 titles at fifty a request go as 50, 50 and 20.
    QCOMPARE(m_encyclopedia->requests().size() - before, 3);
}

void TestWikiApi::longAnswersAreContinued()
{
    // Every article's links, asked for all at once: more than one answer holds.
    const QStringList titles = m_encyclopedia->articleTitles();
    Outcome<PageLists> outcome;
    WikiQueries::links(*m_api, titles, outcome.callback());
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.error, QString());
    const QStringList coffee = outcome.value->value(QStringLiteral("Coffee"));
    QVERIFY(coffee.contains(QStringLiteral("Milk")));
    QVERIFY(coffee.contains(QStringLiteral("Europe")));
    QCOMPARE(coffee.count(QStringLiteral("Milk")), 1);

    Outcome<PageLists> here;
    WikiQueries::linksHere(*m_api, {QStringLiteral("United States")}, here.callback());
    QVERIFY(here.wait());
    QCOMPARE(here.error, QString());
    // The redirect that leads to it links to it too.
    QVERIFY(here.value->value(QStringLiteral("United States")).contains(QStringLiteral("USA")));
}

// A redirect's title stands for its article, whose links, ways in and names
// are told under the title as asked.
void TestWikiApi::pagesAskedUnderRedirects()
{
    Outcome<QHash<QString, WikiQueries::PageLinks>> links;
    // The result is keyed by the asked title, while article names the page it stands for. A title
    // with no article is no error: it comes back as its own article with no links.
    WikiQueries::pageLinks(*m_api, {"USA", "Coffee", "Nowhere land"}, links.callback());
    QVERIFY(links.wait());
    QCOMPARE(links.error, QString());
    QCOMPARE(links.value->value("USA").article, QStringLiteral("United States"));
    QVERIFY(links.value->value("USA").links.contains(QStringLiteral("Wheat")));
    QCOMPARE(links.value->value("Coffee").article, QStringLiteral("Coffee"));
    QVERIFY(links.value->value("Coffee").links.contains(QStringLiteral("Milk")));
    QCOMPARE(links.value->value("Nowhere land").article, QStringLiteral("Nowhere land"));
    QVERIFY(links.value->value("Nowhere land").links.isEmpty());

    const qsizetype before = m_encyclopedia->apiRequests().size();
    Outcome<QHash<QString, WikiQueries::Backlinks>> here;
    // Pages may link to United States directly or through USA, and both kinds are joined under the
    // asked title. Redirects are kept in a list of their own, not among the articles.
    WikiQueries::backlinks(*m_api, {"USA", "Whale"}, here.callback());
    QVERIFY(here.wait());
    QCOMPARE(here.error, QString());
    const WikiQueries::Backlinks usa = here.value->value("USA");
    QCOMPARE(usa.article, QStringLiteral("United States"));
    QCOMPARE(usa.redirects, QStringList{"USA"});
    // Linking both to the article and to its redirect, and listed once.
    QCOMPARE(usa.articles.count(QStringLiteral("North America")), 1);
    QVERIFY(!usa.articles.contains(QStringLiteral("USA")));
    QVERIFY(!here.value->value("Whale").articles.isEmpty());
    // The pages linking to the redirect are a second request.
    QCOMPARE(m_encyclopedia->apiRequests().size() - before, 2);

    // A page's article and the redirects to it are one request.
    const qsizetype beforeNames = m_encyclopedia->apiRequests().size();
    Outcome<QHash<QString, WikiQueries::Names>> names;
    WikiQueries::names(*m_api, {"USA", "Coffee"}, names.callback());
    QVERIFY(names.wait());
    QCOMPARE(names.error, QString());
    QCOMPARE(names.value->value("USA").article, QStringLiteral("United States"));
    QCOMPARE(names.value->value("USA").redirects, QStringList{"USA"});
    QCOMPARE(names.value->value("Coffee").redirects, QStringList());
    QCOMPARE(m_encyclopedia->apiRequests().size() - beforeNames, 1);

    // The links only to the titles named, as written: the redirect's own
    // title is not its article's.
    const qsizetype beforeLinksTo = m_encyclopedia->apiRequests().size();
    Outcome<QHash<QString, WikiQueries::PageLinks>> linksTo;
    // Only links to the four named titles come back, compared as written. North America's link is
    // therefore told as USA, while the asked page USA is still followed to United States and its
    // link to Wheat.
    WikiQueries::pageLinksTo(*m_api, {"USA", "North America", "Coffee"},
                             {"Wheat", "Milk", "USA", "Nowhere land"}, linksTo.callback());
    QVERIFY(linksTo.wait());
    QCOMPARE(linksTo.error, QString());
    QCOMPARE(m_encyclopedia->apiRequests().size() - beforeLinksTo, 1);
    QCOMPARE(linksTo.value->value("USA").article, QStringLiteral("United States"));
    QCOMPARE(linksTo.value->value("USA").links, QStringList{"Wheat"});
    QCOMPARE(linksTo.value->value("Coffee").links, QStringList{"Milk"});
    QVERIFY(linksTo.value->value("North America").links.contains(QStringLiteral("USA")));
    QVERIFY(!linksTo.value->value("North America").links.contains(QStringLiteral("Wheat")));
}

// A page's links as the articles they lead to, and the pages linking to
// pages with the redirects to each, in one request each: a link to a
// redirect is its article, a redirect linking in is none of the pages.
void TestWikiApi::listsAsPages()
{
    const qsizetype before = m_encyclopedia->apiRequests().size();
    Outcome<QStringList> linked;
    WikiQueries::linkedArticles(*m_api, QStringLiteral("North America"), linked.callback());
    QVERIFY(linked.wait());
    QCOMPARE(linked.error, QString());
    QCOMPARE(linked.value->count(QStringLiteral("United States")), 1);
    QVERIFY(!linked.value->contains(QStringLiteral("USA")));
    QVERIFY(linked.value->contains(QStringLiteral("Forest")));
    QCOMPARE(m_encyclopedia->apiRequests().size() - before, 1);

    const qsizetype beforeNames = m_encyclopedia->apiRequests().size();
    Outcome<QHash<QString, WikiQueries::Names>> linking;
    // The result is keyed by the linking pages, not by the pages asked about. USA links in too,
    // but as a redirect, so it appears only among the redirects of United States.
    WikiQueries::linkingNames(*m_api, {"North America", "United States", "USA"},
                              linking.callback());
    QVERIFY(linking.wait());
    QCOMPARE(linking.error, QString());
    QCOMPARE(m_encyclopedia->apiRequests().size() - beforeNames, 1);
    QCOMPARE(linking.value->value("United States").article, QStringLiteral("United States"));
    QCOMPARE(linking.value->value("United States").redirects, QStringList{"USA"});
    QCOMPARE(linking.value->value("North America").redirects, QStringList());
    QVERIFY(!linking.value->contains(QStringLiteral("USA")));

    // Two clicks from Coffee through Milk, and from North America through
    // the redirect USA to the United States, which links to Wheat.
    const qsizetype beforeBeyond = m_encyclopedia->apiRequests().size();
    Outcome<QHash<QString, QStringList>> beyond;
    QHash<QString, QString> followed;
    // linksBeyond also passes the redirects it followed, so a lambda stores them and hands the
    // rest to the Outcome. The pages are keyed by the one in the middle: the path from Coffee by
    // Milk to Cow gives Cow under Milk.
    WikiQueries::linksBeyond(
        *m_api, {"Coffee", "North America"}, {"Cow", "Wheat", "Nowhere land"},
        [&](const QHash<QString, QStringList> &pages, const QHash<QString, QString> &redirects,
            const QString &error) {
            followed = redirects;
            beyond.callback()(pages, error);
        });
    QVERIFY(beyond.wait());
    QCOMPARE(beyond.error, QString());
    QCOMPARE(m_encyclopedia->apiRequests().size() - beforeBeyond, 1);
    QCOMPARE(beyond.value->value("Milk"), QStringList{"Cow"});
    QCOMPARE(beyond.value->value("United States"), QStringList{"Wheat"});
    QVERIFY(!beyond.value->contains(QStringLiteral("Forest")));
    QCOMPARE(followed.value("USA"), QStringLiteral("United States"));
}

// A list's links asked beyond a part at a time: each part one list's worth
// of its links (continued while their own links to the titles go on), and
// the parts together what asking for all at once tells, in as many
// requests.
void TestWikiApi::linksBeyondInParts()
{
    m_encyclopedia->generateGraph(20000, 85, 7, GraphGenerator::Shape::Real);
    const LinkGraph &graph = m_encyclopedia->linkGraph();
    // Finds the first page with at least 2000 links, too many for one part of 500. The generated
    // graph must hold such a page, as the search has no other end.
    qint32 list = 0;
    while (graph.links(list).size() < 2000)
        ++list;
    QStringList to;
    for (qint32 page = 0; page < 50; ++page)
        to << graph.title(page);

    const qsizetype beforeWhole = m_encyclopedia->apiRequests().size();
    Outcome<QHash<QString, QStringList>> whole;
    WikiQueries::linksBeyond(*m_api, {graph.title(list)}, to,
                             [&](const QHash<QString, QStringList> &pages,
                                 const QHash<QString, QString> &, const QString &error) {
                                 whole.callback()(pages, error);
                             });
    QVERIFY(whole.wait());
    QCOMPARE(whole.error, QString());
    const qsizetype wholeRequests = m_encyclopedia->apiRequests().size() - beforeWhole;
    // The division rounds down. With 2000 links it gives 4, so the question must take at least 5
    // requests, more than its 4 parts: some part has to be continued.
    QVERIFY(wholeRequests > qsizetype(graph.links(list).size() / 500));

    const qsizetype beforeParts = m_encyclopedia->apiRequests().size();
    QHash<QString, QStringList> joined;
    QString from;
    int parts = 0;
    // An empty from asks for the first part, and after tells where the next one starts; it is
    // empty once the list is done. The cap of 100 ends the loop should that not happen, and the
    // count of parts then fails the test.
    do {
        Outcome<QHash<QString, QStringList>> part;
        QString next;
        WikiQueries::linksBeyondPart(*m_api, graph.title(list), to, from,
                                     [&](const QHash<QString, QStringList> &pages,
                                         const QHash<QString, QString> &, const QString &after,
                                         const QString &error) {
                                         next = after;
                                         part.callback()(pages, error);
                                     });
        QVERIFY(part.wait());
        QCOMPARE(part.error, QString());
        for (auto it = part.value->cbegin(); it != part.value->cend(); ++it)
            joined[it.key()] += *it;
        from = next;
        ++parts;
    } while (!from.isEmpty() && parts < 100);
    // A part that is not full still counts, so this rounds up: 2000 links make 4 parts and 2001
    // make 5.
    QCOMPARE(parts, int((graph.links(list).size() + 499) / 500));
    QCOMPARE(m_encyclopedia->apiRequests().size() - beforeParts, wholeRequests);
    for (QStringList &links : joined) {
        links.removeDuplicates();
        links.sort();
    }
    // The order of links does not matter here, so both sides are sorted. Repeats are removed from
    // the joined lists only: the whole answer must have none of its own.
    QHash<QString, QStringList> expected = *whole.value;
    for (QStringList &links : expected)
        links.sort();
    QCOMPARE(joined, expected);
}

// More than fifty titles to look for go in rounds of fifty; a redirect's
// page links to its article.
void TestWikiApi::linksAmongManyTitles()
{
    QStringList among{"Milk", "Tea", "United States", "Wheat", "Whale"};
    for (int i = 0; i < 55; ++i)
        among << QStringLiteral("Title %1").arg(i);
    // Five real titles and 55 fillers make 60, which go as 50 and 10. Reversed, the real ones
    // stand at places 56 to 60, beyond the first fifty as given, so a client that stopped after
    // those would find none.
    std::reverse(among.begin(), among.end());
    const qsizetype before = m_encyclopedia->apiRequests().size();
    Outcome<PageLists> outcome;
    WikiQueries::linksAmong(*m_api, {"Coffee", "USA", "Whale"}, among, outcome.callback());
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.error, QString());
    QCOMPARE(m_encyclopedia->apiRequests().size() - before, 2);
    PageLists links = *outcome.value;
    for (QStringList &list : links)
        list.sort();
    // Whale links to none of the titles and still has an entry, with an empty list. USA keeps its
    // asked title as the key, with its own article among the links.
    QCOMPARE(links,
             (PageLists{
                 {"Coffee", {"Milk", "Tea"}}, {"USA", {"United States", "Wheat"}}, {"Whale", {}}}));
}

void TestWikiApi::gateStopsAQuestion_data()
{
    QTest::addColumn<int>("allowed");
    QTest::newRow("refused at once") << 0;
    QTest::newRow("after two requests of three") << 2;
}

// A gate that says no ends the question with an error and sends nothing
// more.
void TestWikiApi::gateStopsAQuestion()
{
    QFETCH(int, allowed);
    QStringList titles = m_encyclopedia->articleTitles();
    while (titles.size() < 120)
        titles += titles;
    titles = titles.mid(0, 120);
    int asked = 0;
    Outcome<Articles> outcome;
    // The gate is asked before each request, and counts its calls. With allowed at 2 it says yes
    // at 0 and 1 and no at 2, so the last of the three requests is refused.
    WikiQueries::resolve(*m_api, titles, outcome.callback(),
                         [&asked, allowed] { return asked++ < allowed; });
    QVERIFY(outcome.wait());
    QVERIFY(!outcome.error.isEmpty());
    // A request sent after the error would need time to reach the server, so it is given 100 ms to
    // show up before the counting.
    QTest::qWait(100);
    QCOMPARE(m_encyclopedia->apiRequests().size(), allowed);
    QCOMPARE(m_api->requestsSent(), allowed);
}

void TestWikiApi::randomPagesTellDisambiguation()
{
    bool sawDisambiguation = false;
    for (int round = 0; round < 20 && !sawDisambiguation; ++round) {
        Outcome<QList<WikiAnswers::RandomPage>> outcome;
        WikiQueries::randomPages(*m_api, 10, outcome.callback());
        QVERIFY(outcome.wait());
        QCOMPARE(outcome.error, QString());
        QVERIFY(!outcome.value->isEmpty());
        for (const WikiAnswers::RandomPage &page : *outcome.value) {
            QVERIFY(page.title != QLatin1String("USA"));
            QVERIFY(page.length > 0);
            sawDisambiguation = sawDisambiguation || page.disambiguation;
        }
    }
    QVERIFY(sawDisambiguation);
}

void TestWikiApi::busyServerIsWaitedOut()
{
    // The next two API requests are answered with status 429 and a wait of one second, so the
    // third try gets the real answer.
    m_encyclopedia->answerApiWith429(2, 1);
    QElapsedTimer clock;
    clock.start();
    Outcome<Articles> outcome;
    WikiQueries::resolve(*m_api, {"USA"}, outcome.callback());
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.value->value("USA").title, QStringLiteral("United States"));
    // Two waits of a second each, as the server asked.
    QVERIFY(clock.elapsed() >= 2000);
}

void TestWikiApi::busyServerTooLongIsAnError()
{
    m_api->setMaxRetries(1);
    // One retry makes two tries in all, and both meet a 429, so the client gives up with an error.
    // The wait of 0 keeps this quick.
    m_encyclopedia->answerApiWith429(5, 0);
    Outcome<Articles> busy;
    WikiQueries::resolve(*m_api, {"USA"}, busy.callback());
    QVERIFY(busy.wait());
    QVERIFY(!busy.error.isEmpty());

    // The server asks for 3600 seconds where the client will wait one at most, so the query has to
    // end in an error instead of sleeping.
    m_api->setLongestWaitMs(1000);
    m_encyclopedia->answerApiWith429(1, 3600);
    Outcome<Articles> far;
    QElapsedTimer clock;
    clock.start();
    WikiQueries::resolve(*m_api, {"USA"}, far.callback());
    QVERIFY(far.wait());
    QVERIFY(!far.error.isEmpty());
    QVERIFY(clock.elapsed() < 10000);
}

void TestWikiApi::brokenAnswerIsAnError()
{
    // Just one answer is broken. Had the client tried again, it would have got a good answer and
    // no error, so this also shows that an unreadable answer is not retried. The message is
    // compared word for word and has to change together with the client's.
    m_encyclopedia->answerApiWithBrokenJson(1);
    Outcome<PageLists> broken;
    WikiQueries::links(*m_api, {"Coffee"}, broken.callback());
    QVERIFY(broken.wait());
    QCOMPARE(broken.error, QStringLiteral("The encyclopedia's answer could not be read."));
    // The next request is answered as usual.
    Outcome<PageLists> whole;
    WikiQueries::links(*m_api, {"Coffee"}, whole.callback());
    QVERIFY(whole.wait());
    QCOMPARE(whole.error, QString());
    QVERIFY(!whole.value->value("Coffee").isEmpty());
}

void TestWikiApi::noAnswerIsAnError()
{
    // The server holds its answers back, so the client's own timeout has to end the query; it is
    // set to one second to fall well within the 20 of wait.
    m_api->setTimeoutMs(1000);
    m_encyclopedia->holdApiAnswers(true);
    Outcome<Articles> outcome;
    WikiQueries::resolve(*m_api, {"USA"}, outcome.callback());
    QVERIFY(outcome.wait());
    QVERIFY(!outcome.error.isEmpty());
}

void TestWikiApi::requestsGoOneAtATimeAndSayWhoAsks()
{
    m_encyclopedia->setDistance({std::chrono::milliseconds(50), 0});
    Outcome<Articles> first;
    Outcome<PageLists> second;
    Outcome<Articles> third;
    WikiQueries::resolve(*m_api, {"USA"}, first.callback());
    WikiQueries::links(*m_api, {"Coffee"}, second.callback());
    WikiQueries::resolve(*m_api, {"Whale"}, third.callback());
    // The event loop has not run since the queries were started, so no callback may have come yet:
    // an answer is not delivered from inside the starting call.
    QVERIFY(!first.value && !second.value && !third.value);
    QVERIFY(third.wait());
    QVERIFY(first.value && second.value);
    // All three went over a single connection, where requests sent side by side would have opened
    // more.
    QCOMPARE(m_encyclopedia->connectionCount(), 1);
    for (const SampleEncyclopedia::Request &request : m_encyclopedia->requests()) {
        QVERIFY(request.target.startsWith("/w/api.php?"));
        // maxlag is MediaWiki's parameter for letting a server refuse a request while its database
        // copies lag by more than the given seconds.
        QVERIFY(request.target.contains("maxlag=5"));
    }
}

QTEST_GUILESS_MAIN(TestWikiApi)
#include "tst_wikiapi.moc"
