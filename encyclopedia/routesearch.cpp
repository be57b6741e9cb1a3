#include "encyclopedia/routesearch.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace RouteSearch {

namespace {

enum Direction { Forward, Backward };

// A title that one side has reached.
struct Node
{
    // Clicks from the start (forward) or to the target (backward).
    int depth = 0;
    // Forward: the page whose link reached it; backward: the page it links
    // to, a click nearer the target. Empty at the start and at the target.
    QString link;
    // The article shown for it, when it is a redirect's title.
    QString article;
    // Its links (forward) or the ways into it (backward) are known, or are
    // another title's: it is not asked about.
    bool expanded = false;
    // Its article (forward), or its article and the redirects to it
    // (backward), are known.
    bool settled = false;
};

// One side of the search, widened a level at a time: every node above the
// level has been asked about.
struct Side
{
    QHash<QString, Node> nodes;
    int level = 0;
    QStringList frontier;
    // How many titles of the frontier have been handed out to ask about.
    qsizetype handedOut = 0;
    // Reached at level + 1.
    QStringList below;
    bool exhausted = false;
    // The titles asked about to widen it, and the entries of their lists:
    // what the next question is likely to cost.
    qint64 titles = 0;
    qint64 entries = 0;

    bool waiting(const QString &title) const { return !nodes.constFind(title)->expanded; }

    bool unsettled(const QString &title) const
    {
        const Node &node = *nodes.constFind(title);
        return !node.expanded && !node.settled;
    }

    // Titles of the level not handed out yet.
    qsizetype left() const
    {
        return std::count_if(frontier.cbegin() + handedOut, frontier.cend(),
                             [this](const QString &title) { return waiting(title); });
    }

    // Titles of the level not settled, those being asked about among them.
    qsizetype unsettledCount() const
    {
        return std::count_if(frontier.cbegin(), frontier.cend(),
                             [this](const QString &title) { return unsettled(title); });
    }

    QStringList unsettledTitles(qsizetype most) const
    {
        QStringList titles;
        for (qsizetype i = 0; i < frontier.size() && titles.size() < most; ++i) {
            if (unsettled(frontier.at(i)))
                titles.append(frontier.at(i));
        }
        return titles;
    }

    QStringList handOut(qsizetype most)
    {
        QStringList titles;
        for (; handedOut < frontier.size() && titles.size() < most; ++handedOut) {
            if (waiting(frontier.at(handedOut)))
                titles.append(frontier.at(handedOut));
        }
        return titles;
    }

    void descendIfDone()
    {
        if (left() > 0)
            return;
        ++level;
        frontier = std::move(below);
        below.clear();
        handedOut = 0;
        exhausted = frontier.isEmpty();
    }
};

class Search : public std::enable_shared_from_this<Search>
{
public:
    Search(LinkSource &source, const QString &start, const QString &target, Limits limits,
           Done done)
        : m_source(source)
        , m_start(start)
        , m_target(target)
        , m_limits(limits)
        , m_done(std::move(done))
    {
        m_clock.start();
        m_sides[Forward].nodes.insert(start, {});
        m_sides[Forward].frontier = {start};
        m_sides[Backward].nodes.insert(target, {});
        m_sides[Backward].frontier = {target};
    }

    void begin()
    {
        m_deadline->setSingleShot(true);
        m_deadline->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_deadline.get(), &QTimer::timeout, [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->finish(self->result(Outcome::BeyondBound));
        });
        m_deadline->start(m_limits.maxMs);
        QTimer::singleShot(0, [self = shared_from_this()] {
            if (self->m_start == self->m_target) {
                Result found = self->result(Outcome::Found);
                found.route = {self->m_start};
                self->finish(found);
            } else {
                self->step();
            }
        });
    }

