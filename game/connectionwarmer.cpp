#include "game/connectionwarmer.h"

#include "game/originrequestfilter.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>

ConnectionWarmer::ConnectionWarmer(QWebEngineProfile *profile, const QUrl &page,
                                   std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
    , m_profile(profile)
    , m_page(page)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(interval);
    connect(m_timer, &QTimer::timeout, this, &ConnectionWarmer::load);
}

QUrl ConnectionWarmer::page() const
{
    return m_page;
}

bool ConnectionWarmer::isWarming() const
{
    return m_hiddenPage != nullptr;
}

void ConnectionWarmer::start()
{
    const QString scheme = m_page.scheme();
    if (m_hiddenPage || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    m_hiddenPage = new QWebEnginePage(m_profile, this);
    QWebEngineSettings *settings = m_hiddenPage->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    m_hiddenPage->setAudioMuted(true);
    // A child of the page, so that it outlives the page's requests.
    m_hiddenPage->setUrlRequestInterceptor(new OriginRequestFilter(m_page, m_hiddenPage));
    load();
    m_timer->start();
}

void ConnectionWarmer::stop()
{
    m_timer->stop();
    if (!m_hiddenPage)
        return;
    // Not in the middle of the caller's work: the view may be starting its
    // own first request just now.
    m_hiddenPage->deleteLater();
    m_hiddenPage = nullptr;
}

void ConnectionWarmer::load()
{
    m_hiddenPage->load(m_page);
}
