/*
 * Turns a list of pages and links into flat arrays and answers title look-ups, link walks and
 * breadth-first searches from them. The constructor does all the building, in an order that
 * matters: links are sorted and rid of repeats first, the reverse links are derived from that
 * result, then come the title index and the random order. Both link directions share one layout,
 * count + 1 offsets into a single array of page numbers. The other methods only read, and the
 * spans they return point into those arrays, so they must not outlive the graph or an assignment
 * to it.
 */
#include "tools/sampleencyclopedia/linkgraph.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr quint32 RandomKeyRange = 1000000000;

// A page's place in the random order follows from its title alone, as a
// page's page_random is drawn once when the page is made.
quint32 randomKeyOf(const QString &title)
{
    // Works on the UTF-8 bytes, and the unsigned product wraps at 32 bits, so a title gets the
    // same key on every run and platform.
    quint32 hash = 2166136261u;
    for (const char c : title.toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return hash % RandomKeyRange;
}

} // namespace

LinkGraph::LinkGraph(Pages pages)
    : m_titles(std::move(pages.titles))
    , m_flags(std::move(pages.flags))
    , m_lengths(std::move(pages.lengths))
{
    // The first missing page ends the written ones, whatever flags come after it: with Missing
    // first set on page 3, m_written is 3 and the ids run from 1 to 3.
    const qint32 count = qint32(m_titles.size());
    m_written = count;
    for (qint32 page = 0; page < count; ++page) {
        if (m_flags[page] & Missing) {
            m_written = page;
            break;
        }
    }

    // Links are listed in the order of their targets' database keys: rank the
    // titles once, then sort each page's links by rank.
    std::vector<qint32> rank(count);
    {
        // The keys are needed only for ranking; this block frees them before the link arrays are
        // built.
        std::vector<QByteArray> keys(count);
        for (qint32 page = 0; page < count; ++page)
            keys[page] = dbKey(m_titles.at(page));
        std::vector<qint32> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&keys](qint32 a, qint32 b) { return keys[a] < keys[b]; });
        for (qint32 place = 0; place < count; ++place)
            rank[order[place]] = place;
    }
    const auto byRank = [&rank](qint32 a, qint32 b) { return rank[a] < rank[b]; };
    const auto sameRank = [&rank](qint32 a, qint32 b) { return rank[a] == rank[b]; };

    // Sorted and made unique in place, each page's run moved down over the
    // repeats left out before it.
    m_links = std::move(pages.links);
    m_linkStart.assign(count + 1, 0);
    quint32 kept = 0;
    for (qint32 page = 0; page < count; ++page) {
        // Sorting has to come first, as std::unique drops only neighbouring repeats. The runs {5,
        // 3, 5} and {2} become {3, 5} and {2} if page 3 ranks before page 5: the second run moves
        // from index 3 to 2, and the starts are 0, 2, 3. Since kept never passes the old start,
        // the forward move may overlap its source.
        const auto first = m_links.begin() + pages.linkStart[page];
        const auto last = m_links.begin() + pages.linkStart[page + 1];
        std::sort(first, last, byRank);
        const auto end = std::unique(first, last, sameRank);
        m_linkStart[page] = kept;
        const auto to = m_links.begin() + kept;
        kept += quint32(end - first);
        if (to != first)
            std::move(first, end, to);
    }
    m_linkStart[count] = kept;
    m_links.resize(kept);
    m_links.shrink_to_fit();

    // Every page's links, walked in page order, give each target its linking
    // pages already in order of their ids.
    m_hereStart.assign(count + 1, 0);
    // Counts go one slot up so that the running sum turns them into starts: targets 1, 1, 2 among
    // three pages count as {0, 0, 2, 1} and sum to {0, 0, 2, 3}.
    for (const qint32 target : m_links)
        ++m_hereStart[target + 1];
    std::partial_sum(m_hereStart.begin(), m_hereStart.end(), m_hereStart.begin());
    m_here.resize(m_links.size());
    // A write position for each target, kept apart so that m_hereStart itself stays unchanged.
    std::vector<quint32> next(m_hereStart.begin(), m_hereStart.end() - 1);
    for (qint32 page = 0; page < count; ++page) {
        for (const qint32 target : links(page))
            m_here[next[target]++] = page;
    }

    m_randomKeys.resize(count);
    m_byTitle.reserve(count);
    for (qint32 page = 0; page < count; ++page) {
        m_randomKeys[page] = randomKeyOf(m_titles.at(page));
        m_byTitle.insert(m_titles.at(page), page);
    }
    m_randomOrder.resize(m_written);
    std::iota(m_randomOrder.begin(), m_randomOrder.end(), 0);
    // Equal keys fall back to the page number, which makes the order the same on every run.
    std::sort(m_randomOrder.begin(), m_randomOrder.end(), [this](qint32 a, qint32 b) {
        return m_randomKeys[a] != m_randomKeys[b] ? m_randomKeys[a] < m_randomKeys[b] : a < b;
    });
}