    void cancel()
    {
        m_finished = true;
        m_deadline->stop();
        m_done = {};
    }

private:
    // What to ask next, or the answer. The sides meet at a title that both
    // hold; as only one side goes past its level at a time, a route found is
    // at most one click longer than proved. It may still have a click too
    // many: the titles of the levels being widened could be redirects that
    // meet the other side a click sooner, which asking where they lead (or
    // which redirects lead to them) tells for far fewer requests than asking
    // for their links.
    void step()
    {
        if (m_finished)
            return;
        if (m_best >= 0 && m_best <= provenBound() + 1) {
            finish(result(Outcome::Found));
            return;
        }
        if (m_sides[Forward].exhausted || m_sides[Backward].exhausted) {
            finish(result(m_best >= 0 ? Outcome::Found : Outcome::Unreachable));
            return;
        }
        if (m_requests >= m_limits.maxRequests) {
            finish(result(Outcome::BeyondBound));
            return;
        }
        if (m_best >= 0) {
            settleLevel(m_sides[Forward].unsettledCount() <= m_sides[Backward].unsettledCount()
                            ? Forward
                            : Backward);
            return;
        }
        widen(nextToWiden());
    }

    // A level begun is finished first. Otherwise the side with fewer titles
    // left, the target's on a tie, so that the target is the first title
    // asked about: a target that is a redirect is known by its article only
    // from then on, and nothing is proved before.
    Direction nextToWiden() const
    {
        const Side &forward = m_sides[Forward];
        const Side &backward = m_sides[Backward];
        if (forward.handedOut > 0 || backward.handedOut > 0)
            return forward.handedOut > 0 ? Forward : Backward;
        return forward.left() < backward.left() ? Forward : Backward;
    }

    void widen(Direction direction)
    {
        Side &side = m_sides[direction];
        const qsizetype count = affordable(side);
        if (count < 1) {
            finish(result(Outcome::BeyondBound));
            return;
        }
        const QStringList titles = side.handOut(count);
        const auto self = shared_from_this();
        if (direction == Forward) {
            m_source.links(
                titles,
                [self, titles](const QHash<QString, LinkSource::PageLinks> &pages,
                               const QString &error) {
                    if (self->answered(error))
                        self->readLinks(titles, pages);
                },
                gate());
        } else {
            m_source.linksHere(
                titles,
                [self, titles](const QHash<QString, LinkSource::Backlinks> &pages,
                               const QString &error) {
                    if (self->answered(error))
                        self->readLinksHere(titles, pages);
                },
                gate());
        }
    }

    // As many titles as the requests left are likely to answer whole, one
    // request kept to settle a level if the titles allow: a question cut
    // short by the bound teaches nothing.
    qsizetype affordable(const Side &side) const
    {
        const qsizetype count = qMin(side.left(), qsizetype(WikiQueries::TitlesPerRequest));
        if (side.titles == 0 || side.entries == 0)
            return count;
        const double perTitle = double(side.entries) / double(side.titles);
        const auto fitting = [&](int requests) {
            return qMin(count,
                        qsizetype(double(requests) * m_source.listedPerRequest() / perTitle));
        };
        const int left = m_limits.maxRequests - m_requests;
        const qsizetype keepingOne = fitting(left - 1);
        return keepingOne > 0 ? keepingOne : fitting(left);
    }

    void settleLevel(Direction direction)
    {
        const QStringList titles =
            m_sides[direction].unsettledTitles(WikiQueries::TitlesPerRequest);
        // A level with nothing left to settle would have proved the route
        // found the shortest.
        Q_ASSERT(!titles.isEmpty());
        const auto self = shared_from_this();
        if (direction == Forward) {
            m_source.articles(
                titles,
                [self, titles](const QHash<QString, WikiAnswers::Article> &articles,
                               const QString &error) {
                    if (self->answered(error))
                        self->readArticles(titles, articles);
                },
                gate());
        } else {
            m_source.names(
                titles,
                [self, titles](const QHash<QString, LinkSource::Names> &names,
                               const QString &error) {
                    if (self->answered(error))
                        self->readNames(titles, names);
                },
                gate());
        }
    }

