#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class LinkGraph;
class QRandomGenerator;

// One request to the encyclopedia's API (/w/api.php) and its answer, as
// MediaWiki answers what the game asks of action=query: titles with their
// normalizations and redirects, prop=links (pltitles among its parameters),
// linkshere, redirects, info and pageprops, generator=random, generator=links and
// generator=linkshere (over the titles asked), continuation,
// and the errors and warnings of bad parameters, in formatversion 2 or the
// older 1. Errors are answers too, an "error" object, as the real API gives
// them. A redirect is flagged as the real API flags it, by prop=info.
class ApiQuery
{
public:
    // random draws where generator=random starts; apiUrl is named in errors.
    ApiQuery(const LinkGraph &graph, QRandomGenerator &random, const QString &apiUrl);

    // The request's parameters, "a=b&c=d" as in a query or a form body.
    QJsonObject answer(const QByteArray &form);

    // The parameters of a form ("+" a blank, escapes decoded); of two with
    // the same name the later one counts, as in PHP.
    static QMap<QString, QString> parseForm(const QByteArray &form);

private:
    // A page of the answer: a written page, a missing title (linked to or
    // not) or an invalid one.
    struct Entry
    {
        // The page id, or a negative number for a title without one: the
        // answer lists its pages by this key.
        qint32 key = 0;
        // In the graph, or -1.
        qint32 page = -1;
        QString title;
        QString invalidReason;
        QJsonObject fields;
    };

    QJsonObject query();
    void addTitles(QJsonObject &query);
    void generateRandom(QString &startedAt, QString &next);
    void generateLinks(QJsonObject &query, QString &startedAt, QString &next);
    void generateLinksHere(QString &startedAt, QString &next);
    void setGenerated(const QList<qint32> &pages);
    void addInfo();
    void addPageProps();
    void addLinks(QJsonObject &continuation);
    // Hands take the links of the pages, from a continuation's place on, up
    // to most of them (only those to the titles in only, when it holds
    // some); answers the continuation of the first one left out, or none.
    QString walkLinks(const QString &continued, int most, const QSet<QString> &only,
                      const std::function<void(Entry *, qint32)> &take);
    // prop=linkshere or prop=redirects.
    void addBacklinks(const QString &module, QJsonObject &continuation);
    QJsonValue pages() const;
    void addWarnings(QJsonObject &answer) const;

    bool isSet(const QString &name);
    QString parameter(const QString &name, const QString &fallback = {});
    QStringList values(const QString &name);
    int limit(const QString &name, const QString &module, int fallback);
    bool asksForArticles(const QString &name, const QString &module);
    void warn(const QString &module, const QString &text);
    bool isWritten(const Entry &entry) const;

    const LinkGraph &m_graph;
    QRandomGenerator &m_random;
    QString m_apiUrl;
    QMap<QString, QString> m_parameters;
    QSet<QString> m_read;
    QMap<QString, QStringList> m_warnings;
    QList<Entry> m_pages;
    bool m_version2 = false;
};
