#pragma once

#include "encyclopedia/linksource.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

// A graph of links held in memory that answers as the encyclopedia's API
// answers through WikiLinkSource, request for request: fifty titles a
// request, lists longer than a request holds continued, a redirect's title
// read as its article, and the pages that link to redirects asked in a
// second round. Each request takes a turn of the event loop, or as long as
// it is told to; one of them can be made to fail.
class MemoryLinkSource : public QObject, public LinkSource
{
public:
    // Pages apart by ";": "A > B, C" links A to B and C, "R = A" makes R a
    // redirect to A. A title that is linked to and never described is a
    // missing page.
    explicit MemoryLinkSource(const QString &graph = {});

    void addLinks(const QString &from, const QStringList &to);
    void addRedirect(const QString &from, const QString &to);

    // Entries of a list that one request holds (the API's 500).
    void setListedPerRequest(int count) { m_listedPerRequest = count; }
    void setRequestMs(int ms) { m_requestMs = ms; }
    // The request of this number, counted from 1, fails with the error.
    void failRequest(int number, const QString &error);
    int requests() const { return m_requests; }

    // The graph as a reader sees it: the article a title names, and how
    // many clicks the shortest route from one title to another takes (-1
    // for none).
    QString article(const QString &title) const;
    // The redirects to an article, as the game has them from the race's
    // start.
    QStringList redirectsTo(const QString &title) const;
    int distance(const QString &start, const QString &target) const;
    // Why the route is no route from start to target, or nothing when it is.
    QString routeFault(const QStringList &route, const QString &start, const QString &target) const;
    // The titles described, pages and redirects.
    QStringList titles() const { return m_titles; }

    int listedPerRequest() const override { return m_listedPerRequest; }
    void links(const QStringList &titles, PageLinksDone done, Gate gate) override;
    void linksHere(const QStringList &titles, BacklinksDone done, Gate gate) override;
    void linksTo(const QStringList &titles, const QStringList &tos, PageLinksDone done,
                 Gate gate) override;
    void linksAmong(const QStringList &froms, const QStringList &tos, PageListsDone done) override;
    void linkedArticles(const QString &article, TitlesDone done, Gate gate) override;
    void linkingNames(const QStringList &titles, NamesDone done, Gate gate) override;
    void linksBeyond(const QStringList &titles, const QStringList &tos, LinksBeyondDone done,
                     Gate gate) override;
    void linksBeyondPart(const QString &title, const QStringList &tos, const QString &from,
                         LinksBeyondPartDone done, Gate gate) override;
    void articles(const QStringList &titles, ArticlesDone done, Gate gate) override;
    void names(const QStringList &titles, NamesDone done, Gate gate) override;

private:
    QStringList linksOf(const QString &title) const;
    QStringList linkingTo(const QString &title) const;
    bool isRedirect(const QString &title) const { return m_redirects.contains(title); }
    // The articles that the rows (links, redirects among them) lead to that
    // link to some of tos, each once (seen), the redirects followed; the
    // links to tos found.
    qsizetype linksOfRows(const QStringList &rows, const QStringList &tos, QSet<QString> &seen,
                          QHash<QString, QStringList> &pages,
                          QHash<QString, QString> &redirects) const;
    // The requests of a question whose batches list this many entries each.
    int requestsFor(const QList<qsizetype> &batches) const;
    // Sends the requests one after the other, each past the gate, and then
    // answers: with an error when one fails or the gate says no.
    void send(int count, const Gate &gate, const std::function<void(const QString &)> &answer);

    QStringList m_titles;
    QHash<QString, QStringList> m_links;
    QHash<QString, QString> m_redirects;
    // The titles that link to each title, redirects among them.
    QHash<QString, QStringList> m_here;
    int m_listedPerRequest = 500;
    int m_requestMs = 0;
    int m_requests = 0;
    int m_failing = 0;
    QString m_failure;
};
