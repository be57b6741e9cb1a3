#include "encyclopedia/routesearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace RouteSearch {

namespace {

enum Direction { Forward, Backward };

constexpr qsizetype Batch = WikiQueries::TitlesPerRequest;
constexpr double Unaffordable = std::numeric_limits<double>::infinity();
// What a page is taken to list before any is seen, in shares of what one
// request lists (of five hundred: the real encyclopedia's mean links, and a
// backlink count that one request answers), and how many pages' worth of
// weight that guess has against what is seen.
constexpr double LinksGuess = 0.17;
constexpr double BacklinksGuess = 0.2;
constexpr double GuessWeight = 2;
// A page with many redirects to it is linked from many more pages: at least
// this share of a request's list for each redirect.
constexpr double BacklinksPerRedirect = 0.4;
// The requests that listing the pages linking to one page may take: a page
// linked from more is never listed, the probe tells what is needed of it.
constexpr int MostBacklinkRequests = 4;
// The requests that listing the start's links may take: a start with more
// (a list of thousands) is probed, a part of its links at a time.
constexpr int MostStartRequests = 2;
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
    // Backward: the redirects to it, and the entries its list is known to
    // hold at least, once asking for it was stopped as too long.
    qsizetype redirects = 0;
    double atLeast = 0;
    // Backward, once asked about: the redirects to its article, and the
    // entries its list held.
    QStringList names;
    qsizetype listed = -1;
    // Asked for alone, its list was stopped as too long: it is not asked
    // for again.
    bool tooLong = false;
};

// One side of the search, widened a level at a time: the level's titles may
// be asked about in any order, and the next level is whole once all are.
struct Side
{
    QHash<QString, Node> nodes;
    int level = 0;
    QStringList frontier;
    // Reached at level + 1.
    QStringList below;
    bool exhausted = false;
    // The titles asked about to widen it, and the entries of their lists;
    // the start and the target are no guide to the pages around them.
    qint64 titles = 0;
    qint64 entries = 0;

    void count(int depth, qsizetype listed)
    {
        if (depth == 0)
            return;
        ++titles;
        entries += listed;
    }

    // The titles reached this many clicks away.
    qsizetype atDepth(int depth) const
    {
        if (depth == level)
            return frontier.size();
        if (depth == level + 1)
            return below.size();
        if (depth < 0 || depth > level)
            return 0;
        return std::count_if(nodes.cbegin(), nodes.cend(),
                             [depth](const Node &node) { return node.depth == depth; });
    }

    bool waiting(const QString &title) const { return !nodes.constFind(title)->expanded; }

    bool unsettled(const QString &title) const
    {
        const Node &node = *nodes.constFind(title);
        return !node.expanded && !node.settled;
    }

    QStringList waitingTitles() const
    {
        QStringList titles;
        for (const QString &title : frontier) {
            if (waiting(title))
                titles.append(title);
        }
        return titles;
    }

    QStringList unsettledTitles() const
    {
        QStringList titles;
        for (const QString &title : frontier) {
            if (unsettled(title))
                titles.append(title);
        }
        return titles;
    }

    // The entries a title's list is likely to hold, from those seen.
    double perTitle(double guess) const
    {
        return (double(entries) + guess * GuessWeight) / (double(titles) + GuessWeight);
    }

    void descendIfDone()
    {
        if (!waitingTitles().isEmpty())
            return;
        ++level;
        frontier = std::move(below);
        below.clear();
        exhausted = frontier.isEmpty();
    }
};

// A hash's keys in a set order, so that a search asks the same questions in
// the same order every time.
template <typename Hash>
QStringList sortedKeys(const Hash &hash)
{
    QStringList keys = hash.keys();
    keys.sort();
    return keys;
}

// Deletes a timer once its signals are over; at once when the application
// is ending, where a search still waiting goes with the events left: posting
// one then would wait on the lock that their clean-up holds.
void dropTimer(QTimer *timer)
{
    if (QCoreApplication::closingDown())
        delete timer;
    else
        timer->deleteLater();
}

qsizetype fifties(qsizetype count)
{
    return (count + Batch - 1) / Batch;
}

// Whether the titles of the start's frontier link to the titles of the
// target's, one fifty of each a request: whole, it proves whether the
// levels are one click apart.
struct Probe
{
    int forwardLevel = -1;
    int backwardLevel = -1;
    QStringList froms;
    // The names of the target's frontier that this round probes, those
    // probed in any round, and whether this round's were all its names.
    QStringList tos;
    QSet<QString> probed;
    qsizetype asked = 0;
    bool started = false;
    bool lastRound = false;
    bool whole = false;
    // Beyond a whole probe: the titles reached below the target's frontier
    // probed so far (those of the last fifty against the fifties of the
    // start's frontier up to belowFromBlock), and below the start's.
    qsizetype belowAsked = 0;
    qsizetype belowFromBlock = 0;
    qsizetype forwardBelowAsked = 0;
    // Beyond a whole probe: the titles of the start's frontier whose links'
    // pages were probed against this round's fifty names of the target's.
    qsizetype beyondRound = 0;
    QSet<QString> beyondAsked;
    // The links a title of the start's frontier is taken to have when so
    // asked, learnt from the requests that the last question took; none
    // before the first.
    double beyondLinks = 0;

