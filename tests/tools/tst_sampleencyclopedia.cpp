/*
 * Drives the sample encyclopedia's server over loopback and checks its pages, its API, its
 * simulated distance and faults, and its generated link graphs. Requests go out through
 * readResponses() as raw HTTP or through askApi() with a network manager, and the answers are
 * compared with table rows, with the link graph, with each other or with a second encyclopedia
 * made from the same seed. Except where the program runs as a process, server and client share one
 * thread, so a wait has to run the event loop or no answer comes. Tests that count requests, cause
 * faults or need another graph make a server of their own; the others share m_encyclopedia, which
 * initTestCase() starts.
 */
#include "tools/sampleencyclopedia/graphgenerator.h"
#include "tools/sampleencyclopedia/linkgraph.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"
#include "tools/sampleencyclopedia/selfsignedcertificate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <queue>

namespace {

// One parsed HTTP answer. Header names are stored in lower case, so a look-up has to use lower
// case too, and of a header sent twice the last value stays.
struct Response
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// Reads whole responses off the socket: as many as asked for, or until the
// server closes the connection. The server answers from this thread's event
// loop, which runs while waiting.
QList<Response> readResponses(QTcpSocket &socket, int wanted)
{
    // Bytes that have arrived but do not yet make a whole answer wait in the buffer between
    // rounds; answers are cut off its front in the order in which they came.
    QList<Response> responses;
    QByteArray buffer;
    while (responses.size() < wanted) {
        // The blank line ends the head. The body begins four bytes after `end`, behind the CR LF
        // CR LF.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            Response response;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            // "HTTP/1.1 200 OK" gives 200. value(1) yields an empty array when the line has no
            // second word, so a garbled status line becomes status 0 and not an access out of
            // range.
            response.status = lines.first().split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                // Splitting at LF alone leaves a CR at the end of each header line; trimmed()
                // takes it off the value together with the blank after the colon.
                response.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                        lines.at(i).mid(colon + 1).trimmed());
            }
            // An answer without Content-Length counts as one with an empty body, so any body bytes
            // would be read as the start of the next head.
            const qsizetype length = response.headers.value("content-length").toLongLong();
            // With the blank line at 100 and a length of 50, the answer is whole once 154 bytes
            // are there. Until then the loop reads on and parses the same head again in the next
            // round.
            if (buffer.size() >= end + 4 + length) {
                response.body = buffer.mid(end + 4, length);
                // Only this answer's bytes go. When two answers came in one read, the second stays
                // in the buffer and the next round finds it without waiting.
                buffer.remove(0, end + 4 + length);
                responses << response;
                continue;
            }
        }
        // A closed socket may still hold unread bytes, and an answer followed by a close depends
        // on them, so the loop ends only when both the connection and the bytes are gone.
        if (socket.state() != QAbstractSocket::ConnectedState && !socket.bytesAvailable())
            break;
        // Every wait for more bytes has five seconds of its own. When nothing comes, the answers
        // gathered so far are returned, so a caller has to check how many it got before it looks
        // at one.
        if (!QTest::qWaitFor(
                [&] {
                    return socket.bytesAvailable() > 0
                           || socket.state() != QAbstractSocket::ConnectedState;
                },
                5000))
            break;
        buffer += socket.readAll();
    }
    return responses;
}

// What every request of the game's API client carries.
const QByteArray Query = "action=query&format=json&formatversion=2&maxlag=5";

// What askApi() brought back. When the answer did not come in time, finished is false, status 0
// and the rest empty. The raw body is kept next to the parsed object because json is also empty
// when the body is not a JSON object, and then only the body tells what came.
struct ApiReply
{
    bool finished = false;
    int status = 0;
    // Names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
    QJsonObject json;
};

// Asks the API with the form in the query (GET) or as the body, and waits
// for the answer, up to waitMs; an answer that has not come by then is given
// up.
ApiReply askApi(QNetworkAccessManager &network, const SampleEncyclopedia &server,
                const QByteArray &form, const QByteArray &method = "GET", int waitMs = 10000)
{
    const bool get = method == "GET";
    // For GET the form becomes the query of the address. fromEncoded() takes its percent escapes
    // as escapes already made, so "%7C" is not escaped a second time.
    QNetworkRequest request(QUrl::fromEncoded(server.apiUrl().toUtf8() + (get ? "?" + form : "")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply *reply =
        get ? network.get(request) : network.sendCustomRequest(request, method, form);
    ApiReply answer;
    // The wait runs the event loop, in which the server of this same thread reads the request and
    // writes its answer.
    answer.finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, waitMs);
    if (answer.finished) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            answer.headers.insert(name.toLower(), value);
        answer.body = reply->readAll();
        answer.json = QJsonDocument::fromJson(answer.body).object();
    } else {
        // An answer held back by the server would otherwise stay open after the test has moved on.
        // The reply belongs to the caller, so it is deleted in both cases, after what it holds has
        // been copied.
        reply->abort();
    }
    reply->deleteLater();
    return answer;
}

// Asks again with each answer's continuation added to the request, as a
// client of the real API does, until an answer has none; at most a hundred
// answers.
QList<QJsonObject> askUntilComplete(QNetworkAccessManager &network,
                                    const SampleEncyclopedia &server, const QByteArray &form)
{
    QList<QJsonObject> answers;
    // Holds the continuation of the latest answer only. The form itself stays the same from one
    // request to the next.
    QByteArray continued;
    while (answers.size() < 100) {
        const ApiReply reply = askApi(network, server, form + continued);
        // A refusal by HTTP status ends the walk, and so does a timeout, which has status 0. The
        // list is then short or empty, which is why callers check that it holds something before
        // they compare.
        if (reply.status != 200)
            break;
        answers.append(reply.json);
        const QJsonObject continuation = reply.json.value("continue").toObject();
        if (continuation.isEmpty())
            break;
        continued.clear();
        // Each member of the continuation becomes a parameter: {"continue": "||"} turns into
        // "&continue=%7C%7C". The previous ones were cleared first, or the same parameter would be
        // sent twice with different values.
        for (auto it = continuation.begin(); it != continuation.end(); ++it)
            continued += '&' + it.key().toUtf8() + '=' + QUrl::toPercentEncoding(it->toString());
    }
    return answers;
}

QByteArray titlesParameter(const QStringList &titles)
{
    // {"USA", "United States"} becomes "&titles=USA%7CUnited%20States". The escaping also lets a
    // title hold "#" or "&" without cutting the query short, as "Coffee#History" needs.
    return "&titles=" + QUrl::toPercentEncoding(titles.join(u'|'));
}

QByteArray dbKey(const QString &title)
{
    // "United States" becomes "United_States". Lists are sorted by these bytes, which is not the
    // order of the titles themselves: a blank sorts before the capital letters but an underscore
    // after them, so "A b" comes before "AB" as a title and "A_b" after it as a key.
    return QString(title).replace(u' ', u'_').toUtf8();
}

