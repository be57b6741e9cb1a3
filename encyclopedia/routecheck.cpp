/*
 * Finds the steps of players' routes that no link explains. Each route is cut into the steps that
 * need asking, the steps of all routes are packed together into few questions, and a Check asks
 * these one at a time, gathering the links found. Steps still unexplained go through a second
 * round against the redirects to the pages they lead to, and what then remains is reported route
 * by route.
 */
#include "encyclopedia/routecheck.h"

#include "encyclopedia/wikiqueries.h"

#include <QHash>
#include <QSet>
#include <QTimer>

#include <memory>

namespace RouteCheck {

// For A, B, A, C this gives step 0 (A to B) and step 2 (A to C): the return to A is already
// reached. A route of one title or none gives no steps.
QList<Step> stepsToAsk(const QStringList &route)
{
    QList<Step> steps;
    QSet<QString> reached;
    for (qsizetype i = 0; i + 1 < route.size(); ++i) {
        // Inserted before the test, so that a step onto the same title is left out too.
        reached.insert(route.at(i));
        if (!reached.contains(route.at(i + 1)))
            steps.append({int(i), route.at(i), route.at(i + 1)});
    }
    return steps;
}

QList<Question> questions(const QList<Step> &steps)
{
    // Keeps the order of first appearance, which the hash does not, so that the same steps give
    // the same questions.
    QStringList froms;
    QHash<QString, QStringList> tos;
    for (const Step &step : steps) {
        if (!tos.contains(step.from))
            froms.append(step.from);
        QStringList &linked = tos[step.from];
        if (!linked.contains(step.to))
            linked.append(step.to);
    }

    constexpr qsizetype Most = WikiQueries::TitlesPerRequest;
    QList<Question> asked;
    Question filling;
    QSet<QString> filled;
    const auto close = [&] {
        // Nothing is appended when empty, so no steps give no questions.
        if (!filling.froms.isEmpty())
            asked.append(filling);
        filling = {};
        filled.clear();
    };
    for (const QString &from : std::as_const(froms)) {
        const QStringList &linked = tos[from];
        // With Most at fifty, 120 tos make questions of 50, 50 and 20 for this page alone; the
        // question being filled stays open for the next pages.
        if (linked.size() > Most) {
            for (qsizetype i = 0; i < linked.size(); i += Most)
                asked.append({{from}, linked.mid(i, Most)});
            continue;
        }
        // Only tos new to the question take room: with 45 filled, a page with 8 tos of which 4 are
        // there already makes 49 and still fits.
        qsizetype fresh = 0;
        for (const QString &to : linked)
            fresh += filled.contains(to) ? 0 : 1;
        if (filling.froms.size() == Most || filled.size() + fresh > Most)
            close();
        filling.froms.append(from);
        for (const QString &to : linked) {
            if (!filled.contains(to)) {
                filled.insert(to);
                filling.tos.append(to);
            }
        }
    }
    close();
    return asked;
}

namespace {

class Check : public std::enable_shared_from_this<Check>
{
public:
    Check(LinkSource &source, const QList<QStringList> &routes, Done done,
          const QHash<QString, QStringList> &knownRedirects)
        : m_source(source)
        , m_done(std::move(done))
        , m_knownRedirects(knownRedirects)
    {
        QList<Step> all;
        for (const QStringList &route : routes) {
            m_steps.append(stepsToAsk(route));
            all += m_steps.last();
        }
        m_questions = questions(all);
    }

    // Apart from the constructor, because shared_from_this needs an owner first. The pending call
    // holds the check alive.
    void begin()
    {
        QTimer::singleShot(0, [self = shared_from_this()] { self->askNext(); });
    }