    // The start's frontier is the start's own links, probed all at once
    // through the start (generator=links), in this many requests a block.
    bool throughStart = false;
    qsizetype requestsPerBlock = 1;
    // Beyond a whole probe of a start too long to list: the fifty names of
    // the target's frontier that its links are probed against, a part of
    // them at a time, and where the next part starts.
    qsizetype partRound = 0;
    QString partFrom;

    qsizetype blocks() const
    {
        return (throughStart ? 1 : fifties(froms.size())) * fifties(tos.size());
    }

    // Block by block, fifty of the target's side at a time against every
    // fifty of the start's, the target's own names first.
    std::pair<QStringList, QStringList> block(qsizetype index) const
    {
        const qsizetype fromBlocks = fifties(froms.size());
        return {froms.mid((index % fromBlocks) * Batch, Batch),
                tos.mid((index / fromBlocks) * Batch, Batch)};
    }
};

class Search : public std::enable_shared_from_this<Search>
{
public:
    Search(LinkSource &source, const QString &start, const QString &target, Limits limits,
           Done done, const Known &known)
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
        if (known.targetRedirects)
            learnNames(target, target, *known.targetRedirects);
        m_sides[Forward].nodes[start].settled = known.startIsArticle;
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
    // What to ask next, or the answer. Each way on is weighed by the
    // requests it is likely to take, from what has been seen: widening the
    // start's side (its pages' links), widening the target's (the pages
    // linking to its pages), or probing whether the start's frontier links
    // to the target's, which proves in few requests whether the two are a
    // click apart and never lists the thousands of pages that link to a
    // well-linked target. A route found ends the search once it is at most
    // a click longer than proved.
    void step()
    {
        if (m_finished)
            return;
        if (m_best >= 0 && m_best <= provenBound() + 1) {
            finish(result(Outcome::Found));
            return;
        }
        if (m_requests >= m_limits.maxRequests) {
            finish(result(Outcome::BeyondBound));
            return;
        }
        if (!targetSettled() && m_sides[Forward].exhausted) {
            settleTargetSide({m_target});
            return;
        }
        if (m_sides[Forward].exhausted || m_sides[Backward].exhausted) {
            finish(result(m_best >= 0 ? Outcome::Found : Outcome::Unreachable));
            return;
        }
        refreshProbe();
        if (settleFrontier())
            return;
        const double forward = levelCost(Forward);
        const double backward = levelCost(Backward);
        const double widening = std::min(forward, backward);
        const double probing = probeCost();
        if (probing < widening) {
            probeStep();
            return;
        }
        if (seekOneClickMore())
            return;
        // Else the cheaper question, the target first on a tie: nothing is
        // proved before it is settled.
        const double forwardQuestion = questionCost(Forward);
        const double backwardQuestion = questionCost(Backward);
        if (forwardQuestion == Unaffordable && backwardQuestion == Unaffordable) {
            finish(result(Outcome::BeyondBound));
            return;
        }
        widen(forwardQuestion < backwardQuestion
                      || (forwardQuestion == backwardQuestion && targetSettled())
                  ? Forward
                  : Backward);
    }

    // Settles the frontier of the side where that takes fewer requests, when
    // that proves the route found the shortest, or takes few requests
    // beside a frontier of many titles (a list's links): it proves a click
    // more, which the meetings that the other side's many titles make count
    // on.
    bool settleFrontier()
    {
        constexpr qsizetype MostRequests = 2;
        constexpr qsizetype ManyTitles = 4 * Batch;
        if (!targetSettled())
            return false;
        const QStringList forward = m_sides[Forward].unsettledTitles();
        const QStringList backward = m_sides[Backward].unsettledTitles();
        if (forward.isEmpty() || backward.isEmpty())
            return false;
        const bool proves = m_best >= 0 && m_best == provenBound() + 2;
        const qsizetype fewer =
            std::min(fifties(forward.size()), qsizetype(backwardSettling(backward)));
        const qsizetype more = std::max(forward.size(), backward.size());
        // A request more for every two hundred and fifty titles beside.
        const qsizetype worth = std::max(MostRequests, more / (5 * Batch));
        if (!proves && (fewer > worth || more <= ManyTitles))
            return false;
        if (backwardSettling(backward) <= double(fifties(forward.size())))
            settleTargetFrontier(backward);
        else
            settleStartSide(forward.mid(0, Batch));
        return true;
    }