// The titles a page's content links to, as a reader of the page sees them.
QStringList linksOnPage(QNetworkAccessManager &network, const SampleEncyclopedia &server,
                        const QString &title)
{
    QNetworkReply *reply =
        network.get(QNetworkRequest(server.articleUrl(QString::fromUtf8(dbKey(title)))));
    // A page that does not come in time counts as empty, so the caller's comparison fails on the
    // missing links and nothing hangs.
    const QByteArray html =
        QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000) ? reply->readAll() : "";
    reply->deleteLater();
    // Only the part from the content's class name up to the first pair of closing div tags is
    // searched. Links in the skin around it, such as those of its menus, must not count as the
    // article's.
    const qsizetype start = html.indexOf("mw-parser-output");
    const QByteArray content = html.mid(start, html.indexOf("</div></div>", start) - start);
    // The title ends at a quote, "#" or "?", so a link with a section or a query still counts as a
    // link to the page: "/wiki/Tea?oldid=42" gives "Tea".
    static const QRegularExpression href(QStringLiteral(R"re(href="/wiki/([^"#?]+))re"));
    QStringList titles;
    // Brings the address back to the form in which the API writes titles: "Caf%C3%A9" becomes
    // "Café" and "North_America" becomes "North America".
    for (const auto &m : href.globalMatch(QString::fromUtf8(content)))
        titles.append(QUrl::fromPercentEncoding(m.captured(1).toUtf8()).replace(u'_', u' '));
    // A text may link to the same article more than once, while the API lists each target once.
    titles.removeDuplicates();
    return titles;
}

// The sample's wiki text of an article, as articles.txt holds it.
QByteArray wikiText(const QString &addressTitle)
{
    QFile file(QStringLiteral(":/sampleencyclopedia/articles.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray source = file.readAll();
    // The line breaks on both sides make the whole heading match, so that "Cat" is not found in a
    // longer heading that begins with the same letters. The title has to be given with
    // underscores, as an address has it.
    const QByteArray heading = "\n= " + addressTitle.toUtf8() + '\n';
    const qsizetype start = source.indexOf(heading);
    if (start < 0)
        return {};
    // The article runs to the next heading, or to the end of the file when it is the last: a
    // length of -1 takes all that is left. Blank space around the text is cut, since the API's
    // length is compared with the size of what remains.
    const qsizetype end = source.indexOf("\n= ", start + heading.size());
    return source.mid(start + heading.size(), end < 0 ? -1 : end - start - heading.size())
        .trimmed();
}

} // namespace

// Stands outside the unnamed namespace, beside its metatype declaration, which has to be at global
// scope. Qt Test needs the metatype to keep a fault in a column of a data table.
enum class ApiFault { TooManyRequests, BrokenJson, Held };
Q_DECLARE_METATYPE(ApiFault)

class TestSampleEncyclopedia : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before all tests and then the tests in the order declared here. A
    // slot whose name ends in _data fills the table for the test of the same name and is not a
    // test itself.
    void initTestCase();
    void answers_data();
    void answers();
    void articlePages_data();
    void articlePages();
    void connectionKeptForMoreRequests();
    void requestArrivingInPieces();
    void randomPageFollowsTheSeed();
    void servesOnThePortGiven();
    void servesOverTls();
    void countsConnectionsAndRequests();
    void farServerAnswersLate_data();
    void farServerAnswersLate();
    void programPrintsItsAddress_data();
    void programPrintsItsAddress();
    void apiTitles_data();
    void apiTitles();
    void apiLinksComeWhole_data();
    void apiLinksComeWhole();
    void apiGeneratorsComeWhole_data();
    void apiGeneratorsComeWhole();
    void apiLinksHereMatchLinks_data();
    void apiLinksHereMatchLinks();
    void apiLinksAmong_data();
    void apiLinksAmong();
    void apiRedirectsMatchLinksHere_data();
    void apiRedirectsMatchLinksHere();
    void apiRandomArticles();
    void apiRandomWalkContinues();
    void apiRefusals_data();
    void apiRefusals();
    void apiFormatVersion1();
    void apiMethods_data();
    void apiMethods();
    void apiFaults_data();
    void apiFaults();
    void generatedGraph_data();
    void generatedGraph();
    void generatedGraphServed();
    void generatedGraphOfTheRealShape();

private:
    // Shared by the tests that do not count its requests or change its settings. Each request for
    // Special:Random moves its random sequence on, so a test must ask nextRandomArticle() where it
    // stands and not assume a place in it.
    SampleEncyclopedia m_encyclopedia{11};
    // Used against several servers; they differ in port, so each gets connections of its own.
    QNetworkAccessManager m_network;
};

void TestSampleEncyclopedia::initTestCase()
{
    // When this fails Qt Test skips the tests, since none of those that share the server could get
    // an answer.
    QVERIFY2(m_encyclopedia.listen(), qPrintable(m_encyclopedia.errorString()));
    // Keeps a proxy set up for the application or the system from being asked for loopback
    // addresses.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

void TestSampleEncyclopedia::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    // An empty value means that the answer must carry no Location: looking up a header that is not
    // there gives an empty array as well.
    QTest::addColumn<QByteArray>("location");
    // An empty value fits any body, since every array contains the empty one. Rows that check only
    // the status and the headers use that.
    QTest::addColumn<QByteArray>("bodyHolds");
    // True when the server has to end the connection after its answer; otherwise the answer has to
    // say "keep-alive".
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("cacheControl");

    // A plain HTTP/1.1 request without a Connection header, for which keeping the connection open
    // is the default. Rows about closing write out their own request.
    const auto get = [](const QByteArray &target) {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    };
    QTest::newRow("article in the skin's markup")
        << get("/wiki/Cat") << 200 << QByteArray()
        << QByteArray("<span class=\"mw-page-title-main\">Cat</span>") << false
        << QByteArray("no-store");
    QTest::newRow("title beyond ASCII")
        << get("/wiki/Caf%C3%A9") << 200 << QByteArray() << QByteArray("mw-page-title-main\">Café<")
        << false << QByteArray("no-store");
    QTest::newRow("link to the title beyond ASCII escaped")
        << get("/wiki/Coffee") << 200 << QByteArray() << QByteArray("href=\"/wiki/Caf%C3%A9\"")
        << false << QByteArray("no-store");
    // The status is 200 and there is no Location: the page comes at the address asked for, without
    // sending the client on.
    QTest::newRow("redirect title answered with its target's page")
        << get("/wiki/USA") << 200 << QByteArray()
        << QByteArray("mw-page-title-main\">United States<") << false << QByteArray("no-store");
    QTest::newRow("query ignored")
        << get("/wiki/Tea?oldid=42") << 200 << QByteArray()
        << QByteArray("mw-page-title-main\">Tea<") << false << QByteArray("no-store");
    QTest::newRow("article holding a frame")
        << get("/wiki/Picture_frame") << 200 << QByteArray()
        << QByteArray("<iframe src=\"/wiki/Painting\"") << false << QByteArray("no-store");
    QTest::newRow("unknown title, in the skin")
        << get("/wiki/Nothing_here") << 404 << QByteArray() << QByteArray("id=\"p-search\"")
        << false << QByteArray("no-store");
    QTest::newRow("root leads to the main page") << get("/") << 302 << QByteArray("/wiki/Main_Page")
                                                 << QByteArray() << false << QByteArray("no-store");
    QTest::newRow("main page lists the articles")
        << get("/wiki/Main_Page") << 200 << QByteArray() << QByteArray("href=\"/wiki/Whale\"")
        << false << QByteArray("no-store");
    // In a form's query "+" stands for a blank, so the search is for "United States", while the
    // address that it leads to has an underscore.
    QTest::newRow("search box goes to the exact title, form blanks")
        << get("/w/index.php?search=United+States&go=Go") << 302
        << QByteArray("/wiki/United_States") << QByteArray() << false << QByteArray("no-store");
    QTest::newRow("search box goes to the exact title, escaped letters")
        << get("/w/index.php?search=Caf%C3%A9") << 302 << QByteArray("/wiki/Caf%C3%A9")
        << QByteArray() << false << QByteArray("no-store");
    QTest::newRow("search box finds no such title")
        << get("/w/index.php?search=Nothing+here") << 404 << QByteArray()
        << QByteArray("mw-page-title-main\">Nothing here<") << false << QByteArray("no-store");
    QTest::newRow("blank page in the skin")
        << get("/wiki/Special:BlankPage") << 200 << QByteArray()
        << QByteArray("<link rel=\"stylesheet\" href=\"/static/skin.css\">") << false
        << QByteArray("no-store");
    // The one row whose answer may be cached, for 300 seconds; the pages, redirects and refusals
    // in this table all have to come with "no-store".
    QTest::newRow("skin style sheet")
        << get("/static/skin.css") << 200 << QByteArray() << QByteArray(".vector-search-box")
        << false << QByteArray("public, max-age=300");
    // In HTTP/1.0 a connection ends after the answer unless the client asks to keep it, which this
    // request does not.
    QTest::newRow("HTTP/1.0 closes after the answer")
        << QByteArray("GET /wiki/Cat HTTP/1.0\r\n\r\n") << 200 << QByteArray() << QByteArray("Cat")
        << true << QByteArray("no-store");
    QTest::newRow("client asks to close")
        << QByteArray("GET /wiki/Cat HTTP/1.1\r\nConnection: close\r\n\r\n") << 200 << QByteArray()
        << QByteArray("Cat") << true << QByteArray("no-store");
    // The three bytes of the body belong to the refused request. The server has to pass over them,
    // since it keeps the connection for another request.
    QTest::newRow("other methods refused")
        << QByteArray("POST /wiki/Cat HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc") << 405
        << QByteArray() << QByteArray() << false << QByteArray("no-store");
    QTest::newRow("malformed request line") << QByteArray("HELLO\r\n\r\n") << 400 << QByteArray()
                                            << QByteArray() << true << QByteArray("no-store");
    // The blank line that ends a head never comes, so the answer can only come from a limit on the
    // head's size that the 70,000 letters exceed. Like the malformed line above, this leaves no
    // clear start for a next request, and the connection closes.
    QTest::newRow("endless request head")
        << QByteArray("GET /wiki/Cat HTTP/1.1\r\nX: " + QByteArray(70000, 'x')) << 431
        << QByteArray() << QByteArray() << true << QByteArray("no-store");
}

void TestSampleEncyclopedia::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, bodyHolds);
    QFETCH(bool, closed);
    QFETCH(QByteArray, cacheControl);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_encyclopedia.port());
    // This blocks without running the event loop and still succeeds: the system completes a
    // connection to a listening socket by itself, before the server's code has accepted it.
    QVERIFY(socket.waitForConnected());
    socket.write(request);
    const QList<Response> responses = readResponses(socket, 1);
    // Has to come before first(), which must not be called on an empty list.
    QCOMPARE(responses.size(), 1);
    const Response &response = responses.first();
    QCOMPARE(response.status, status);
    QCOMPARE(response.headers.value("location"), location);
    QVERIFY2(response.body.contains(bodyHolds), response.body.left(200).constData());
    QCOMPARE(response.headers.value("cache-control"), cacheControl);
    // The end of the connection reaches the client after the answer does, so its state is polled;
    // a single look could still find the socket connected.
    if (closed)
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    else
        QCOMPARE(response.headers.value("connection"), QByteArray("keep-alive"));
}

void TestSampleEncyclopedia::articlePages_data()
{
    // In holds and lacks, "@" stands for the server's origin.
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArrayList>("holds");
    QTest::addColumn<QByteArrayList>("lacks");

    // Just the attribute, without an address, so that a canonical link to any page at all would be
    // found.
    const QByteArray noCanonical = "rel=\"canonical\"";
    // The note under the title links to the redirect's own page, by way of "redirect=no"; the
    // plain address of the redirect would lead back to the same article.
    const QByteArray redirectNote = "<span class=\"mw-redirectedfrom\">(Redirected from <a "
                                    "href=\"/w/index.php?title=USA&amp;redirect=no\" "
                                    "class=\"mw-redirect\" title=\"USA\">USA</a>)</span>";
    // The browser shows the redirect's address after loading the page. This script puts the
    // target's address in its place without a new load and keeps a section given after "#".
    const QByteArray addressRewrite =
        "<script>history.replaceState(history.state, '', '/wiki/United_States' + "
        "location.hash);</script>";
    QTest::newRow("article names its own address")
        << QByteArray("/wiki/Cat") << 200
        << QByteArrayList{"<link rel=\"canonical\" href=\"@/wiki/Cat\">"}
        << QByteArrayList{"mw-redirectedfrom", "replaceState"};
    QTest::newRow("address beyond ASCII named escaped")
        << QByteArray("/wiki/Caf%C3%A9") << 200
        << QByteArrayList{"<link rel=\"canonical\" href=\"@/wiki/Caf%C3%A9\">"} << QByteArrayList();
    QTest::newRow("query left out of the canonical address")
        << QByteArray("/wiki/Tea?oldid=42") << 200
        << QByteArrayList{"<link rel=\"canonical\" href=\"@/wiki/Tea\">"} << QByteArrayList();
    // The article's text, title and canonical address are those of the target; only the note still
    // names the redirect. The last column forbids the full address with the origin, since the note
    // may well hold "USA" in a relative link.
    QTest::newRow("redirect title: the target's page at the redirect's address")
        << QByteArray("/wiki/USA") << 200
        << QByteArrayList{"<link rel=\"canonical\" href=\"@/wiki/United_States\">",
                          "<title>United States - Sample Encyclopedia</title>",
                          "<div id=\"mw-content-subtitle\">" + redirectNote, addressRewrite,
                          "The United States is a large country"}
        << QByteArrayList{"href=\"@/wiki/USA\""};
    QTest::newRow("redirect title followed by its title")
        << QByteArray("/w/index.php?title=USA") << 200
        << QByteArrayList{"<link rel=\"canonical\" href=\"@/wiki/United_States\">", redirectNote,
                          addressRewrite}
        << QByteArrayList();
    // Here the redirect is a page in its own right: it names itself as canonical, shows where it
    // leads as a list with one link, and must not rewrite its address.
    QTest::newRow("redirect's own page when asked not to follow it")
        << QByteArray("/w/index.php?title=USA&redirect=no") << 200
        << QByteArrayList{"<link rel=\"canonical\" href=\"@/wiki/USA\">",
                          "<span id=\"redirectsub\">Redirect page</span>",
                          "<div class=\"redirectMsg\"><p>Redirect to:</p><ul "
                          "class=\"redirectText\"><li><a href=\"/wiki/United_States\">United "
                          "States</a></li></ul></div>"}
        << QByteArrayList{"replaceState", "mw-redirectedfrom"};
    // "redirect=no" makes no difference to a title that is not a redirect.
    QTest::newRow("article by its title")
        << QByteArray("/w/index.php?title=Cat&redirect=no") << 200
        << QByteArrayList{"mw-page-title-main\">Cat<", "href=\"@/wiki/Cat\""}
        << QByteArrayList{"redirectMsg"};
    // The pieces span line breaks on purpose: they pin down that the meanings make one list,
    // opened after the introduction and closed before the box that marks the page.
    QTest::newRow("disambiguation page lists the meanings")
        << QByteArray("/wiki/Mercury") << 200
        << QByteArrayList{"<link rel=\"canonical\" href=\"@/wiki/Mercury\">",
                          "<p>Mercury may refer to:</p>\n<ul>\n<li><a "
                          "href=\"/wiki/Mercury_(planet)\">Mercury</a>, the smallest planet",
                          "</li>\n<li><a href=\"/wiki/Mercury_(element)\">",
                          "</li>\n</ul>\n<div id=\"disambigbox\""}
        << QByteArrayList{"mw-redirectedfrom"};
    QTest::newRow("main page")
        << QByteArray("/wiki/Main_Page") << 200
        << QByteArrayList{"<link rel=\"canonical\" href=\"@/wiki/Main_Page\">"} << QByteArrayList();
    QTest::newRow("no canonical link without an article")
        << QByteArray("/wiki/Nothing_here") << 404 << QByteArrayList{"mw-page-title-main"}
        << QByteArrayList{noCanonical};
    QTest::newRow("no canonical link on the blank page")
        << QByteArray("/wiki/Special:BlankPage") << 200 << QByteArrayList{"skin-vector"}
        << QByteArrayList{noCanonical};
}

