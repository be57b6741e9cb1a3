#include "tools/sampleencyclopedia/graphgenerator.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

const QString Consonants = QStringLiteral("bcdfghklmnprstvz");
const QStringList Vowels = {QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("i"),
                            QStringLiteral("o"), QStringLiteral("u"), QStringLiteral("é")};
const QString Introduction = QStringLiteral(" is a page of the generated encyclopedia.");
const QString LinksIntroduction = QStringLiteral(" Its links: ");
const QString LinkSeparator = QStringLiteral(", ");
const QString RedirectIntroduction = QStringLiteral("#REDIRECT ");

// Syllables for the number written in bijective base 96, so that every
// number has a word of its own.
QString word(quint32 number)
{
    const qsizetype syllables = Consonants.size() * Vowels.size();
    QString text;
    while (number > 0) {
        --number;
        const qsizetype syllable = number % syllables;
        text.prepend(Consonants.at(syllable / Vowels.size()) + Vowels.at(syllable % Vowels.size()));
        number /= syllables;
    }
    return text;
}

// Every fourth title has a second word, as "Paris metro" beside "Paris"; the
// first word alone keeps the titles apart.
QString titleOf(qint32 page)
{
    QString title = word(quint32(page) + 1);
    title[0] = title.at(0).toUpper();
    if (page % 4 == 3)
        title += u' ' + word((quint32(page) * 7919u) % 9000u + 1);
    return title;
}

qint32 utf8Size(const QString &text)
{
    return qint32(text.toUtf8().size());
}

// A link as the page's wiki text writes it.
QString linkMarkup(const LinkGraph &graph, qint32 target)
{
    return QStringLiteral("[[%1]]").arg(QString::fromUtf8(LinkGraph::dbKey(graph.title(target))));
}

void linkUniformly(LinkGraph::Pages &made, int pages, int linksPerPage, QRandomGenerator &random)
{
    made.links.reserve(size_t(pages) * size_t(linksPerPage));
    // Marks the targets the page being made already links to, itself included.
    std::vector<qint32> taken(pages, -1);
    const int fewest = linksPerPage - linksPerPage / 2;
    const int most = linksPerPage + linksPerPage / 2;
    for (qint32 page = 0; page < pages; ++page) {
        const int count = qMin(pages - 1, fewest + int(random.bounded(most - fewest + 1)));
        taken[page] = page;
        for (int link = 0; link < count; ++link) {
            qint32 target = -1;
            // Copying the target of a link already made picks a page as often
            // as it is linked; when that finds only pages taken, an even pick.
            if (!made.links.empty() && random.bounded(2) == 0) {
                for (int tries = 0; tries < 4 && target < 0; ++tries) {
                    const qint32 copied = made.links[random.bounded(quint32(made.links.size()))];
                    if (taken[copied] != page)
                        target = copied;
                }
            }
            while (target < 0) {
                const qint32 picked = qint32(random.bounded(quint32(pages)));
                if (taken[picked] != page)
                    target = picked;
            }
            taken[target] = page;
            made.links.push_back(target);
        }
        made.linkStart.push_back(quint32(made.links.size()));
    }
}

// The real shape's make-up. A page's rank in how often it is linked is its
// number, within its topic too: topic t holds pages t, t + topics, ...
constexpr int TopicSize = 1000;
// Pages linked from a page that has n links follow n^-(1 + 1 / Popularity)
// (2.3); a page's weight is (rank + 1)^-Popularity.
constexpr double Popularity = 0.77;
// Of a page's links: to the most linked pages of all, to any page, the rest
// within its topic.
constexpr double ToPopular = 0.10;
constexpr double ToAny = 0.06;
// A link to a page that has redirects goes through one of them this often.
constexpr double ThroughRedirect = 0.15;
// The spread of the links a page has (a log-normal's sigma): the median is
// about MedianShare of the mean.
constexpr double LinksSpread = 1.13;
constexpr double MedianShare = 0.53;
constexpr int MostLinksOfArticle = 1500;
// One page in ListEvery is a list of 2,000 to 5,000 pages picked evenly.
constexpr int ListEvery = 3000;
constexpr int FewestListed = 2000;
constexpr int MostListed = 5000;
// The most linked page has this many redirects, the next ones fewer as they
// are linked less; among the first pages / RedirectedEvery only.
constexpr double MostRedirects = 300;
constexpr int RedirectedEvery = 500;

bool isList(qint32 page)
{
    return page % ListEvery == ListEvery / 2;
}

// A rank in [0, count) drawn with weights (rank + 1)^-Popularity.
qint32 popularRank(QRandomGenerator &random, qint32 count)
{
    const double exponent = 1.0 - Popularity;
    const double span = std::pow(double(count) + 1.0, exponent) - 1.0;
    const double rank = std::pow(1.0 + random.generateDouble() * span, 1.0 / exponent) - 1.0;
    return qMin(count - 1, qint32(rank));
}

// A log-normal draw by the Box-Muller transform, the same on every platform.
double logNormal(QRandomGenerator &random, double median, double sigma)
{
    const double u = 1.0 - random.generateDouble();
    const double v = random.generateDouble();
    const double normal = std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
    return median * std::exp(sigma * normal);
}

