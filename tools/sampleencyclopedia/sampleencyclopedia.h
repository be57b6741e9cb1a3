#pragma once

#include "articlecollection.h"

#include <QHash>
#include <QObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUrl>

struct HttpResponse;

// A small encyclopedia served over HTTP on the loopback interface: linked
// articles under /wiki/, Special:Random as a redirect to an article picked by
// a seeded generator, redirect articles, a page holding a frame, and pages
// marked up like the real encyclopedia's default skin.
class SampleEncyclopedia : public QObject
{
    Q_OBJECT

public:
    explicit SampleEncyclopedia(quint32 seed = 1, QObject *parent = nullptr);

    // Port 0 takes a free one.
    bool listen(quint16 port = 0);
    QString errorString() const;
    quint16 port() const;

    // "http://127.0.0.1:<port>/wiki/": what ArticleBaseUrl is for this server.
    QString articleBaseUrl() const;
    QUrl articleUrl(const QString &title) const;
    QStringList articleTitles() const;
    // Where the next Special:Random will lead, without taking it.
    QString nextRandomArticle() const;
    // Serves a page of the caller's beside the articles, at an absolute path.
    void addPage(const QString &path, const QByteArray &html);

private:
    HttpResponse respond(const QByteArray &method, const QByteArray &target);
    HttpResponse respondToArticle(const QString &title);
    QString takeRandomArticle();

    ArticleCollection m_articles;
    QHash<QString, QByteArray> m_extraPages;
    QRandomGenerator m_random;
    QTcpServer m_server;
};
