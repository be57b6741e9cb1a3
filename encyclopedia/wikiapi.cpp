/*
 * Sends API queries one at a time from a queue and hands each answer, or an error text, to the
 * callback that came with it. The front of the queue is the request in flight or waiting for a
 * retry, and it stays there until answer() or cancelAll() removes it. sendNext() starts it and
 * finished() sorts the outcome: either retryLater() arms the timer that leads back to sendNext(),
 * or answer() calls back and schedules the next. Nothing is sent while m_reply is set or m_wait
 * runs.
 */
#include "encyclopedia/wikiapi.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcWiki, "quorvane.wiki")

// Far above any answer the game asks for (500 links of 50 titles): a server
// that sends more is not one to follow.
constexpr qint64 MaxAnswerBytes = 8 * 1024 * 1024;
// How far behind the encyclopedia's database copies may be before it asks
// clients like ours to wait, as its operators ask of every client.
constexpr int MaxLagSeconds = 5;
// A busy answer without a Retry-After of its own.
constexpr int DefaultWaitMs = 5000;

// Only a count of seconds is understood: "7" gives 7000, while a missing header, a date or a
// negative number falls back to DefaultWaitMs.
int retryAfterMs(const QNetworkReply *reply)
{
    bool ok = false;
    const int seconds = reply->rawHeader("Retry-After").trimmed().toInt(&ok);
    return ok && seconds >= 0 ? seconds * 1000 : DefaultWaitMs;
}

} // namespace

WikiApi::WikiApi(const QUrl &apiUrl, const QString &userAgent, QObject *parent)
    : QObject(parent)
    , m_apiUrl(apiUrl)
    , m_userAgent(userAgent.toUtf8())
    , m_network(new QNetworkAccessManager(this))
    , m_wait(new QTimer(this))
{
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, &WikiApi::sendNext);
    connect(m_network, &QNetworkAccessManager::finished, this, &WikiApi::finished);
}

WikiApi::~WikiApi()
{
    cancelAll();
}

// The path before the last "/wiki/" is kept as a prefix: "/x/wiki/" becomes "/x/w/api.php", and a
// path without it becomes plain "/w/api.php".
QUrl WikiApi::apiUrlFor(const QString &articleBaseUrl)
{
    QUrl url(articleBaseUrl);
    QString path = url.path();
    const qsizetype wiki = path.lastIndexOf(QLatin1String("/wiki/"));
    path = (wiki >= 0 ? path.left(wiki) : QString()) + QStringLiteral("/w/api.php");
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString WikiApi::userAgentFor(const QString &contact)
{
    return QStringLiteral("Quorvane/" QUORVANE_VERSION " (") + contact + QLatin1Char(')');
}

// Queued rather than called directly, so the request goes out from the event loop and no callback
// runs inside this call.
void WikiApi::query(const QUrlQuery &parameters, Answer answer)
{
    m_pending.push_back({parameters, std::move(answer)});
    QMetaObject::invokeMethod(this, &WikiApi::sendNext, Qt::QueuedConnection);
}

// Drops the waiting requests without calling their callbacks. m_reply is cleared before abort(),
// since aborting makes the manager report the reply as finished at once, and finished() must see
// that it is no longer the current one.
void WikiApi::cancelAll()
{
    m_pending.clear();
    m_wait->stop();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void WikiApi::sendNext()
{
    // Calls come from each query, each answer and the timer; the surplus ones end here, which
    // keeps at most one request in flight.
    if (m_reply || m_wait->isActive() || m_pending.empty())
        return;
    // A copy, so that a retry starts from the caller's parameters and does not add the items below
    // a second time.
    QUrlQuery query = m_pending.front().parameters;
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("query"));
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    query.addQueryItem(QStringLiteral("formatversion"), QStringLiteral("2"));
    query.addQueryItem(QStringLiteral("maxlag"), QString::number(MaxLagSeconds));
    // Every value escaped whole: QUrlQuery leaves a "+" as it is, which the
    // server reads as a blank ("C++" would become "C  ").
    QByteArray encoded;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl url = m_apiUrl;
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    ++m_requestsSent;
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > MaxAnswerBytes) {
            qCWarning(lcWiki) << "Answer too large; dropped:" << reply->url();
            // Marked before abort(), because finished() runs during that call and reads the mark.
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
}

void WikiApi::finished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked before the network error, since Qt reports these statuses as errors too and the
    // request would fail instead of being retried.
    if (status == 429 || status == 503) {
        retryLater(retryAfterMs(reply), QStringLiteral("busy (%1)").arg(status));
        return;
    }
    if (reply->property("tooLarge").toBool()) {
        answer({}, QStringLiteral("The encyclopedia's answer was too large."));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        answer({}, reply->errorString());
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        answer({}, QStringLiteral("The encyclopedia's answer could not be read."));
        return;
    }
    const QJsonObject object = document.object();
    const QJsonObject error = object.value(QLatin1String("error")).toObject();
    if (error.value(QLatin1String("code")).toString() == QLatin1String("maxlag")) {
        retryLater(retryAfterMs(reply), QStringLiteral("lagging"));
        return;
    }
    if (!error.isEmpty()) {
        answer({}, QStringLiteral("The encyclopedia refused the request: ")
                       + error.value(QLatin1String("info")).toString());
        return;
    }
    answer(object, {});
}

// The servers are busy: the same request goes again once the wait they ask
// for is over, unless that is too long or too often, which is an answer too.
void WikiApi::retryLater(int waitMs, const QString &why)
{
    // Still the request just sent: new ones join at the back, and after cancelAll() its reply is
    // ignored. With m_maxRetries at 2 it would go out three times at most.
    Pending &pending = m_pending.front();
    if (pending.retries >= m_maxRetries || waitMs > m_longestWaitMs) {
        answer({}, QStringLiteral("The encyclopedia is busy; try again later."));
        return;
    }
    ++pending.retries;
    qCInfo(lcWiki) << "Encyclopedia" << why << "- asking again in" << waitMs << "ms";
    m_wait->start(waitMs);
}

void WikiApi::answer(const QJsonObject &reply, const QString &error)
{
    if (m_pending.empty())
        return;
    // Taken out of the queue before it is called, since the callback may itself call query() or
    // cancelAll() and change the queue.
    const Answer callback = std::move(m_pending.front().answer);
    m_pending.pop_front();
    if (!error.isEmpty())
        qCInfo(lcWiki) << "Request failed:" << error;
    // An exception must not pass into Qt's event loop, nor keep the next request from being
    // scheduled below.
    try {
        callback(reply, error);
    } catch (const std::exception &e) {
        qCWarning(lcWiki) << "Answer handler failed:" << e.what();
    } catch (...) {
        qCWarning(lcWiki) << "Answer handler failed";
    }
    QMetaObject::invokeMethod(this, &WikiApi::sendNext, Qt::QueuedConnection);
}