void TestSampleEncyclopedia::articlePages()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArrayList, holds);
    QFETCH(QByteArrayList, lacks);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_encyclopedia.port());
    QVERIFY(socket.waitForConnected());
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const QList<Response> responses = readResponses(socket, 1);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).status, status);
    // The port is known only once the server listens, so the table cannot hold the origin and
    // writes "@" for it.
    const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(m_encyclopedia.port());
    const QByteArray &body = responses.at(0).body;
    for (QByteArray piece : holds)
        QVERIFY2(body.contains(piece.replace('@', origin)), piece.constData());
    for (QByteArray piece : lacks)
        QVERIFY2(!body.contains(piece.replace('@', origin)), piece.constData());
}

void TestSampleEncyclopedia::connectionKeptForMoreRequests()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_encyclopedia.port());
    QVERIFY(socket.waitForConnected());
    // A POST body in between must not be taken for a request of its own.
    socket.write(
        "GET /wiki/Cat HTTP/1.1\r\n\r\n"
        "POST /wiki/Dog HTTP/1.1\r\nContent-Length: 27\r\n\r\nGET /wiki/Nope HTTP/1.1\r\n\r\n"
        "GET / HTTP/1.1\r\n\r\n");
    // Three answers are due but four are asked for, so that readResponses() goes on waiting for
    // five seconds. If the 27 bytes of the body were read as a request, its answer would make a
    // fourth. The price is that a passing run takes these five seconds.
    const QList<Response> responses = readResponses(socket, 4);
    QCOMPARE(responses.size(), 3);
    QCOMPARE(responses.at(0).status, 200);
    QCOMPARE(responses.at(1).status, 405);
    QCOMPARE(responses.at(2).status, 302);
    // Holds after the wait as well, so neither the refused POST nor the idle time has ended the
    // connection.
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

void TestSampleEncyclopedia::requestArrivingInPieces()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_encyclopedia.port());
    QVERIFY(socket.waitForConnected());
    const QByteArray request = "GET /wiki/Dog HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (const char c : request) {
        socket.write(&c, 1);
        // Each byte is handed to the system before the next is written; left in the socket's
        // buffer, they could go out together.
        QVERIFY(socket.waitForBytesWritten());
        // Runs the event loop, so that the server gets to read what has come so far and has to
        // keep an unfinished request across many reads.
        QTest::qWait(1);
    }
    const QList<Response> responses = readResponses(socket, 1);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).status, 200);
    QVERIFY(responses.at(0).body.contains("mw-page-title-main\">Dog<"));
}

void TestSampleEncyclopedia::randomPageFollowsTheSeed()
{
    SampleEncyclopedia same(11);
    QStringList expected;
    QStringList landed;
    for (int i = 0; i < 8; ++i) {
        // Tells where the next Special:Random will lead without moving on; the request below is
        // what moves the sequence. It therefore has to be asked before each request.
        expected << m_encyclopedia.nextRandomArticle();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_encyclopedia.port());
        QVERIFY(socket.waitForConnected());
        socket.write("GET /wiki/Special:Random HTTP/1.1\r\n\r\n");
        const QList<Response> responses = readResponses(socket, 1);
        QCOMPARE(responses.size(), 1);
        QCOMPARE(responses.at(0).status, 302);
        // The location "/wiki/Caf%C3%A9" becomes "Café". Underscores stay, since
        // nextRandomArticle() and articleTitles() give titles in the form of addresses too.
        landed << QUrl::fromPercentEncoding(responses.at(0).headers.value("location"))
                      .mid(QStringLiteral("/wiki/").size());
        QVERIFY(m_encyclopedia.articleTitles().contains(landed.last()));
    }
    QCOMPARE(landed, expected);
    // Not one article over and over.
    QVERIFY(QSet<QString>(landed.begin(), landed.end()).size() > 1);
}

void TestSampleEncyclopedia::servesOnThePortGiven()
{
    SampleEncyclopedia first;
    QVERIFY(first.listen());
    SampleEncyclopedia second;
    // The port belongs to the first server, which is still listening, so the second has to report
    // failure and say why.
    QVERIFY(!second.listen(first.port()));
    QVERIFY(!second.errorString().isEmpty());
    QCOMPARE(first.articleBaseUrl(), QStringLiteral("http://127.0.0.1:%1/wiki/").arg(first.port()));
    QCOMPARE(first.articleUrl(QStringLiteral("Café")).toEncoded(),
             "http://127.0.0.1:" + QByteArray::number(first.port()) + "/wiki/Caf%C3%A9");
}

void TestSampleEncyclopedia::servesOverTls()
{
    const SelfSignedCertificate certificate = SelfSignedCertificate::make();
    QVERIFY2(!certificate.isNull(), qPrintable(certificate.errorString()));
    SampleEncyclopedia secure(11);
    // The certificate is set before the server listens. From then on the addresses that it gives
    // out have to begin with "https", which the checks below and the canonical link rely on.
    secure.useTls(certificate.certificate(), certificate.key());
    QVERIFY(secure.listen());
    QCOMPARE(secure.articleBaseUrl(),
             QStringLiteral("https://127.0.0.1:%1/wiki/").arg(secure.port()));
    QCOMPARE(secure.articleUrl(QStringLiteral("Cat")).scheme(), QStringLiteral("https"));

    QSslSocket socket;
    QSslConfiguration configuration = socket.sslConfiguration();
    // A self-signed certificate is its own authority. With it as the only one trusted, the
    // client's usual verification stays on and passes for this server alone.
    configuration.setCaCertificates({certificate.certificate()});
    socket.setSslConfiguration(configuration);
    // The server shakes hands in this thread's event loop.
    QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), secure.port());
    // The spy's wait runs the event loop. waitForEncrypted() would block this thread, and the
    // server's half of the handshake with it.
    QVERIFY2(encrypted.wait(10000), qPrintable(socket.errorString()));
    QCOMPARE(socket.peerCertificate(), certificate.certificate());
    // Both requests leave in one write, so this also checks that a page and an API answer share
    // one encrypted connection and come back in the order asked.
    socket.write("GET /wiki/Cat HTTP/1.1\r\n\r\n"
                 "GET /w/api.php?"
                 + Query + "&titles=Cat HTTP/1.1\r\n\r\n");
    const QList<Response> responses = readResponses(socket, 2);
    QCOMPARE(responses.size(), 2);
    QCOMPARE(responses.at(0).status, 200);
    QVERIFY(responses.at(0).body.contains("mw-page-title-main\">Cat<"));
    // The page has to name itself with the scheme and the port of the server that sent it.
    QVERIFY(responses.at(0).body.contains("<link rel=\"canonical\" href=\"https://127.0.0.1:"
                                          + QByteArray::number(secure.port()) + "/wiki/Cat\">"));
    QCOMPARE(responses.at(1).status, 200);
    QCOMPARE(responses.at(1).headers.value("content-type"),
             QByteArray("application/json; charset=utf-8"));
    const QJsonArray pages =
        QJsonDocument::fromJson(responses.at(1).body)["query"]["pages"].toArray();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.at(0)["title"].toString(), QStringLiteral("Cat"));
}

void TestSampleEncyclopedia::countsConnectionsAndRequests()
{
    SampleEncyclopedia counted(11);
    QVERIFY(counted.listen());
    QCOMPARE(counted.connectionCount(), 0);
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, counted.port());
    QVERIFY(first.waitForConnected());
    // Two requests on one connection, to tell the count of connections apart from that of
    // requests.
    first.write("GET /wiki/Cat HTTP/1.1\r\n\r\nGET /wiki/Dog HTTP/1.1\r\n\r\n");
    QCOMPARE(readResponses(first, 2).size(), 2);
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, counted.port());
    QVERIFY(second.waitForConnected());
    second.write("GET /wiki/Tea HTTP/1.1\r\n\r\n");
    QCOMPARE(readResponses(second, 1).size(), 1);

    QCOMPARE(counted.connectionCount(), 2);
    QList<QPair<int, QByteArray>> requests;
    // Connections are numbered from 1 in the order in which they came, and each request remembers
    // the number of its own. Pairs are easier to compare than the server's own records.
    for (const SampleEncyclopedia::Request &request : counted.requests())
        requests.append({request.connection, request.target});
    // The outer parentheses keep the commas inside the braces from being taken for further
    // arguments of the macro.
    QCOMPARE(requests,
             (QList<QPair<int, QByteArray>>{{1, "/wiki/Cat"}, {1, "/wiki/Dog"}, {2, "/wiki/Tea"}}));
}

void TestSampleEncyclopedia::farServerAnswersLate_data()
{
    // How many round trips a new connection costs before its first request is looked at, on top of
    // the one that every answer takes.
    QTest::addColumn<int>("setupRoundTrips");
    QTest::addColumn<bool>("closeAfterFirst");
    QTest::addColumn<QByteArray>("first");
    QTest::newRow("new connection waits for its set-up") << 2 << false << QByteArray("/wiki/Cat");
    QTest::newRow("no set-up, one round trip an answer") << 0 << false << QByteArray("/wiki/Cat");
    QTest::newRow("closed after a late answer") << 1 << true << QByteArray("/wiki/Cat");
    QTest::newRow("API answer as late as a page")
        << 1 << false << "/w/api.php?" + Query + "&titles=Cat";
}

// Only lower bounds: the answers never come sooner than a far server's would.
void TestSampleEncyclopedia::farServerAnswersLate()
{
    QFETCH(int, setupRoundTrips);
    QFETCH(bool, closeAfterFirst);
    QFETCH(QByteArray, first);
    constexpr int RoundTripMs = 80;
    SampleEncyclopedia far(11);
    far.setDistance({std::chrono::milliseconds(RoundTripMs), setupRoundTrips});
    QVERIFY(far.listen());

    // Started before the connection is made, so that the time of the set-up is in it wherever the
    // server chooses to wait.
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, far.port());
    QVERIFY(socket.waitForConnected());
    socket.write("GET " + first + " HTTP/1.1\r\n"
                 + (closeAfterFirst ? "Connection: close\r\n\r\n" : "\r\n"));
    QList<Response> responses = readResponses(socket, 1);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).status, 200);
    // With two set-up trips the first answer may not come before 3 × 80 = 240 ms, with none not
    // before 80 ms.
    QVERIFY(clock.elapsed() >= (setupRoundTrips + 1) * RoundTripMs);
    if (closeAfterFirst) {
        // The answer has already been read in full here, so a delayed answer was not lost to the
        // close that the client asked for.
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        return;
    }

    // Two requests at once on the open connection: each a round trip later,
    // in their order.
    clock.restart();
    socket.write("GET / HTTP/1.1\r\n\r\nGET /wiki/Dog HTTP/1.1\r\n\r\n");
    responses = readResponses(socket, 2);
    QCOMPARE(responses.size(), 2);
    QCOMPARE(responses.at(0).status, 302);
    QCOMPARE(responses.at(1).status, 200);
    // One trip, not two, is the bound for both: requests sent together travel together. No set-up
    // is added either, since the connection is already open, as the count below confirms.
    QVERIFY(clock.elapsed() >= RoundTripMs);
    QCOMPARE(far.connectionCount(), 1);
}

