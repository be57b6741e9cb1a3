/*
 * Answers questions about links between encyclopedia pages from a small graph held in memory. The
 * constructor, addLinks() and addRedirect() fill tables of links, of redirects and of what points
 * at each title. A query works out its answer at once from those tables, counts the requests that
 * such an answer would take, and hands the count to send(). That plays the requests one after
 * another on a timer and then calls back with success, a planned failure or a stop by the gate.
 * Separately, distance() and routeFault() read the same graph directly and at once, without
 * requests.
 */
#include "memorylinksource.h"

#include "encyclopedia/wikiqueries.h"

#include <QQueue>
#include <QSet>
#include <QTimer>

namespace {

constexpr qsizetype Batch = WikiQueries::TitlesPerRequest;

// Cuts the titles into runs of at most Batch, in order. An empty list gives no batch at all, and
// so no request.
QList<QStringList> batches(const QStringList &titles)
{
    QList<QStringList> split;
    for (qsizetype i = 0; i < titles.size(); i += Batch)
        split.append(titles.mid(i, Batch));
    return split;
}

} // namespace

// Entries are separated by semicolons. In "A>B,C;D=A;E", A links to B and C, D redirects to A, and
// E is a page without links. The equals sign is looked for first, so an entry containing one is
// read as a redirect.
MemoryLinkSource::MemoryLinkSource(const QString &graph)
{
    for (const QString &entry : graph.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype redirect = entry.indexOf(u'=');
        if (redirect >= 0) {
            addRedirect(entry.left(redirect).trimmed(), entry.mid(redirect + 1).trimmed());
            continue;
        }
        const qsizetype arrow = entry.indexOf(u'>');
        QStringList to;
        if (arrow >= 0) {
            for (const QString &title : entry.mid(arrow + 1).split(u',', Qt::SkipEmptyParts))
                to.append(title.trimmed());
        }
        // Without an arrow the index is -1, and left(-1) returns the whole entry, which makes it a
        // page with no links.
        addLinks(entry.left(arrow).trimmed(), to);
    }
}

// May be called again for the same page: new links are added to the old and repeated ones dropped.
// Targets do not become pages by being linked to; articles() reports them as absent until they get
// an entry of their own.
void MemoryLinkSource::addLinks(const QString &from, const QStringList &to)
{
    // This has to come before m_links[from], which creates the entry and would make the page look
    // known already.
    if (!m_links.contains(from))
        m_titles.append(from);
    QStringList &links = m_links[from];
    for (const QString &title : to) {
        if (!links.contains(title)) {
            links.append(title);
            m_here[title].append(from);
        }
    }
}

// A redirect gets no entry in m_links, so a lookup there by its title finds nothing unless
// article() is applied first. It does appear in m_here beside the pages that link to the target.
void MemoryLinkSource::addRedirect(const QString &from, const QString &to)
{
    m_titles.append(from);
    m_redirects.insert(from, to);
    m_here[to].append(from);
}

// The number is compared with m_requests, which runs on across queries, and a second call replaces
// the first. The error must not be empty, since the queries take an empty error for success.
void MemoryLinkSource::failRequest(int number, const QString &error)
{
    m_failing = number;
    m_failure = error;
}

// Follows one redirect and no further; a title that is not a redirect comes back unchanged,
// whether or not such a page exists.
QString MemoryLinkSource::article(const QString &title) const
{
    return m_redirects.value(title, title);
}

QStringList MemoryLinkSource::linksOf(const QString &title) const
{
    return m_links.value(article(title));
}

// Takes the title literally and leaves redirects out. Pages that reach it through a redirect are
// not included; linksHere() gathers those itself.
QStringList MemoryLinkSource::linkingTo(const QString &title) const
{
    QStringList pages;
    for (const QString &page : m_here.value(title)) {
        if (!isRedirect(page))
            pages.append(page);
    }
    return pages;
}

QStringList MemoryLinkSource::redirectsTo(const QString &title) const
{
    QStringList pages;
    for (const QString &page : m_here.value(title)) {
        if (isRedirect(page))
            pages.append(page);
    }
    return pages;
}

