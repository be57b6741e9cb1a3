/*
 * Checks how a race target is chosen at three levels: the bare pick from a list of titles, the
 * reading of a JSON reply, and the full request through a WikiApi client to a local
 * SampleEncyclopedia server. The pure levels run on fixed seeds and literal data. The request
 * level goes through ask(), which turns the callback into a return value by running the event loop
 * until an answer comes. Server and client are rebuilt by init() before every test and data row,
 * so a fault or generated graph set up in one cannot reach the next.
 */
#include "encyclopedia/targetsuggestion.h"
#include "encyclopedia/wikiapi.h"
#include "encyclopedia/wikiqueries.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <optional>

using TargetSuggestion::Suggestion;

namespace {

// An upper bound, not a delay: qWaitFor returns as soon as its condition holds.
constexpr int AnswerTimeoutMs = 20000;
const QString ListPage = QStringLiteral("Wikipedia:Vital articles");

// The text must be valid JSON with an object at the top; anything else yields an empty object
// without complaint, and a row would then test the wrong reply.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Every title that a pick from these makes, over many seeds.
QSet<QString> picks(const QStringList &titles, const QStringList &avoid)
{
    QSet<QString> picked;
    // The seeds are fixed, so the result is the same on every run. A pick that finds nothing adds
    // an empty string, which is why rows without a candidate expect {""} and not an empty set.
    for (quint32 seed = 1; seed <= 200; ++seed) {
        QRandomGenerator random(seed);
        picked.insert(TargetSuggestion::pick(titles, avoid, random));
    }
    return picked;
}

} // namespace

// The target offered to a host for the next race, drawn from the
// encyclopedia's list of the articles it should have.
class TestTargetSuggestion : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void pick_data();
    void pick();
    void samePickForTheSameDraw();
    void unfitAnswers_data();
    void unfitAnswers();
    void suggestedFromTheSampleEncyclopedia();
    void noSuggestionWithoutAList();
    void failedRequests_data();
    void failedRequests();

private:
    // An empty optional means that no answer came in time or that more than one came; a failure
    // reported by the code under test is a Suggestion with its error set.
    std::optional<Suggestion> ask(const QStringList &avoid, quint32 seed = 1);

    // Declared before the client, so that on destruction the client goes first and the server
    // after it.
    std::unique_ptr<SampleEncyclopedia> m_encyclopedia;
    std::unique_ptr<WikiApi> m_api;
};

void TestTargetSuggestion::init()
{
    m_encyclopedia = std::make_unique<SampleEncyclopedia>();
    // Listening comes before the client is built, because the client's API address is derived from
    // the server's base URL.
    QVERIFY(m_encyclopedia->listen());
    m_api = std::make_unique<WikiApi>(WikiApi::apiUrlFor(m_encyclopedia->articleBaseUrl()),
                                      WikiApi::userAgentFor(QStringLiteral("http://test.example")));
}

void TestTargetSuggestion::pick_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("avoid");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("any of the list") << QStringList{"Cat", "Tea", "North America"} << QStringList{}
                                     << QStringList{"Cat", "Tea", "North America"};
    QTest::newRow("titles to avoid left out, however they are written")
        << QStringList{"Cat", "Tea", "North America", "Caf\u00e9"}
        << QStringList{"tea", "North_America", "Caf%C3%A9"} << QStringList{"Cat"};
    QTest::newRow("blank titles left out")
        << QStringList{"", " ", "Cat"} << QStringList{} << QStringList{"Cat"};
    QTest::newRow("every one to avoid")
        << QStringList{"Cat", "Tea"} << QStringList{"Tea", "cat"} << QStringList{""};
    QTest::newRow("an empty list") << QStringList{} << QStringList{"Cat"} << QStringList{""};
}

