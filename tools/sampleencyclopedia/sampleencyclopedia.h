#pragma once

#include "tools/sampleencyclopedia/articlecollection.h"
#include "tools/sampleencyclopedia/graphgenerator.h"
#include "tools/sampleencyclopedia/httpconnection.h"
#include "tools/sampleencyclopedia/linkgraph.h"

#include <QHash>
#include <QObject>
#include <QRandomGenerator>
#include <QUrl>

#include <memory>

class QSslCertificate;
class QSslKey;
class QTcpServer;
struct HttpResponse;

// A small encyclopedia served over HTTP or HTTPS on the loopback interface:
// linked articles under /wiki/, Special:Random as a redirect to an article
// picked by a seeded generator, redirect titles answered with their target's
// page as the real encyclopedia answers them, a page holding a frame, a blank
// page, and pages marked up like the real encyclopedia's default skin, each
// article's with its canonical link.
// The API at /w/api.php answers about the same pages as the real one does
// (see ApiQuery), and can be told to fail as a busy server fails. It can play
// a far server, for pages and API alike, and it keeps count of the
// connections and requests it was given. For benchmarks it can stand for a
// large encyclopedia instead, made up from a seed.
class SampleEncyclopedia : public QObject
{
    Q_OBJECT

public:
    // A request as it came: the number of its connection, counted from 1 in
    // the order they were accepted, and the target of its request line.
    struct Request
    {
        int connection;
        QByteArray target;
    };

    explicit SampleEncyclopedia(quint32 seed = 1, QObject *parent = nullptr);
    ~SampleEncyclopedia() override;

    // Serves HTTPS with this certificate from the next listen() on.
    void useTls(const QSslCertificate &certificate, const QSslKey &key);
    // Plays a server this far away for the connections accepted from now on.
    void setDistance(HttpConnection::Distance distance);
    // Port 0 takes a free one.
    bool listen(quint16 port = 0);
    QString errorString() const;
    quint16 port() const;

    // "http://127.0.0.1:<port>/wiki/", or https: what ArticleBaseUrl is for
    // this server.
    QString articleBaseUrl() const;
    QUrl articleUrl(const QString &title) const;
    QStringList articleTitles() const;
    // Where the next Special:Random will lead, without taking it.
    QString nextRandomArticle() const;
    // Serves a page of the caller's beside the articles, at an absolute path.
    void addPage(const QString &path, const QByteArray &html);

    int connectionCount() const;
    QList<Request> requests() const;

    // "http://127.0.0.1:<port>/w/api.php", or https.
    QString apiUrl() const;
    // The targets of the API requests that came, faulted ones included, in
    // their order; a POST's form is joined to its target as a query.
    QList<QByteArray> apiRequests() const;
    // The next count API requests are answered 429 Too Many Requests with
    // Retry-After, as the real site answers a client that asks too fast.
    void answerApiWith429(int count, int retryAfterSeconds);
    // The next count API answers are cut off halfway through their JSON.
    void answerApiWithBrokenJson(int count);
    // While on, API requests get no answer at all, and the connections they
    // came on none after them; requests after it is off are answered.
    void holdApiAnswers(bool hold);

    // Stands for a large encyclopedia from now on: pages made up from the
    // seed (GraphGenerator) in the shape asked for, served under /wiki/, by
    // Special:Random (articles only) and the API, instead of the bundled
    // articles.
    void generateGraph(int pages, int linksPerPage, quint32 seed,
                       GraphGenerator::Shape shape = GraphGenerator::Shape::Uniform);
    // The pages and links that the API answers about.
    const LinkGraph &linkGraph() const;

private:
    void acceptConnections();
    QString origin() const;
    HttpResponse respond(const QByteArray &method, const QByteArray &target,
                         const QByteArray &body);
    HttpResponse respondToApi(const QByteArray &method, const QByteArray &target,
                              const QByteArray &body);
    // A redirect's title gives its target's page unless followRedirect is
    // off, then its own.
    HttpResponse respondToArticle(const QString &title, bool followRedirect);
    HttpResponse respondToGeneratedPage(const QString &title) const;
    bool hasPage(const QString &title) const;
    QString takeRandomArticle();

    ArticleCollection m_articles;
    LinkGraph m_graph;
    bool m_generated = false;
    // Special:Random's picks; the titles are kept for it, the pages of a
    // generated encyclopedia being many.
    QStringList m_randomTitles;
    QHash<QString, QByteArray> m_extraPages;
    QRandomGenerator m_random;
    // Where generator=random starts, apart from Special:Random's picks so
    // that asking the API never changes where Special:Random leads.
    QRandomGenerator m_apiRandom;
    QList<QByteArray> m_apiRequests;
    int m_tooManyRequests = 0;
    int m_retryAfterSeconds = 0;
    int m_brokenAnswers = 0;
    bool m_holdingApi = false;
    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    HttpConnection::Distance m_distance;
    int m_connections = 0;
    QList<Request> m_requests;
};
