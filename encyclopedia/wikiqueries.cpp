/*
 * Turns questions about pages into MediaWiki queries and gathers the answers into hashes and lists
 * for one callback. Apart from randomPages, each question goes through askInBatches, which sends a
 * request only when the answer before it has been read. A read callback adds each answer to a
 * result that it shares with the done callback, and done hands that result over, as far as it was
 * gathered when there is an error. askLists adds the way from a title as asked to its article, so
 * that results can be keyed by the asked titles. The WikiApi is held by reference and must outlive
 * the questions put to it.
 */
#include "encyclopedia/wikiqueries.h"

#include "encyclopedia/wikiapi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrlQuery>

#include <memory>

namespace WikiQueries {

namespace {

// The API splits the value at each '|', so a title holding one would be taken for two.
QString titlesValue(const QStringList &titles)
{
    return titles.join(QLatin1Char('|'));
}

// Asks the parameters for the titles fifty at a time, each answer continued
// until whole (or as long as goOn says of it), and hands every answer to
// read; done once all are read, the first request fails or the gate says no.
// Each request in flight holds the whole.
class Batches : public std::enable_shared_from_this<Batches>
{
public:
    using Read = std::function<void(const QJsonObject &reply, const QStringList &batch)>;
    using Done = std::function<void(const QString &error)>;
    using GoOn = std::function<bool(const QJsonObject &reply)>;

    // Only cuts up the titles and sends nothing: shared_from_this() does not work until a
    // shared_ptr owns the object, so start() is a separate step.
    Batches(WikiApi &api, const QStringList &titles, const QUrlQuery &parameters, Read read,
            Done done, Gate gate, GoOn goOn)
        : m_api(api)
        , m_parameters(parameters)
        , m_read(std::move(read))
        , m_done(std::move(done))
        , m_gate(std::move(gate))
        , m_goOn(std::move(goOn))
    {
        // 120 titles give batches of 50, 50 and 20; mid() stops at the list's end. No titles give
        // no batch at all.
        for (qsizetype i = 0; i < titles.size(); i += TitlesPerRequest)
            m_batches.append(titles.mid(i, TitlesPerRequest));
    }

    void start()
    {
        // With no titles done runs inside the caller's own call, before it returns, and the gate
        // is not asked. Callers must be ready for an answer that comes at once.
        if (m_batches.isEmpty())
            m_done({});
        else
            askBatch();
    }

private:
    void askBatch()
    {
        // Starts again from the common parameters, so that neither the titles nor the continuation
        // of the batch before are carried into this one.
        m_asked = m_parameters;
        m_asked.addQueryItem(QStringLiteral("titles"), titlesValue(m_batches[m_batch]));
        ask(m_asked);
    }

    void ask(const QUrlQuery &query)
    {
        // Asked before continuations too, so a question can stop halfway through a batch. What was
        // read until then is still handed on by done, next to the error.
        if (m_gate && !m_gate()) {
            m_done(QStringLiteral("Stopped before the answer was whole."));
            return;
        }
        // The callback's self is what keeps the object alive while it waits, since askInBatches
        // lets go of its own pointer at once. When cancelAll drops the request, done is not
        // called.
        m_api.query(query,
                    [self = shared_from_this()](const QJsonObject &reply, const QString &error) {
                        self->answered(reply, error);
                    });
    }

    // Reads one answer, then picks the next step: the rest of this batch, the next batch, or the
    // end. An error ends the whole question, and the batches still to come are not asked.
    void answered(const QJsonObject &reply, const QString &error)
    {
        if (!error.isEmpty()) {
            m_done(error);
            return;
        }
        // Must come before the next step: done hands over the result that read fills, and m_batch
        // still points to the batch this answer belongs to.
        m_read(reply, m_batches[m_batch]);
        QUrlQuery next;
        // The continuation is built on m_asked and not on the request just answered, so the places
        // of earlier continuations do not pile up. When goOn says no, the rest of this batch is
        // skipped as if it were whole, and the next batch follows.
        if (WikiAnswers::continuation(reply, m_asked, next) && (!m_goOn || m_goOn(reply)))
            ask(next);
        else if (++m_batch < m_batches.size())
            askBatch();
        else
            m_done({});
    }