    // With the two frontiers probed whole, a route a click longer than
    // proved passes through a title below one of them: the request likely to
    // find most such routes is asked. A title that one side reaches meets
    // the other's titles of the depth that makes up the route; a probe block
    // tries fifty titles of one side's level against fifty of the other's.
    bool seekOneClickMore()
    {
        const Side &forward = m_sides[Forward];
        const Side &backward = m_sides[Backward];
        const int wanted = provenBound() + 1;
        const double perRequest = m_source.listedPerRequest();
        const double links = forward.perTitle(LinksGuess * perRequest);
        const double forwardCost = questionCost(Forward);
        const double backwardCost = questionCost(Backward);
        const double forwardGain =
            perRequest * double(backward.atDepth(wanted - forward.level - 1)) / forwardCost;
        const double backwardGain =
            perRequest * double(forward.atDepth(wanted - backward.level - 1)) / backwardCost;
        double belowGain = 0;
        double forwardBelowGain = 0;
        QStringList belowFroms;
        QStringList belowTos;
        QStringList forwardBelowFroms;
        QStringList forwardBelowTos;
        if (m_probe.whole) {
            if (m_probe.belowAsked < backward.below.size()) {
                belowFroms = m_probe.froms.mid(m_probe.belowFromBlock * Batch, Batch);
                belowTos = backward.below.mid(m_probe.belowAsked, Batch);
                belowGain = double(belowFroms.size()) * double(belowTos.size()) * links;
            }
            if (m_probe.forwardBelowAsked < forward.below.size()) {
                forwardBelowFroms = forward.below.mid(m_probe.forwardBelowAsked, Batch);
                forwardBelowTos = frontierNames().mid(0, Batch);
                forwardBelowGain =
                    double(forwardBelowFroms.size()) * double(forwardBelowTos.size()) * links;
            }
        }
        QStringList beyondTitles;
        QStringList beyondTos;
        double beyondGain = 0;
        if (m_probe.whole) {
            const QStringList names = frontierNames();
            constexpr qsizetype FewNames = 10;
            // The start's links not known as articles yet: one request
            // through the start tells them all.
            const bool noArticles =
                std::none_of(forward.frontier.cbegin(), forward.frontier.cend(),
                             [this](const QString &title) { return isArticle(title); });
            if (names.size() >= FewNames && noArticles && forward.level == 1 && !m_startArticlesRead
                && isArticle(m_start) && m_startLinks > 0
                && m_startLinks <= qsizetype(perRequest)) {
                m_startArticlesRead = true;
                const auto self = shared_from_this();
                m_source.linkedArticles(
                    m_start,
                    [self](const QStringList &articles, const QString &error) {
                        if (!self->answered(error))
                            return;
                        for (const QString &article : articles) {
                            self->reach(Forward, article, 1, self->m_start);
                            self->m_sides[Forward].nodes[article].settled = true;
                        }
                        self->step();
                    },
                    gate());
                return true;
            }
            for (; beyondTitles.isEmpty() && m_probe.beyondRound < fifties(names.size());) {
                beyondTitles = beyondParents(m_probe.beyondLinks > 0 ? m_probe.beyondLinks : links);
                if (beyondTitles.isEmpty()) {
                    ++m_probe.beyondRound;
                    m_probe.beyondAsked.clear();
                }
            }
            // Against a few names, listing the links' own links is as good
            // and keeps them.
            if (!beyondTitles.isEmpty() && names.size() >= FewNames) {
                beyondTos = names.mid(m_probe.beyondRound * Batch, Batch);
                beyondGain = perRequest * links * double(beyondTos.size());
            }
        }
        QStringList partTos;
        double partGain = 0;
        if (m_probe.whole && forward.level == 0 && tooLong(Forward, m_start)
            && forward.nodes.constFind(m_start)->settled) {
            const QStringList names = frontierNames();
            if (m_probe.partRound < fifties(names.size())) {
                partTos = names.mid(m_probe.partRound * Batch, Batch);
                partGain = perRequest * links * double(partTos.size());
            }
        }
        const double best = std::max(
            {forwardGain, backwardGain, belowGain, forwardBelowGain, beyondGain, partGain});
        if (best <= 0)
            return false;
        if (best == partGain) {
            askStartPart(partTos);
        } else if (best == beyondGain) {
            for (const QString &title : std::as_const(beyondTitles))
                m_probe.beyondAsked.insert(title);
            askBeyond(beyondTitles, beyondTos);
        } else if (best == belowGain) {
            if (++m_probe.belowFromBlock >= fifties(m_probe.froms.size())) {
                m_probe.belowFromBlock = 0;
                m_probe.belowAsked += belowTos.size();
            }
            ask(belowFroms, belowTos, false);
        } else if (best == forwardBelowGain) {
            m_probe.forwardBelowAsked += forwardBelowFroms.size();
            ask(forwardBelowFroms, forwardBelowTos, false);
        } else {
            widen(best == forwardGain ? Forward : Backward);
        }
        return true;
    }

    int requestsLeft() const { return m_limits.maxRequests - m_requests; }

    // Articles of the start's frontier whose links are about a request's
    // worth, not yet asked beyond in this round.
    QStringList beyondParents(double links) const
    {
        QStringList titles;
        double entries = 0;
        for (const QString &title : m_sides[Forward].frontier) {
            if (m_probe.beyondAsked.contains(title) || !isArticle(title))
                continue;
            if (!titles.isEmpty()
                && (titles.size() == Batch || entries + links > m_source.listedPerRequest()))
                break;
            titles.append(title);
            entries += links;
        }
        return titles;
    }

    // Whether the pages that the titles link to link to the names of the
    // target's frontier: a route a click longer than proved. The page of the
    // titles that links to one that does is asked for after.
    void askBeyond(const QStringList &titles, const QStringList &tos)
    {
        const auto self = shared_from_this();
        const int before = m_requests;
        m_source.linksBeyond(
            titles, tos,
            [self, titles, before](const QHash<QString, QStringList> &pages,
                                   const QHash<QString, QString> &redirects, const QString &error) {
                if (!self->answered(error))
                    return;
                // One request: the titles had fewer links than a request's
                // worth, so that twice as many go next time.
                const double perRequest = self->m_source.listedPerRequest();
                const int used = self->m_requests - before;
                self->m_probe.beyondLinks = used <= 1
                                                ? perRequest / double(2 * titles.size())
                                                : double(used) * perRequest / double(titles.size());
                if (pages.isEmpty()) {
                    self->step();
                    return;
                }
                QStringList names = sortedKeys(pages);
                for (const QString &redirect : sortedKeys(redirects)) {
                    if (pages.contains(redirects.value(redirect)))
                        names.append(redirect);
                }
                names = names.mid(0, Batch);
                self->m_source.linksTo(
                    titles, names,
                    [self, titles, pages,
                     redirects](const QHash<QString, LinkSource::PageLinks> &linking,
                                const QString &error) {
                        if (self->answered(error))
                            self->readBeyond(titles, linking, pages, redirects);
                    },
                    self->gate());
            },
            gate());
    }

