/*
 * Turns what a player typed into the title of the article it names: one resolve request, whose
 * answer becomes a Found.
 */
#include "encyclopedia/targetlookup.h"

#include "encyclopedia/wikiqueries.h"

void TargetLookup::lookUp(WikiApi &api, const QString &typed, Done done)
{
    WikiQueries::resolve(api, {typed},
                         [typed, done = std::move(done)](
                             const QHash<QString, WikiAnswers::Article> &articles,
                             const QString &error) {
                             const auto found = articles.constFind(typed);
                             // An error, or an answer silent on the typed title, leaves missing
                             // false, so only a definite answer rules a target out.
                             if (!error.isEmpty() || found == articles.constEnd())
                                 done({typed, false});
                             else if (found->missing)
                                 done({QString(), true});
                             else
                                 done({found->title, false});
                         });
}

// Takes the typed text because Found's title is empty here.
QString TargetLookup::noArticle(const QString &typed)
{
    return QStringLiteral("> There is no article \"") + typed
           + QStringLiteral("\" in the encyclopedia; pick another target.");
}
