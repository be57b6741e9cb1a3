/*
 * Runs a review as a chain of asynchronous steps. next() starts the search for one start, found()
 * files its result and calls next() again, and once every start has a result the players' routes
 * are checked together and checked() hands the whole to the caller. One set of limits is used up
 * along the chain of searches.
 */
#include "game/racereview.h"

#include "encyclopedia/routecheck.h"

#include <algorithm>
#include <memory>

namespace RaceReview {

namespace {

// The callbacks of the step under way own the review, so it must be made as a shared_ptr:
// shared_from_this() throws without one.
class Review : public std::enable_shared_from_this<Review>
{
public:
    Review(LinkSource &source, const QStringList &starts, const QString &target,
           const Routes &routes, RouteSearch::Limits limits, Done done,
           const RouteSearch::Known &known)
        : m_source(source)
        , m_starts(starts)
        , m_target(target)
        , m_known(known)
        , m_routes(routes)
        , m_limits(limits)
        , m_done(std::move(done))
    {}

    void next()
    {
        if (m_cancelled)
            return;
        // The results filed so far double as the index of the next start: with one result of two,
        // at(1) is searched. With no starts the check begins at once.
        if (m_review.shortest.size() < m_starts.size()) {
            const QString start = m_starts.at(m_review.shortest.size());
            m_cancel = RouteSearch::find(
                m_source, start, m_target, m_limits,
                [self = shared_from_this(), start](const RouteSearch::Result &result) {
                    self->found(start, result);
                },
                m_known);
            return;
        }
        QList<QStringList> paths;
        for (const auto &route : std::as_const(m_routes))
            paths << articlesOf(route.second);
        QHash<QString, QStringList> known;
        if (m_known.targetRedirects)
            known.insert(m_target, *m_known.targetRedirects);
        m_cancel = RouteCheck::check(
            m_source, paths,
            [self = shared_from_this()](const QList<QList<RouteCheck::Step>> &gaps,
                                        const QString &error) { self->checked(gaps, error); },
            known);
    }

    void cancel()
    {
        // Set before the running step is cancelled, so that an answer still arriving neither
        // starts another step nor reaches the caller.
        m_cancelled = true;
        if (m_cancel)
            m_cancel();
    }

private:
    void found(const QString &start, const RouteSearch::Result &result)
    {
        RaceResults::LinkReview::Shortest shortest;
        shortest.start = start;
        switch (result.outcome) {
        case RouteSearch::Outcome::Found:
            shortest.route = result.route;
            break;
        case RouteSearch::Outcome::Unreachable:
            shortest.unreachable = true;
            break;
        case RouteSearch::Outcome::BeyondBound:
        case RouteSearch::Outcome::Failed:
            // A route found but not proved the shortest is not told.
            shortest.moreThanClicks = result.moreThanClicks;
            shortest.error = result.error;
            break;
        }
        // Filed whatever the outcome, since next() counts these entries: a failed search left out
        // would be run again.
        m_review.shortest << shortest;
        // Every start's search takes from one bound.
        m_limits.maxRequests = std::max(0, m_limits.maxRequests - result.requests);
        // What is left never drops below zero: of 100 requests, a search that used 30 leaves 70,
        // and one that used 120 leaves 0.
        m_limits.maxMs = int(std::max<qint64>(0, m_limits.maxMs - result.elapsedMs));
        next();
    }

    void checked(const QList<QList<RouteCheck::Step>> &gaps, const QString &error)
    {
        m_review.checkError = error;
        // Gaps are matched to players by position, in the order in which next() listed the paths.
        // A player without gaps adds nothing here.
        for (qsizetype i = 0; i < gaps.size() && i < m_routes.size(); ++i)
            for (const RouteCheck::Step &step : gaps.at(i))
                m_review.gaps[m_routes.at(i).first]
                    << RaceResults::LinkReview::Gap{step.index, step.from, step.to};
        if (!m_cancelled)
            m_done(m_review);
    }

    LinkSource &m_source;
    QStringList m_starts;
    QString m_target;
    RouteSearch::Known m_known;
    Routes m_routes;
    RouteSearch::Limits m_limits;
    Done m_done;
    RaceResults::LinkReview m_review;
    Cancel m_cancel;
    bool m_cancelled = false;
};

} // namespace

QStringList articlesOf(const QStringList &path)
{
    QStringList articles;
    // Titles stay one for one with the path, repeats included: "Tea", "Tea#History", "Cup" becomes
    // "Tea", "Tea", "Cup", so positions still match.
    for (const QString &title : path)
        articles << title.section(QLatin1Char('#'), 0, 0);
    return articles;
}

Cancel run(LinkSource &source, const QStringList &starts, const QString &target,
           const Routes &routes, RouteSearch::Limits limits, Done done,
           const RouteSearch::Known &known)
{
    const auto review =
        std::make_shared<Review>(source, starts, target, routes, limits, std::move(done), known);
    review->next();
    // Held weakly, so keeping the Cancel does not keep a finished review alive, and calling it
    // then does nothing.
    return [weak = std::weak_ptr<Review>(review)] {
        if (const auto review = weak.lock())
            review->cancel();
    };
}

} // namespace RaceReview