void TestSampleEncyclopedia::programPrintsItsAddress_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("scheme");
    // 0 stands for the built-in sample; any other number is how many pages the program is told to
    // generate.
    QTest::addColumn<int>("graphPages");
    QTest::addColumn<int>("graphLinks");
    QTest::newRow("HTTP") << QStringList() << "http" << 0 << 0;
    QTest::newRow("HTTPS, far away")
        << QStringList{"--tls", "--round-trip", "20", "--setup-round-trips", "2"} << "https" << 0
        << 0;
    QTest::newRow("generated encyclopedia")
        << QStringList{"--graph", "300", "--graph-links", "12"} << "http" << 300 << 12;
    // The minus sign asks for the real shape in the comparison below. No number of links is given
    // to the program, so its own default has to agree with 85 for the random article to come out
    // the same.
    QTest::newRow("generated encyclopedia of the real shape")
        << QStringList{"--graph", "3000", "--shape", "real"} << "http" << 3000 << -85;
}

void TestSampleEncyclopedia::programPrintsItsAddress()
{
    QFETCH(QStringList, options);
    QFETCH(QString, scheme);
    QFETCH(int, graphPages);
    QFETCH(int, graphLinks);
    // The variable has to name the build directory. When it is not set the path begins at
    // "/tools", the program does not start, and the wait for its output fails.
    const QString program = qEnvironmentVariable("QUORVANE_BUILD_DIR")
                            + QStringLiteral("/tools/sampleencyclopedia/sample-encyclopedia");
    QProcess server;
    // Port 0 lets the system pick a free one, so the program has to print its address for anyone
    // to find it; 11 is the seed.
    server.start(program, options + QStringList{QStringLiteral("0"), QStringLiteral("11")});
    QVERIFY(server.waitForReadyRead(30000));
    const QUrl base(QString::fromUtf8(server.readLine().trimmed()));
    QCOMPARE(base.scheme(), scheme);
    QCOMPARE(base.path(), QStringLiteral("/wiki/"));

    QSslSocket socket;
    if (scheme == QLatin1String("https")) {
        // The certificate is made at start and trusted by nothing: taken as it
        // comes here.
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(base.host(), base.port());
        // Blocking waits are fine here, unlike in servesOverTls(), because the server runs in a
        // process of its own.
        QVERIFY(socket.waitForEncrypted(10000));
    } else {
        socket.connectToHost(base.host(), base.port());
        QVERIFY(socket.waitForConnected());
    }
    socket.write("GET /wiki/Special:Random HTTP/1.1\r\n\r\n");
    const QList<Response> responses = readResponses(socket, 1);
    QCOMPARE(responses.size(), 1);
    // Never listens: it only draws the article that the program, given the same seed and the same
    // graph, has to lead to. The graph must be generated before the draw.
    SampleEncyclopedia same(11);
    // Negative links per page stand for the real shape's.
    if (graphPages > 0)
        same.generateGraph(graphPages, std::abs(graphLinks), 11,
                           graphLinks < 0 ? GraphGenerator::Shape::Real
                                          : GraphGenerator::Shape::Uniform);
    QCOMPARE(responses.at(0).headers.value("location"),
             "/wiki/" + QUrl::toPercentEncoding(same.nextRandomArticle()));
    server.kill();
    server.waitForFinished();

    QProcess refused;
    // The row's other options stay in place, so each of them is also tried with a port that is not
    // a number. The program has to end by itself with code 2 and must not serve.
    refused.start(program, options + QStringList{QStringLiteral("not-a-port")});
    QVERIFY(refused.waitForFinished(30000));
    QCOMPARE(refused.exitCode(), 2);
}

void TestSampleEncyclopedia::apiTitles_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("redirects");
    QTest::addColumn<QStringList>("normalized");
    QTest::addColumn<QStringList>("redirected");
    // Sorted, and with the state added to the title, since apiTitles() sorts what it finds. The
    // ids of the pages are checked there on their own.
    QTest::addColumn<QStringList>("pages");

    // "blue_whale" is listed as normalized although no such page exists: titles are put in order
    // before anything is looked up.
    QTest::newRow("first letter and underscores normalized")
        << QStringList{"whale", "blue_whale", "café"} << false
        << QStringList{"whale → Whale", "blue_whale → Blue whale", "café → Café"} << QStringList()
        << QStringList{"Blue whale (missing)", "Café", "Whale"};
    QTest::newRow("redirect followed")
        << QStringList{"USA"} << true << QStringList() << QStringList{"USA → United States"}
        << QStringList{"United States"};
    QTest::newRow("redirect answered as itself")
        << QStringList{"USA"} << false << QStringList() << QStringList() << QStringList{"USA"};
    QTest::newRow("normalized, then followed")
        << QStringList{"uSA", "north_America"} << true
        << QStringList{"uSA → USA", "north_America → North America"}
        << QStringList{"USA → United States"} << QStringList{"North America", "United States"};
    // Both titles lead to the same article, which must come only once.
    QTest::newRow("redirect and its target asked together")
        << QStringList{"USA", "United States"} << true << QStringList()
        << QStringList{"USA → United States"} << QStringList{"United States"};
    QTest::newRow("section of a page is the page")
        << QStringList{"Coffee#History"} << false << QStringList{"Coffee#History → Coffee"}
        << QStringList() << QStringList{"Coffee"};
    QTest::newRow("red link's target missing")
        << QStringList{"Mercury_(planet)"} << true
        << QStringList{"Mercury_(planet) → Mercury (planet)"} << QStringList()
        << QStringList{"Mercury (planet) (missing)"};
    // An empty title comes back as an invalid page. Its entry " (invalid)" begins with a blank and
    // so sorts ahead of "Cat".
    QTest::newRow("empty and invalid titles")
        << QStringList{"Cat", "", "a[b"} << false << QStringList() << QStringList()
        << QStringList{" (invalid)", "Cat", "a[b (invalid)"};
    QTest::newRow("disambiguation page is a page")
        << QStringList{"Bank"} << true << QStringList() << QStringList() << QStringList{"Bank"};
}

void TestSampleEncyclopedia::apiTitles()
{
    QFETCH(QStringList, titles);
    QFETCH(bool, redirects);
    QFETCH(QStringList, normalized);
    QFETCH(QStringList, redirected);
    QFETCH(QStringList, pages);

    const ApiReply reply =
        askApi(m_network, m_encyclopedia,
               Query + titlesParameter(titles) + (redirects ? "&redirects=1" : ""));
    QCOMPARE(reply.status, 200);
    QVERIFY2(!reply.json.contains("warnings"), reply.body.constData());
    // A real boolean, as in format version 2; apiFormatVersion1() expects a string in the same
    // place.
    QCOMPARE(reply.json["batchcomplete"], QJsonValue(true));
    const QJsonObject query = reply.json["query"].toObject();
    // Turns a list of from and to pairs into text such as "USA → United States". A list that the
    // answer does not hold gives an empty one, which is what rows without such pairs expect.
    const auto pairs = [&query](const char *name) {
        QStringList listed;
        for (const QJsonValue &pair : query[QLatin1String(name)].toArray())
            listed << pair["from"].toString() + " → " + pair["to"].toString();
        return listed;
    };
    QCOMPARE(pairs("normalized"), normalized);
    QCOMPARE(pairs("redirects"), redirected);

    QStringList described;
    bool seenId = false;
    int lastId = 0;
    for (const QJsonValue &page : query["pages"].toArray()) {
        const bool missing = page["missing"].toBool();
        const bool invalid = page["invalid"].toBool();
        described << page["title"].toString() + (missing ? QStringLiteral(" (missing)") : QString())
                         + (invalid ? QStringLiteral(" (invalid)") : QString());
        // The flag comes with prop=info, which is not asked for here, so even the row that gets
        // USA as itself must not show it.
        QCOMPARE(page["redirect"], QJsonValue(QJsonValue::Undefined));
        // An invalid title has only its reason: no namespace, no id, and no place in the order
        // checked below.
        if (invalid) {
            QVERIFY(!page["invalidreason"].toString().isEmpty());
            continue;
        }
        QCOMPARE(page["ns"], QJsonValue(0));
        // Pages without an id come first, the others by id.
        if (missing) {
            QVERIFY(!page.toObject().contains("pageid"));
            // Fails when a missing page follows one that has an id.
            QVERIFY(!seenId);
        } else {
            // Starting from 0, this demands positive ids that grow strictly, so no page can come
            // twice.
            QVERIFY(page["pageid"].toInt() > lastId);
            lastId = page["pageid"].toInt();
            seenId = true;
        }
    }
    described.sort();
    QCOMPARE(described, pages);
}

void TestSampleEncyclopedia::apiLinksComeWhole_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QByteArray>("limit");
    QTest::newRow("one page, three links an answer") << QStringList{"Coffee"} << QByteArray("3");
    // The limit counts the links of a whole answer and not those of each page, so a single answer
    // may finish one page and begin the next.
    QTest::newRow("several pages, the limit across them")
        << QStringList{"Coffee", "Tea", "Milk", "Mercury"} << QByteArray("4");
    QTest::newRow("one link an answer") << QStringList{"Europe"} << QByteArray("1");
    QTest::newRow("all in one answer")
        << QStringList{"Coffee", "Tea", "Mercury", "Main Page"} << QByteArray("max");
    QTest::newRow("red links listed") << QStringList{"Mercury"} << QByteArray("2");
}

