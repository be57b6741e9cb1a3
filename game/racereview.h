#pragma once

#include "encyclopedia/linksource.h"
#include "encyclopedia/routesearch.h"
#include "race/raceresults.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// A finished race held against the encyclopedia's links: the shortest route
// from each start to the target, one search after the other, then every
// player's route checked in one go. Nothing of it goes to the other players.
namespace RaceReview {

// Each player's path, under the nick that LinkReview::gaps keys it by.
using Routes = QList<QPair<QString, QStringList>>;
using Done = std::function<void(const RaceResults::LinkReview &review)>;

// The titles of a path as articles: a jump within a page ("Coffee#History")
// is on that page.
QStringList articlesOf(const QStringList &path);

// Starts the review (titles readable, as the race holds them); the searches
// from all starts share the limits and what is known of the two ends (the
// redirects to the target are not asked for by the check either). It
// answers from the event loop, once; the source must outlive it, or cancel
// it first.
Cancel run(LinkSource &source, const QStringList &starts, const QString &target,
           const Routes &routes, RouteSearch::Limits limits, Done done,
           const RouteSearch::Known &known = {});

} // namespace RaceReview