// Breadth-first search over articles, so the first time the goal leaves the queue its count is the
// smallest. With "A>D;D=B;B>C", A to C is 2, because passing through the redirect D costs no
// click. The result is 0 when both titles lead to one article and -1 when there is no way.
int MemoryLinkSource::distance(const QString &start, const QString &target) const
{
    const QString goal = article(target);
    QHash<QString, int> clicks{{article(start), 0}};
    QQueue<QString> queue;
    queue.enqueue(article(start));
    while (!queue.isEmpty()) {
        const QString page = queue.dequeue();
        if (page == goal)
            return clicks.value(page);
        for (const QString &link : linksOf(page)) {
            const QString next = article(link);
            // The table of clicks also marks pages as visited, which is what ends the search in a
            // graph with cycles.
            if (!clicks.contains(next)) {
                clicks.insert(next, clicks.value(page) + 1);
                queue.enqueue(next);
            }
        }
    }
    return -1;
}

// Returns the first fault found, or an empty string for a good route. The ends must match the
// given titles exactly, except that a route of one title may stop at a redirect to the target.
// Steps are compared by article, so with "A>D;D=B" the step from A to B passes.
QString MemoryLinkSource::routeFault(const QStringList &route, const QString &start,
                                     const QString &target) const
{
    if (route.isEmpty() || route.front() != start)
        return QStringLiteral("not from the start");
    // A route of no click: the start is the target, or a redirect to it.
    if (route.size() == 1)
        return article(start) == article(target) ? QString() : QStringLiteral("too short");
    if (route.back() != target)
        return QStringLiteral("not to the target");
    for (qsizetype i = 0; i + 1 < route.size(); ++i) {
        bool linked = false;
        for (const QString &link : linksOf(route.at(i)))
            linked = linked || article(link) == article(route.at(i + 1));
        if (!linked)
            return QStringLiteral("no link from %1 to %2").arg(route.at(i), route.at(i + 1));
    }
    return {};
}

// Rounds each batch up to whole lists, with at least one request even when nothing is listed. At
// 10 entries a request, batches of 0, 10 and 25 entries take 1 + 1 + 3 = 5.
int MemoryLinkSource::requestsFor(const QList<qsizetype> &batches) const
{
    int count = 0;
    for (const qsizetype entries : batches)
        count += qMax(1, int((entries + m_listedPerRequest - 1) / m_listedPerRequest));
    return count;
}

// Sends one request, waits, then calls itself for the rest. The gate is asked before each request
// but not after the last, so a finished answer is still delivered. With a count of 0 the answer
// comes before send() returns.
void MemoryLinkSource::send(int count, const Gate &gate,
                            const std::function<void(const QString &)> &answer)
{
    if (count == 0) {
        answer({});
        return;
    }
    if (gate && !gate()) {
        answer(QStringLiteral("Stopped before the answer was whole."));
        return;
    }
    // Numbers are given out at sending, so queries running side by side share one sequence.
    const int number = ++m_requests;
    // The source is the timer's context: if it is destroyed first, the pending step is dropped and
    // the answer is never called.
    QTimer::singleShot(m_requestMs, this, [this, number, count, gate, answer] {
        if (number == m_failing)
            answer(m_failure);
        else
            send(count - 1, gate, answer);
    });
}

void MemoryLinkSource::links(const QStringList &titles, PageLinksDone done, Gate gate)
{
    QHash<QString, PageLinks> pages;
    QList<qsizetype> listed;
    for (const QStringList &batch : batches(titles)) {
        // Titles that lead to one article have its links listed once. If D redirects to A and A
        // has 12 links, asking for both counts 12 entries, not 24.
        QSet<QString> articles;
        for (const QString &title : batch) {
            pages.insert(title, {article(title), linksOf(title)});
            articles.insert(article(title));
        }
        listed.append(0);
        for (const QString &page : std::as_const(articles))
            listed.last() += linksOf(page).size();
    }
    // The answer was fixed when the query was made, so later changes to the graph do not show in
    // it. A failure or stop yields an empty table, not a partial one.
    send(requestsFor(listed), gate, [pages, done](const QString &error) {
        done(error.isEmpty() ? pages : decltype(pages)(), error);
    });
}

