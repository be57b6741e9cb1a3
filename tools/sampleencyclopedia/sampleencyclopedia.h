#pragma once

#include "tools/sampleencyclopedia/articlecollection.h"
#include "tools/sampleencyclopedia/httpconnection.h"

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
// picked by a seeded generator, redirect articles, a page holding a frame, a
// blank page, and pages marked up like the real encyclopedia's default skin.
// It can play a far server, and it keeps count of the connections and
// requests it was given.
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

private:
    void acceptConnections();
    QString origin() const;
    HttpResponse respond(const QByteArray &method, const QByteArray &target);
    HttpResponse respondToArticle(const QString &title);
    QString takeRandomArticle();

    ArticleCollection m_articles;
    QHash<QString, QByteArray> m_extraPages;
    QRandomGenerator m_random;
    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    HttpConnection::Distance m_distance;
    int m_connections = 0;
    QList<Request> m_requests;
};
