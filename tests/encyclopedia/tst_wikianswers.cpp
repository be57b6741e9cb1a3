/*
 * Feeds JSON written out in the tests to the readers in WikiAnswers, and a few base addresses to
 * WikiApi's address builder, with no server involved. Each fixture is parsed into a QJsonObject,
 * handed to a reader, and the result compared. Where a test has a _data function, a new case is a
 * new row there. The page list test instead adds two replies to one hash in turn, so the order of
 * its steps matters.
 */
#include "encyclopedia/wikianswers.h"
#include "encyclopedia/wikiapi.h"

#include <QJsonDocument>
#include <QTest>

using Articles = QHash<QString, WikiAnswers::Article>;

namespace {

// Text that does not parse gives an empty object here rather than an error, so a typing slip in a
// fixture shows up only in the checks that follow.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// "asked>title" for each asked title, "!" before a missing one, sorted.
QStringList describe(const Articles &articles)
{
    QStringList lines;
    for (auto it = articles.constBegin(); it != articles.constEnd(); ++it)
        lines << it.key() + u'>' + (it->missing ? QStringLiteral("!") : QString()) + it->title;
    // QHash has no fixed order of iteration, so the lines are sorted to compare with a plain list;
    // the expected lists in the rows must be written in sorted order too.
    lines.sort();
    return lines;
}

} // namespace

// The API's answers as the game reads them, from fixtures in the shapes that
// the real encyclopedia sends, and answers that are not what they should be.
class TestWikiAnswers : public QObject
{
    Q_OBJECT

private slots:
    void resolved_data();
    void resolved();
    void pageListsAndContinuation();
    void randomPages();
    void apiAddress_data();
    void apiAddress();
};

void TestWikiAnswers::resolved_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("expected");

    // The asked title is traced forward: whales is normalised to Whales, which redirects to Whale,
    // which is among the pages. The key of the result stays the title as asked.
    QTest::newRow("normalised, then a redirect followed")
        << QByteArray(R"({"batchcomplete":true,"query":{
            "normalized":[{"fromencoded":false,"from":"whales","to":"Whales"}],
            "redirects":[{"from":"Whales","to":"Whale"}],
            "pages":[{"pageid":3,"ns":0,"title":"Whale"}]}})")
        << QStringList{"whales"} << QStringList{"whales>Whale"};
    QTest::newRow("underscores, a missing title, an article as it is")
        << QByteArray(R"({"query":{
            "normalized":[{"from":"Blue_whale","to":"Blue whale"}],
            "pages":[{"pageid":9,"ns":0,"title":"Blue whale"},{"ns":0,"title":"Nowhere","missing":true},
                     {"pageid":4,"ns":0,"title":"Ocean"}]}})")
        << QStringList{"Blue_whale", "Nowhere", "Ocean"}
        << QStringList{"Blue_whale>Blue whale", "Nowhere>!Nowhere", "Ocean>Ocean"};
    // Invalid and missing titles come out alike, as an entry marked missing that keeps its title.
    QTest::newRow("an invalid title is no article")
        << QByteArray(R"({"query":{"pages":[{"title":"a|b","invalidreason":"x","invalid":true}]}})")
        << QStringList{"a|b"} << QStringList{"a|b>!a|b"};
    // A leads to B and B back to A, so the following of redirects has to stop by itself. The title
    // then has no entry at all, unlike a missing one, which gets an entry with the flag set.
    QTest::newRow("a loop of redirects leads to no page")
        << QByteArray(R"({"query":{"redirects":[{"from":"A","to":"B"},{"from":"B","to":"A"}],
            "pages":[]}})")
        << QStringList{"A"} << QStringList{};
    QTest::newRow("fields of the wrong type, or none at all")
        << QByteArray(R"({"query":{"normalized":"x","redirects":[1,{"from":3}],
            "pages":[{"title":7},{"ns":0}]}})")
        << QStringList{"A"} << QStringList{};
    QTest::newRow("an empty object") << QByteArray("{}") << QStringList{"A"} << QStringList{};
}

void TestWikiAnswers::resolved()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, expected);
    const QJsonObject object = QJsonDocument::fromJson(reply).object();
    // A fixture that fails to parse also gives an empty object, and the rows expecting an empty
    // list would then pass for the wrong reason. Only a reply that is literally {} may be empty.
    QVERIFY(!object.isEmpty() || reply == "{}");
    QCOMPARE(describe(WikiAnswers::resolved(object, asked)), expected);
}