    // Which of the pages that a part of the start's links lead to link to
    // these names of the target's frontier: a route a click longer than
    // proved.
    void askStartPart(const QStringList &tos)
    {
        const Node &start = *m_sides[Forward].nodes.constFind(m_start);
        const QString article = start.article.isEmpty() ? m_start : start.article;
        const auto self = shared_from_this();
        m_source.linksBeyondPart(
            article, tos, m_probe.partFrom,
            [self](const QHash<QString, QStringList> &pages, const QHash<QString, QString> &,
                   const QString &next, const QString &error) {
                if (!self->answered(error))
                    return;
                Probe &probe = self->m_probe;
                probe.partFrom = next;
                if (next.isEmpty())
                    ++probe.partRound;
                self->readThroughStart(pages);
            },
            gate());
    }

    // The pages that the start links to, each with the names of the
    // target's frontier it links to.
    void readThroughStart(const QHash<QString, QStringList> &pages)
    {
        for (const QString &page : sortedKeys(pages))
            reachLinking(page, 1, m_start, pages.value(page));
        step();
    }

    // An article reached on the start's side that links to these names of
    // the target's side.
    void reachLinking(const QString &page, int depth, const QString &link,
                      const QStringList &linked)
    {
        reach(Forward, page, depth, link);
        Node &node = m_sides[Forward].nodes[page];
        node.settled = true;
        const int clicks = node.depth + 1;
        const Side &backward = m_sides[Backward];
        for (const QString &name : linked) {
            const auto found = backward.nodes.constFind(name);
            if (found != backward.nodes.cend())
                meetAcross(page, name, clicks + found->depth);
        }
    }

    void readBeyond(const QStringList &titles, const QHash<QString, LinkSource::PageLinks> &linking,
                    const QHash<QString, QStringList> &pages,
                    const QHash<QString, QString> &redirects)
    {
        for (const QString &title : titles) {
            const int depth = m_sides[Forward].nodes.value(title).depth;
            for (const QString &name : linking.value(title).links) {
                const QString page = redirects.value(name, name);
                reachLinking(page, depth + 1, title, pages.value(page));
            }
        }
        step();
    }

    double backlinksOf(const Node &node) const
    {
        const double perRequest = m_source.listedPerRequest();
        const double seen = m_sides[Backward].perTitle(BacklinksGuess * perRequest);
        return std::max(
            {seen, double(node.redirects) * BacklinksPerRedirect * perRequest, node.atLeast});
    }

    double listedOf(Direction direction, const QString &title) const
    {
        const Side &side = m_sides[direction];
        return direction == Forward ? side.perTitle(LinksGuess * m_source.listedPerRequest())
                                    : backlinksOf(*side.nodes.constFind(title));
    }

    // The requests that finishing the side's level is likely to take.
    double levelCost(Direction direction) const
    {
        const QStringList titles = m_sides[direction].waitingTitles();
        double entries = 0;
        for (const QString &title : titles) {
            const double listed = listedOf(direction, title);
            if (tooLong(direction, title)
                || (direction == Backward
                    && listed > MostBacklinkRequests * double(m_source.listedPerRequest())))
                return Unaffordable;
            entries += listed;
        }
        const double cost = std::max(double(fifties(titles.size())),
                                     std::ceil(entries / double(m_source.listedPerRequest())));
        return titles.isEmpty() ? Unaffordable : cost;
    }

    // The probe of the two frontiers follows the levels.
    void refreshProbe()
    {
        const Side &forward = m_sides[Forward];
        const Side &backward = m_sides[Backward];
        if (m_probe.forwardLevel == forward.level && m_probe.backwardLevel == backward.level)
            return;
        m_probe = {};
        m_probe.forwardLevel = forward.level;
        m_probe.backwardLevel = backward.level;
        m_probe.froms = forward.waitingTitles();
        if (forward.level == 1 && m_startLinks > 0 && isArticle(m_start)) {
            const auto perBlock =
                qsizetype(std::ceil(double(m_startLinks) / double(m_source.listedPerRequest())));
            m_probe.throughStart = perBlock < fifties(m_probe.froms.size());
            m_probe.requestsPerBlock = perBlock;
        }
    }

    // What finishing the probe is likely to take: the blocks of its round,
    // and settling the target's frontier.
    double probeCost() const
    {
        if (m_probe.whole || m_probe.froms.isEmpty())
            return Unaffordable;
        const Side &backward = m_sides[Backward];
        const double settling = backwardSettling(backward.unsettledTitles());
        const double perBlock = double(m_probe.requestsPerBlock);
        if (m_probe.started)
            return double(m_probe.blocks() - m_probe.asked) * perBlock + settling;
        qsizetype tos = 0;
        for (const QString &title : backward.frontier)
            tos += 1 + backward.nodes.constFind(title)->redirects;
        const qsizetype fromBlocks = m_probe.throughStart ? 1 : fifties(m_probe.froms.size());
        return settling + double(fromBlocks * fifties(tos)) * perBlock;
    }