    WikiApi &m_api;
    QUrlQuery m_parameters;
    // The batch's question, without continuation.
    QUrlQuery m_asked;
    // Called once for each answer without an error, so several times for a continued batch: it has
    // to add to what it holds, not replace it.
    Read m_read;
    Done m_done;
    Gate m_gate;
    // Empty means that every continuation is followed.
    GoOn m_goOn;
    QList<QStringList> m_batches;
    // The batch being asked; it moves on only once that batch needs no further request.
    qsizetype m_batch = 0;
};

// The pointer made here is gone when the statement ends; from then on only the callback of the
// request in flight owns the Batches.
void askInBatches(WikiApi &api, const QStringList &titles, const QUrlQuery &parameters,
                  Batches::Read read, Batches::Done done, Gate gate = {}, Batches::GoOn goOn = {})
{
    std::make_shared<Batches>(api, titles, parameters, std::move(read), std::move(done),
                              std::move(gate), std::move(goOn))
        ->start();
}

// The result is keyed by the pages' titles as the answers give them, not as asked. "list" is a
// view kept until the last answer, so it must point to text that lives that long, as the callers'
// literals do.
void askPageLists(WikiApi &api, const QStringList &titles, const QUrlQuery &parameters,
                  QLatin1StringView list, PageListsDone done)
{
    auto pages = std::make_shared<QHash<QString, QStringList>>();
    askInBatches(
        api, titles, parameters,
        [pages, list](const QJsonObject &reply, const QStringList &) {
            WikiAnswers::addPageLists(reply, list, *pages);
        },
        [pages, done](const QString &error) { done(*pages, error); });
}

// What the answers to one question said: where each asked title led, and
// each page's list, its entries flagged as redirects apart when asked to.
struct Lists
{
    // From each title as asked to the title of its article; the other two hashes are keyed by the
    // article's title.
    QHash<QString, QString> articles;
    QHash<QString, QStringList> entries;
    QHash<QString, QStringList> redirects;

