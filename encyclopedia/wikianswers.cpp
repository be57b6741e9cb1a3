/*
 * Reads JSON replies of the MediaWiki API into plain Qt containers. The functions keep no state:
 * each takes a whole reply and looks under its "query" object, except continuation, which reads
 * "continue" beside it. A caller with a long answer can pass each reply to addPageLists with the
 * same maps, and use continuation to build the next question until it returns false.
 */
#include "encyclopedia/wikianswers.h"

#include <QJsonArray>

namespace WikiAnswers {

namespace {

// Qt's conversions give an empty object or array for a missing or mistyped value, so callers can
// loop over the result unchecked.
QJsonArray queryArray(const QJsonObject &reply, QLatin1StringView name)
{
    return reply.value(QLatin1String("query")).toObject().value(name).toArray();
}

// A list of {"from": ..., "to": ...} as a map.
QHash<QString, QString> mapping(const QJsonObject &reply, QLatin1StringView name)
{
    QHash<QString, QString> map;
    for (const QJsonValue &entry : queryArray(reply, name)) {
        const QString from = entry.toObject().value(QLatin1String("from")).toString();
        const QString to = entry.toObject().value(QLatin1String("to")).toString();
        // An entry lacking either end is dropped, so following the map never leads to an empty
        // title; of two entries with the same "from", the later one wins.
        if (!from.isEmpty() && !to.isEmpty())
            map.insert(from, to);
    }
    return map;
}

} // namespace

QHash<QString, Article> resolved(const QJsonObject &reply, const QStringList &asked)
{
    const QHash<QString, QString> normalized = mapping(reply, QLatin1String("normalized"));
    const QHash<QString, QString> redirects = mapping(reply, QLatin1String("redirects"));
    // A title's presence here means that the reply speaks of the page; its value tells whether
    // there is no such article.
    QHash<QString, bool> missing;
    for (const QJsonValue &page : queryArray(reply, QLatin1String("pages"))) {
        const QJsonObject object = page.toObject();
        const QString title = object.value(QLatin1String("title")).toString();
        if (!title.isEmpty())
            missing.insert(title, object.value(QLatin1String("missing")).toBool()
                                      || object.value(QLatin1String("invalid")).toBool());
    }
    QHash<QString, Article> articles;
    for (const QString &title : asked) {
        // Normalisation goes first because redirects are listed under normalised titles: "whales"
        // becomes "Whales", which then leads to "Whale".
        QString name = normalized.value(title, title);
        // A redirect leads to one article; a loop of them leads nowhere.
        for (int hops = 0; redirects.contains(name) && hops < 8; ++hops)
            name = redirects.value(name);
        const auto page = missing.constFind(name);
        if (page != missing.constEnd())
            articles.insert(title, {name, *page});
    }
    return articles;
}

void addPageLists(const QJsonObject &reply, QLatin1StringView list,
                  QHash<QString, QStringList> &pages, QHash<QString, QStringList> *redirects)
{
    for (const QJsonValue &page : queryArray(reply, QLatin1String("pages"))) {
        const QJsonObject object = page.toObject();
        const QString title = object.value(QLatin1String("title")).toString();
        if (title.isEmpty())
            continue;
        // This makes an entry even for a page without the list, so a page with no links differs
        // from one that the reply left out. Titles are appended, so several replies add up.
        QStringList &titles = pages[title];
        for (const QJsonValue &entry : object.value(list).toArray()) {
            const QString linked = entry.toObject().value(QLatin1String("title")).toString();
            if (linked.isEmpty())
                continue;
            if (redirects && entry.toObject().value(QLatin1String("redirect")).toBool())
                (*redirects)[title].append(linked);
            else
                titles.append(linked);
        }
    }
}

QStringList pageTitles(const QJsonObject &reply)
{
    QStringList titles;
    for (const QJsonValue &page : queryArray(reply, QLatin1String("pages"))) {
        const QString title = page.toObject().value(QLatin1String("title")).toString();
        if (!title.isEmpty())
            titles.append(title);
    }
    return titles;
}

QHash<QString, QString> redirectsFollowed(const QJsonObject &reply)
{
    return mapping(reply, QLatin1String("redirects"));
}

QSet<QString> redirectPages(const QJsonObject &reply)
{
    QSet<QString> titles;
    for (const QJsonValue &page : queryArray(reply, QLatin1String("pages"))) {
        const QJsonObject object = page.toObject();
        const QString title = object.value(QLatin1String("title")).toString();
        if (!title.isEmpty() && object.value(QLatin1String("redirect")).toBool())
            titles.insert(title);
    }
    return titles;
}

bool continuation(const QJsonObject &reply, const QUrlQuery &asked, QUrlQuery &next)
{
    const QJsonObject more = reply.value(QLatin1String("continue")).toObject();
    if (more.isEmpty())
        return false;
    // Starting from the original question, not the previous one, keeps an earlier continuation's
    // parameters from lingering.
    next = asked;
    for (auto it = more.constBegin(); it != more.constEnd(); ++it) {
        // Removed first, so that a parameter already in the question is replaced instead of being
        // sent twice.
        next.removeAllQueryItems(it.key());
        next.addQueryItem(it.key(), it.value().toString());
    }
    return true;
}

QList<RandomPage> randomPages(const QJsonObject &reply)
{
    QList<RandomPage> pages;
    for (const QJsonValue &page : queryArray(reply, QLatin1String("pages"))) {
        const QJsonObject object = page.toObject();
        const QString title = object.value(QLatin1String("title")).toString();
        if (title.isEmpty() || object.value(QLatin1String("missing")).toBool())
            continue;
        // A missing length reads as 0. For disambiguation the key's presence alone counts,
        // whatever its value.
        pages.append({title, qint64(object.value(QLatin1String("length")).toDouble()),
                      object.value(QLatin1String("pageprops"))
                          .toObject()
                          .contains(QLatin1String("disambiguation"))});
    }
    return pages;
}

} // namespace WikiAnswers