qint32 LinkGraph::pageCount() const
{
    return qint32(m_titles.size());
}

qint32 LinkGraph::writtenCount() const
{
    return m_written;
}

qsizetype LinkGraph::linkCount() const
{
    return qsizetype(m_links.size());
}

qint32 LinkGraph::find(const QString &title) const
{
    return m_byTitle.value(title, -1);
}

QString LinkGraph::title(qint32 page) const
{
    return m_titles.at(page);
}

bool LinkGraph::has(qint32 page, Flag flag) const
{
    return m_flags[page] & flag;
}

qint32 LinkGraph::length(qint32 page) const
{
    return m_lengths[page];
}

qint32 LinkGraph::pageId(qint32 page) const
{
    return page < m_written ? page + 1 : 0;
}

qint32 LinkGraph::pageWithId(qint32 pageId) const
{
    return pageId >= 1 && pageId <= m_written ? pageId - 1 : -1;
}

std::span<const qint32> LinkGraph::links(qint32 page) const
{
    return {m_links.data() + m_linkStart[page], m_links.data() + m_linkStart[page + 1]};
}

std::span<const qint32> LinkGraph::linksHere(qint32 page) const
{
    return {m_here.data() + m_hereStart[page], m_here.data() + m_hereStart[page + 1]};
}

quint32 LinkGraph::randomKey(qint32 page) const
{
    return m_randomKeys[page];
}

std::span<const qint32> LinkGraph::randomOrder() const
{
    return m_randomOrder;
}

QString LinkGraph::normalizedTitle(const QString &text)
{
    const QString title = QString(text).replace(u'_', u' ').simplified();
    if (title.isEmpty())
        return title;
    // A first letter outside the basic plane takes two UTF-16 units, which must be raised to upper
    // case together. "_new__york " comes out as "New york".
    const qsizetype first = title.front().isHighSurrogate() && title.size() > 1 ? 2 : 1;
    return title.left(first).toUpper() + title.mid(first);
}

QByteArray LinkGraph::dbKey(const QString &title)
{
    return QString(title).replace(u' ', u'_').toUtf8();
}

qint32 LinkGraph::articleOf(qint32 page) const
{
    // Follows a single step, so a redirect that points to another redirect gives that second
    // redirect.
    return has(page, Redirect) && !links(page).empty() ? links(page).front() : page;
}

bool LinkGraph::linksToArticle(qint32 from, qint32 article) const
{
    for (const qint32 link : links(from)) {
        if (articleOf(link) == article)
            return true;
    }
    return false;
}

std::vector<qint8> LinkGraph::clicksFrom(qint32 start, qint32 target) const
{
    // The -1 also marks an article as not yet seen, so the first and shortest distance stays. If
    // the start links to a redirect whose article is B, B gets 1 and the redirect itself keeps -1.
    // A level is finished even when the target turns up in the middle of it.
    std::vector<qint8> clicks(pageCount(), -1);
    std::vector<qint32> level{articleOf(start)};
    clicks[level.front()] = 0;
    for (qint8 depth = 1; !level.empty() && (target < 0 || clicks[target] < 0); ++depth) {
        std::vector<qint32> next;
        for (const qint32 page : level) {
            for (const qint32 link : links(page)) {
                const qint32 article = articleOf(link);
                if (clicks[article] < 0) {
                    clicks[article] = depth;
                    next.push_back(article);
                }
            }
        }
        level = std::move(next);
    }
    return clicks;
}
