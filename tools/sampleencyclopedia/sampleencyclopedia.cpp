#include "sampleencyclopedia.h"

#include "httpconnection.h"
#include "httpresponse.h"

#include <QUrlQuery>

namespace {

const QString WikiPrefix = QStringLiteral("/wiki/");
const QString RandomPage = QStringLiteral("Special:Random");

} // namespace

SampleEncyclopedia::SampleEncyclopedia(quint32 seed, QObject *parent)
    : QObject(parent)
    , m_random(seed)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            new HttpConnection(
                socket,
                [this](const QByteArray &method, const QByteArray &target) {
                    return respond(method, target);
                },
                this);
    });
}

bool SampleEncyclopedia::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

QString SampleEncyclopedia::errorString() const
{
    return m_server.errorString();
}

quint16 SampleEncyclopedia::port() const
{
    return m_server.serverPort();
}

QString SampleEncyclopedia::articleBaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/wiki/").arg(port());
}

QUrl SampleEncyclopedia::articleUrl(const QString &title) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())
                + QString::fromLatin1(ArticleCollection::articlePath(title)));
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
    if (const QString target = m_articles.redirectTarget(title); !target.isEmpty())
        return HttpResponse::redirect(ArticleCollection::articlePath(target));
    if (const auto page = m_articles.page(title))
        return HttpResponse::html(200, *page);
    return HttpResponse::html(404, m_articles.missingPage(title));
}
