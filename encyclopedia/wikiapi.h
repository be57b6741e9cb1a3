#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <deque>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The encyclopedia's MediaWiki Action API, as its operators ask clients to
// use it: a User-Agent that names the program and where to reach its makers,
// one request at a time, maxlag, and a wait as long as Retry-After says when
// the servers are busy. Nothing in an answer is trusted: one that is too
// large, not JSON or not an object is an error, never a crash.
class WikiApi : public QObject
{
    Q_OBJECT

public:
    // The answer's JSON object, or why there is none.
    using Answer = std::function<void(const QJsonObject &reply, const QString &error)>;

    WikiApi(const QUrl &apiUrl, const QString &userAgent, QObject *parent = nullptr);
    ~WikiApi() override;

    // "https://en.wikipedia.org/wiki/" gives "https://en.wikipedia.org/w/api.php".
    static QUrl apiUrlFor(const QString &articleBaseUrl);
    // The program, its version and where to reach its makers:
    // "Quorvane/0.3 (http://quorvane.example)".
    static QString userAgentFor(const QString &contact);

    // Asks action=query with these parameters once the requests before it
    // are answered; the answer comes from the event loop, never from inside
    // this call.
    void query(const QUrlQuery &parameters, Answer answer);
    // Drops every request not answered yet, without answering it.
    void cancelAll();

    // How long one request may take; how many busy answers (429, 503, maxlag)
    // are waited out before giving up; the longest wait taken on.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setMaxRetries(int retries) { m_maxRetries = retries; }
    void setLongestWaitMs(int ms) { m_longestWaitMs = ms; }

    // The requests sent so far, each busy answer's retry among them.
    int requestsSent() const { return m_requestsSent; }

private:
    struct Pending
    {
        QUrlQuery parameters;
        Answer answer;
        int retries = 0;
    };

    void sendNext();
    void finished(QNetworkReply *reply);
    void answer(const QJsonObject &reply, const QString &error);
    void retryLater(int waitMs, const QString &why);

    QUrl m_apiUrl;
    QByteArray m_userAgent;
    QNetworkAccessManager *m_network;
    QTimer *m_wait;
    std::deque<Pending> m_pending;
    QNetworkReply *m_reply = nullptr;
    int m_timeoutMs = 15000;
    int m_maxRetries = 3;
    int m_longestWaitMs = 60000;
    int m_requestsSent = 0;
};