    void probeStep()
    {
        Side &backward = m_sides[Backward];
        const QStringList unsettled = backward.unsettledTitles();
        // A route found needs only the proof that the levels are settled.
        if (m_best >= 0 && !unsettled.isEmpty()) {
            settleTargetFrontier(unsettled);
            return;
        }
        if (m_probe.asked >= m_probe.blocks()) {
            if (m_probe.started && !unsettled.isEmpty()) {
                settleTargetFrontier(unsettled);
                return;
            }
            m_probe.started = true;
            m_probe.lastRound = unsettled.isEmpty();
            m_probe.asked = 0;
            m_probe.tos.clear();
            for (const QString &name : frontierNames()) {
                if (!m_probe.probed.contains(name)) {
                    m_probe.probed.insert(name);
                    m_probe.tos.append(name);
                }
            }
            if (m_probe.tos.isEmpty()) {
                m_probe.whole = m_probe.lastRound;
                step();
                return;
            }
        }
        if (m_probe.throughStart) {
            askThroughStart(m_probe.tos.mid(m_probe.asked++ * Batch, Batch));
            return;
        }
        const auto [froms, tos] = m_probe.block(m_probe.asked++);
        ask(froms, tos, true);
    }

    // A block of the probe of the start's links, all at once: which of them
    // link to these names of the target's frontier.
    void askThroughStart(const QStringList &tos)
    {
        const auto self = shared_from_this();
        m_source.linksBeyond(
            {m_start}, tos,
            [self](const QHash<QString, QStringList> &pages, const QHash<QString, QString> &,
                   const QString &error) {
                if (!self->answered(error))
                    return;
                Probe &probe = self->m_probe;
                if (probe.lastRound && probe.asked >= probe.blocks())
                    probe.whole = true;
                self->readThroughStart(pages);
            },
            gate());
    }

    // Each title of the target's frontier under all its names known: its
    // article's title and every redirect to it.
    QStringList frontierNames() const
    {
        const Side &backward = m_sides[Backward];
        QHash<QString, QStringList> names;
        for (auto it = backward.nodes.cbegin(); it != backward.nodes.cend(); ++it) {
            if (it->depth == backward.level)
                names[it->article.isEmpty() ? it.key() : it->article].append(it.key());
        }
        for (QStringList &group : names)
            group.sort();
        // The pages with most redirects first: they are the most linked, the
        // likeliest to be where a route comes in.
        QStringList frontier = backward.frontier;
        std::stable_sort(frontier.begin(), frontier.end(),
                         [&backward](const QString &a, const QString &b) {
                             return backward.nodes.constFind(a)->redirects
                                    > backward.nodes.constFind(b)->redirects;
                         });
        QStringList all;
        QSet<QString> added;
        for (const QString &title : std::as_const(frontier)) {
            const Node &node = *backward.nodes.constFind(title);
            for (const QString &name :
                 QStringList{title} + names.value(node.article.isEmpty() ? title : node.article)) {
                if (!added.contains(name)) {
                    added.insert(name);
                    all.append(name);
                }
            }
        }
        return all;
    }

    // A block of the probe of the two frontiers (whole once its last block
    // is read), or of the titles below the target's.
    void ask(const QStringList &froms, const QStringList &tos, bool frontiers)
    {
        const auto self = shared_from_this();
        m_source.linksTo(
            froms, tos,
            [self, froms, frontiers](const QHash<QString, LinkSource::PageLinks> &pages,
                                     const QString &error) {
                if (self->answered(error))
                    self->readProbe(froms, pages, frontiers);
            },
            gate());
    }

    void readProbe(const QStringList &froms, const QHash<QString, LinkSource::PageLinks> &pages,
                   bool frontiers)
    {
        if (frontiers && m_probe.lastRound && m_probe.asked >= m_probe.blocks())
            m_probe.whole = true;
        const Side &backward = m_sides[Backward];
        for (const QString &from : froms) {
            const LinkSource::PageLinks page = pages.value(from);
            learnArticle(from, page.article);
            const int depth = m_sides[Forward].nodes.value(from).depth;
            for (const QString &linked : page.links) {
                const auto node = backward.nodes.constFind(linked);
                if (node != backward.nodes.cend())
                    meetAcross(from, linked, depth + 1 + node->depth);
            }
        }
        step();
    }

    // The titles to ask about next on a side, about a request's worth so
    // that what it brings weighs in on what comes next (the target's side's
    // least linked first), and the requests it likely takes; none when that
    // is more than the requests left, or lists a page linked from very many.
    std::pair<QStringList, int> nextQuestion(Direction direction) const
    {
        const Side &side = m_sides[direction];
        const double perRequest = m_source.listedPerRequest();
        QStringList waiting = side.waitingTitles();
        if (direction == Backward) {
            std::stable_sort(waiting.begin(), waiting.end(),
                             [this](const QString &a, const QString &b) {
                                 return listedOf(Backward, a) < listedOf(Backward, b);
                             });
        }
        QStringList titles;
        double entries = 0;
        for (const QString &title : std::as_const(waiting)) {
            if (tooLong(direction, title))
                continue;
            const double listed = listedOf(direction, title);
            if (!titles.isEmpty() && (titles.size() == Batch || entries + listed > perRequest))
                break;
            titles.append(title);
            entries += listed;
        }
        const int likely = int(std::max(1.0, std::ceil(entries / perRequest)));
        if (titles.isEmpty() || likely > requestsLeft()
            || (direction == Backward && likely > MostBacklinkRequests))
            return {};
        return {titles, likely};
    }

