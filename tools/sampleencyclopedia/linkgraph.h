#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <span>
#include <vector>

// The encyclopedia's pages and the links between them, as the API answers
// about them. Pages are numbered from 0; the links are kept as page numbers in
// one array for all pages, and the links that reach each page in another, built
// once: a graph of a hundred thousand pages of 85 links each takes about a
// hundred megabytes.
class LinkGraph
{
public:
    enum Flag : quint8 {
        // A title that pages link to but that has no page: a red link.
        Missing = 1,
        Redirect = 2,
        Disambiguation = 4,
        // A list of everything rather than an article: never a random pick.
        MainPage = 8,
    };

    // What a graph is made of. Titles as shown (blanks, not underscores);
    // written pages come before missing ones. The links of page p are
    // links[linkStart[p] .. linkStart[p + 1]), in any order, repeats allowed;
    // a redirect's one link is its target.
    struct Pages
    {
        QStringList titles;
        std::vector<quint8> flags;
        // Bytes of each page's wiki text.
        std::vector<qint32> lengths;
        std::vector<quint32> linkStart{0};
        std::vector<qint32> links;
    };

    LinkGraph() = default;
    explicit LinkGraph(Pages pages);

    // Written and missing pages.
    qint32 pageCount() const;
    qint32 writtenCount() const;
    qsizetype linkCount() const;
    // -1 for a title the graph does not hold.
    qint32 find(const QString &title) const;
    QString title(qint32 page) const;
    bool has(qint32 page, Flag flag) const;

    // The article a page stands for: a redirect's target, or itself (a
    // redirect to nothing too).
    qint32 articleOf(qint32 page) const;
    // Whether a page links to an article, straight or through a redirect.
    bool linksToArticle(qint32 from, qint32 article) const;
    // Clicks from the start to every article, a plain breadth-first search
    // up to the target when one is given (-1 where none reaches); a link to
    // a redirect is a click to its article.
    std::vector<qint8> clicksFrom(qint32 start, qint32 target = -1) const;
    qint32 length(qint32 page) const;
    // What the API calls the page: counted from 1 in page order, 0 for a
    // missing page.
    qint32 pageId(qint32 page) const;
    // -1 for an id that names no written page.
    qint32 pageWithId(qint32 pageId) const;
    // Each target once, in the order of the titles' database keys as the
    // API lists them.
    std::span<const qint32> links(qint32 page) const;
    // Each linking page once, by page id.
    std::span<const qint32> linksHere(qint32 page) const;
    // The page's place in the random order, as a fraction's nine digits
    // (MediaWiki's page_random).
    quint32 randomKey(qint32 page) const;
    // Written pages by their random keys, then their ids.
    std::span<const qint32> randomOrder() const;

    // A title as the API takes it: underscores and runs of blanks made one
    // blank, trimmed, its first letter in upper case. Empty when nothing is left.
    static QString normalizedTitle(const QString &text);
    // The form in which the database keys and sorts titles: underscores for
    // blanks, compared byte by byte in UTF-8.
    static QByteArray dbKey(const QString &title);

private:
    QStringList m_titles;
    std::vector<quint8> m_flags;
    std::vector<qint32> m_lengths;
    std::vector<quint32> m_randomKeys;
    std::vector<quint32> m_linkStart;
    std::vector<qint32> m_links;
    std::vector<quint32> m_hereStart;
    std::vector<qint32> m_here;
    std::vector<qint32> m_randomOrder;
    QHash<QString, qint32> m_byTitle;
    qint32 m_written = 0;
};
