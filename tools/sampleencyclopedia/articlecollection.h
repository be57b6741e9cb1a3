#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class LinkGraph;

// The sample encyclopedia's articles, read from the bundled article text, and
// their pages, marked up like the real encyclopedia's default skin.
class ArticleCollection
{
public:
    ArticleCollection();

    // Titles in the form they take in an address ("North_America", "Café"),
    // redirects, disambiguation pages and pages about the encyclopedia
    // ("Wikipedia:Vital_articles") left out: the articles that
    // Special:Random and the main page lead to.
    QStringList articleTitles() const;
    // Articles, redirects and the main page.
    bool contains(const QString &title) const;
    // The full page of an article, the main page included, with a canonical
    // link to the article's address under origin ("http://127.0.0.1:8080");
    // nothing for an unknown title. A redirect's title gives its target's
    // page, as the encyclopedia shows it at the redirect's own address: the
    // canonical link and the title are the target's, a note tells where the
    // reader came from, and a script rewrites the address to the target's.
    std::optional<QByteArray> page(const QString &title, const QString &origin) const;
    // A redirect's own page, shown when the reader asks not to follow it;
    // nothing for any other title.
    std::optional<QByteArray> redirectPage(const QString &title, const QString &origin) const;
    // No canonical link: there is no article at that address.
    QByteArray missingPage(const QString &title) const;
    // A page of the caller's wiki text in the skin, for pages not in the
    // bundled articles, with its canonical link as page() gives it.
    QByteArray pageOf(const QString &title, const QString &markup, const QString &origin) const;
    // The skin around no content, like the encyclopedia's Special:BlankPage.
    QByteArray blankPage() const;

    // Every page with its links, disambiguation pages and the main page
    // included, and the titles that links lead to without a page.
    LinkGraph linkGraph() const;

    static QByteArray styleSheet();
    // The path of an article's address, escaped as the encyclopedia writes it.
    static QByteArray articlePath(const QString &title);

private:
    // headHtml goes at the end of the page's head, subtitleHtml under its
    // heading.
    QByteArray renderPage(const QString &title, const QString &contentHtml,
                          const QString &headHtml = QString(),
                          const QString &subtitleHtml = QString()) const;
    QString mainPageMarkup() const;

    QMap<QString, QString> m_markup;
    QMap<QString, QString> m_redirects;
    QSet<QString> m_disambiguations;
    QString m_template;
};