// Counts two rounds of requests: first what points at the articles themselves, then what points at
// the redirects found there. The answer joins both, so a page linking through a redirect is listed
// among the article's own linking pages.
void MemoryLinkSource::linksHere(const QStringList &titles, BacklinksDone done, Gate gate)
{
    QHash<QString, Backlinks> pages;
    QList<qsizetype> listed;
    QStringList redirects;
    for (const QStringList &batch : batches(titles)) {
        QSet<QString> articles;
        for (const QString &title : batch) {
            Backlinks ways{article(title), linkingTo(article(title)), redirectsTo(article(title))};
            for (const QString &redirect : std::as_const(ways.redirects))
                ways.articles += linkingTo(redirect);
            // A page may link both directly and through one or more redirects, and is to appear
            // once.
            ways.articles.removeDuplicates();
            pages.insert(title, ways);
            // Must be tested before the insert below, or the article would already count as seen
            // and its redirects would never reach the second round.
            if (!articles.contains(article(title)))
                redirects += ways.redirects;
            articles.insert(article(title));
        }
        listed.append(0);
        for (const QString &page : std::as_const(articles))
            listed.last() += m_here.value(page).size();
    }
    int count = requestsFor(listed);
    listed.clear();
    for (const QStringList &batch : batches(redirects)) {
        listed.append(0);
        for (const QString &redirect : batch)
            listed.last() += m_here.value(redirect).size();
    }
    // Kept so that the callback can tell whether the query was cut short in the first round or the
    // second.
    const int direct = count;
    count += requestsFor(listed);
    // Cut short in the first round, a lone title's list as far as the
    // requests sent went, in the order the API lists it.
    const int before = m_requests;
    send(count, gate, [this, titles, pages, done, before, direct](const QString &error) {
        if (error.isEmpty()) {
            done(pages, error);
            return;
        }
        // Counts the requests that were answered, leaving out the one that failed. If 5 were sent
        // before this query and number 7 fails, 7 - 5 - 1 gives 1; a gate that stops after number
        // 7 gives 2. This takes it that no other query sends requests meanwhile.
        const int sent =
            m_requests - before - (m_failing > before && m_failing <= m_requests ? 1 : 0);
        QHash<QString, Backlinks> read;
        // For several titles, or once the first round was complete, an interrupted query returns
        // an empty table.
        if (titles.size() == 1 && sent < direct) {
            const QString title = titles.front();
            Backlinks ways{article(title), {}, {}};
            // Each answered request is worth one full list, so none answered leaves the title
            // present with empty lists.
            const QStringList listed =
                m_here.value(article(title)).mid(0, sent * m_listedPerRequest);
            for (const QString &page : listed)
                (isRedirect(page) ? ways.redirects : ways.articles).append(page);
            read.insert(title, ways);
        }
        done(read, error);
    });
}

// Links are matched against tos by their written title, without following redirects. Only matching
// links count towards the requests, however many others a page has.
void MemoryLinkSource::linksTo(const QStringList &titles, const QStringList &tos,
                               PageLinksDone done, Gate gate)
{
    QHash<QString, PageLinks> pages;
    QList<qsizetype> listed;
    for (const QStringList &batch : batches(titles)) {
        QSet<QString> articles;
        for (const QString &title : batch) {
            QStringList linked;
            for (const QString &link : linksOf(title)) {
                if (tos.contains(link))
                    linked.append(link);
            }
            pages.insert(title, {article(title), linked});
            articles.insert(article(title));
        }
        listed.append(0);
        for (const QString &page : std::as_const(articles)) {
            for (const QString &link : m_links.value(page))
                listed.last() += tos.contains(link) ? 1 : 0;
        }
    }
    send(requestsFor(listed), gate, [pages, done](const QString &error) {
        done(error.isEmpty() ? pages : decltype(pages)(), error);
    });
}