// Followed through its continuations, every page's links come once each, in
// the order of their database keys, and they are the links its page shows.
void TestSampleEncyclopedia::apiLinksComeWhole()
{
    QFETCH(QStringList, titles);
    QFETCH(QByteArray, limit);

    const QList<QJsonObject> answers = askUntilComplete(
        m_network, m_encyclopedia,
        Query + titlesParameter(titles) + "&prop=links&plnamespace=0&pllimit=" + limit);
    // Without this an API that answered nothing would pass the loop below without a single check.
    QVERIFY(!answers.isEmpty());
    QMap<QString, QStringList> links;
    int total = 0;
    for (const QJsonObject &answer : answers) {
        int inAnswer = 0;
        for (const QJsonValue &page : answer["query"]["pages"].toArray()) {
            for (const QJsonValue &link : page["links"].toArray()) {
                QCOMPARE(link["ns"], QJsonValue(0));
                links[page["title"].toString()] << link["title"].toString();
                ++inAnswer;
            }
        }
        QVERIFY(limit == "max" || inAnswer <= limit.toInt());
        total += inAnswer;
        // Compares addresses and not contents, so the loop has to go over references to the list's
        // own elements.
        const bool last = &answer == &answers.last();
        QCOMPARE(answer.contains("continue"), !last);
        // Until the last answer some page's links are still incomplete, and the answer must not
        // claim otherwise.
        QCOMPARE(answer.contains("batchcomplete"), last);
        if (!last)
            QCOMPARE(answer["continue"]["continue"].toString(), QStringLiteral("||"));
    }
    // Rounds up: 10 links at 3 an answer make (10 + 2) / 3 = 4 answers. This holds only if every
    // answer but the last is full. Pages without any link still take one answer, hence the lower
    // bound of 1.
    if (limit != "max")
        QCOMPARE(answers.size(), qMax(1, (total + limit.toInt() - 1) / limit.toInt()));
    else
        QCOMPARE(answers.size(), 1);

    for (const QString &title : titles) {
        const QStringList listed = links.value(title);
        // The order is that of the keys' bytes, with underscores, so the titles cannot be compared
        // directly; dbKey() tells where the two orders differ.
        QVERIFY2(
            std::is_sorted(listed.begin(), listed.end(),
                           [](const QString &a, const QString &b) { return dbKey(a) < dbKey(b); }),
            qPrintable(listed.join(", ")));
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
        // The page shows its links in the order of its text, so both lists are sorted before they
        // are compared.
        QStringList shown = linksOnPage(m_network, m_encyclopedia, title);
        QStringList sorted = listed;
        shown.sort();
        sorted.sort();
        QCOMPARE(sorted, shown);
    }
}

void TestSampleEncyclopedia::apiGeneratorsComeWhole_data()
{
    // The request with the generator, followed by the plain request for the list that it stands
    // for and the name under which that list appears in a page.
    QTest::addColumn<QByteArray>("generated");
    QTest::addColumn<QByteArray>("listed");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("followed");
    // North America links to the redirect USA, so following redirects changes the pages that come
    // out; apiGeneratorsComeWhole() looks for exactly this pair.
    QTest::newRow("links, one an answer, redirects followed")
        << QByteArray("&titles=North_America&generator=links&gplnamespace=0&gpllimit=1&redirects=1")
        << QByteArray("&titles=North_America&prop=links&pllimit=max") << "links" << true;
    QTest::newRow("links of several pages")
        << QByteArray("&titles=Coffee|Tea|Mercury&generator=links&gpllimit=2")
        << QByteArray("&titles=Coffee|Tea|Mercury&prop=links&pllimit=max") << "links" << false;
    // Both limits are 1, so the generator and the list of redirects each have to be continued, and
    // one must not lose its place while the other moves on.
    QTest::newRow("pages linking here, with their redirects, one an answer")
        << QByteArray("&titles=United_States|North_America&generator=linkshere&glhlimit=1"
                      "&prop=info|redirects&rdlimit=1")
        << QByteArray("&titles=United_States|North_America&prop=linkshere&lhlimit=max")
        << "linkshere" << false;
}

// Followed through its continuations, a generator's pages are the entries of
// the list it stands for, each once (a redirect among them its article when
// redirects are followed, and said to be), and the modules asked for with it
// tell about every one of them.
void TestSampleEncyclopedia::apiGeneratorsComeWhole()
{
    QFETCH(QByteArray, generated);
    QFETCH(QByteArray, listed);
    QFETCH(QString, list);
    QFETCH(bool, followed);

    const QList<QJsonObject> lists =
        askUntilComplete(m_network, m_encyclopedia, Query + listed);
    QSet<QString> expected;
    for (const QJsonObject &answer : lists) {
        for (const QJsonValue &page : answer["query"]["pages"].toArray()) {
            // A set, because several of the pages asked for may share an entry, while a generator
            // brings each page once.
            for (const QJsonValue &entry : page[list].toArray())
                expected.insert(entry["title"].toString());
        }
    }
    QVERIFY(!expected.isEmpty());
    const QList<QJsonObject> answers =
        askUntilComplete(m_network, m_encyclopedia, Query + generated);
    // Makes sure that the row really runs through continuations; a generator that gave all its
    // pages at once would prove nothing about them.
    QVERIFY(answers.size() > 1);
    QSet<QString> pages;
    QHash<QString, QString> redirects;
    QSet<QString> flagged;
    QHash<QString, QStringList> redirectLists;
    for (const QJsonObject &answer : answers) {
        QCOMPARE(answer.contains("warnings"), false);
        for (const QJsonValue &redirect : answer["query"]["redirects"].toArray())
            redirects.insert(redirect["from"].toString(), redirect["to"].toString());
        for (const QJsonValue &page : answer["query"]["pages"].toArray()) {
            const QString title = page["title"].toString();
            pages.insert(title);
            if (page["redirect"].toBool())
                flagged.insert(title);
            // Gathered over all the answers, since a page may come in one answer and its redirects
            // in another.
            for (const QJsonValue &redirect : page["redirects"].toArray())
                redirectLists[title] << redirect["title"].toString();
        }
    }
    QSet<QString> wanted;
    // With redirects followed, an entry that is one is replaced by its article, so USA is wanted
    // as United States. Other titles are not in the map, and value() gives them back unchanged.
    for (const QString &title : std::as_const(expected))
        wanted.insert(followed ? redirects.value(title, title) : title);
    QCOMPARE(pages, wanted);
    // Keeps the check above honest: the redirect has to be reported when it was followed, and must
    // not be when it was not.
    QCOMPARE(redirects.contains(QStringLiteral("USA")), followed);
    // Only this row asks for info and redirects. The lists are compared as they came, so a
    // redirect repeated in a later answer would show up as a second "USA".
    if (list == u"linkshere") {
        QCOMPARE(flagged, QSet<QString>{QStringLiteral("USA")});
        QCOMPARE(redirectLists.value(QStringLiteral("United States")), QStringList{"USA"});
    }
}

void TestSampleEncyclopedia::apiLinksHereMatchLinks_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QByteArray>("limit");
    // A redirect that has to appear, flagged, among the pages found; empty when the row asks for
    // no such check.
    QTest::addColumn<QString>("redirectThere");
    QTest::newRow("a redirect among them, one an answer")
        << QStringList{"United States"} << QByteArray("1") << "USA";
    QTest::newRow("several pages, the limit across them")
        << QStringList{"Whale", "Milk", "Coffee"} << QByteArray("2") << QString();
    QTest::newRow("all in one answer") << QStringList{"Water"} << QByteArray("max") << QString();
    // The title has no page of its own, and still the pages that link to it have to be listed.
    QTest::newRow("a red link's target")
        << QStringList{"Mercury (planet)"} << QByteArray("max") << QString();
    QTest::newRow("nothing links here") << QStringList{"Bank"} << QByteArray("3") << QString();
}

// A link from A to B shows as A among the pages linking to B, and nothing
// else does: checked against the links of every page, as the API lists them.
void TestSampleEncyclopedia::apiLinksHereMatchLinks()
{
    QFETCH(QStringList, titles);
    QFETCH(QByteArray, limit);
    QFETCH(QString, redirectThere);

    // Taken from the graph only to learn which pages exist. The links themselves come from the
    // API, so that its two directions are checked against each other.
    const LinkGraph &graph = m_encyclopedia.linkGraph();
    QStringList everyPage;
    for (qint32 page = 0; page < graph.writtenCount(); ++page)
        everyPage << graph.title(page);
    QMap<QString, QSet<QString>> linking;
    QSet<QString> redirectPages;
    // Fifty titles are the most that one request holds, as apiRefusals_data() shows; mid() gives a
    // shorter last group.
    for (qsizetype first = 0; first < everyPage.size(); first += 50) {
        const QList<QJsonObject> answers = askUntilComplete(
            m_network, m_encyclopedia,
            Query + titlesParameter(everyPage.mid(first, 50)) + "&prop=links|info&pllimit=max");
        QVERIFY(!answers.isEmpty());
        for (const QJsonObject &answer : answers) {
            for (const QJsonValue &page : answer["query"]["pages"].toArray()) {
                if (page["redirect"].toBool())
                    redirectPages << page["title"].toString();
                // Turns the links around: a page that lists B among its links is entered under B.
                // Red links are entered as well, under titles that have no page.
                for (const QJsonValue &link : page["links"].toArray())
                    linking[link["title"].toString()] << page["title"].toString();
            }
        }
    }
    // Otherwise the comparison of the flags below could pass with no redirect ever seen.
    QVERIFY(!redirectPages.isEmpty());

    const QList<QJsonObject> answers = askUntilComplete(
        m_network, m_encyclopedia,
        Query + titlesParameter(titles)
            + "&prop=linkshere&lhnamespace=0&lhprop=title|redirect&lhlimit=" + limit);
    QVERIFY(!answers.isEmpty());
    QMap<QString, QStringList> here;
    QSet<QString> flaggedRedirects;
    for (const QJsonObject &answer : answers) {
        int inAnswer = 0;
        for (const QJsonValue &page : answer["query"]["pages"].toArray()) {
            for (const QJsonValue &link : page["linkshere"].toArray()) {
                QCOMPARE(link["ns"], QJsonValue(0));
                // The request names title and redirect alone, so the id, which was not asked for,
                // must stay away.
                QVERIFY(!link.toObject().contains("pageid"));
                const QString source = link["title"].toString();
                here[page["title"].toString()] << source;
                QCOMPARE(link["redirect"].toBool(), redirectPages.contains(source));
                if (link["redirect"].toBool())
                    flaggedRedirects << source;
                ++inAnswer;
            }
        }
        QVERIFY(limit == "max" || inAnswer <= limit.toInt());
    }
    for (const QString &title : titles) {
        const QStringList listed = here.value(title);
        // First no page twice, then exactly the pages expected. The comparison of sets alone would
        // hide a page repeated across two answers.
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()), linking.value(title));
    }
    if (!redirectThere.isEmpty())
        QVERIFY(flaggedRedirects.contains(redirectThere));
}

void TestSampleEncyclopedia::apiLinksAmong_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("among");
    // Parameters added to the end of the request as they stand.
    QTest::addColumn<QByteArray>("more");
    // Written "page > link" and sorted as text, to fit the sorted list that apiLinksAmong()
    // builds.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("one page, some of its links")
        << QStringList{"Coffee"} << QStringList{"Milk", "Whale", "Europe"} << QByteArray()
        << QStringList{"Coffee > Europe", "Coffee > Milk"};
    QTest::newRow("several pages, one link an answer")
        << QStringList{"Coffee", "Tea", "Milk"} << QStringList{"Milk", "Tea", "Cow"}
        << QByteArray("&pllimit=1")
        << QStringList{"Coffee > Milk", "Coffee > Tea", "Milk > Cow", "Milk > Tea", "Tea > Milk"};
    // The filter's titles are normalized like those of the pages: "milk" finds Milk and
    // "north_America" finds North America.
    QTest::newRow("titles asked for as the API normalizes them")
        << QStringList{"Coffee"} << QStringList{"milk", "north_America"} << QByteArray()
        << QStringList{"Coffee > Milk", "Coffee > North America"};
    // The links are those of the article that the redirect leads to, and they are listed under its
    // title. The article does not link to Coffee.
    QTest::newRow("a redirect's title followed to its article")
        << QStringList{"USA"} << QStringList{"Wheat", "Coffee"} << QByteArray("&redirects=1")
        << QStringList{"United States > Wheat"};
    // Not followed, the redirect is a page with a single link, to its target. Wheat is linked from
    // the article and so must not appear here.
    QTest::newRow("a redirect's own link")
        << QStringList{"USA"} << QStringList{"United States", "Wheat"} << QByteArray()
        << QStringList{"USA > United States"};
    QTest::newRow("none linked") << QStringList{"Whale"} << QStringList{"Coffee"} << QByteArray()
                                 << QStringList();
}

