/*
 * Plays an encyclopedia's web server on the loopback address: pages, random article, search box
 * and API, with faults a test can switch on. Each connection hands its requests to respond(),
 * which chooses by path; API calls go on to respondToApi() and titles to respondToArticle(), which
 * passes them to respondToGeneratedPage() once generateGraph() has replaced the sample graph. Page
 * draws and API draws use separate generators made from the same seed. TLS has to be set before
 * listen(), and the addresses handed out are of use only after it, as they contain the server's
 * port.
 */
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include "tools/sampleencyclopedia/apiquery.h"
#include "tools/sampleencyclopedia/graphgenerator.h"
#include "tools/sampleencyclopedia/httpconnection.h"
#include "tools/sampleencyclopedia/httpresponse.h"

#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QUrlQuery>

namespace {

const QString WikiPrefix = QStringLiteral("/wiki/");
const QString RandomPage = QStringLiteral("Special:Random");
const QString BlankPage = QStringLiteral("Special:BlankPage");
const QString MainPage = QStringLiteral("Main_Page");
const QString ApiPath = QStringLiteral("/w/api.php");

// Mixing a constant into the seed gives the API a sequence of its own, so API calls do not shift
// which article Special:Random draws next.
QRandomGenerator apiRandom(quint32 seed)
{
    const quint32 seeds[] = {seed, 0x41504931};
    return QRandomGenerator(seeds);
}

QString addressTitle(const QString &title)
{
    return QString(title).replace(u' ', u'_');
}

// A title given in a form's field, which writes its blanks as "+", in the
// form it takes in an address.
QString formTitle(const QUrlQuery &query, const QString &field)
{
    // The value is taken still encoded so that a "+" for a blank differs from a real plus written
    // as %2B: "C%2B%2B+language" becomes "C++_language". Decoding first would lose the real
    // pluses. Trimming comes before the underscores, which it would not remove.
    const QString value = query.queryItemValue(field, QUrl::FullyEncoded);
    return addressTitle(QUrl::fromPercentEncoding(value.toLatin1().replace('+', ' ')).trimmed());
}

} // namespace

// The graph and the random titles are read from m_articles, so that member has to be declared
// before them in the class. The server starts as plain HTTP and useTls() may swap it later.
SampleEncyclopedia::SampleEncyclopedia(quint32 seed, QObject *parent)
    : QObject(parent)
    , m_graph(m_articles.linkGraph())
    , m_randomTitles(m_articles.articleTitles())
    , m_random(seed)
    , m_apiRandom(apiRandom(seed))
    , m_server(std::make_unique<QTcpServer>())
{
    acceptConnections();
}

SampleEncyclopedia::~SampleEncyclopedia() = default;

// Replaces the server, and with it the signal connection made for the old one, so
// acceptConnections() has to run again. Call it before listen(), as the new server does not take
// over a listening port. Clients are not asked for a certificate.
void SampleEncyclopedia::useTls(const QSslCertificate &certificate, const QSslKey &key)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(configuration);
    m_server = std::move(server);
    m_tls = true;
    acceptConnections();
}

void SampleEncyclopedia::setDistance(HttpConnection::Distance distance)
{
    m_distance = distance;
}

void SampleEncyclopedia::acceptConnections()
{
    // A TLS connection comes out of the server once its handshake is done.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            const int connection = ++m_connections;
            // The connection belongs to this object as its child and gets its own copy of the
            // distance: a later setDistance() changes only connections made after it.
            new HttpConnection(
                socket,
                [this, connection](const QByteArray &method, const QByteArray &target,
                                   const QByteArray &body) {
                    // Logged before the answer is made, so refused and withheld requests are in
                    // the list too, each with its connection's number, counted from 1.
                    m_requests.append({connection, target});
                    return respond(method, target, body);
                },
                m_distance, this);
        }
    });
}

bool SampleEncyclopedia::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

QString SampleEncyclopedia::errorString() const
{
    return m_server->errorString();
}

quint16 SampleEncyclopedia::port() const
{
    // 0 until listen() has succeeded; after that the real port, also when port 0 was asked for.
    return m_server->serverPort();
}