    bool tooLong(Direction direction, const QString &title) const
    {
        return m_sides[direction].nodes.constFind(title)->tooLong;
    }

    double questionCost(Direction direction) const
    {
        const int likely = nextQuestion(direction).second;
        return likely > 0 ? double(likely) : Unaffordable;
    }

    void widen(Direction direction)
    {
        // Named apart, not bound as a pair: the answers' lambdas capture them.
        const std::pair<QStringList, int> question = nextQuestion(direction);
        const QStringList titles = question.first;
        const int likely = question.second;
        if (titles.isEmpty()) {
            finish(result(Outcome::BeyondBound));
            return;
        }
        const auto self = shared_from_this();
        if (direction == Forward && titles == QStringList{m_start})
            m_allowance = m_requests + std::min(requestsLeft(), MostStartRequests);
        if (direction == Forward && titles.size() == 1 && isArticle(titles.front())) {
            const QString title = titles.front();
            m_source.linkedArticles(
                title,
                [self, title](const QStringList &articles, const QString &error) {
                    if (!self->startCutShort() && self->answered(error))
                        self->readLinkedArticles(title, articles);
                },
                gate());
            return;
        }
        if (direction == Forward) {
            m_source.links(
                titles,
                [self, titles](const QHash<QString, LinkSource::PageLinks> &pages,
                               const QString &error) {
                    if (!self->startCutShort() && self->answered(error))
                        self->readLinks(titles, pages);
                },
                gate());
            return;
        }
        // Asking for the pages that link to a page far more linked than
        // guessed is stopped two requests past the guess (one for the pages
        // linking through its redirects), and the guess raised.
        const int allowed = std::min(requestsLeft(), likely + 2);
        m_allowance = m_requests + allowed;
        if (titles == QStringList{m_target} && targetSettled()
            && namesOf(m_target).size() <= Batch) {
            listTargetsNames(allowed);
            return;
        }
        m_source.linksHere(
            titles,
            [self, titles, allowed](const QHash<QString, LinkSource::Backlinks> &pages,
                                    const QString &error) {
                if (self->m_stoppedAtAllowance) {
                    self->m_stoppedAtAllowance = false;
                    self->m_allowance = -1;
                    self->stoppedAsTooLong(titles, allowed, pages);
                    return;
                }
                self->m_allowance = -1;
                if (self->answered(error))
                    self->readLinksHere(titles, pages);
            },
            gate());
    }

    // The pages linking to the target under any of its names, each with the
    // redirects to it: the target's side's first level, settled at once.
    void listTargetsNames(int allowed)
    {
        const QStringList names = namesOf(m_target);
        for (const QString &name : names)
            m_listedForNames.insert(name);
        const auto self = shared_from_this();
        m_source.linkingNames(
            names,
            [self, allowed](const QHash<QString, LinkSource::Names> &linking,
                            const QString &error) {
                const QStringList titles{self->m_target};
                LinkSource::Backlinks ways{
                    self->m_target, {}, self->namesOf(self->m_target).mid(1)};
                ways.articles = sortedKeys(linking);
                if (self->m_stoppedAtAllowance) {
                    self->m_stoppedAtAllowance = false;
                    self->m_allowance = -1;
                    self->stoppedAsTooLong(titles, allowed, {{self->m_target, ways}});
                    return;
                }
                self->m_allowance = -1;
                if (!self->answered(error))
                    return;
                for (const QString &page : std::as_const(ways.articles)) {
                    self->reach(Backward, page, 1, self->m_target);
                    self->learnNames(page, page, linking.value(page).redirects);
                }
                self->readLinksHere(titles, {{self->m_target, ways}});
            },
            gate());
    }

    // Whether listing the start's links was stopped as too long: it is
    // probed from then on.
    bool startCutShort()
    {
        m_allowance = -1;
        if (!m_stoppedAtAllowance)
            return false;
        m_stoppedAtAllowance = false;
        m_sides[Forward].nodes[m_start].tooLong = true;
        step();
        return true;
    }

    // The pages read of a list cut short link to the page all the same: they
    // are reached, the page is not expanded.
    void stoppedAsTooLong(const QStringList &titles, int allowed,
                          const QHash<QString, LinkSource::Backlinks> &pages)
    {
        for (const QString &title : titles) {
            const int depth = m_sides[Backward].nodes.value(title).depth;
            for (const QString &linking : pages.value(title).articles)
                reach(Backward, linking, depth + 1, title);
        }
        const double atLeast =
            double(allowed) * m_source.listedPerRequest() * 4 / double(titles.size());
        for (const QString &title : titles) {
            Node &node = m_sides[Backward].nodes[title];
            node.atLeast = std::max(node.atLeast * 4, atLeast);
            node.tooLong = titles.size() == 1;
        }
        step();
    }

    // The titles that ask for the pages linking to an expanded page of the
    // target's side: its article's and its redirects'.
    QStringList namesOf(const QString &title) const
    {
        const Node &node = *m_sides[Backward].nodes.constFind(title);
        return QStringList{node.article.isEmpty() ? title : node.article} + node.names;
    }

