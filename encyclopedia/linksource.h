#pragma once

#include "encyclopedia/wikiqueries.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class WikiApi;

// What the searches over the encyclopedia's links ask of it, so that they run
// over the encyclopedia's API as well as over a graph held in memory. Titles
// are as the API writes them (blanks, not underscores); articles only
// (namespace 0). Every question answers once, from the event loop; it answers
// at once only when asked about nothing, or when its gate says no before the
// first request. A question whose gate says no answers with an error.
class LinkSource
{
public:
    using Gate = WikiQueries::Gate;
    using PageLinks = WikiQueries::PageLinks;
    using Backlinks = WikiQueries::Backlinks;
    using ArticlesDone = WikiQueries::ArticlesDone;
    using PageListsDone = WikiQueries::PageListsDone;
    using PageLinksDone = WikiQueries::PageLinksDone;
    using BacklinksDone = WikiQueries::BacklinksDone;
    using Names = WikiQueries::Names;
    using NamesDone = WikiQueries::NamesDone;
    using TitlesDone = WikiQueries::TitlesDone;
    using LinksBeyondDone = WikiQueries::LinksBeyondDone;
    using LinksBeyondPartDone = WikiQueries::LinksBeyondPartDone;

    virtual ~LinkSource() = default;

    // The entries of a list (links, pages linking here, redirects) that one
    // request gives.
    virtual int listedPerRequest() const = 0;

    // The article each title names (a redirect followed) and the articles it
    // links to, keyed by the titles as asked.
    virtual void links(const QStringList &titles, PageLinksDone done, Gate gate) = 0;
    // The article each title names, the articles that link to it, through a
    // redirect to it too, and the redirects to it, keyed by the titles as
    // asked. On an error before the redirects' own lists, the direct lists as
    // far as they were read.
    virtual void linksHere(const QStringList &titles, BacklinksDone done, Gate gate) = 0;
    // The article each title names (a redirect followed) and which of tos
    // (fifty at most, read literally: a link to a redirect to one of them is
    // not one to it) it links to, keyed by the titles as asked: a question of
    // a request for each fifty titles, however few links it finds.
    virtual void linksTo(const QStringList &titles, const QStringList &tos, PageLinksDone done,
                         Gate gate) = 0;
    // For each page of froms, which of tos it links to, keyed by the titles
    // as asked; a redirect's title is read as its article, and links to it.
    virtual void linksAmong(const QStringList &froms, const QStringList &tos,
                            PageListsDone done) = 0;
    // The articles that an article links to, asked by its own title: each
    // link to a redirect followed, in a request for each list's worth.
    virtual void linkedArticles(const QString &article, TitlesDone done, Gate gate) = 0;
    // Which of tos (fifty at most, read literally) each article two clicks
    // from the titles links to: the titles are articles' own (fifty at
    // most), their links followed to the articles; only the articles that
    // link to some of tos, and the redirects followed on the way.
    virtual void linksBeyond(const QStringList &titles, const QStringList &tos,
                             LinksBeyondDone done, Gate gate) = 0;
    // The same over one article's links, a part at a time: the next list's
    // worth of them from where the last part ended (from; empty at the
    // list's start), and where the next part starts (empty once whole).
    virtual void linksBeyondPart(const QString &article, const QStringList &tos,
                                 const QString &from, LinksBeyondPartDone done, Gate gate) = 0;
    // The articles that link to any of the titles (fifty at most, a
    // redirect's title read as the redirect's own page), each with the
    // redirects to it, keyed by its title: five hundred of them a request.
    virtual void linkingNames(const QStringList &titles, NamesDone done, Gate gate) = 0;
    // The article each title names, redirects followed.
    virtual void articles(const QStringList &titles, ArticlesDone done, Gate gate) = 0;
    // The article each title names and the redirects to it, keyed by the
    // titles as asked.
    virtual void names(const QStringList &titles, NamesDone done, Gate gate) = 0;
};

// Stops a search or a check that has not answered yet: it asks nothing more
// and never answers. Does nothing once it has answered.
using Cancel = std::function<void()>;

// The encyclopedia's links as its API tells them (WikiQueries), one request at
// a time as WikiApi sends them.
class WikiLinkSource : public LinkSource
{
public:
    explicit WikiLinkSource(WikiApi &api);

    int listedPerRequest() const override { return WikiQueries::ListedPerRequest; }
    void links(const QStringList &titles, PageLinksDone done, Gate gate) override;
    void linksHere(const QStringList &titles, BacklinksDone done, Gate gate) override;
    void linksTo(const QStringList &titles, const QStringList &tos, PageLinksDone done,
                 Gate gate) override;
    void linksAmong(const QStringList &froms, const QStringList &tos, PageListsDone done) override;
    void linkedArticles(const QString &article, TitlesDone done, Gate gate) override;
    void linkingNames(const QStringList &titles, NamesDone done, Gate gate) override;
    void linksBeyond(const QStringList &titles, const QStringList &tos, LinksBeyondDone done,
                     Gate gate) override;
    void linksBeyondPart(const QString &article, const QStringList &tos, const QString &from,
                         LinksBeyondPartDone done, Gate gate) override;
    void articles(const QStringList &titles, ArticlesDone done, Gate gate) override;
    void names(const QStringList &titles, NamesDone done, Gate gate) override;

private:
    WikiApi &m_api;
};
