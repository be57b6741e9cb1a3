#pragma once

#include "encyclopedia/linksource.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The shortest route by links from one article to another: as few clicks as a
// player could have made. A breadth-first search from both ends at once,
// forward along the pages' links and backward along the pages that link to
// the target; a link to a redirect is one click, to the redirect's article.
// Before each request it weighs what each way on would likely cost, from what
// it has seen: the start's side's links, the target's side's backlinks (never
// those of a page linked from thousands), or probing whether the start's
// frontier links to the target's names (pltitles), fifty by fifty, or all
// the start's links at once through the start; a start of thousands of
// links (a list) is never listed, its links' pages are probed a list's
// worth at a time. Lists read as pages
// (generators) bring five hundred pages a request where titles go fifty: an
// article's links as the articles they lead to, the names of the pages
// linking to the target's side, and the pages two clicks from the start's
// frontier probed against the target's names. It stops
// as soon as the route found is proved the shortest, or at its bounds: then
// it tells how many clicks it has proved a route to need more than, never a
// guess.
namespace RouteSearch {

struct Limits
{
    int maxRequests = 40;
    int maxMs = 10000;
};

enum class Outcome {
    // The route is a shortest one.
    Found,
    // There is none: every page that one side can reach was asked about.
    Unreachable,
    // The bounds came first.
    BeyondBound,
    // The encyclopedia could not be asked.
    Failed,
};

struct Result
{
    Outcome outcome = Outcome::Failed;
    // Found: a shortest route, the start first and the target last (both as
    // given), the articles passed through between them. BeyondBound and
    // Failed: a route that was found but not proved the shortest (it is at
    // most one click longer than moreThanClicks + 1), or none.
    QStringList route;
    // BeyondBound and Failed: there is no route of this many clicks or
    // fewer; -1 when not even one of no click is ruled out (the start may be
    // a redirect to the target).
    int moreThanClicks = -1;
    // Failed: the encyclopedia's error.
    QString error;
    // The API requests that the search sent, and the time it took.
    int requests = 0;
    qint64 elapsedMs = 0;

    int clicks() const { return int(route.size()) - 1; }
};

using Done = std::function<void(const Result &result)>;

// What the caller knows already of the two ends (the game, from the race's
// start), so that it is not asked again.
struct Known
{
    // The start is an article's own title, not a redirect's.
    bool startIsArticle = false;
    // The redirects to the target, the target given as its article's title;
    // they tell a well-linked target before its backlinks are asked for.
    std::optional<QStringList> targetRedirects;
};

// Starts a search for a route from start to target (titles as the API writes
// them). It answers from the event loop, never from inside this call, and
// keeps itself alive until then; the source must outlive it, or cancel it
// first. The same titles answer a route of no click without a request.
Cancel find(LinkSource &source, const QString &start, const QString &target, Limits limits,
            Done done, const Known &known = {});

} // namespace RouteSearch