void MemoryLinkSource::linksAmong(const QStringList &froms, const QStringList &tos,
                                  PageListsDone done)
{
    QHash<QString, QStringList> pages;
    for (const QString &from : froms) {
        // Creates the entry even if no link matches, so each title asked about is found in a
        // successful answer.
        QStringList &linked = pages[from];
        for (const QString &link : linksOf(from)) {
            if (tos.contains(link))
                linked.append(link);
        }
        // A redirect is itself a page that points at its target, so its own article is added
        // beside the links it leads to.
        if (article(from) != from && tos.contains(article(from)))
            linked.append(article(from));
    }
    QList<qsizetype> listed;
    // The batches of froms are gone through again for each batch of tos: 2 batches of tos and 3 of
    // froms make at least 6 requests.
    for (const QStringList &round : batches(tos)) {
        for (const QStringList &batch : batches(froms)) {
            QSet<QString> articles;
            for (const QString &from : batch)
                articles.insert(article(from));
            listed.append(0);
            for (const QString &page : std::as_const(articles)) {
                for (const QString &link : m_links.value(page))
                    listed.last() += round.contains(link) ? 1 : 0;
            }
        }
    }
    // The empty gate never stops the requests; this query ends early only on a failure.
    send(requestsFor(listed), {}, [pages, done](const QString &error) {
        done(error.isEmpty() ? pages : decltype(pages)(), error);
    });
}

// The title is looked up as it stands, so a redirect yields nothing. Links are replaced by their
// articles and then made unique, but the requests are counted on the links as listed.
void MemoryLinkSource::linkedArticles(const QString &title, TitlesDone done, Gate gate)
{
    QStringList linked;
    for (const QString &link : m_links.value(title))
        linked.append(article(link));
    linked.removeDuplicates();
    // The braces make a list of one batch holding that many entries.
    const int count = requestsFor({m_links.value(title).size()});
    send(count, gate, [linked, done](const QString &error) {
        done(error.isEmpty() ? linked : QStringList(), error);
    });
}

void MemoryLinkSource::linkingNames(const QStringList &titles, NamesDone done, Gate gate)
{
    // A request for each list's worth of pages, and one more for each
    // list's worth of their redirects beyond the first.
    QHash<QString, Names> pages;
    int count = 0;
    QStringList linking;
    for (const QString &title : titles)
        linking += m_here.value(title);
    // The second condition runs the loop once even when nothing links to the titles, since finding
    // that out takes a request too.
    for (qsizetype at = 0; at < linking.size() || at == 0; at += m_listedPerRequest) {
        qsizetype redirects = 0;
        for (const QString &page : linking.mid(at, m_listedPerRequest)) {
            // A skipped row still fills a place in its list. A page linking to several titles has
            // its redirects counted only where it first appears.
            if (isRedirect(page) || pages.contains(page))
                continue;
            pages.insert(page, {page, redirectsTo(page)});
            redirects += pages.value(page).redirects.size();
        }
        count += qMax(1, int((redirects + m_listedPerRequest - 1) / m_listedPerRequest));
    }
    send(count, gate, [pages, done](const QString &error) {
        done(error.isEmpty() ? pages : decltype(pages)(), error);
    });
}

// Reads one list's worth of rows and returns the matches it adds. The three tables passed in build
// up over successive calls, so an article met before adds no matches again.
qsizetype MemoryLinkSource::linksOfRows(const QStringList &rows, const QStringList &tos,
                                        QSet<QString> &seen, QHash<QString, QStringList> &pages,
                                        QHash<QString, QString> &redirects) const
{
    qsizetype matches = 0;
    for (const QString &row : rows) {
        // Recorded before the check on seen, so that a redirect to an article already read is
        // still reported.
        if (isRedirect(row))
            redirects.insert(row, article(row));
        const QString page = article(row);
        if (seen.contains(page))
            continue;
        seen.insert(page);
        QStringList linked;
        for (const QString &link : m_links.value(page)) {
            if (tos.contains(link) && !linked.contains(link))
                linked.append(link);
        }
        matches += linked.size();
        // An article without a link to any of tos is left out, so its absence from the table means
        // no match.
        if (!linked.isEmpty())
            pages.insert(page, linked);
    }
    return matches;
}