// pltitles keeps the links to those titles alone, continued as all links
// are.
void TestSampleEncyclopedia::apiLinksAmong()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, among);
    QFETCH(QByteArray, more);
    QFETCH(QStringList, expected);

    const QList<QJsonObject> answers =
        askUntilComplete(m_network, m_encyclopedia,
                         Query + titlesParameter(titles) + "&prop=links&pltitles="
                             + QUrl::toPercentEncoding(among.join(u'|')) + more);
    QVERIFY(!answers.isEmpty());
    QStringList links;
    for (const QJsonObject &answer : answers) {
        // The titles of the filter are all valid, so any warning would mean that the parameter was
        // not understood.
        QVERIFY2(!answer.contains("warnings"), QJsonDocument(answer).toJson().constData());
        for (const QJsonValue &page : answer["query"]["pages"].toArray()) {
            for (const QJsonValue &link : page["links"].toArray()) {
                QCOMPARE(link["ns"], QJsonValue(0));
                links << page["title"].toString() + " > " + link["title"].toString();
            }
        }
    }
    links.sort();
    QCOMPARE(links, expected);
}

void TestSampleEncyclopedia::apiRedirectsMatchLinksHere_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QByteArray>("limit");
    QTest::newRow("a page with a redirect") << QStringList{"United States"} << QByteArray("max");
    QTest::newRow("several pages, one an answer")
        << QStringList{"United States", "Coffee", "Whale"} << QByteArray("1");
    QTest::newRow("a redirect's own title") << QStringList{"USA"} << QByteArray("max");
}

// prop=redirects lists the redirects among the pages linking to each page,
// which linkshere flags, and nothing else.
void TestSampleEncyclopedia::apiRedirectsMatchLinksHere()
{
    QFETCH(QStringList, titles);
    QFETCH(QByteArray, limit);

    // Asks for one kind of list and gathers it by page title over all the answers. The flag in the
    // last parameter leaves out entries that are not redirects, which is how linkshere is narrowed
    // down to compare with prop=redirects.
    const auto listed = [this, &titles](const QByteArray &parameters, const char *list,
                                        bool redirectsOnly) {
        QMap<QString, QStringList> pages;
        for (const QJsonObject &answer : askUntilComplete(
                 m_network, m_encyclopedia, Query + titlesParameter(titles) + parameters)) {
            for (const QJsonValue &page : answer["query"]["pages"].toArray()) {
                // Looking the page up creates its entry even when it has no redirects, so both
                // maps hold the same pages and an empty list is compared too.
                QStringList &entries = pages[page["title"].toString()];
                for (const QJsonValue &entry : page[QLatin1String(list)].toArray()) {
                    if (!redirectsOnly || entry["redirect"].toBool())
                        entries << entry["title"].toString();
                }
            }
        }
        return pages;
    };
    const QMap<QString, QStringList> redirects =
        listed("&prop=redirects&rdnamespace=0&rdprop=title&rdlimit=" + limit, "redirects", false);
    // Compares lists and not sets, so the two modules have to agree on the order as well.
    QCOMPARE(redirects, listed("&prop=linkshere&lhlimit=max", "linkshere", true));
    // Guards against two answers that agree because both are empty: United States must have its
    // redirect. For the row without that page value() gives an empty list.
    QCOMPARE(redirects.value("United States"),
             titles.contains("United States") ? QStringList{"USA"} : QStringList());
}

// All of the random walk at once: every article, disambiguation pages
// flagged, no redirect, each with the length of its wiki text.
void TestSampleEncyclopedia::apiRandomArticles()
{
    const ApiReply reply = askApi(m_network, m_encyclopedia,
                                  Query
                                      + "&generator=random&grnnamespace=0&grnlimit=max"
                                        "&prop=info|pageprops&ppprop=disambiguation");
    QCOMPARE(reply.status, 200);
    // With the limit at its most the walk ends within one answer, so nothing may be left to
    // continue.
    QVERIFY(!reply.json.contains("continue"));
    QCOMPARE(reply.json["batchcomplete"], QJsonValue(true));
    QStringList articles;
    QStringList disambiguations;
    int lastId = 0;
    for (const QJsonValue &page : reply.json["query"]["pages"].toArray()) {
        const QString title = page["title"].toString();
        // Pages come by ascending id, whatever the order of the walk that chose them.
        QVERIFY(page["pageid"].toInt() > lastId);
        lastId = page["pageid"].toInt();
        QCOMPARE(page["redirect"], QJsonValue(QJsonValue::Undefined));
        const QByteArray text = wikiText(QString(title).replace(u' ', u'_'));
        QVERIFY2(!text.isEmpty(), qPrintable(title));
        // The length counts bytes of UTF-8, not letters, and wikiText() returns bytes, so the two
        // can be compared directly.
        QCOMPARE(page["length"].toInt(), text.size());
        if (page["pageprops"]["disambiguation"] == QJsonValue(QString("")))
            disambiguations << title;
        else
            articles << QString(title).replace(u' ', u'_');
        // Properties may appear only on disambiguation pages; an ordinary article has none of the
        // kind asked for and must come without the member.
        QCOMPARE(page["pageprops"].isUndefined(), !disambiguations.contains(title));
    }
    QCOMPARE(disambiguations, (QStringList{"Bank", "Mercury"}));
    articles.sort();
    // articleTitles() gives addresses with underscores and leaves out disambiguation pages, so
    // those were set apart above and the rest was brought into the same form.
    QCOMPARE(articles, m_encyclopedia.articleTitles());
}

// A walk in small steps brings every article once before it ends, asking
// the API never moves Special:Random, and the seed decides where it starts.
void TestSampleEncyclopedia::apiRandomWalkContinues()
{
    // A server of its own, since the walk's start and the next random article both depend on a
    // seed and must not be moved by other tests.
    SampleEncyclopedia walked(21);
    QVERIFY(walked.listen());
    // Noted before the walk and asked again after it, to show that the generator and
    // Special:Random do not share one sequence.
    const QString nextRandom = walked.nextRandomArticle();
    const QByteArray form = Query + "&generator=random&grnnamespace=0&grnlimit=4";
    const QList<QJsonObject> answers = askUntilComplete(m_network, walked, form);
    QStringList seen;
    for (const QJsonObject &answer : answers) {
        const QJsonArray pages = answer["query"]["pages"].toArray();
        QVERIFY(pages.size() <= 4);
        for (const QJsonValue &page : pages)
            seen << QString(page["title"].toString()).replace(u' ', u'_');
        // True in every answer, unlike for links: each batch of pages is complete in itself, even
        // while the walk goes on.
        QCOMPARE(answer["batchcomplete"], QJsonValue(true));
        if (&answer != &answers.last())
            QCOMPARE(answer["continue"]["continue"].toString(), QStringLiteral("grncontinue||"));
    }
    // The two more are Bank and Mercury, the disambiguation pages, which the walk brings and
    // articleTitles() leaves out.
    const int articles = int(walked.articleTitles().size()) + 2;
    // Rounds up: 30 pages at four an answer would take (30 + 3) / 4 = 8 answers.
    QCOMPARE(answers.size(), (articles + 3) / 4);
    QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), articles);
    // As many titles as there are different ones, so none came twice and none is missing.
    QCOMPARE(seen.size(), articles);
    QCOMPARE(walked.nextRandomArticle(), nextRandom);

    SampleEncyclopedia same(21);
    QVERIFY(same.listen());
    // Another server with the same seed has to begin its walk with the same four pages.
    QCOMPARE(askApi(m_network, same, form).json["query"], answers.first()["query"]);
}

void TestSampleEncyclopedia::apiRefusals_data()
{
    QTest::addColumn<QByteArray>("form");
    // The error code expected, or empty when the request has to be answered. The next column holds
    // the one warning expected, or nothing.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("warning");

    QStringList fifty;
    // None of these pages exists, which does not matter: the row is about the number of titles,
    // and missing pages are an ordinary answer.
    for (int i = 0; i < 50; ++i)
        fifty << QStringLiteral("Title %1").arg(i);
    QTest::newRow("fifty titles, the most a request holds")
        << Query + titlesParameter(fifty) << QString() << QString();
    QTest::newRow("fifty-one titles")
        << Query + titlesParameter(fifty + QStringList{"Cat"}) << "toomanyvalues" << QString();
    QTest::newRow("fifty-one link titles")
        << Query + "&titles=Cat&prop=links&pltitles="
               + QUrl::toPercentEncoding((fifty + QStringList{"Cat"}).join(u'|'))
        << "toomanyvalues" << QString();
    QTest::newRow("an invalid link title warned")
        << Query + "&titles=Cat&prop=links&pltitles=Dog|a%5Bb" << QString()
        << "\"a[b\" is not a valid title.";
    // Query already names an action, so this row also requires that the later of two equal
    // parameters counts. The rows for the format and its version rely on the same.
    QTest::newRow("unknown action") << Query + "&action=parse"
                                    << "badvalue" << QString();
    QTest::newRow("no action") << QByteArray("format=json&formatversion=2&titles=Cat") << "badvalue"
                               << QString();
    QTest::newRow("unknown generator") << Query + "&generator=allpages"
                                       << "badvalue" << QString();
    QTest::newRow("not JSON") << Query + "&format=xml&titles=Cat"
                              << "badvalue" << QString();
    QTest::newRow("unknown format version") << Query + "&formatversion=3&titles=Cat"
                                            << "badvalue" << QString();
    QTest::newRow("limit not a number") << Query + "&titles=Cat&prop=links&pllimit=lots"
                                        << "badinteger" << QString();
    QTest::newRow("garbled link continuation")
        << Query + "&titles=Cat&prop=links&plcontinue=garbage"
        << "badcontinue" << QString();
    QTest::newRow("garbled random continuation") << Query + "&generator=random&grncontinue=x|y"
                                                 << "badcontinue" << QString();
    // Both name the pages to answer about, so the request contradicts itself and is refused.
    QTest::newRow("generator and titles together") << Query + "&generator=random&titles=Cat"
                                                   << "invalidparammix" << QString();
    // Query itself carries maxlag. This row shows that a plain request brings neither an error nor
    // a warning about it.
    QTest::newRow("maxlag taken without a word") << Query + "&titles=Cat" << QString() << QString();
    QTest::newRow("unknown parameter warned")
        << Query + "&titles=Cat&colour=blue" << QString() << "Unrecognized parameter: colour.";
    // Too high a limit is not refused, unlike one that is no number: the request is answered and
    // warned about.
    QTest::newRow("limit above the most warned")
        << Query + "&titles=Cat&prop=links&pllimit=600" << QString()
        << "The value \"600\" for parameter \"pllimit\" must be between 1 and 500.";
    QTest::newRow("unknown prop warned") << Query + "&titles=Cat&prop=links|colours" << QString()
                                         << "Unrecognized value for parameter \"prop\": colours.";
    // pllimit belongs to prop=links, which this request does not ask for, so it counts as unknown.
    QTest::newRow("parameter of a module not asked for warned")
        << Query + "&titles=Cat&pllimit=5" << QString() << "Unrecognized parameter: pllimit.";
}

