#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include "tools/sampleencyclopedia/httpconnection.h"
#include "tools/sampleencyclopedia/httpresponse.h"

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

} // namespace

SampleEncyclopedia::SampleEncyclopedia(quint32 seed, QObject *parent)
    : QObject(parent)
    , m_random(seed)
    , m_server(std::make_unique<QTcpServer>())
{
    acceptConnections();
}

SampleEncyclopedia::~SampleEncyclopedia() = default;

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
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            const int connection = ++m_connections;
            new HttpConnection(
                socket,
                [this, connection](const QByteArray &method, const QByteArray &target) {
                    m_requests.append({connection, target});
                    return respond(method, target);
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
    return m_articles.articleTitles();
}

QString SampleEncyclopedia::nextRandomArticle() const
{
    QRandomGenerator copy = m_random;
    const QStringList titles = m_articles.articleTitles();
    return titles.at(copy.bounded(int(titles.size())));
}

void SampleEncyclopedia::addPage(const QString &path, const QByteArray &html)
{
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

QString SampleEncyclopedia::takeRandomArticle()
{
    const QStringList titles = m_articles.articleTitles();
    return titles.at(m_random.bounded(int(titles.size())));
}

HttpResponse SampleEncyclopedia::respond(const QByteArray &method, const QByteArray &target)
{
    if (method != "GET") {
        HttpResponse refusal = HttpResponse::text(405, "Only GET is served");
        refusal.headers.emplaceBack("Allow", "GET");
        return refusal;
    }
    const QUrl url = QUrl::fromEncoded(target);
    const QString path = url.path(QUrl::FullyDecoded);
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
        // The skin's search box: "Go" to the article of that exact name. A
        // form writes its blanks as "+".
        const QString query =
            QUrlQuery(url).queryItemValue(QStringLiteral("search"), QUrl::FullyEncoded);
        const QString title = QUrl::fromPercentEncoding(query.toLatin1().replace('+', ' '))
                                  .trimmed()
                                  .replace(u' ', u'_');
        if (m_articles.contains(title))
            return HttpResponse::redirect(ArticleCollection::articlePath(title));
        return HttpResponse::html(404, m_articles.missingPage(title));
    }
    if (path.startsWith(WikiPrefix))
        return respondToArticle(path.mid(WikiPrefix.size()));
    return HttpResponse::text(404, "Not found");
}

HttpResponse SampleEncyclopedia::respondToArticle(const QString &title)
{
    if (title == RandomPage)
        return HttpResponse::redirect(ArticleCollection::articlePath(takeRandomArticle()));
    if (title == BlankPage)
        return HttpResponse::html(200, m_articles.blankPage());
    if (const QString target = m_articles.redirectTarget(title); !target.isEmpty())
        return HttpResponse::redirect(ArticleCollection::articlePath(target));
    if (const auto page = m_articles.page(title))
        return HttpResponse::html(200, *page);
    return HttpResponse::html(404, m_articles.missingPage(title));
}