void TestWikiAnswers::pageListsAndContinuation()
{
    QHash<QString, QStringList> pages;
    const QJsonObject first = json(R"({"continue":{"plcontinue":"12|0|Milk","continue":"||"},
        "query":{"pages":[{"pageid":12,"ns":0,"title":"Coffee","links":[{"ns":0,"title":"Café"},
        {"ns":0,"title":"Europe"}]},{"pageid":13,"ns":0,"title":"Tea"}]}})");
    WikiAnswers::addPageLists(first, QLatin1String("links"), pages);
    const QUrlQuery asked(QStringLiteral("prop=links&titles=Coffee|Tea"));
    QUrlQuery next(QStringLiteral("prop=links&titles=Coffee|Tea&plcontinue=old"));
    QVERIFY(WikiAnswers::continuation(first, asked, next));
    QCOMPARE(next.queryItemValue(QStringLiteral("plcontinue")), QStringLiteral("12|0|Milk"));
    // QUrlQuery can hold a key twice and queryItemValue returns just the first, so the count is
    // what shows that the old value was replaced.
    QCOMPARE(next.allQueryItemValues(QStringLiteral("plcontinue")).size(), 1);
    QCOMPARE(next.queryItemValue(QStringLiteral("titles")), QStringLiteral("Coffee|Tea"));

    // A continuation stands in for the one before: once a generator moves
    // on, its pages' links start again from their first.
    const QJsonObject movedOn =
        json(R"({"continue":{"gplcontinue":"14|0|Sugar","continue":"gplcontinue||"}})");
    QUrlQuery after;
    QVERIFY(WikiAnswers::continuation(movedOn, asked, after));
    QVERIFY(!after.hasQueryItem(QStringLiteral("plcontinue")));
    QCOMPARE(after.queryItemValue(QStringLiteral("gplcontinue")), QStringLiteral("14|0|Sugar"));

    // This reply has no continue member, which ends the query, and one link whose title is a
    // number, which is skipped. Its links go after those of the first reply, so Milk comes last
    // for Coffee.
    const QJsonObject last = json(R"({"batchcomplete":true,"query":{"pages":[
        {"pageid":12,"ns":0,"title":"Coffee","links":[{"ns":0,"title":"Milk"},{"title":5}]},
        {"pageid":13,"ns":0,"title":"Tea","links":[{"ns":0,"title":"Milk"}]}]}})");
    WikiAnswers::addPageLists(last, QLatin1String("links"), pages);
    QVERIFY(!WikiAnswers::continuation(last, asked, next));
    QCOMPARE(pages.value(QStringLiteral("Coffee")),
             (QStringList{QStringLiteral("Café"), "Europe", "Milk"}));
    QCOMPARE(pages.value(QStringLiteral("Tea")), QStringList{"Milk"});
    QCOMPARE(pages.size(), 2);

    // The pages linking here, the redirects apart when asked for.
    const QJsonObject here = json(R"({"query":{"pages":[{"pageid":7,"ns":0,"title":"Whale",
        "linkshere":[{"ns":0,"title":"Ocean","redirect":false},{"ns":0,"title":"Whales",
        "redirect":true},{"ns":0,"title":"Mammal"}]}]}})");
    QHash<QString, QStringList> linking;
    QHash<QString, QStringList> redirects;
    // With a fourth argument, entries whose redirect member is true go there; Mammal has no such
    // member and counts as an article. Without it, all three stay in one list, in the reply's
    // order.
    WikiAnswers::addPageLists(here, QLatin1String("linkshere"), linking, &redirects);
    QCOMPARE(linking.value(QStringLiteral("Whale")), (QStringList{"Ocean", "Mammal"}));
    QCOMPARE(redirects, (QHash<QString, QStringList>{{"Whale", {"Whales"}}}));
    linking.clear();
    WikiAnswers::addPageLists(here, QLatin1String("linkshere"), linking);
    QCOMPARE(linking.value(QStringLiteral("Whale")), (QStringList{"Ocean", "Whales", "Mammal"}));
}

void TestWikiAnswers::randomPages()
{
    const QJsonObject reply = json(R"({"query":{"pages":[
        {"pageid":1,"ns":0,"title":"Mercury","length":912,"pageprops":{"disambiguation":""}},
        {"pageid":2,"ns":0,"title":"Whale","length":24811},
        {"ns":0,"title":"Gone","missing":true},
        {"pageid":3,"ns":0,"length":"long"}]}})");
    // The missing page and the one without a title are dropped, so two of four remain. The size is
    // checked first because a failed QCOMPARE leaves the function before pages[0] or pages[1] is
    // read.
    const QList<WikiAnswers::RandomPage> pages = WikiAnswers::randomPages(reply);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages[0].title, QStringLiteral("Mercury"));
    QVERIFY(pages[0].disambiguation);
    QCOMPARE(pages[0].length, 912);
    QCOMPARE(pages[1].title, QStringLiteral("Whale"));
    QVERIFY(!pages[1].disambiguation);
    QCOMPARE(pages[1].length, 24811);
}

void TestWikiAnswers::apiAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("api");
    QTest::newRow("the encyclopedia") << "https://en.wikipedia.org/wiki/"
                                      << "https://en.wikipedia.org/w/api.php";
    QTest::newRow("a local server with a port") << "http://127.0.0.1:8080/wiki/"
                                                << "http://127.0.0.1:8080/w/api.php";
    QTest::newRow("a wiki under a folder") << "https://example.org/mirror/wiki/"
                                           << "https://example.org/mirror/w/api.php";
}

void TestWikiAnswers::apiAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, api);
    QCOMPARE(WikiApi::apiUrlFor(base).toString(), api);
}

QTEST_GUILESS_MAIN(TestWikiAnswers)
#include "tst_wikianswers.moc"