// Refusals are answers with status 200 and an error object, as MediaWiki
// gives them; what is only odd is answered, with a warning.
void TestSampleEncyclopedia::apiRefusals()
{
    QFETCH(QByteArray, form);
    QFETCH(QString, code);
    QFETCH(QString, warning);

    const ApiReply reply = askApi(m_network, m_encyclopedia, form);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
    QVERIFY2(!reply.json.isEmpty(), reply.body.constData());
    // A missing error reads as an empty text here, as a missing header does below, so the same two
    // checks serve accepted and refused requests.
    QCOMPARE(reply.json["error"]["code"].toString(), code);
    QCOMPARE(reply.headers.value("mediawiki-api-error"), code.toUtf8());
    if (code.isEmpty()) {
        QVERIFY(reply.json["query"]["pages"].isArray());
    } else {
        QVERIFY(!reply.json["error"]["info"].toString().isEmpty());
        // A refusal must not come with part of an answer.
        QVERIFY(!reply.json.contains("query"));
    }
    QStringList warnings;
    const QJsonObject modules = reply.json["warnings"].toObject();
    // Warnings are grouped by module, and one module may put several in a text, a line for each.
    // All are gathered, so one more than expected fails the row.
    for (auto it = modules.begin(); it != modules.end(); ++it)
        warnings << it->toObject()["warnings"].toString().split(u'\n');
    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
}

void TestSampleEncyclopedia::apiFormatVersion1()
{
    const ApiReply reply =
        askApi(m_network, m_encyclopedia,
               "action=query&format=json&titles=USA|Nothing_here&prop=info&redirects=1");
    QCOMPARE(reply.status, 200);
    // The older format writes flags as strings where version 2 has booleans.
    QCOMPARE(reply.json["batchcomplete"], QJsonValue(QString("")));
    // An object with the page ids as its keys, not an array as in version 2. A page that does not
    // exist has no id and comes under "-1".
    const QJsonObject pages = reply.json["query"]["pages"].toObject();
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages["-1"]["title"].toString(), QStringLiteral("Nothing here"));
    QCOMPARE(pages["-1"]["missing"], QJsonValue(QString("")));
    // The id is looked up by way of the graph: title to page number, page number to id. Finding
    // the article under it shows that the redirect USA was followed.
    const QJsonObject article =
        pages[QString::number(m_encyclopedia.linkGraph().pageId(
                  m_encyclopedia.linkGraph().find(QStringLiteral("United States"))))]
            .toObject();
    QCOMPARE(article["title"].toString(), QStringLiteral("United States"));
    QVERIFY(!article.contains("redirect"));
    QCOMPARE(reply.json["query"]["normalized"][0]["from"].toString(),
             QStringLiteral("Nothing_here"));
    // Version 1 must come without this member.
    QVERIFY(!reply.json["query"]["normalized"][0].toObject().contains("fromencoded"));
}

void TestSampleEncyclopedia::apiMethods_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::newRow("GET") << QByteArray("GET") << 200;
    QTest::newRow("POST, a form") << QByteArray("POST") << 200;
    QTest::newRow("PUT refused") << QByteArray("PUT") << 405;
}

void TestSampleEncyclopedia::apiMethods()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);

    // Its own server, so that the list of API requests holds this test's alone.
    SampleEncyclopedia server(11);
    QVERIFY(server.listen());
    // The escapes stand for "|" and "é". They are compared below byte for byte, so the server has
    // to keep the form as it was sent.
    const QByteArray form = Query + "&titles=USA%7CCaf%C3%A9&redirects=1&prop=links&pllimit=2";
    const ApiReply reply = askApi(m_network, server, form, method);
    QCOMPARE(reply.status, status);
    // A form in the body is told as if it were the query.
    QCOMPARE(server.apiRequests(), QList<QByteArray>{"/w/api.php?" + form});
    if (status != 200) {
        // A refusal of the method has to say which ones are taken. The request was recorded all
        // the same, as the check above shows.
        QCOMPARE(reply.headers.value("allow"), QByteArray("GET, POST"));
        return;
    }
    // The same form sent as a query; both ways have to give the same JSON, the continuation
    // included.
    const QJsonObject asGet = askApi(m_network, server, form).json;
    QCOMPARE(reply.json, asGet);
    QCOMPARE(reply.json["query"]["redirects"][0]["to"].toString(), QStringLiteral("United States"));
    QCOMPARE(reply.json["query"]["pages"].toArray().size(), 2);
}

void TestSampleEncyclopedia::apiFaults_data()
{
    QTest::addColumn<ApiFault>("fault");
    // How many requests meet the fault before the API answers again.
    QTest::addColumn<int>("faulted");
    QTest::newRow("too many requests, wait as told") << ApiFault::TooManyRequests << 2;
    QTest::newRow("JSON cut off") << ApiFault::BrokenJson << 1;
    QTest::newRow("no answer at all") << ApiFault::Held << 2;
}

// The faults hit the API alone, as many requests as asked for; the pages
// are served meanwhile, and every request is counted.
void TestSampleEncyclopedia::apiFaults()
{
    QFETCH(ApiFault, fault);
    QFETCH(int, faulted);

    SampleEncyclopedia server(11);
    QVERIFY(server.listen());
    // The first two faults are given a number and wear off by themselves; holding is a switch that
    // stays on until it is turned off below.
    switch (fault) {
    case ApiFault::TooManyRequests:
        // The 7 has to come back as the Retry-After header.
        server.answerApiWith429(faulted, 7);
        break;
    case ApiFault::BrokenJson:
        server.answerApiWithBrokenJson(faulted);
        break;
    case ApiFault::Held:
        server.holdApiAnswers(true);
        break;
    }
    const QByteArray form = Query + "&titles=Whale&prop=links&pllimit=max";
    for (int i = 0; i < faulted; ++i) {
        // Half a second is enough for a server on loopback, and a held answer is waited for in
        // vain that long, so the time is kept short.
        const ApiReply reply = askApi(m_network, server, form, "GET", 500);
        // Counted on arrival, whether or not an answer follows.
        QCOMPARE(server.apiRequests().size(), i + 1);
        switch (fault) {
        case ApiFault::TooManyRequests:
            QCOMPARE(reply.status, 429);
            QCOMPARE(reply.headers.value("retry-after"), QByteArray("7"));
            QCOMPARE(reply.json["error"]["code"].toString(), QStringLiteral("ratelimited"));
            break;
        // The status says success and the body begins like an object, so only parsing it reveals
        // the fault.
        case ApiFault::BrokenJson: {
            QCOMPARE(reply.status, 200);
            QJsonParseError error;
            QJsonDocument::fromJson(reply.body, &error);
            QVERIFY(error.error != QJsonParseError::NoError);
            QVERIFY(reply.body.startsWith("{\""));
            break;
        }
        case ApiFault::Held:
            QVERIFY(!reply.finished);
            break;
        }
        // Asked for in the midst of the faults: an article has to come as usual even while API
        // answers are held.
        QNetworkReply *page = m_network.get(QNetworkRequest(server.articleUrl("Whale")));
        QTRY_VERIFY(page->isFinished());
        QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        page->deleteLater();
    }
    // Ends the third fault. For the other two it changes nothing, since the last of their requests
    // has already been spoilt.
    server.holdApiAnswers(false);

    const ApiReply answered = askApi(m_network, server, form);
    QCOMPARE(answered.status, 200);
    const LinkGraph &graph = server.linkGraph();
    // The answer after the faults has to be whole, with as many links as the graph holds for the
    // page.
    QCOMPARE(answered.json["query"]["pages"][0]["links"].toArray().size(),
             qsizetype(graph.links(graph.find(QStringLiteral("Whale"))).size()));
    // The article pages fetched in the loop are not among the API's requests, so only one has been
    // added to the faulty ones.
    QCOMPARE(server.apiRequests().size(), faulted + 1);
}

void TestSampleEncyclopedia::generatedGraph_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("linksPerPage");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("two thousand pages of twenty links") << 2000 << 20 << 1u;
    QTest::newRow("twenty thousand pages of 85 links") << 20000 << 85 << 2u;
    // A page can link to at most the 39 others, fewer than the 85 asked for.
    QTest::newRow("fewer pages than links") << 40 << 85 << 3u;
    // The smallest graph: no other page to link to, so no links at all.
    QTest::newRow("one page") << 1 << 85 << 4u;
}

void TestSampleEncyclopedia::generatedGraph()
{
    QFETCH(int, pages);
    QFETCH(int, linksPerPage);
    QFETCH(quint32, seed);

    const LinkGraph graph = GraphGenerator::generate(pages, linksPerPage, seed);
    QCOMPARE(graph.pageCount(), pages);
    QCOMPARE(graph.writtenCount(), pages);
    QSet<QString> titles;
    for (qint32 page = 0; page < pages; ++page)
        titles << graph.title(page);
    QCOMPARE(titles.size(), pages);

    // A page has between half and one and a half times the links asked for, as far as there are
    // pages: 20 gives 10 to 30, and 85 gives 43 to 127. With 40 pages both bounds are 39, with one
    // page both are 0.
    const int fewest = qMin(pages - 1, linksPerPage - linksPerPage / 2);
    const int most = qMin(pages - 1, linksPerPage + linksPerPage / 2);
    qsizetype reached = 0;
    qsizetype mostReached = 0;
    for (qint32 page = 0; page < pages; ++page) {
        const auto links = graph.links(page);
        QVERIFY(int(links.size()) >= fewest && int(links.size()) <= most);
        // Empty at first, so the first link's key is always greater.
        QByteArray previous;
        for (const qint32 target : links) {
            QVERIFY(target != page);
            // Sorted and each once, so strictly ascending.
            QVERIFY(dbKey(graph.title(target)) > previous);
            previous = dbKey(graph.title(target));
            // Each link has to be found from the other end too. The binary search needs
            // linksHere() sorted by page number.
            const auto here = graph.linksHere(target);
            QVERIFY(std::binary_search(here.begin(), here.end(), page));
        }
        // Every link was found in reverse above. When the reverse lists together hold just as many
        // entries as there are links, they hold nothing else.
        reached += qsizetype(graph.linksHere(page).size());
        mostReached = qMax(mostReached, qsizetype(graph.linksHere(page).size()));
        // Compares the stored length with the bytes of the markup that a page really gets; fifty
        // pages are enough, since writing them all would take long in the larger rows.
        if (page < 50) {
            QCOMPARE(graph.length(page),
                     qint32(GraphGenerator::pageMarkup(graph, page).toUtf8().size()));
        }
    }
    QCOMPARE(reached, graph.linkCount());
    const double average = double(graph.linkCount()) / pages;
    // The average has to lie within five percent of the middle of the two bounds: for 10 to 30
    // links between 19 and 21.
    QVERIFY2(average >= 0.95 * (fewest + most) / 2 && average <= 1.05 * (fewest + most) / 2,
             qPrintable(QString::number(average)));
    // Some pages are reached from far more pages than most are.
    if (pages >= 1000)
        QVERIFY2(mostReached >= 3 * average, qPrintable(QString::number(mostReached)));

    // Every page reaches every other, and is reached from it.
    for (const bool forward : {true, false}) {
        // A breadth-first search from page 0, once along the links and once against them. If both
        // find all the pages, any page leads to page 0 and page 0 to any other, so there is a way
        // between every two.
        std::vector<bool> found(pages, false);
        std::queue<qint32> next;
        next.push(0);
        found[0] = true;
        // Page 0 is already found, hence 1. A page is marked when it is put in the queue, so it is
        // counted once however many pages link to it.
        qint32 count = 1;
        while (!next.empty()) {
            const qint32 page = next.front();
            next.pop();
            for (const qint32 other : forward ? graph.links(page) : graph.linksHere(page)) {
                if (!found[other]) {
                    found[other] = true;
                    ++count;
                    next.push(other);
                }
            }
        }
        QCOMPARE(count, pages);
    }

    // The same numbers and the same seed must give the same graph, link by link, or results could
    // not be compared between runs.
    const LinkGraph again = GraphGenerator::generate(pages, linksPerPage, seed);
    QCOMPARE(again.linkCount(), graph.linkCount());
    for (qint32 page = 0; page < pages; ++page)
        QVERIFY(std::ranges::equal(again.links(page), graph.links(page)));
}