void TestTargetSuggestion::pick()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, avoid);
    QFETCH(QStringList, expected);
    // Comparing sets checks both directions: nothing unexpected is picked, and each expected title
    // turns up for at least one seed.
    QCOMPARE(picks(titles, avoid), QSet<QString>(expected.cbegin(), expected.cend()));
}

void TestTargetSuggestion::samePickForTheSameDraw()
{
    const QStringList titles{"Cat", "Tea", "Milk", "Sun", "Rain", "Tree"};
    for (quint32 seed = 1; seed <= 20; ++seed) {
        // Two generators with equal seeds give equal sequences, so the picks may differ only if
        // something other than the draw influences them.
        QRandomGenerator first(seed);
        QRandomGenerator second(seed);
        QCOMPARE(TargetSuggestion::pick(titles, {}, first),
                 TargetSuggestion::pick(titles, {}, second));
    }
}

// Answers that hold no list to draw from say why, whatever their shape.
void TestTargetSuggestion::unfitAnswers_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("error");

    const QString noPage = QStringLiteral("The encyclopedia has no page Wikipedia:Vital articles.");
    const QString noArticles = QStringLiteral("Wikipedia:Vital articles lists no articles.");
    QTest::newRow("an empty answer") << QJsonObject{} << noPage;
    // An entry for the page is present here, but its "missing" flag makes it count as no page.
    QTest::newRow("no such page") << json(
        R"({"query": {"normalized": [{"from": "Wikipedia:Vital_articles",
                    "to": "Wikipedia:Vital articles"}],
                    "pages": [{"ns": 4, "title": "Wikipedia:Vital articles", "missing": true}]}})")
                                  << noPage;
    QTest::newRow("the page without links")
        << json(R"({"query": {"pages": [{"title": "Wikipedia:Vital_articles"}]}})") << noArticles;
    // A numeric title, a bare string and an object without a title are each passed over, which
    // leaves no articles.
    QTest::newRow("links of another type")
        << json(R"({"query": {"pages": [{"title": "Wikipedia:Vital_articles",
                    "links": [{"title": 7}, "Cat", {"name": "Tea"}]}]}})")
        << noArticles;
    QTest::newRow("pages not a list")
        << json(R"({"query": {"pages": {"1": {"title": "Wikipedia:Vital_articles"}}}})") << noPage;
    // Relies on unfitAnswers() passing Milk as the title to avoid.
    QTest::newRow("every link one to avoid")
        << json(R"({"query": {"pages": [{"title": "Wikipedia:Vital_articles",
                    "links": [{"ns": 0, "title": "Milk"}]}]}})")
        << QStringLiteral("Every article that Wikipedia:Vital articles lists is one to avoid.");
}

void TestTargetSuggestion::unfitAnswers()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QString, error);
    QRandomGenerator random(1);
    const Suggestion suggestion = TargetSuggestion::fromAnswer(reply, {"Milk"}, random);
    QCOMPARE(suggestion.title, QString());
    QCOMPARE(suggestion.error, error);
}

std::optional<Suggestion> TestTargetSuggestion::ask(const QStringList &avoid, quint32 seed)
{
    QRandomGenerator random(seed);
    std::optional<Suggestion> answer;
    // Counted separately, since a second answer would simply overwrite the first and go unnoticed.
    int answers = 0;
    TargetSuggestion::suggest(*m_api, avoid, random, [&](const Suggestion &s) {
        answer = s;
        ++answers;
    });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, AnswerTimeoutMs))
        return std::nullopt;
    // Once only, even with time for more.
    QTest::qWait(50);
    if (answers != 1)
        return std::nullopt;
    return answer;
}

