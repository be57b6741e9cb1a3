/*
 * Draws a target at random from the articles that one wiki page links to. suggest sends the
 * request, fromAnswer reads the reply into titles or an error, and pick draws one after leaving
 * out those to avoid. Titles are compared by titleKey but returned as the API wrote them.
 */
#include "encyclopedia/targetsuggestion.h"

#include "encyclopedia/wikianswers.h"
#include "encyclopedia/wikiapi.h"

#include <QRandomGenerator>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace TargetSuggestion {

namespace {

// A title as the encyclopedia compares them: decoded, blanks for
// underscores, trimmed, its first letter in upper case.
QString titleKey(const QString &title)
{
    // Decoding comes first, so that an escaped underscore is replaced too; trimming comes last, so
    // that outer underscores go as well. "blue%20whale" and "Blue_whale" both give "Blue whale".
    QString key = QUrl::fromPercentEncoding(title.toUtf8()).replace(u'_', u' ').trimmed();
    if (!key.isEmpty())
        key[0] = key.at(0).toUpper();
    return key;
}

QString readableListTitle()
{
    return QString(ListTitle).replace(u'_', u' ');
}

} // namespace

QString pick(const QStringList &titles, const QStringList &avoid, QRandomGenerator &random)
{
    QSet<QString> avoided;
    for (const QString &title : avoid)
        avoided.insert(titleKey(title));
    QStringList fit;
    for (const QString &title : titles) {
        if (!title.trimmed().isEmpty() && !avoided.contains(titleKey(title)))
            fit.append(title);
    }
    if (fit.isEmpty())
        return {};
    // bounded leaves out its upper end, so the index stays within the list, which the check above
    // keeps from being empty.
    return fit.at(random.bounded(int(fit.size())));
}

Suggestion fromAnswer(const QJsonObject &reply, const QStringList &avoid, QRandomGenerator &random)
{
    const QString asked = QString(ListTitle);
    const QHash<QString, WikiAnswers::Article> articles = WikiAnswers::resolved(reply, {asked});
    const auto list = articles.constFind(asked);
    if (list == articles.cend() || list->missing)
        return {{}, QStringLiteral("The encyclopedia has no page %1.").arg(readableListTitle())};
    QHash<QString, QStringList> links;
    WikiAnswers::addPageLists(reply, QLatin1String("links"), links);
    // resolved is keyed by the title as asked, underscores included, but links by the title in the
    // reply, so list->title bridges the two.
    const QStringList titles = links.value(list->title);
    if (titles.isEmpty())
        return {{}, QStringLiteral("%1 lists no articles.").arg(readableListTitle())};
    const QString title = pick(titles, avoid, random);
    if (title.isEmpty())
        return {{},
                QStringLiteral("Every article that %1 lists is one to avoid.")
                    .arg(readableListTitle())};
    return {title, {}};
}

void suggest(WikiApi &api, const QStringList &avoid, QRandomGenerator &random, Done done)
{
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("titles"), QString(ListTitle));
    parameters.addQueryItem(QStringLiteral("redirects"), QStringLiteral("1"));
    parameters.addQueryItem(QStringLiteral("prop"), QStringLiteral("links"));
    parameters.addQueryItem(QStringLiteral("plnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("pllimit"), QStringLiteral("max"));
    // avoid and done are copied into the callback, while random is held by reference.
    api.query(parameters, [avoid, &random, done](const QJsonObject &reply, const QString &error) {
        if (!error.isEmpty())
            done({{}, error});
        else
            done(fromAnswer(reply, avoid, random));
    });
}

} // namespace TargetSuggestion