// A generated encyclopedia is served whole: its pages under /wiki/,
// Special:Random and the API.
void TestSampleEncyclopedia::generatedGraphServed()
{
    SampleEncyclopedia server(5);
    // Takes the place of the built-in articles before the server listens; the last request of this
    // test shows that Cat is gone.
    server.generateGraph(500, 30, 5);
    QVERIFY(server.listen());
    const LinkGraph &graph = server.linkGraph();
    QCOMPARE(server.articleTitles().size(), 500);

    const ApiReply random = askApi(m_network, server,
                                   Query
                                       + "&generator=random&grnnamespace=0&grnlimit=3"
                                         "&prop=info|pageprops&ppprop=disambiguation");
    const QJsonArray picked = random.json["query"]["pages"].toArray();
    QCOMPARE(picked.size(), 3);
    for (const QJsonValue &page : picked) {
        const QString title = page["title"].toString();
        const qint32 number = graph.find(title);
        // find() gives a negative number for a title that the graph does not hold.
        QVERIFY(number >= 0);
        QCOMPARE(page["pageid"].toInt(), graph.pageId(number));
        QCOMPARE(page["length"].toInt(), graph.length(number));

        // Two lists with a limit of 7 each are continued together, so a page with 30 links takes
        // at least five answers.
        const QList<QJsonObject> answers = askUntilComplete(
            m_network, server,
            Query + titlesParameter({title}) + "&prop=links|linkshere&pllimit=7&lhlimit=7");
        QStringList links;
        QStringList here;
        for (const QJsonObject &answer : answers) {
            // Pieces are joined in the order in which they come and then compared unsorted with
            // the graph, so the continuations must neither repeat nor reorder anything.
            for (const QJsonValue &link : answer["query"]["pages"][0]["links"].toArray())
                links << link["title"].toString();
            for (const QJsonValue &link : answer["query"]["pages"][0]["linkshere"].toArray())
                here << link["title"].toString();
        }
        QStringList expected;
        for (const qint32 target : graph.links(number))
            expected << graph.title(target);
        QCOMPARE(links, expected);
        expected.clear();
        for (const qint32 source : graph.linksHere(number))
            expected << graph.title(source);
        QCOMPARE(here, expected);
        // The links that a reader finds on the page have to be the same set; their order in the
        // text is its own, so both are sorted.
        QStringList shown = linksOnPage(m_network, server, title);
        shown.sort();
        links.sort();
        QCOMPARE(shown, links);
    }

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected());
    // Has to be asked before the request, which moves the sequence on.
    const QString landing = server.nextRandomArticle();
    socket.write("GET /wiki/Special:Random HTTP/1.1\r\n\r\nGET /wiki/Main_Page HTTP/1.1\r\n\r\n"
                 "GET /wiki/Cat HTTP/1.1\r\n\r\n");
    const QList<Response> responses = readResponses(socket, 3);
    QCOMPARE(responses.size(), 3);
    QCOMPARE(responses.at(0).status, 302);
    QCOMPARE(responses.at(0).headers.value("location"), ArticleCollection::articlePath(landing));
    QVERIFY(server.articleTitles().contains(landing));
    QCOMPARE(responses.at(1).status, 200);
    QVERIFY(responses.at(1).body.contains("href=\"/wiki/Special:Random\""));
    QVERIFY(responses.at(1).body.contains("<link rel=\"canonical\" href=\""
                                          + server.articleUrl("Main_Page").toEncoded() + "\">"));
    QCOMPARE(responses.at(2).status, 404);
}

// The real shape: links spread wide with a few lists of thousands, some
// pages linked from very many with redirects to them, made the same from the
// same seed; the API answers pltitles and the redirect lists about it, and
// Special:Random never leads to a redirect.
void TestSampleEncyclopedia::generatedGraphOfTheRealShape()
{
    constexpr int Pages = 30000;
    SampleEncyclopedia server(3);
    server.generateGraph(Pages, 85, 3, GraphGenerator::Shape::Real);
    QVERIFY(server.listen());
    const LinkGraph &graph = server.linkGraph();
    // The redirects come on top of the pages asked for. Numbers below Pages are articles and those
    // from Pages on are redirects, which the loops of this test rely on.
    QVERIFY(graph.writtenCount() > Pages);
    QCOMPARE(server.articleTitles().size(), Pages);

    QList<qsizetype> links;
    qsizetype lists = 0;
    qint32 mostLinked = 0;
    for (qint32 page = 0; page < Pages; ++page) {
        QVERIFY(!graph.has(page, LinkGraph::Redirect));
        links << qsizetype(graph.links(page).size());
        // A page with 2000 links or more counts as a list. It may have at most 5000, and its title
        // has to say that it is one.
        if (links.last() >= 2000) {
            ++lists;
            QVERIFY2(links.last() <= 5000 && graph.title(page).startsWith("List of "),
                     qPrintable(graph.title(page)));
        }
        // Ends as the page with the most links to it, the first of them when several are equal.
        if (graph.linksHere(page).size() > graph.linksHere(mostLinked).size())
            mostLinked = page;
    }
    std::sort(links.begin(), links.end());
    const double mean = double(std::accumulate(links.begin(), links.end(), qsizetype(0))) / Pages;
    // The numbers were sorted, so the middle one is the median. A few very long lists raise the
    // mean far above it, which is the shape looked for: a median of 35 to 55 beside a mean of 70
    // to 100.
    const qsizetype median = links.at(Pages / 2);
    QVERIFY2(median >= 35 && median <= 55, qPrintable(QString::number(median)));
    QVERIFY2(mean >= 70 && mean <= 100, qPrintable(QString::number(mean)));
    // One list for every 3000 pages, so 10 here.
    QCOMPARE(lists, Pages / 3000);
    const double share = double(graph.linksHere(mostLinked).size()) / Pages;
    // At least one page in twenty links to the most linked one, which means 1500 of the 30,000.
    QVERIFY2(share >= 0.05, qPrintable(QString::number(share)));

    QStringList redirects;
    for (qint32 page = Pages; page < graph.writtenCount(); ++page) {
        QVERIFY(graph.has(page, LinkGraph::Redirect));
        // A redirect has one link, its target, and the target is among the first hundredth of the
        // pages, here the numbers below 300.
        QCOMPARE(graph.links(page).size(), size_t(1));
        QVERIFY(graph.links(page).front() < Pages / 100);
        QCOMPARE(graph.length(page),
                 qint32(GraphGenerator::pageMarkup(graph, page).toUtf8().size()));
        // Only the redirects to page 0 are kept; the API's list for that page is compared with
        // them below.
        if (graph.links(page).front() == 0)
            redirects << graph.title(page);
    }
    QVERIFY(redirects.size() >= 100);
    for (qint32 page = 0; page < 50; ++page)
        QCOMPARE(graph.length(page),
                 qint32(GraphGenerator::pageMarkup(graph, page).toUtf8().size()));

    const LinkGraph again = GraphGenerator::generate(Pages, 85, 3, GraphGenerator::Shape::Real);
    QCOMPARE(again.writtenCount(), graph.writtenCount());
    // Runs to writtenCount(), so the redirects have to be made the same again as well.
    for (qint32 page = 0; page < graph.writtenCount(); ++page)
        QVERIFY(std::ranges::equal(again.links(page), graph.links(page)));

    const QString top = graph.title(0);
    QStringList named;
    // Followed through continuations, in case the redirects to this page do not fit in one answer.
    for (const QJsonObject &answer :
         askUntilComplete(m_network, server,
                          Query + titlesParameter({top}) + "&prop=redirects&rdlimit=max")) {
        for (const QJsonValue &redirect : answer["query"]["pages"][0]["redirects"].toArray())
            named << redirect["title"].toString();
    }
    named.sort();
    redirects.sort();
    QCOMPARE(named, redirects);

    // Of a page linking to the most linked page and to one of its
    // redirects, the links to those two only.
    qint32 linking = -1;
    // Looks among the pages that link to page 0 for an article that also links to some redirect.
    // Redirects to page 0 are in this list too and are passed over, since their only link is the
    // target.
    for (const qint32 page : graph.linksHere(0)) {
        const auto its = graph.links(page);
        if (!graph.has(page, LinkGraph::Redirect)
            && std::ranges::any_of(its, [&](qint32 link) { return link >= Pages; })) {
            linking = page;
            break;
        }
    }
    QVERIFY(linking >= 0);
    QStringList alias;
    // Collects the redirects that the page links to; the search above makes sure that there is at
    // least one, so front() may be called.
    for (const qint32 link : graph.links(linking)) {
        if (link >= Pages)
            alias << graph.title(link);
    }
    // The page has more links than these two as a rule, so an API that ignored pltitles would be
    // caught.
    const ApiReply only = askApi(m_network, server,
                                 Query + titlesParameter({graph.title(linking)})
                                     + "&prop=links&pllimit=max&pltitles="
                                     + QUrl::toPercentEncoding(top + u'|' + alias.front()));
    QStringList shown;
    for (const QJsonValue &link : only.json["query"]["pages"][0]["links"].toArray())
        shown << link["title"].toString();
    QStringList expected{top, alias.front()};
    // The API lists links in the order of their keys, which need not be the order in which the two
    // titles were put here.
    std::sort(expected.begin(), expected.end(),
              [](const QString &a, const QString &b) { return dbKey(a) < dbKey(b); });
    QCOMPARE(shown, expected);

    // A redirect's title shows its article's page.
    const QStringList page = linksOnPage(m_network, server, redirects.front());
    // The redirect's own page would show a single link; as many as page 0 has means that the
    // article itself was served.
    QCOMPARE(page.size(), qsizetype(graph.links(0).size()));
}

// Supplies main() with an application object, which the sockets and the waits need for their event
// loop. The file included after it holds the meta-object code, needed here because the class with
// Q_OBJECT is defined in a source file.
QTEST_MAIN(TestSampleEncyclopedia)
#include "tst_sampleencyclopedia.moc"
