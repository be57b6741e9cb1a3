#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The sample encyclopedia's articles, read from the bundled article text, and
// their pages, marked up like the real encyclopedia's default skin.
class ArticleCollection
{
public:
    ArticleCollection();

    // Titles in the form they take in an address ("North_America", "Café"),
    // redirects left out.
    QStringList articleTitles() const;
    // Articles, redirects and the main page.
    bool contains(const QString &title) const;
    // The target of a redirect article; empty for any other title.
    QString redirectTarget(const QString &title) const;
    // The full page of an article, the main page included; nothing for an
    // unknown title.
    std::optional<QByteArray> page(const QString &title) const;
    QByteArray missingPage(const QString &title) const;
    // The skin around no content, like the encyclopedia's Special:BlankPage.
    QByteArray blankPage() const;

    static QByteArray styleSheet();
    // The path of an article's address, escaped as the encyclopedia writes it.
    static QByteArray articlePath(const QString &title);

private:
    QByteArray renderPage(const QString &title, const QString &contentHtml) const;
    QString renderMainPage() const;

    QMap<QString, QString> m_markup;
    QMap<QString, QString> m_redirects;
    QString m_template;
};
