#pragma once

#include "encyclopedia/wikianswers.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class WikiApi;

// The questions the game asks the encyclopedia, each in as many requests as
// it takes: titles go fifty a request, and an answer too long for one is
// continued. Each answers once, with what was asked or why not.
namespace WikiQueries {

// Up to this many titles in one request, as the API takes them.
inline constexpr int TitlesPerRequest = 50;
// The entries of a list that one request gives (limit=max, for a client
// that is not a bot): a longer list is continued.
inline constexpr int ListedPerRequest = 500;

// Asked before each request that a question sends, continuations included:
// when it says no, the question sends nothing more and answers with an
// error, at once if it has sent nothing yet.
using Gate = std::function<bool()>;

// A page as the reader who asks for its title finds it: the article the
// title names (a redirect followed) and the articles it links to.
struct PageLinks
{
    QString article;
    QStringList links;
};

// The ways into a page: the article that its title names (a redirect
// followed), the articles that link to it, directly or through a redirect to
// it, and those redirects.
struct Backlinks
{
    QString article;
    QStringList articles;
    QStringList redirects;
};

// The names of a page: the article that its title names (a redirect
// followed) and the redirects to that article.
struct Names
{
    QString article;
    QStringList redirects;
};

using ArticlesDone =
    std::function<void(const QHash<QString, WikiAnswers::Article> &articles, const QString &error)>;
using PageListsDone =
    std::function<void(const QHash<QString, QStringList> &pages, const QString &error)>;
using PageLinksDone =
    std::function<void(const QHash<QString, PageLinks> &pages, const QString &error)>;
using BacklinksDone =
    std::function<void(const QHash<QString, Backlinks> &pages, const QString &error)>;
using NamesDone = std::function<void(const QHash<QString, Names> &pages, const QString &error)>;
using RandomDone =
    std::function<void(const QList<WikiAnswers::RandomPage> &pages, const QString &error)>;

// The article each title names, redirects followed.
void resolve(WikiApi &api, const QStringList &titles, ArticlesDone done, Gate gate = {});
// The articles each page links to.
void links(WikiApi &api, const QStringList &titles, PageListsDone done);
// The articles that link to each page, redirects to it among them.
void linksHere(WikiApi &api, const QStringList &titles, PageListsDone done);
// The same as links, keyed by the titles as asked, each with the article it
// names: a redirect's title gives its article's links. Titles that the
// answers do not speak of are left out.
void pageLinks(WikiApi &api, const QStringList &titles, PageLinksDone done, Gate gate = {});
// The same, the links only to the titles in "to" (fifty at most, taken as
// written: a link to a redirect to one of them is not listed).
void pageLinksTo(WikiApi &api, const QStringList &titles, const QStringList &to,
                 PageLinksDone done, Gate gate = {});
// The ways into each page, keyed by the titles as asked (a redirect's title
// is its article's): a second round of requests asks for the pages that link
// to the redirects. Titles that the answers do not speak of are left out. On
// an error in the first round, the lists as far as they were read, cut short.
void backlinks(WikiApi &api, const QStringList &titles, BacklinksDone done, Gate gate = {});
// Which of the titles in "to" each page of "from" links to, keyed by the
// titles as asked, fifty of "to" a round: a page asked under a redirect's
// title is the redirect's article, and links to that article too, as the
// redirect's own page does.
void linksAmong(WikiApi &api, const QStringList &from, const QStringList &to, PageListsDone done);
// The names of each page, keyed by the titles as asked; the redirects are
// articles' titles only. Titles that the answers do not speak of are left
// out.
void names(WikiApi &api, const QStringList &titles, NamesDone done, Gate gate = {});
using TitlesDone = std::function<void(const QStringList &titles, const QString &error)>;
// The pages that an article links to (asked by the article's own title, not
// a redirect's), each link to a redirect followed to its article
// (generator=links): in as many requests as its list of links takes, the
// articles they lead to known at once.
void linkedArticles(WikiApi &api, const QString &title, TitlesDone done, Gate gate = {});
// Which of the titles in "to" (fifty at most, taken as written) each
// article that the titles' pages link to links to (generator=links,
// redirects followed, and prop=links with pltitles): the pages two clicks
// from the titles, five hundred a request. The titles are articles' own;
// the answer keeps the pages that link to some of "to", and the redirects
// followed on the way to them.
using LinksBeyondDone = std::function<void(const QHash<QString, QStringList> &pages,
                                           const QHash<QString, QString> &redirects,
                                           const QString &error)>;
void linksBeyond(WikiApi &api, const QStringList &titles, const QStringList &to,
                 LinksBeyondDone done, Gate gate = {});
// One part of linksBeyond over one article's links, so that a list of
// thousands is asked a request at a time: the pages that the next list's
// worth of its links lead to, from where the part before ended ("from",
// empty for the list's start). "next" is where the following part starts,
// empty once the list is whole.
using LinksBeyondPartDone =
    std::function<void(const QHash<QString, QStringList> &pages,
                       const QHash<QString, QString> &redirects, const QString &next,
                       const QString &error)>;
void linksBeyondPart(WikiApi &api, const QString &title, const QStringList &to,
                     const QString &from, LinksBeyondPartDone done, Gate gate = {});
// The articles that link to any of the titles (generator=linkshere: a
// redirect's title is the redirect's own page), each with the redirects to
// it, keyed by its title: the names of up to five hundred pages a request,
// where asking for them by their titles takes a request for each fifty.
void linkingNames(WikiApi &api, const QStringList &titles, NamesDone done, Gate gate = {});
// Random articles, with their length and whether they are disambiguation
// pages.
void randomPages(WikiApi &api, int count, RandomDone done);

} // namespace WikiQueries
