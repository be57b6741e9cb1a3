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
    // redirects and disambiguation pages left out: the articles that
    // Special:Random and the main page lead to.
    QStringList articleTitles() const;
    // Articles, redirects and the main page.
    bool contains(const QString &title) const;
    // The target of a redirect article; empty for any other title.
    QString redirectTarget(const QString &title) const;
    // The full page of an article, the main page included; nothing for an
    // unknown title.
    std::optional<QByteArray> page(const QString &title) const;
    QByteArray missingPage(const QString &title) const;
    // A page of the caller's wiki text in the skin, for pages not in the
    // bundled articles.
    QByteArray pageOf(const QString &title, const QString &markup) const;
    // The skin around no content, like the encyclopedia's Special:BlankPage.
    QByteArray blankPage() const;

    // Every page with its links, disambiguation pages and the main page
    // included, and the titles that links lead to without a page.
    LinkGraph linkGraph() const;

    static QByteArray styleSheet();
    // The path of an article's address, escaped as the encyclopedia writes it.
    static QByteArray articlePath(const QString &title);

private:
    QByteArray renderPage(const QString &title, const QString &contentHtml) const;
    QString mainPageMarkup() const;

    QMap<QString, QString> m_markup;
    QMap<QString, QString> m_redirects;
    QSet<QString> m_disambiguations;
    QString m_template;
};
