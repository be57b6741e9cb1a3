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

using ArticlesDone =
    std::function<void(const QHash<QString, WikiAnswers::Article> &articles, const QString &error)>;
using PageListsDone =
    std::function<void(const QHash<QString, QStringList> &pages, const QString &error)>;
using RandomDone =
    std::function<void(const QList<WikiAnswers::RandomPage> &pages, const QString &error)>;

// The article each title names, redirects followed.
void resolve(WikiApi &api, const QStringList &titles, ArticlesDone done);
// The articles each page links to.
void links(WikiApi &api, const QStringList &titles, PageListsDone done);
// The articles that link to each page, redirects to it among them.
void linksHere(WikiApi &api, const QStringList &titles, PageListsDone done);
// Random articles, with their length and whether they are disambiguation
// pages.
void randomPages(WikiApi &api, int count, RandomDone done);

} // namespace WikiQueries
