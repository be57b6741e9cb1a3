/*
 * Picks a starting article in two chained requests: random pages are drawn and ranked, then the
 * ranked titles are asked for their links to the target, and the first without one is taken.
 * Ranking and choosing depend only on what they are given, while draw() carries the data between
 * them. Each branch of its callbacks ends in done, with a title, with an error, or with both
 * empty.
 */
#include "encyclopedia/startdraw.h"

#include "encyclopedia/wikiqueries.h"

#include <algorithm>

namespace StartDraw {

QStringList candidates(const QList<WikiAnswers::RandomPage> &pages, const QString &target)
{
    QList<WikiAnswers::RandomPage> fit;
    for (const WikiAnswers::RandomPage &page : pages)
        if (!page.disambiguation && !page.title.isEmpty() && page.title != target)
            fit.append(page);
    // Stable, because two long articles compare as equal and must stay in the order drawn: lengths
    // 400, 5000, 900, 1000 come out as 5000, 1000, 900, 400.
    std::stable_sort(fit.begin(), fit.end(),
                     [](const WikiAnswers::RandomPage &a, const WikiAnswers::RandomPage &b) {
                         const bool aLong = a.length >= ShortArticle;
                         const bool bLong = b.length >= ShortArticle;
                         if (aLong != bLong)
                             return aLong;
                         return !aLong && a.length > b.length;
                     });
    QStringList titles;
    for (const WikiAnswers::RandomPage &page : fit)
        if (!titles.contains(page.title))
            titles.append(page.title);
    return titles;
}

// A title that the map does not hold reads as an empty list and so counts as not linking.
QString choose(const QStringList &candidates, const QHash<QString, QStringList> &linksToTarget)
{
    for (const QString &title : candidates)
        if (linksToTarget.value(title).isEmpty())
            return title;
    return {};
}

// The target stands first so that the cut to one request cannot drop it; api must live until the
// second request is made.
void draw(WikiApi &api, const QString &target, const QStringList &otherNames, Done done)
{
    // One request takes fifty names: the target and as many others as fit.
    const QStringList names =
        (QStringList{target} + otherNames).mid(0, WikiQueries::TitlesPerRequest);
    WikiQueries::randomPages(
        api, Candidates,
        [&api, target, names, done](const QList<WikiAnswers::RandomPage> &pages,
                                    const QString &error) {
            if (!error.isEmpty()) {
                done({}, error);
                return;
            }
            const QStringList titles = candidates(pages, target);
            if (titles.isEmpty()) {
                done({}, {});
                return;
            }
            WikiQueries::linksAmong(
                api, titles, names,
                [titles, done](const QHash<QString, QStringList> &links, const QString &error) {
                    done(error.isEmpty() ? choose(titles, links) : QString(), error);
                });
        });
}

} // namespace StartDraw
