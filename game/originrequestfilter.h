#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

// Lets a page's requests through to one origin (scheme, host and port) only:
// its navigations, frames and every resource they ask for.
class OriginRequestFilter : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    explicit OriginRequestFilter(const QUrl &origin, QObject *parent = nullptr);

    static bool sameOrigin(const QUrl &a, const QUrl &b);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    const QUrl m_origin;
};