    // The unsettled titles of the target's frontier grouped by the expanded
    // page they link to, when listing the pages linking to it names them
    // faster than asking for them fifty a request; the rest apart.
    struct Settling
    {
        QList<QStringList> groups;
        QList<qsizetype> entries;
        QList<qsizetype> covered;
        QStringList apart;
    };

    Settling settlingOf(const QStringList &unsettled) const
    {
        const Side &side = m_sides[Backward];
        const double perRequest = m_source.listedPerRequest();
        QHash<QString, qsizetype> children;
        QStringList parents;
        for (const QString &title : unsettled) {
            const QString &link = side.nodes.constFind(title)->link;
            const auto parent = side.nodes.constFind(link);
            if (link.isEmpty() || !parent->expanded || parent->listed < 0
                || m_listedForNames.contains(link))
                continue;
            if (!children.contains(link))
                parents.append(link);
            ++children[link];
        }
        Settling made;
        QStringList group;
        qsizetype entries = 0;
        qsizetype covered = 0;
        const auto close = [&] {
            if (group.isEmpty())
                return;
            const double requests = std::max(1.0, std::ceil(double(entries) / perRequest));
            if (double(covered) / requests > double(Batch)) {
                made.groups.append(group);
                made.entries.append(entries);
                made.covered.append(covered);
            }
            group.clear();
            entries = 0;
            covered = 0;
        };
        QSet<QString> grouped;
        for (const QString &parent : std::as_const(parents)) {
            const QStringList names = namesOf(parent);
            if (group.size() + names.size() > Batch)
                close();
            if (names.size() > Batch)
                continue;
            group += names;
            entries += side.nodes.constFind(parent)->listed;
            covered += children.value(parent);
        }
        close();
        for (const QStringList &titles : std::as_const(made.groups)) {
            for (const QString &title : titles)
                grouped.insert(title);
        }
        for (const QString &title : unsettled) {
            const Node &node = *side.nodes.constFind(title);
            const auto parent = side.nodes.constFind(node.link);
            if (node.link.isEmpty() || parent == side.nodes.cend()
                || !grouped.contains(parent->article.isEmpty() ? node.link : parent->article))
                made.apart.append(title);
        }
        return made;
    }

    // The requests that settling the titles of the target's frontier likely
    // takes.
    double backwardSettling(const QStringList &unsettled) const
    {
        const Settling settling = settlingOf(unsettled);
        double requests = double(fifties(settling.apart.size()));
        for (const qsizetype entries : settling.entries)
            requests += std::max(1.0, std::ceil(double(entries) / m_source.listedPerRequest()));
        return requests;
    }

    // Settles a part of the target's frontier: the pages linking to the
    // pages that most of it links to, with the redirects to each, or fifty
    // of its titles.
    void settleTargetFrontier(const QStringList &unsettled)
    {
        const Settling settling = settlingOf(unsettled);
        if (settling.groups.isEmpty()) {
            settleTargetSide(unsettled.mid(0, Batch));
            return;
        }
        const QStringList titles = settling.groups.front();
        for (const QString &title : titles)
            m_listedForNames.insert(title);
        const auto self = shared_from_this();
        m_source.linkingNames(
            titles,
            [self](const QHash<QString, LinkSource::Names> &names, const QString &error) {
                if (!self->answered(error))
                    return;
                Side &side = self->m_sides[Backward];
                for (const QString &page : sortedKeys(names)) {
                    const auto node = side.nodes.constFind(page);
                    if (node != side.nodes.cend() && !node->settled && !node->expanded)
                        self->learnNames(page, page, names.value(page).redirects);
                }
                self->step();
            },
            gate());
    }

    void settleTargetSide(const QStringList &titles)
    {
        const auto self = shared_from_this();
        m_source.names(
            titles,
            [self, titles](const QHash<QString, LinkSource::Names> &names, const QString &error) {
                if (self->answered(error))
                    self->readNames(titles, names);
            },
            gate());
    }

    void settleStartSide(const QStringList &titles)
    {
        const auto self = shared_from_this();
        m_source.articles(
            titles,
            [self, titles](const QHash<QString, WikiAnswers::Article> &articles,
                           const QString &error) {
                if (self->answered(error)) {
                    for (const QString &title : titles)
                        self->learnArticle(title, articles.value(title).title);
                    self->step();
                }
            },
            gate());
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
        for (const QString &title : titles) {
            const LinkSource::PageLinks page = pages.value(title);
            side.nodes[title].expanded = true;
            learnArticle(title, page.article);
            const int depth = side.nodes.value(title).depth;
            side.count(depth, page.links.size());
            if (depth == 0)
                m_startLinks = page.links.size();
            for (const QString &linked : page.links)
                reach(Forward, linked, depth + 1, title);
        }
        side.descendIfDone();
        step();
    }

    // A title of the start's side known to be an article's own: its links
    // can be asked for as the articles they lead to.
    bool isArticle(const QString &title) const
    {
        const Node &node = *m_sides[Forward].nodes.constFind(title);
        return node.settled && node.article.isEmpty();
    }

    // The links of one article, as the articles they lead to: the titles
    // reached are settled at once.
    void readLinkedArticles(const QString &title, const QStringList &articles)
    {
        Side &side = m_sides[Forward];
        side.nodes[title].expanded = true;
        const int depth = side.nodes.value(title).depth;
        side.count(depth, articles.size());
        if (depth == 0)
            m_startLinks = articles.size();
        for (const QString &linked : articles) {
            reach(Forward, linked, depth + 1, title);
            side.nodes[linked].settled = true;
        }
        side.descendIfDone();
        step();
    }

