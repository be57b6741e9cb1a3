/*
 * Answers each question about links by passing it on to the WikiQueries function that asks it,
 * along with the one WikiApi given at construction. No state is kept between questions and no
 * answer is looked at here: the callback and the gate are moved on, so batching, errors and the
 * moment of answering are those of WikiQueries.
 */
#include "encyclopedia/linksource.h"

// Binds a reference, so the api must outlive this source.
WikiLinkSource::WikiLinkSource(WikiApi &api)
    : m_api(api)
{}

void WikiLinkSource::links(const QStringList &titles, PageLinksDone done, Gate gate)
{
    WikiQueries::pageLinks(m_api, titles, std::move(done), std::move(gate));
}

void WikiLinkSource::linksHere(const QStringList &titles, BacklinksDone done, Gate gate)
{
    WikiQueries::backlinks(m_api, titles, std::move(done), std::move(gate));
}

void WikiLinkSource::linksTo(const QStringList &titles, const QStringList &tos,
                             PageLinksDone done, Gate gate)
{
    WikiQueries::pageLinksTo(m_api, titles, tos, std::move(done), std::move(gate));
}

// The one question without a gate: a caller that has lost interest must ignore the answer itself.
void WikiLinkSource::linksAmong(const QStringList &froms, const QStringList &tos,
                                PageListsDone done)
{
    WikiQueries::linksAmong(m_api, froms, tos, std::move(done));
}

void WikiLinkSource::linkedArticles(const QString &article, TitlesDone done, Gate gate)
{
    WikiQueries::linkedArticles(m_api, article, std::move(done), std::move(gate));
}

void WikiLinkSource::linkingNames(const QStringList &titles, NamesDone done, Gate gate)
{
    WikiQueries::linkingNames(m_api, titles, std::move(done), std::move(gate));
}

void WikiLinkSource::linksBeyond(const QStringList &titles, const QStringList &tos,
                                 LinksBeyondDone done, Gate gate)
{
    WikiQueries::linksBeyond(m_api, titles, tos, std::move(done), std::move(gate));
}

// The caller keeps the place between parts and hands it back as from.
void WikiLinkSource::linksBeyondPart(const QString &article, const QStringList &tos,
                                     const QString &from, LinksBeyondPartDone done, Gate gate)
{
    WikiQueries::linksBeyondPart(m_api, article, tos, from, std::move(done), std::move(gate));
}

void WikiLinkSource::articles(const QStringList &titles, ArticlesDone done, Gate gate)
{
    WikiQueries::resolve(m_api, titles, std::move(done), std::move(gate));
}

void WikiLinkSource::names(const QStringList &titles, NamesDone done, Gate gate)
{
    WikiQueries::names(m_api, titles, std::move(done), std::move(gate));
}