void MemoryLinkSource::linksBeyond(const QStringList &titles, const QStringList &tos,
                                   LinksBeyondDone done, Gate gate)
{
    // A request for each list's worth of the titles' links, and one more
    // for each list's worth of links to tos beyond the first.
    QHash<QString, QStringList> pages;
    QHash<QString, QString> redirects;
    QStringList rows;
    for (const QString &title : titles)
        rows += m_links.value(title);
    int count = 0;
    QSet<QString> seen;
    // One pass stands for one request, and runs once even with no rows. Sharing seen between
    // passes credits an article's matches to the first list that names it.
    for (qsizetype at = 0; at < rows.size() || at == 0; at += m_listedPerRequest) {
        const qsizetype matches =
            linksOfRows(rows.mid(at, m_listedPerRequest), tos, seen, pages, redirects);
        count += qMax(1, int((matches + m_listedPerRequest - 1) / m_listedPerRequest));
    }
    send(count, gate, [pages, redirects, done](const QString &error) {
        done(error.isEmpty() ? pages : decltype(pages)(), redirects, error);
    });
}

void MemoryLinkSource::linksBeyondPart(const QString &title, const QStringList &tos,
                                       const QString &from, LinksBeyondPartDone done, Gate gate)
{
    // The part's list's worth of the article's links, in the order listed,
    // and a request more for each list's worth of links to tos beyond the
    // first.
    const QStringList rows = m_links.value(title);
    // The part is named by its offset in decimal, and a text that is not a number reads as 0, the
    // first part.
    const qsizetype at = from.toLongLong();
    QHash<QString, QStringList> pages;
    QHash<QString, QString> redirects;
    // Starts empty for each part, so an article listed directly in one part and through a redirect
    // in another is reported in both.
    QSet<QString> seen;
    const qsizetype matches =
        linksOfRows(rows.mid(at, m_listedPerRequest), tos, seen, pages, redirects);
    // With 25 links at 10 a request, the parts start at 0, 10 and 20, and the last gives an empty
    // next. An error also gives an empty next, so it marks the end only when there is no error.
    const QString next = at + m_listedPerRequest < rows.size()
                             ? QString::number(at + m_listedPerRequest)
                             : QString();
    const int count = qMax(1, int((matches + m_listedPerRequest - 1) / m_listedPerRequest));
    send(count, gate, [pages, redirects, next, done](const QString &error) {
        done(error.isEmpty() ? pages : decltype(pages)(), redirects,
             error.isEmpty() ? next : QString(), error);
    });
}

void MemoryLinkSource::articles(const QStringList &titles, ArticlesDone done, Gate gate)
{
    QHash<QString, WikiAnswers::Article> found;
    // The second value is true when the article has no entry of its own, as for a title that is
    // merely linked to or a redirect to one.
    for (const QString &title : titles)
        found.insert(title, {article(title), !m_links.contains(article(title))});
    // One request a batch, whatever the titles turn out to be, because no lists are read.
    send(int(batches(titles).size()), gate, [found, done](const QString &error) {
        done(error.isEmpty() ? found : decltype(found)(), error);
    });
}

void MemoryLinkSource::names(const QStringList &titles, NamesDone done, Gate gate)
{
    QHash<QString, Names> pages;
    QList<qsizetype> listed;
    for (const QStringList &batch : batches(titles)) {
        QSet<QString> articles;
        for (const QString &title : batch) {
            pages.insert(title, {article(title), redirectsTo(article(title))});
            articles.insert(article(title));
        }
        listed.append(0);
        // Only redirects fill the lists here, and titles sharing an article within a batch have
        // them counted once.
        for (const QString &page : std::as_const(articles))
            listed.last() += redirectsTo(page).size();
    }
    send(requestsFor(listed), gate, [pages, done](const QString &error) {
        done(error.isEmpty() ? pages : decltype(pages)(), error);
    });
}