    bool speaksOf(const QString &asked) const { return articles.contains(asked); }
    // The list of the page that the title as asked names; a page asked under
    // two titles in two batches was listed twice.
    QStringList entriesOf(const QString &asked) const { return once(entries, asked); }
    QStringList redirectsOf(const QString &asked) const { return once(redirects, asked); }

private:
    // Goes from the asked title to its article and from there to the list. A title that no answer
    // spoke of is looked up as it stands, and a page without a list gives an empty one. Duplicates
    // are removed from a copy, so the stored lists may still hold them.
    QStringList once(const QHash<QString, QStringList> &lists, const QString &asked) const
    {
        QStringList list = lists.value(articles.value(asked, asked));
        list.removeDuplicates();
        return list;
    }
};

using ListsDone = std::function<void(const Lists &lists, const QString &error)>;

// Each answer is read twice: once for where the batch's titles led and once for the lists. Both
// are needed before entriesOf can find a list by a title as asked.
void askLists(WikiApi &api, const QStringList &titles, const QUrlQuery &parameters,
              QLatin1StringView list, bool redirectsApart, ListsDone done, Gate gate)
{
    auto lists = std::make_shared<Lists>();
    askInBatches(
        api, titles, parameters,
        [lists, list, redirectsApart](const QJsonObject &reply, const QStringList &batch) {
            const QHash<QString, WikiAnswers::Article> resolved =
                WikiAnswers::resolved(reply, batch);
            for (auto it = resolved.cbegin(); it != resolved.cend(); ++it)
                lists->articles.insert(it.key(), it->title);
            WikiAnswers::addPageLists(reply, list, lists->entries,
                                      redirectsApart ? &lists->redirects : nullptr);
        },
        [lists, done](const QString &error) { done(*lists, error); }, std::move(gate));
}

QUrlQuery linksParameters()
{
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("prop"), QStringLiteral("links"));
    parameters.addQueryItem(QStringLiteral("plnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("pllimit"), QStringLiteral("max"));
    return parameters;
}

// The redirect flag in lhprop is what lets askLists tell redirects from articles among the pages
// that link here.
QUrlQuery linksHereParameters()
{
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("prop"), QStringLiteral("linkshere"));
    parameters.addQueryItem(QStringLiteral("lhnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("lhlimit"), QStringLiteral("max"));
    parameters.addQueryItem(QStringLiteral("lhprop"), QStringLiteral("title|redirect"));
    return parameters;
}

QUrlQuery followingRedirects(QUrlQuery parameters)
{
    parameters.addQueryItem(QStringLiteral("redirects"), QStringLiteral("1"));
    return parameters;
}

// Asks which of "to" the pages of "from" link to, fifty of "to" a round, one
// round after the other.
class LinksAmong : public std::enable_shared_from_this<LinksAmong>
{
public:
    // Every asked title gets an entry first, so a page that links to none of "to" is in the answer
    // with an empty list instead of missing.
    LinksAmong(WikiApi &api, const QStringList &from, const QStringList &to, PageListsDone done)
        : m_api(api)
        , m_from(from)
        , m_to(to)
        , m_done(std::move(done))
    {
        for (const QString &asked : m_from)
            m_pages.insert(asked, {});
    }

    // With 80 titles in "from" and 120 in "to" there are three rounds, of 50, 50 and 20, and each
    // asks "from" in two batches: six requests at least. An empty "to" is answered at once,
    // without a request.
    void askRound()
    {
        if (m_asked >= m_to.size()) {
            m_done(m_pages, {});
            return;
        }
        const QStringList round = m_to.mid(m_asked, TitlesPerRequest);
        // Moves on before the answer is there, so the callback captures the round itself: m_asked
        // already points past it.
        m_asked += round.size();
        QUrlQuery parameters = followingRedirects({});
        parameters.addQueryItem(QStringLiteral("prop"), QStringLiteral("links"));
        parameters.addQueryItem(QStringLiteral("pllimit"), QStringLiteral("max"));
        parameters.addQueryItem(QStringLiteral("pltitles"), titlesValue(round));
        askLists(m_api, m_from, parameters, QLatin1String("links"), false,
                 [self = shared_from_this(), round](const Lists &lists, const QString &error) {
                     // Read even on an error, so that the lists handed over with it hold what this
                     // round had brought so far.
                     self->read(lists, round);
                     if (error.isEmpty())
                         self->askRound();
                     else
                         self->m_done(self->m_pages, error);
                 },
                 {});
    }

private:
    // Adds one round's links to each page. If "from" holds a title R that redirects to A, and A is
    // in this round, A is added to R's list, because the answer gives only the links of A's own
    // page. Checking the round keeps out an article that was not asked about, and the last check
    // avoids adding A twice when it links to itself.
    void read(const Lists &lists, const QStringList &round)
    {
        for (const QString &asked : m_from) {
            QStringList &linked = m_pages[asked];
            linked += lists.entriesOf(asked);
            const QString article = lists.articles.value(asked);
            if (!article.isEmpty() && article != asked && round.contains(article)
                && !linked.contains(article))
                linked.append(article);
        }
    }

    WikiApi &m_api;
    QStringList m_from;
    QStringList m_to;
    PageListsDone m_done;
    QHash<QString, QStringList> m_pages;
    qsizetype m_asked = 0;
};

// Each page's links, keyed by the titles as asked, with the article each
// title names.
void askPageLinks(WikiApi &api, const QStringList &titles, const QUrlQuery &parameters,
                  PageLinksDone done, Gate gate)
{
    askLists(
        api, titles, parameters, QLatin1String("links"), false,
        [titles, done](const Lists &lists, const QString &error) {
            QHash<QString, PageLinks> pages;
            for (const QString &title : titles) {
                // A page without links is kept with an empty list; only a title that the answers
                // did not mention is left out, so a caller can tell the two apart.
                if (lists.speaksOf(title))
                    pages.insert(title, {lists.articles.value(title), lists.entriesOf(title)});
            }
            done(pages, error);
        },
        std::move(gate));
}

} // namespace

// Asks for no prop: where the titles led is all that is needed from the answer.
void resolve(WikiApi &api, const QStringList &titles, ArticlesDone done, Gate gate)
{
    auto articles = std::make_shared<QHash<QString, WikiAnswers::Article>>();
    askInBatches(
        api, titles, followingRedirects({}),
        [articles](const QJsonObject &reply, const QStringList &batch) {
            articles->insert(WikiAnswers::resolved(reply, batch));
        },
        [articles, done](const QString &error) { done(*articles, error); }, std::move(gate));
}

// Redirects are not followed here, so a redirect's title gives the links of the redirect's own
// page. pageLinks differs in this as well as in its keys.
void links(WikiApi &api, const QStringList &titles, PageListsDone done)
{
    askPageLists(api, titles, linksParameters(), QLatin1String("links"), std::move(done));
}

void linksHere(WikiApi &api, const QStringList &titles, PageListsDone done)
{
    askPageLists(api, titles, linksHereParameters(), QLatin1String("linkshere"), std::move(done));
}

void pageLinks(WikiApi &api, const QStringList &titles, PageLinksDone done, Gate gate)
{
    askPageLinks(api, titles, followingRedirects(linksParameters()), std::move(done),
                 std::move(gate));
}

void pageLinksTo(WikiApi &api, const QStringList &titles, const QStringList &to, PageLinksDone done,
                 Gate gate)
{
    QUrlQuery parameters = followingRedirects(linksParameters());
    // Unlike linksAmong, this does not split "to" into rounds: the whole list goes into every
    // request.
    parameters.addQueryItem(QStringLiteral("pltitles"), titlesValue(to));
    askPageLinks(api, titles, parameters, std::move(done), std::move(gate));
}

void backlinks(WikiApi &api, const QStringList &titles, BacklinksDone done, Gate gate)
{
    // The gate is copied, not moved, because the callback needs it for the second round, and the
    // arguments of a call are evaluated in no fixed order.
    askLists(
        api, titles, followingRedirects(linksHereParameters()), QLatin1String("linkshere"), true,
        [&api, titles, done, gate](const Lists &direct, const QString &error) {
            // Without the first round whole, the list of redirects may be cut short, so the second
            // round is not asked.
            if (!error.isEmpty()) {
                QHash<QString, Backlinks> read;
                for (const QString &title : titles) {
                    if (direct.speaksOf(title))
                        read.insert(title, {direct.articles.value(title), direct.entriesOf(title),
                                            direct.redirectsOf(title)});
                }
                done(read, error);
                return;
            }
            // Gathers the redirects of all the pages, so that they share batches in the second
            // round. When there are none, askLists answers at once and the direct links are the
            // whole result.
            QStringList redirects;
            for (const QStringList &list : direct.redirects)
                redirects += list;
            // Asked under their own titles, not followed to the article again;
            // the redirects to a redirect lead nowhere and are left out.
            askLists(
                api, redirects, linksHereParameters(), QLatin1String("linkshere"), true,
                [titles, direct, done](const Lists &throughRedirects, const QString &error) {
                    QHash<QString, Backlinks> pages;
                    for (const QString &title : titles) {
                        if (!direct.speaksOf(title))
                            continue;
                        Backlinks ways{direct.articles.value(title), direct.entriesOf(title),
                                       direct.redirectsOf(title)};
                        // If B links to A, R redirects to A and C links to R, then A gets the
                        // articles B and C and the redirect R.
                        for (const QString &redirect : std::as_const(ways.redirects))
                            ways.articles += throughRedirects.entriesOf(redirect);
                        // An article can link both directly and through a redirect, or through two
                        // redirects; it counts once.
                        ways.articles.removeDuplicates();
                        pages.insert(title, ways);
                    }
                    // On an error in the second round the direct links are whole, but those
                    // through redirects may be missing.
                    done(pages, error);
                },
                gate);
        },
        gate);
}

void linksAmong(WikiApi &api, const QStringList &from, const QStringList &to, PageListsDone done)
{
    std::make_shared<LinksAmong>(api, from, to, std::move(done))->askRound();
}

void names(WikiApi &api, const QStringList &titles, NamesDone done, Gate gate)
{
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("prop"), QStringLiteral("redirects"));
    parameters.addQueryItem(QStringLiteral("rdnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("rdlimit"), QStringLiteral("max"));
    parameters.addQueryItem(QStringLiteral("rdprop"), QStringLiteral("title"));
    // Here the listed entries are themselves the redirects, so they are not set apart and
    // entriesOf gives them.
    askLists(
        api, titles, followingRedirects(parameters), QLatin1String("redirects"), false,
        [titles, done](const Lists &lists, const QString &error) {
            QHash<QString, Names> pages;
            for (const QString &title : titles) {
                if (lists.speaksOf(title))
                    pages.insert(title, {lists.articles.value(title), lists.entriesOf(title)});
            }
            done(pages, error);
        },
        std::move(gate));
}

void linkedArticles(WikiApi &api, const QString &title, TitlesDone done, Gate gate)
{
    QUrlQuery parameters = followingRedirects({});
    parameters.addQueryItem(QStringLiteral("generator"), QStringLiteral("links"));
    parameters.addQueryItem(QStringLiteral("gplnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("gpllimit"), QStringLiteral("max"));
    auto pages = std::make_shared<QStringList>();
    askInBatches(
        api, {title}, parameters,
        [pages](const QJsonObject &reply, const QStringList &) {
            *pages += WikiAnswers::pageTitles(reply);
        },
        [pages, done](const QString &error) {
            // Links to an article and to a redirect of it lead to the same page, which may then
            // come in more than one answer.
            pages->removeDuplicates();
            done(*pages, error);
        },
        std::move(gate));
}

namespace {

// Two lists run at once: the generator walks the links of the asked titles, and prop=links lists,
// for each page it finds, the links to "to". Either can be continued, by gplcontinue or
// plcontinue, and linksBeyondPart relies on telling them apart.
QUrlQuery beyondParameters(const QStringList &to)
{
    QUrlQuery parameters = followingRedirects(linksParameters());
    parameters.addQueryItem(QStringLiteral("generator"), QStringLiteral("links"));
    parameters.addQueryItem(QStringLiteral("gplnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("gpllimit"), QStringLiteral("max"));
    parameters.addQueryItem(QStringLiteral("pltitles"), titlesValue(to));
    return parameters;
}

// What the answers of a question beyond a page's links told: the pages that
// link to some of the titles asked about, and the redirects followed.
struct Beyond
{
    QHash<QString, QStringList> pages;
    QHash<QString, QString> redirects;

    void read(const QJsonObject &reply)
    {
        WikiAnswers::addPageLists(reply, QLatin1String("links"), pages);
        redirects.insert(WikiAnswers::redirectsFollowed(reply));
    }

    // Leaves out pages with an empty list, which link to none of the titles asked about. Titles in
    // two batches can lead to the same page and list its links twice, hence the removal of
    // duplicates.
    QHash<QString, QStringList> linking() const
    {
        QHash<QString, QStringList> found;
        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            if (!it->isEmpty()) {
                QStringList links = *it;
                links.removeDuplicates();
                found.insert(it.key(), links);
            }
        }
        return found;
    }
};

} // namespace

void linksBeyond(WikiApi &api, const QStringList &titles, const QStringList &to,
                 LinksBeyondDone done, Gate gate)
{
    auto beyond = std::make_shared<Beyond>();
    askInBatches(
        api, titles, beyondParameters(to),
        [beyond](const QJsonObject &reply, const QStringList &) { beyond->read(reply); },
        [beyond, done](const QString &error) { done(beyond->linking(), beyond->redirects, error); },
        std::move(gate));
}

void linksBeyondPart(WikiApi &api, const QString &title, const QStringList &to, const QString &from,
                     LinksBeyondPartDone done, Gate gate)
{
    // Where the part before ended goes with every request of this one: each
    // continuation within a part names the generator's place again.
    QUrlQuery parameters = beyondParameters(to);
    // "from" is the continue object that the part before gave as "next", in JSON. An empty one
    // does not parse, which gives an empty object, and the part begins at the start of the list.
    const QJsonObject resumed = QJsonDocument::fromJson(from.toUtf8()).object();
    for (auto it = resumed.constBegin(); it != resumed.constEnd(); ++it)
        parameters.addQueryItem(it.key(), it.value().toString());
    auto beyond = std::make_shared<Beyond>();
    auto next = std::make_shared<QString>();
    askInBatches(
        api, {title}, parameters,
        [beyond, next](const QJsonObject &reply, const QStringList &) {
            // Each answer replaces "next", so at the end it holds the place that the last answer
            // named, or nothing if that answer had no continuation.
            beyond->read(reply);
            const QJsonObject more = reply.value(QLatin1String("continue")).toObject();
            *next = more.isEmpty()
                        ? QString()
                        : QString::fromUtf8(QJsonDocument(more).toJson(QJsonDocument::Compact));
        },
        [beyond, next, done](const QString &error) {
            // An empty "next" comes with an error as well as at the end of the list, so the caller
            // must look at the error first and keep its old "from" to ask the part again.
            done(beyond->linking(), beyond->redirects, error.isEmpty() ? *next : QString(), error);
        },
        std::move(gate),
        // The part goes on while its pages' links do, and ends where the
        // generator would move on.
        [](const QJsonObject &reply) {
            // A continue object with plcontinue keeps the part going. One with only gplcontinue
            // ends it: the single batch is over, done runs without an error, and "next" already
            // holds the place to resume from.
            return reply.value(QLatin1String("continue"))
                .toObject()
                .contains(QLatin1String("plcontinue"));
        });
}

void linkingNames(WikiApi &api, const QStringList &titles, NamesDone done, Gate gate)
{
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("generator"), QStringLiteral("linkshere"));
    parameters.addQueryItem(QStringLiteral("glhnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("glhlimit"), QStringLiteral("max"));
    parameters.addQueryItem(QStringLiteral("prop"), QStringLiteral("info|redirects"));
    parameters.addQueryItem(QStringLiteral("rdnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("rdlimit"), QStringLiteral("max"));
    parameters.addQueryItem(QStringLiteral("rdprop"), QStringLiteral("title"));
    auto lists = std::make_shared<QHash<QString, QStringList>>();
    // Kept apart until the end: a page's redirect flag and its list of redirects may come in
    // different answers, so the pages are sorted out only once all are read.
    auto redirectPages = std::make_shared<QSet<QString>>();
    askInBatches(
        api, titles, parameters,
        [lists, redirectPages](const QJsonObject &reply, const QStringList &) {
            // Makes an empty entry for each page and leaves an existing one as it is; an article
            // that no redirect leads to would otherwise be missing from the result.
            for (const QString &title : WikiAnswers::pageTitles(reply))
                (*lists)[title];
            *redirectPages += WikiAnswers::redirectPages(reply);
            WikiAnswers::addPageLists(reply, QLatin1String("redirects"), *lists);
        },
        [lists, redirectPages, done](const QString &error) {
            QHash<QString, Names> pages;
            for (auto it = lists->cbegin(); it != lists->cend(); ++it) {
                // Redirects link to the titles too, but they are not articles and have no names of
                // their own to give.
                if (!redirectPages->contains(it.key())) {
                    QStringList redirects = *it;
                    redirects.removeDuplicates();
                    pages.insert(it.key(), {it.key(), redirects});
                }
            }
            done(pages, error);
        },
        std::move(gate));
}

// Sends one request and follows no continuation, since a random list has no end to reach. A count
// above what the API gives in one request therefore brings fewer pages.
void randomPages(WikiApi &api, int count, RandomDone done)
{
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("generator"), QStringLiteral("random"));
    parameters.addQueryItem(QStringLiteral("grnnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("grnlimit"), QString::number(count));
    parameters.addQueryItem(QStringLiteral("prop"), QStringLiteral("info|pageprops"));
    parameters.addQueryItem(QStringLiteral("ppprop"), QStringLiteral("disambiguation"));
    api.query(parameters, [done](const QJsonObject &reply, const QString &error) {
        done(error.isEmpty() ? WikiAnswers::randomPages(reply) : QList<WikiAnswers::RandomPage>{},
             error);
    });
}

} // namespace WikiQueries
