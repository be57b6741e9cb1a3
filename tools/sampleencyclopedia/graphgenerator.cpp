#include "tools/sampleencyclopedia/graphgenerator.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

const QString Consonants = QStringLiteral("bcdfghklmnprstvz");
const QStringList Vowels = {QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("i"),
                            QStringLiteral("o"), QStringLiteral("u"), QStringLiteral("é")};
const QString Introduction = QStringLiteral(" is a page of the generated encyclopedia.");
const QString LinksIntroduction = QStringLiteral(" Its links: ");
const QString LinkSeparator = QStringLiteral(", ");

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

} // namespace

LinkGraph GraphGenerator::generate(int pages, int linksPerPage, quint32 seed)
{
    pages = qMax(pages, 0);
    linksPerPage = qMax(linksPerPage, 0);
    QRandomGenerator random(seed);
    LinkGraph::Pages made;
    made.titles.reserve(pages);
    for (qint32 page = 0; page < pages; ++page)
        made.titles.append(titleOf(page));
    made.flags.assign(pages, 0);
    made.linkStart.reserve(pages + 1);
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

    // The sizes of the pages' wiki text, counted as pageMarkup writes it.
    std::vector<qint32> titleBytes(pages);
    for (qint32 page = 0; page < pages; ++page)
        titleBytes[page] = utf8Size(made.titles.at(page));
    const qint32 introduction = utf8Size(Introduction);
    const qint32 linksIntroduction = utf8Size(LinksIntroduction);
    made.lengths.resize(pages);
    for (qint32 page = 0; page < pages; ++page) {
        const quint32 first = made.linkStart[page];
        const quint32 last = made.linkStart[page + 1];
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
    QString markup = graph.title(page) + Introduction;
    const auto links = graph.links(page);
    if (links.empty())
        return markup;
    QStringList written;
    written.reserve(qsizetype(links.size()));
    for (const qint32 target : links)
        written.append(
            QStringLiteral("[[%1]]").arg(QString::fromUtf8(LinkGraph::dbKey(graph.title(target)))));
    return markup + LinksIntroduction + written.join(LinkSeparator);
}