    // Whether the answer is one to read; the search ends on one cut short or
    // failed.
    bool answered(const QString &error)
    {
        if (m_finished)
            return false;
        if (error.isEmpty())
            return true;
        Result ended = result(m_refused ? Outcome::BeyondBound : Outcome::Failed);
        if (!m_refused)
            ended.error = error;
        finish(ended);
        return false;
    }

    void readLinks(const QStringList &titles, const QHash<QString, LinkSource::PageLinks> &pages)
    {
        Side &side = m_sides[Forward];
        side.titles += titles.size();
        for (const QString &title : titles) {
            const LinkSource::PageLinks page = pages.value(title);
            side.entries += page.links.size();
            side.nodes[title].expanded = true;
            learnArticle(title, page.article);
            const int depth = side.nodes.value(title).depth;
            for (const QString &linked : page.links)
                reach(Forward, linked, depth + 1, title);
        }
        side.descendIfDone();
        step();
    }

    void readLinksHere(const QStringList &titles,
                       const QHash<QString, LinkSource::Backlinks> &pages)
    {
        Side &side = m_sides[Backward];
        side.titles += titles.size();
        for (const QString &title : titles) {
            const LinkSource::Backlinks ways = pages.value(title);
            side.entries += ways.articles.size() + ways.redirects.size();
            side.nodes[title].expanded = true;
            learnNames(title, ways.article, ways.redirects);
            const int depth = side.nodes.value(title).depth;
            for (const QString &linking : ways.articles)
                reach(Backward, linking, depth + 1, title);
        }
        side.descendIfDone();
        step();
    }

    void readArticles(const QStringList &titles,
                      const QHash<QString, WikiAnswers::Article> &articles)
    {
        for (const QString &title : titles)
            learnArticle(title, articles.value(title).title);
        m_sides[Forward].descendIfDone();
        step();
    }

    void readNames(const QStringList &titles, const QHash<QString, LinkSource::Names> &names)
    {
        for (const QString &title : titles)
            learnNames(title, names.value(title).article, names.value(title).redirects);
        m_sides[Backward].descendIfDone();
        step();
    }

    // The article that a title of the start's side names.
    void learnArticle(const QString &title, const QString &article)
    {
        Node &node = m_sides[Forward].nodes[title];
        node.settled = true;
        if (article.isEmpty() || article == title)
            return;
        node.article = article;
        const int depth = node.depth;
        const QString link = node.link;
        settle(Forward, article, depth, link, article);
    }

    // The names of a title of the target's side: the target may be asked
    // for under a redirect's title.
    void learnNames(const QString &title, const QString &article, const QStringList &redirects)
    {
        Node &node = m_sides[Backward].nodes[title];
        node.settled = true;
        const QString named = article.isEmpty() ? title : article;
        const int depth = node.depth;
        const QString link = node.link;
        if (named != title) {
            node.article = named;
            settle(Backward, named, depth, link, named);
        }
        for (const QString &redirect : redirects)
            settle(Backward, redirect, depth, link, named);
    }

    // A title found a level further: it will be asked about.
    void reach(Direction direction, const QString &title, int depth, const QString &link)
    {
        Side &side = m_sides[direction];
        if (side.nodes.contains(title))
            return;
        Node reached;
        reached.depth = depth;
        reached.link = link;
        side.nodes.insert(title, reached);
        side.below.append(title);
        meet(title);
    }

    // A title known to stand for one already reached, at the same depth: a
    // redirect's article (forward), a redirect to a page (backward). What
    // asking about it would tell is known already, or will be once the other
    // title is asked about.
    void settle(Direction direction, const QString &title, int depth, const QString &link,
                const QString &article)
    {
        Side &side = m_sides[direction];
        const auto found = side.nodes.find(title);
        if (found == side.nodes.end() || found->depth > depth) {
            Node settled{depth, link, article == title ? QString() : article, true, true};
            side.nodes.insert(title, settled);
        } else {
            found->expanded = true;
            found->settled = true;
        }
        meet(title);
    }

