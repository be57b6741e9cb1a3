#include "encyclopedia/wikiqueries.h"

#include "encyclopedia/wikiapi.h"

#include <QUrlQuery>

#include <memory>

namespace WikiQueries {

namespace {

QString titlesValue(const QStringList &titles)
{
    return titles.join(QLatin1Char('|'));
}

// Asks the parameters for the titles fifty at a time, each answer continued
// until whole, and hands every answer to read; done once all are read or the
// first request fails. Each request in flight holds the whole.
class Batches : public std::enable_shared_from_this<Batches>
{
public:
    using Read = std::function<void(const QJsonObject &reply, const QStringList &batch)>;
    using Done = std::function<void(const QString &error)>;

    Batches(WikiApi &api, const QStringList &titles, const QUrlQuery &parameters, Read read,
            Done done)
        : m_api(api)
        , m_parameters(parameters)
        , m_read(std::move(read))
        , m_done(std::move(done))
    {
        for (qsizetype i = 0; i < titles.size(); i += TitlesPerRequest)
            m_batches.append(titles.mid(i, TitlesPerRequest));
    }

    void start()
    {
        if (m_batches.isEmpty())
            m_done({});
        else
            askBatch();
    }

private:
    void askBatch()
    {
        QUrlQuery query = m_parameters;
        query.addQueryItem(QStringLiteral("titles"), titlesValue(m_batches[m_batch]));
        ask(query);
    }

    void ask(const QUrlQuery &query)
    {
        m_api.query(query, [self = shared_from_this(), query](const QJsonObject &reply,
                                                               const QString &error) {
            self->answered(query, reply, error);
        });
    }

    void answered(const QUrlQuery &query, const QJsonObject &reply, const QString &error)
    {
        if (!error.isEmpty()) {
            m_done(error);
            return;
        }
        m_read(reply, m_batches[m_batch]);
        QUrlQuery next = query;
        if (WikiAnswers::continuation(reply, next))
            ask(next);
        else if (++m_batch < m_batches.size())
            askBatch();
        else
            m_done({});
    }

    WikiApi &m_api;
    QUrlQuery m_parameters;
    Read m_read;
    Done m_done;
    QList<QStringList> m_batches;
    qsizetype m_batch = 0;
};

void askInBatches(WikiApi &api, const QStringList &titles, const QUrlQuery &parameters,
                  Batches::Read read, Batches::Done done)
{
    std::make_shared<Batches>(api, titles, parameters, std::move(read), std::move(done))->start();
}

void askPageLists(WikiApi &api, const QStringList &titles, const QUrlQuery &parameters,
                  QLatin1StringView list, PageListsDone done)
{
    auto pages = std::make_shared<QHash<QString, QStringList>>();
    askInBatches(
        api, titles, parameters,
        [pages, list](const QJsonObject &reply, const QStringList &) {
            WikiAnswers::addPageLists(reply, list, *pages);
        },
        [pages, done](const QString &error) { done(*pages, error); });
}

} // namespace

void resolve(WikiApi &api, const QStringList &titles, ArticlesDone done)
{
    auto articles = std::make_shared<QHash<QString, WikiAnswers::Article>>();
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("redirects"), QStringLiteral("1"));
    askInBatches(
        api, titles, parameters,
        [articles](const QJsonObject &reply, const QStringList &batch) {
            articles->insert(WikiAnswers::resolved(reply, batch));
        },
        [articles, done](const QString &error) { done(*articles, error); });
}

void links(WikiApi &api, const QStringList &titles, PageListsDone done)
{
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("prop"), QStringLiteral("links"));
    parameters.addQueryItem(QStringLiteral("plnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("pllimit"), QStringLiteral("max"));
    askPageLists(api, titles, parameters, QLatin1String("links"), std::move(done));
}

void linksHere(WikiApi &api, const QStringList &titles, PageListsDone done)
{
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("prop"), QStringLiteral("linkshere"));
    parameters.addQueryItem(QStringLiteral("lhnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("lhlimit"), QStringLiteral("max"));
    parameters.addQueryItem(QStringLiteral("lhprop"), QStringLiteral("title|redirect"));
    askPageLists(api, titles, parameters, QLatin1String("linkshere"), std::move(done));
}

void randomPages(WikiApi &api, int count, RandomDone done)
{
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("generator"), QStringLiteral("random"));
    parameters.addQueryItem(QStringLiteral("grnnamespace"), QStringLiteral("0"));
    parameters.addQueryItem(QStringLiteral("grnlimit"), QString::number(count));
    parameters.addQueryItem(QStringLiteral("prop"), QStringLiteral("info|pageprops"));
    parameters.addQueryItem(QStringLiteral("ppprop"), QStringLiteral("disambiguation"));
    api.query(parameters, [done](const QJsonObject &reply, const QString &error) {
        done(error.isEmpty() ? WikiAnswers::randomPages(reply) : QList<WikiAnswers::RandomPage>{},
             error);
    });
}

} // namespace WikiQueries
