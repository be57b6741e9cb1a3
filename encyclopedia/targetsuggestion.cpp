#include "encyclopedia/targetsuggestion.h"

#include "encyclopedia/wikianswers.h"
#include "encyclopedia/wikiapi.h"

#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace TargetSuggestion {

namespace {

// A title as the encyclopedia compares them: decoded, blanks for
// underscores, trimmed, its first letter in upper case.
QString titleKey(const QString &title)
{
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

bool sameTitle(const QString &a, const QString &b)
{
    return titleKey(a) == titleKey(b);
}

QString pick(const QStringList &titles, const QStringList &avoid, QRandomGenerator &random)
{
    QStringList fit;
    for (const QString &title : titles) {
        const bool avoided = std::any_of(avoid.cbegin(), avoid.cend(), [&title](const QString &a) {
            return sameTitle(title, a);
        });
        if (!title.trimmed().isEmpty() && !avoided)
            fit.append(title);
    }
    if (fit.isEmpty())
        return {};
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
    api.query(parameters, [avoid, &random, done](const QJsonObject &reply, const QString &error) {
        if (!error.isEmpty())
            done({{}, error});
        else
            done(fromAnswer(reply, avoid, random));
    });
}

} // namespace TargetSuggestion