// In one request, an article of the list, never one to avoid.
void TestTargetSuggestion::suggestedFromTheSampleEncyclopedia()
{
    std::optional<QHash<QString, QStringList>> links;
    WikiQueries::links(*m_api, {QString(TargetSuggestion::ListTitle)},
                       [&](const QHash<QString, QStringList> &l, const QString &) { links = l; });
    QVERIFY(QTest::qWaitFor([&] { return links.has_value(); }, AnswerTimeoutMs));
    const QStringList listed = links->value(ListPage);
    // Two titles are avoided below, so at least one must remain to be suggested.
    QVERIFY(listed.size() > 2);
    const QStringList avoid{listed.at(0), QString(listed.at(1)).replace(u' ', u'_')};

    QSet<QString> suggested;
    for (quint32 seed = 1; seed <= 12; ++seed) {
        // The log already holds the request for the links above; remembering its size lets mid()
        // return only what this ask() sent.
        const qsizetype before = m_encyclopedia->apiRequests().size();
        const std::optional<Suggestion> suggestion = ask(avoid, seed);
        QVERIFY(suggestion);
        QCOMPARE(suggestion->error, QString());
        QVERIFY2(listed.contains(suggestion->title), qPrintable(suggestion->title));
        QVERIFY2(!avoid.contains(suggestion->title), qPrintable(suggestion->title));
        // The server names its articles with underscores, while suggestions carry spaces.
        QVERIFY(m_encyclopedia->articleTitles().contains(
            QString(suggestion->title).replace(u' ', u'_')));
        const QList<QByteArray> requests = m_encyclopedia->apiRequests().mid(before);
        QCOMPARE(requests.size(), 1);
        QVERIFY2(requests.first().contains("prop=links")
                     && requests.first().contains("plnamespace=0")
                     && requests.first().contains("pllimit=max"),
                 requests.first().constData());
        suggested.insert(suggestion->title);
    }
    // Different seeds must lead to different titles, so a constant choice fails here.
    QVERIFY(suggested.size() > 1);
}

// An encyclopedia without the list (here a generated one) has nothing to
// suggest.
void TestTargetSuggestion::noSuggestionWithoutAList()
{
    m_encyclopedia->generateGraph(200, 10, 3);
    const std::optional<Suggestion> suggestion = ask({});
    QVERIFY(suggestion);
    QCOMPARE(suggestion->title, QString());
    QCOMPARE(suggestion->error,
             QStringLiteral("The encyclopedia has no page Wikipedia:Vital articles."));
}

void TestTargetSuggestion::failedRequests_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");

    QTest::newRow("busy, the request refused")
        << "busy" << QStringLiteral("The encyclopedia is busy; try again later.");
    QTest::newRow("an answer cut off")
        << "broken" << QStringLiteral("The encyclopedia's answer could not be read.");
    // An empty error means that any non-empty message will do.
    QTest::newRow("no answer") << "silent" << QString();
    QTest::newRow("no encyclopedia") << "unreachable" << QString();
}

void TestTargetSuggestion::failedRequests()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    // One retry and a one-second timeout let the silent row give up well within AnswerTimeoutMs.
    m_api->setMaxRetries(1);
    m_api->setTimeoutMs(1000);
    // Five refusals outlast the first try and its single retry. One broken reply is enough, as the
    // expected error shows that it is not asked for again. The unreachable case swaps in a new
    // client, which does not take over the limits set above.
    if (fault == u"busy")
        m_encyclopedia->answerApiWith429(5, 0);
    else if (fault == u"broken")
        m_encyclopedia->answerApiWithBrokenJson(1);
    else if (fault == u"silent")
        m_encyclopedia->holdApiAnswers(true);
    else
        m_api =
            std::make_unique<WikiApi>(QUrl(QStringLiteral("http://127.0.0.1:9/w/api.php")),
                                      WikiApi::userAgentFor(QStringLiteral("http://test.example")));
    const std::optional<Suggestion> suggestion = ask({});
    QVERIFY(suggestion);
    QCOMPARE(suggestion->title, QString());
    QVERIFY(!suggestion->error.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(suggestion->error, error);
}

// Supplies main() with an application object, whose event loop the waits need; the moc include
// follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTargetSuggestion)
#include "tst_targetsuggestion.moc"