    void readLinksHere(const QStringList &titles,
                       const QHash<QString, LinkSource::Backlinks> &pages)
    {
        Side &side = m_sides[Backward];
        for (const QString &title : titles) {
            const LinkSource::Backlinks ways = pages.value(title);
            side.nodes[title].expanded = true;
            side.nodes[title].listed = ways.articles.size() + ways.redirects.size();
            learnNames(title, ways.article, ways.redirects);
            const int depth = side.nodes.value(title).depth;
            side.count(depth, ways.articles.size());
            for (const QString &linking : ways.articles)
                reach(Backward, linking, depth + 1, title);
        }
        side.descendIfDone();
        step();
    }

    void readNames(const QStringList &titles, const QHash<QString, LinkSource::Names> &names)
    {
        for (const QString &title : titles)
            learnNames(title, names.value(title).article, names.value(title).redirects);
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
        node.redirects = redirects.size();
        node.names = redirects;
        const QString named = article.isEmpty() ? title : article;
        const int depth = node.depth;
        const QString link = node.link;
        if (named != title) {
            node.article = named;
            settle(Backward, named, depth, link, named);
            m_sides[Backward].nodes[named].redirects = redirects.size();
        }
        for (const QString &redirect : redirects)
            settle(Backward, redirect, depth, link, named);
    }

    // A title found a level further, or at the frontier: it will be asked
    // about.
    void reach(Direction direction, const QString &title, int depth, const QString &link)
    {
        Side &side = m_sides[direction];
        if (side.nodes.contains(title))
            return;
        Node reached;
        reached.depth = depth;
        reached.link = link;
        side.nodes.insert(title, reached);
        // An article found at the frontier's own depth (a redirect's, that
        // the start links to) is asked about with the frontier.
        (depth == side.level ? side.frontier : side.below).append(title);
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
            Node settled;
            settled.depth = depth;
            settled.link = link;
            settled.article = article == title ? QString() : article;
            settled.expanded = true;
            settled.settled = true;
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
        meetAcross(title, title, forward->depth + backward->depth);
    }

    // A route through a title of the start's side and one of the target's,
    // the same title or one linking to the other.
    void meetAcross(const QString &forward, const QString &backward, int clicks)
    {
        if (m_best < 0 || clicks < m_best) {
            m_best = clicks;
            m_meetingForward = forward;
            m_meetingBackward = backward;
        }
    }

    // Whether the target's article and the redirects to it are known: until
    // they are, the route to it under another of its names may be anywhere.
    bool targetSettled() const
    {
        const Node &target = *m_sides[Backward].nodes.constFind(m_target);
        return target.settled || target.expanded;
    }

    // No route has this many clicks or fewer; none is proved before the
    // target is settled. With every level above each
    // side's frontier asked about, a route no longer than the two levels
    // together holds a title that both sides know, unless it passes from one
    // frontier to the other through a redirect, which settling either
    // frontier whole rules out; a whole probe of the two frontiers rules out
    // a click more.
    int provenBound() const
    {
        const Side &forward = m_sides[Forward];
        const Side &backward = m_sides[Backward];
        if (!targetSettled())
            return -1;
        if (m_probe.whole && m_probe.forwardLevel == forward.level
            && m_probe.backwardLevel == backward.level)
            return forward.level + backward.level + 1;
        const bool settled =
            forward.unsettledTitles().isEmpty() || backward.unsettledTitles().isEmpty();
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
        for (QString title = m_meetingForward; !title.isEmpty();
             title = m_sides[Forward].nodes.value(title).link)
            titles.prepend(shown(title));
        QString title = m_meetingBackward;
        if (title == m_meetingForward)
            title = m_sides[Backward].nodes.value(title).link;
        for (; !title.isEmpty(); title = m_sides[Backward].nodes.value(title).link)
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

    // Counts the requests and holds them to the bound, and a question to
    // its allowance; once the search has answered, it lets none go.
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
            if (self->m_allowance >= 0 && self->m_requests >= self->m_allowance) {
                self->m_stoppedAtAllowance = true;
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
    std::unique_ptr<QTimer, void (*)(QTimer *)> m_deadline{new QTimer, dropTimer};
    Side m_sides[2];
    Probe m_probe;
    int m_requests = 0;
    // The links the start's page has, once listed, and whether they were
    // asked for as the articles they lead to.
    qsizetype m_startLinks = 0;
    bool m_startArticlesRead = false;
    // The pages of the target's side whose lists were asked for the names
    // of the pages linking to them.
    QSet<QString> m_listedForNames;
    // The count of requests at which the question being asked is stopped, or
    // -1 for none but the bound.
    int m_allowance = -1;
    bool m_stoppedAtAllowance = false;
    bool m_refused = false;
    bool m_finished = false;
    // The shortest route found so far, in clicks, and where its two halves
    // meet: a title that both sides hold, or a title of the start's side and
    // one of the target's that it links to.
    int m_best = -1;
    QString m_meetingForward;
    QString m_meetingBackward;
};

} // namespace

Cancel find(LinkSource &source, const QString &start, const QString &target, Limits limits,
            Done done, const Known &known)
{
    const auto search =
        std::make_shared<Search>(source, start, target, limits, std::move(done), known);
    search->begin();
    return [weak = std::weak_ptr(search)] {
        if (const auto search = weak.lock())
            search->cancel();
    };
}

} // namespace RouteSearch