QString SampleEncyclopedia::origin() const
{
    return (m_tls ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1"))
        .arg(port());
}

QString SampleEncyclopedia::articleBaseUrl() const
{
    return origin() + QStringLiteral("/wiki/");
}

QUrl SampleEncyclopedia::articleUrl(const QString &title) const
{
    return QUrl(origin() + QString::fromLatin1(ArticleCollection::articlePath(title)));
}

QStringList SampleEncyclopedia::articleTitles() const
{
    return m_randomTitles;
}

QString SampleEncyclopedia::nextRandomArticle() const
{
    // Draws from a copy, so the result is what takeRandomArticle() will return next and the
    // sequence does not advance. Both must make the same bounded() call to agree.
    QRandomGenerator copy = m_random;
    return m_randomTitles.at(copy.bounded(int(m_randomTitles.size())));
}

void SampleEncyclopedia::addPage(const QString &path, const QByteArray &html)
{
    // The path is compared in its decoded form, so it has to be given without percent signs for
    // encoded letters. A second page for the same path replaces the first, and an added page wins
    // over the built-in ones, except at the API's path.
    m_extraPages.insert(path, html);
}

int SampleEncyclopedia::connectionCount() const
{
    return m_connections;
}

QList<SampleEncyclopedia::Request> SampleEncyclopedia::requests() const
{
    return m_requests;
}

QString SampleEncyclopedia::apiUrl() const
{
    return origin() + ApiPath;
}

QList<QByteArray> SampleEncyclopedia::apiRequests() const
{
    return m_apiRequests;
}

void SampleEncyclopedia::answerApiWith429(int count, int retryAfterSeconds)
{
    // Sets how many of the next API requests are refused, replacing what is left of an earlier
    // count; respondToApi() counts it down.
    m_tooManyRequests = count;
    m_retryAfterSeconds = retryAfterSeconds;
}

void SampleEncyclopedia::answerApiWithBrokenJson(int count)
{
    m_brokenAnswers = count;
}

void SampleEncyclopedia::holdApiAnswers(bool hold)
{
    m_holdingApi = hold;
}

void SampleEncyclopedia::generateGraph(int pages, int linksPerPage, quint32 seed,
                                       GraphGenerator::Shape shape)
{
    // Spans taken from the earlier graph are no longer valid after this assignment.
    m_graph = GraphGenerator::generate(pages, linksPerPage, seed, shape);
    m_generated = true;
    m_randomTitles.clear();
    m_randomTitles.reserve(m_graph.writtenCount());
    for (qint32 page = 0; page < m_graph.writtenCount(); ++page) {
        // Redirects are left out of the random choice, and the titles are stored with underscores,
        // the form used in addresses.
        if (!m_graph.has(page, LinkGraph::Redirect))
            m_randomTitles.append(addressTitle(m_graph.title(page)));
    }
}

const LinkGraph &SampleEncyclopedia::linkGraph() const
{
    return m_graph;
}

QString SampleEncyclopedia::takeRandomArticle()
{
    // bounded() gives 0 up to the size less one, so the list must hold at least one title.
    return m_randomTitles.at(m_random.bounded(int(m_randomTitles.size())));
}

bool SampleEncyclopedia::hasPage(const QString &title) const
{
    if (!m_generated)
        return m_articles.contains(title);
    // Titles arrive with underscores while the graph keeps them with blanks. The main page counts
    // as present although it is made up on request and not looked up in the graph, and the test
    // for -1 must come before has(), which uses the number as an index.
    const qint32 page = m_graph.find(QString(title).replace(u'_', u' '));
    return title == MainPage || (page >= 0 && !m_graph.has(page, LinkGraph::Missing));
}

HttpResponse SampleEncyclopedia::respond(const QByteArray &method, const QByteArray &target,
                                         const QByteArray &body)
{
    // Matching is done on the decoded path: "/wiki/Caf%C3%A9" becomes "/wiki/Café", which leaves
    // "Café" as the title.
    const QUrl url = QUrl::fromEncoded(target);
    const QString path = url.path(QUrl::FullyDecoded);
    // Comes before the method check below, because the API takes POST as well.
    if (path == ApiPath)
        return respondToApi(method, target, body);
    if (method != "GET") {
        HttpResponse refusal = HttpResponse::text(405, "Only GET is served");
        refusal.headers.emplaceBack("Allow", "GET");
        return refusal;
    }
    if (const auto extra = m_extraPages.constFind(path); extra != m_extraPages.cend())
        return HttpResponse::html(200, *extra);
    if (path == QStringLiteral("/"))
        return HttpResponse::redirect(ArticleCollection::articlePath(QStringLiteral("Main_Page")));
    if (path == QStringLiteral("/static/skin.css")) {
        HttpResponse css = HttpResponse::text(200, ArticleCollection::styleSheet());
        css.contentType = "text/css; charset=utf-8";
        // Kept for a while, as the real encyclopedia's style sheets are: a
        // browser that has shown one page has it for the next. A test's or a
        // benchmark's engine starts with an empty cache of its own.
        css.cacheControl = "public, max-age=300";
        return css;
    }
    if (path == QStringLiteral("/w/index.php")) {
        const QUrlQuery query(url);
        // A page by its title, a redirect followed unless asked otherwise, as
        // the note on a page reached through a redirect links to it.
        if (!query.hasQueryItem(QStringLiteral("search")))
            return respondToArticle(formTitle(query, QStringLiteral("title")),
                                    query.queryItemValue(QStringLiteral("redirect"))
                                        != QStringLiteral("no"));
        // The skin's search box: "Go" to the article of that exact name.
        const QString title = formTitle(query, QStringLiteral("search"));
        // A hit is sent on to the article's own address instead of being shown under the search
        // address.
        if (hasPage(title))
            return HttpResponse::redirect(ArticleCollection::articlePath(title));
        return HttpResponse::html(404, m_articles.missingPage(title));
    }
    if (path.startsWith(WikiPrefix))
        return respondToArticle(path.mid(WikiPrefix.size()), true);
    return HttpResponse::text(404, "Not found");
}

HttpResponse SampleEncyclopedia::respondToArticle(const QString &title, bool followRedirect)
{
    // Both special pages are handled before the test for a generated graph, so they work with
    // either encyclopedia.
    if (title == RandomPage)
        return HttpResponse::redirect(ArticleCollection::articlePath(takeRandomArticle()));
    if (title == BlankPage)
        return HttpResponse::html(200, m_articles.blankPage());
    if (m_generated)
        return respondToGeneratedPage(title);
    // A title that has no redirect page goes on to the ordinary look-up below, so redirect=no does
    // no harm on a plain article.
    if (!followRedirect) {
        if (const auto page = m_articles.redirectPage(title, origin()))
            return HttpResponse::html(200, *page);
    }
    if (const auto page = m_articles.page(title, origin()))
        return HttpResponse::html(200, *page);
    return HttpResponse::html(404, m_articles.missingPage(title));
}

HttpResponse SampleEncyclopedia::respondToGeneratedPage(const QString &title) const
{
    // Made up here, before the look-up, so that it does not depend on the graph having a page of
    // that title.
    if (title == MainPage) {
        return HttpResponse::html(
            200, m_articles.pageOf(title,
                                   QStringLiteral("A generated encyclopedia of %1 pages. "
                                                  "Start on a [[Special:Random|random page]].")
                                       .arg(m_graph.writtenCount()),
                                   origin()));
    }
    const qint32 page = m_graph.find(QString(title).replace(u'_', u' '));
    // find() also knows the titles of red links, so a number of 0 or more is not enough to show
    // that a page was written.
    if (page < 0 || m_graph.has(page, LinkGraph::Missing))
        return HttpResponse::html(404, m_articles.missingPage(title));
    // A redirect's title shows its article, as the real encyclopedia shows it.
    if (const qint32 article = m_graph.articleOf(page); article != page) {
        // Answered with 200 under the article's title, not with an HTTP redirect, so the address
        // stays that of the redirect.
        return HttpResponse::html(
            200, m_articles.pageOf(addressTitle(m_graph.title(article)),
                                   GraphGenerator::pageMarkup(m_graph, article), origin()));
    }
    // A redirect without a target ends up here too, since articleOf() then gives the page itself.
    return HttpResponse::html(
        200, m_articles.pageOf(title, GraphGenerator::pageMarkup(m_graph, page), origin()));
}

// Every request is counted before a fault is played, so that a test sees the
// tries of a client that waits and asks again.
HttpResponse SampleEncyclopedia::respondToApi(const QByteArray &method, const QByteArray &target,
                                              const QByteArray &body)
{
    const qsizetype question = target.indexOf('?');
    const QByteArray query = question < 0 ? QByteArray() : target.mid(question + 1);
    // The form body is logged as if it had been part of the address: "/w/api.php" with the body
    // "action=query" is kept as "/w/api.php?action=query". A test can thus compare GET and POST
    // requests alike.
    m_apiRequests.append(body.isEmpty() ? target : target + (question < 0 ? "?" : "&") + body);
    if (method != "GET" && method != "POST") {
        HttpResponse refusal = HttpResponse::text(405, "Only GET and POST are served");
        refusal.headers.emplaceBack("Allow", "GET, POST");
        return refusal;
    }
    // Checked before the counted faults, so requests held back do not use them up.
    if (m_holdingApi)
        return HttpResponse::none();
    // After answerApiWith429(2, 5) two requests are refused with "Retry-After: 5" and the third is
    // answered.
    if (m_tooManyRequests > 0) {
        --m_tooManyRequests;
        HttpResponse refusal = HttpResponse::json(
            429, R"({"error":{"code":"ratelimited","info":"You've exceeded your rate limit. )"
                 R"(Please wait some time and try again."}})");
        refusal.headers.emplaceBack("Retry-After", QByteArray::number(m_retryAfterSeconds));
        return refusal;
    }
    // Parameters from the address and from the body are joined into one query; where one of them
    // is empty, a bare "&" is left at that end.
    const QJsonObject answer = ApiQuery(m_graph, m_apiRandom, apiUrl()).answer(query + '&' + body);
    HttpResponse response =
        HttpResponse::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
    // As the real API's answers: never from a shared cache.
    response.cacheControl = "private, must-revalidate, max-age=0";
    // An API error keeps the status 200 and shows only in the body and in this header, so a client
    // cannot go by the status alone.
    if (const QJsonValue error = answer.value(QStringLiteral("error")); error.isObject()) {
        response.headers.emplaceBack("MediaWiki-API-Error",
                                     error[QStringLiteral("code")].toString().toUtf8());
    }
    // Cuts the finished answer in half, 100 bytes to 50, with status and headers left as they
    // were. The outer brace is then never closed, so the client fails on the JSON and not on the
    // status. Refusals with 429 return earlier and do not use up this count.
    if (m_brokenAnswers > 0) {
        --m_brokenAnswers;
        response.body.truncate(response.body.size() / 2);
    }
    return response;
}
