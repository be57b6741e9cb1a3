#pragma once

#include "encyclopedia/wikianswers.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class WikiApi;

// The article where every player of a game begins, drawn once by its host: a
// random article that is not a disambiguation page, not a stub, and not one
// click from the target.
namespace StartDraw {

// Random articles asked for in one request.
inline constexpr int Candidates = 10;
// Shorter articles (in bytes of wiki text) are stubs, with few links to go on
// from; one is taken only when the draw brings nothing longer.
inline constexpr qint64 ShortArticle = 1000;

// The drawn articles worth asking about, best first: those long enough in
// the order drawn, then the short ones, longest first. Disambiguation pages
// and the target itself are left out. Titles as the API writes them.
QStringList candidates(const QList<WikiAnswers::RandomPage> &pages, const QString &target);

// The first candidate that does not link to the target, given each
// candidate's links among the target's names; empty when every one does.
QString choose(const QStringList &candidates, const QHash<QString, QStringList> &linksToTarget);

using Done = std::function<void(const QString &start, const QString &error)>;

// Draws a start for a game with this target (a title as the API writes it),
// known also by these other names (its redirects), in two requests. A link to
// a redirect to the target leads to the target too. An empty start with an
// error when the encyclopedia could not be asked; an empty start without one
// when the draw found nothing fit.
void draw(WikiApi &api, const QString &target, const QStringList &otherNames, Done done);

} // namespace StartDraw