    void meet(const QString &title)
    {
        const auto forward = m_sides[Forward].nodes.constFind(title);
        const auto backward = m_sides[Backward].nodes.constFind(title);
        if (forward == m_sides[Forward].nodes.cend() || backward == m_sides[Backward].nodes.cend())
            return;
        const int clicks = forward->depth + backward->depth;
        if (m_best < 0 || clicks < m_best) {
            m_best = clicks;
            m_meeting = title;
        }
    }

    // No route has this many clicks or fewer. With every level above each
    // side's frontier asked about, a route no longer than the two levels
    // together holds a title that both sides know, unless it passes from one
    // frontier to the other through a redirect, which settling either
    // frontier whole rules out.
    int provenBound() const
    {
        const Side &forward = m_sides[Forward];
        const Side &backward = m_sides[Backward];
        const bool settled = forward.unsettledCount() == 0 || backward.unsettledCount() == 0;
        return forward.level + backward.level - (settled ? 0 : 1);
    }

    QString shown(const QString &title) const
    {
        for (const Side &side : m_sides) {
            const auto node = side.nodes.constFind(title);
            if (node != side.nodes.cend() && !node->article.isEmpty())
                return node->article;
        }
        return title;
    }

    QStringList route() const
    {
        if (m_best < 0)
            return {};
        QStringList titles;
        for (QString title = m_meeting; !title.isEmpty();
             title = m_sides[Forward].nodes.value(title).link)
            titles.prepend(shown(title));
        for (QString title = m_sides[Backward].nodes.value(m_meeting).link; !title.isEmpty();
             title = m_sides[Backward].nodes.value(title).link)
            titles.append(shown(title));
        titles.front() = m_start;
        if (titles.size() > 1)
            titles.back() = m_target;
        return titles;
    }

    Result result(Outcome outcome) const
    {
        Result made;
        made.outcome = outcome;
        if (outcome != Outcome::Unreachable)
            made.route = route();
        if (outcome == Outcome::BeyondBound || outcome == Outcome::Failed)
            made.moreThanClicks = provenBound();
        return made;
    }

    void finish(Result result)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_deadline->stop();
        result.requests = m_requests;
        result.elapsedMs = m_clock.elapsed();
        const Done done = std::move(m_done);
        m_done = {};
        done(result);
    }

    // Counts the requests and holds them to the bound; once the search has
    // answered, it lets none go.
    LinkSource::Gate gate()
    {
        return [weak = weak_from_this()] {
            const auto self = weak.lock();
            if (!self || self->m_finished)
                return false;
            if (self->m_requests >= self->m_limits.maxRequests) {
                self->m_refused = true;
                return false;
            }
            ++self->m_requests;
            return true;
        };
    }

    LinkSource &m_source;
    QString m_start;
    QString m_target;
    Limits m_limits;
    Done m_done;
    QElapsedTimer m_clock;
    // Deleted later: the search may end inside the timer's own signal.
    std::unique_ptr<QTimer, void (*)(QTimer *)> m_deadline{
        new QTimer, [](QTimer *timer) { timer->deleteLater(); }};
    Side m_sides[2];
    int m_requests = 0;
    bool m_refused = false;
    bool m_finished = false;
    // The shortest route found so far, in clicks, and the title where its
    // two halves meet.
    int m_best = -1;
    QString m_meeting;
};

} // namespace

Cancel find(LinkSource &source, const QString &start, const QString &target, Limits limits,
            Done done)
{
    const auto search = std::make_shared<Search>(source, start, target, limits, std::move(done));
    search->begin();
    return [weak = std::weak_ptr(search)] {
        if (const auto search = weak.lock())
            search->cancel();
    };
}

} // namespace RouteSearch