    // An answer under way may still arrive; the flag makes it end there, and no further question
    // is asked.
    void cancel()
    {
        m_finished = true;
        m_done = {};
    }

private:
    // Drives both rounds: it asks the next question, or at the end of a round works out the gaps.
    // The second round's questions join the same list, so m_asked simply runs on.
    void askNext()
    {
        if (m_finished)
            return;
        if (m_asked < m_questions.size()) {
            const Question &question = m_questions.at(m_asked++);
            m_source.linksAmong(question.froms, question.tos,
                                [self = shared_from_this()](
                                    const QHash<QString, QStringList> &pages,
                                    const QString &error) { self->answered(pages, error); });
            return;
        }
        const QList<QList<Step>> found = gaps();
        if (m_askedNames) {
            finish(found, {});
            return;
        }
        m_askedNames = true;
        QStringList pages;
        for (const QList<Step> &steps : found) {
            for (const Step &step : steps) {
                if (!pages.contains(step.to) && !m_knownRedirects.contains(step.to))
                    pages.append(step.to);
            }
        }
        // There may be no gaps, or only ones whose redirects are known; the latter still need
        // their questions made.
        if (pages.isEmpty()) {
            namesAnswered(found, {}, {});
            return;
        }
        m_source.names(pages,
                       [self = shared_from_this(),
                        found](const QHash<QString, LinkSource::Names> &names,
                               const QString &error) { self->namesAnswered(found, names, error); },
                       {});
    }

    void answered(const QHash<QString, QStringList> &pages, const QString &error)
    {
        if (m_finished)
            return;
        if (!error.isEmpty()) {
            finish({}, error);
            return;
        }
        // Added to what is known, since one page's tos may be spread over several questions.
        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            QSet<QString> &linked = m_links[it.key()];
            for (const QString &to : *it)
                linked.insert(to);
        }
        askNext();
    }

    // The steps that seem gaps, asked again for links to the redirects to
    // where they lead: a link to a redirect is one to its article.
    void namesAnswered(const QList<QList<Step>> &found,
                       const QHash<QString, LinkSource::Names> &names, const QString &error)
    {
        if (m_finished)
            return;
        if (!error.isEmpty()) {
            finish({}, error);
            return;
        }
        QList<Step> again;
        for (const QList<Step> &steps : found) {
            for (const Step &step : steps) {
                const auto known = m_knownRedirects.constFind(step.to);
                for (const QString &redirect :
                     known != m_knownRedirects.cend() ? *known : names.value(step.to).redirects) {
                    // A step A to B with a redirect R to B is asked as A to R; m_redirectsTo then
                    // lets a link to R count for B.
                    again.append({step.index, step.from, redirect});
                    m_redirectsTo[redirect].insert(step.to);
                }
            }
        }
        m_questions += questions(again);
        askNext();
    }

    // In the first round m_redirectsTo is empty, so only direct links count.
    bool linked(const QString &from, const QString &to) const
    {
        for (const QString &linked : m_links.value(from)) {
            if (linked == to || m_redirectsTo.value(linked).contains(to))
                return true;
        }
        return false;
    }

    QList<QList<Step>> gaps() const
    {
        QList<QList<Step>> found;
        for (const QList<Step> &steps : m_steps) {
            QList<Step> route;
            for (const Step &step : steps) {
                if (!linked(step.from, step.to))
                    route.append(step);
            }
            // Appended even when empty, to keep the result in line with the routes.
            found.append(route);
        }
        return found;
    }

    void finish(const QList<QList<Step>> &gaps, const QString &error)
    {
        m_finished = true;
        // Moved out first, so that a cancel from inside the callback does not destroy the function
        // while it runs.
        const Done done = std::move(m_done);
        m_done = {};
        done(gaps, error);
    }

    LinkSource &m_source;
    Done m_done;
    QHash<QString, QStringList> m_knownRedirects;
    QList<QList<Step>> m_steps;
    QList<Question> m_questions;
    qsizetype m_asked = 0;
    bool m_askedNames = false;
    // Which of the titles asked about each page links to.
    QHash<QString, QSet<QString>> m_links;
    // The redirects to the pages of the steps that seemed gaps, and those
    // pages.
    QHash<QString, QSet<QString>> m_redirectsTo;
    bool m_finished = false;
};

} // namespace

Cancel check(LinkSource &source, const QList<QStringList> &routes, Done done,
             const QHash<QString, QStringList> &knownRedirects)
{
    const auto check = std::make_shared<Check>(source, routes, std::move(done), knownRedirects);
    check->begin();
    // Held weakly, so a kept Cancel neither prolongs the check nor touches one that is gone.
    return [weak = std::weak_ptr(check)] {
        if (const auto check = weak.lock())
            check->cancel();
    };
}

} // namespace RouteCheck