// Links the articles (the first `pages` of made.titles) and adds the
// redirects after them.
void linkLikeTheRealOne(LinkGraph::Pages &made, int pages, int linksPerPage,
                        QRandomGenerator &random)
{
    // The redirects to each of the most linked pages.
    std::vector<std::pair<qint32, qint32>> redirectsOf;
    const qint32 redirected = qMin(pages, qMax(1, pages / RedirectedEvery));
    qint32 redirectCount = 0;
    for (qint32 page = 0; page < redirected; ++page) {
        const auto count = qint32(MostRedirects * std::pow(double(page) + 1.0, -Popularity));
        redirectsOf.emplace_back(pages + redirectCount, count);
        for (qint32 alias = 0; alias < count; ++alias)
            made.titles.append(made.titles.at(page) + QStringLiteral(" (")
                               + word(quint32(alias) + 1) + u')');
        redirectCount += count;
    }
    made.flags.resize(size_t(pages) + size_t(redirectCount), 0);
    for (qint32 redirect = pages; redirect < pages + redirectCount; ++redirect)
        made.flags[redirect] = LinkGraph::Redirect;

    const qint32 topics = qMax(1, pages / TopicSize);
    made.links.reserve(size_t(pages) * size_t(linksPerPage) + size_t(redirectCount));
    std::vector<qint32> taken(size_t(pages) + size_t(redirectCount), -1);
    const double median = linksPerPage * MedianShare;
    for (qint32 page = 0; page < pages; ++page) {
        const bool list = isList(page);
        const int count =
            qMin(pages - 1,
                 list ? FewestListed + int(random.bounded(MostListed - FewestListed + 1))
                      : qBound(1, int(logNormal(random, median, LinksSpread)), MostLinksOfArticle));
        const qint32 topic = page % topics;
        const qint32 inTopic = (pages - topic + topics - 1) / topics;
        taken[page] = page;
        for (int link = 0; link < count; ++link) {
            qint32 target = -1;
            for (int tries = 0; tries < 8 && target < 0; ++tries) {
                const double kind = list ? 1.0 : random.generateDouble();
                qint32 picked;
                if (kind < ToPopular) {
                    picked = popularRank(random, pages);
                    if (picked < redirected && redirectsOf[picked].second > 0
                        && random.generateDouble() < ThroughRedirect)
                        picked = redirectsOf[picked].first
                                 + qint32(random.bounded(quint32(redirectsOf[picked].second)));
                } else if (kind < ToPopular + ToAny || list) {
                    picked = qint32(random.bounded(quint32(pages)));
                } else {
                    picked = topic + popularRank(random, inTopic) * topics;
                }
                if (taken[picked] != page)
                    target = picked;
            }
            if (target < 0)
                continue;
            taken[target] = page;
            made.links.push_back(target);
        }
        made.linkStart.push_back(quint32(made.links.size()));
    }
    for (qint32 page = 0; page < redirected; ++page) {
        for (qint32 alias = 0; alias < redirectsOf[page].second; ++alias) {
            made.links.push_back(page);
            made.linkStart.push_back(quint32(made.links.size()));
        }
    }
}

} // namespace

LinkGraph GraphGenerator::generate(int pages, int linksPerPage, quint32 seed, Shape shape)
{
    pages = qMax(pages, 0);
    linksPerPage = qMax(linksPerPage, 0);
    QRandomGenerator random(seed);
    LinkGraph::Pages made;
    made.titles.reserve(pages);
    for (qint32 page = 0; page < pages; ++page) {
        made.titles.append(shape == Shape::Real && isList(page)
                               ? QStringLiteral("List of ") + titleOf(page)
                               : titleOf(page));
    }
    made.flags.assign(pages, 0);
    made.linkStart.reserve(pages + 1);
    if (shape == Shape::Real)
        linkLikeTheRealOne(made, pages, linksPerPage, random);
    else
        linkUniformly(made, pages, linksPerPage, random);

    // The sizes of the pages' wiki text, counted as pageMarkup writes it.
    const qint32 all = qint32(made.titles.size());
    std::vector<qint32> titleBytes(all);
    for (qint32 page = 0; page < all; ++page)
        titleBytes[page] = utf8Size(made.titles.at(page));
    const qint32 introduction = utf8Size(Introduction);
    const qint32 linksIntroduction = utf8Size(LinksIntroduction);
    const qint32 redirectIntroduction = utf8Size(RedirectIntroduction);
    made.lengths.resize(all);
    for (qint32 page = 0; page < all; ++page) {
        const quint32 first = made.linkStart[page];
        const quint32 last = made.linkStart[page + 1];
        if (made.flags[page] & LinkGraph::Redirect) {
            made.lengths[page] = redirectIntroduction + titleBytes[made.links[first]] + 4;
            continue;
        }
        qint32 length = titleBytes[page] + introduction;
        if (last > first)
            length += linksIntroduction + qint32(last - first - 1) * LinkSeparator.size();
        for (quint32 link = first; link < last; ++link)
            length += titleBytes[made.links[link]] + 4;
        made.lengths[page] = length;
    }
    return LinkGraph(std::move(made));
}

QString GraphGenerator::pageMarkup(const LinkGraph &graph, qint32 page)
{
    const auto links = graph.links(page);
    if (graph.has(page, LinkGraph::Redirect))
        return RedirectIntroduction + linkMarkup(graph, links.front());
    QString markup = graph.title(page) + Introduction;
    if (links.empty())
        return markup;
    QStringList written;
    written.reserve(qsizetype(links.size()));
    for (const qint32 target : links)
        written.append(linkMarkup(graph, target));
    return markup + LinksIntroduction + written.join(LinkSeparator);
}
