#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

// What the encyclopedia's API answers, read without trusting it: a field that
// is missing or of another type reads as empty. Titles are as the API writes
// them, with blanks.
namespace WikiAnswers {

// The article that an asked title names.
struct Article
{
    QString title;
    bool missing = false;
};

// Each asked title (as asked) to its article: the API's normalisation
// ("whales" to "Whales") and redirects ("Whales" to "Whale") followed.
// Titles that the answer does not speak of are left out.
QHash<QString, Article> resolved(const QJsonObject &reply, const QStringList &asked);

// Adds each page's titles from its list (links, linkshere or redirects) to
// pages; with redirects given, the entries flagged as redirects go there
// instead.
void addPageLists(const QJsonObject &reply, QLatin1StringView list,
                  QHash<QString, QStringList> &pages,
                  QHash<QString, QStringList> *redirects = nullptr);

// The titles of the pages that the answer lists, as a generator made them.
QStringList pageTitles(const QJsonObject &reply);
// The redirects that the answer followed, each to its article.
QHash<QString, QString> redirectsFollowed(const QJsonObject &reply);
// Those of them that prop=info flags as redirects.
QSet<QString> redirectPages(const QJsonObject &reply);

// The parameters that ask for the rest of an answer, or false when it is
// whole: the question's own (asked, without any continuation) and the
// answer's continuation, which stands in for every one before it.
bool continuation(const QJsonObject &reply, const QUrlQuery &asked, QUrlQuery &next);

struct RandomPage
{
    QString title;
    qint64 length = 0;
    bool disambiguation = false;
};

QList<RandomPage> randomPages(const QJsonObject &reply);

} // namespace WikiAnswers
