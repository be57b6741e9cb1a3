/*
 * Puts off making the web page until it is needed: showing the view, navigating, moving through
 * the history and warming a connection all pass through warmUp(), which makes one BrowserPage,
 * forwards its signals and installs it. A ConnectionWarmer can work beside that page until
 * navigate() is given an address of the same origin as the warmer's page.
 */
#include "game/browserview.h"

#include "game/browserpage.h"
#include "game/connectionwarmer.h"
#include "game/originrequestfilter.h"

#include <QWebEngineProfile>

BrowserView::BrowserView(QWidget *parent)
    : QWebEngineView(parent)
{}

void BrowserView::warmUp()
{
    if (m_page)
        return;
    m_page = new BrowserPage(QWebEngineProfile::defaultProfile(), this);
    connect(m_page, &BrowserPage::navigationCompleted, this, &BrowserView::navigationCompleted);
    connect(m_page, &BrowserPage::pageIdentified, this, &BrowserView::pageIdentified);
    setPage(m_page);
}

bool BrowserView::isWarm() const
{
    return m_page != nullptr;
}

BrowserPage *BrowserView::browserPage()
{
    warmUp();
    return m_page;
}

void BrowserView::keepConnectionWarm(const QString &articleBaseUrl)
{
    // Only the first call counts: a later one neither changes the address nor restarts a warmer
    // that navigate() has stopped.
    if (m_warmer)
        return;
    // The encyclopedia's smallest page in its own skin: the host's style
    // sheets come with it.
    m_warmer = new ConnectionWarmer(browserPage()->profile(),
                                    QUrl(articleBaseUrl + QStringLiteral("Special:BlankPage")),
                                    ConnectionWarmer::DefaultInterval, this);
    m_warmer->start();
}

ConnectionWarmer *BrowserView::connectionWarmer() const
{
    // Null until keepConnectionWarm() is called; a stopped warmer is still returned.
    return m_warmer;
}

void BrowserView::showEvent(QShowEvent *event)
{
    warmUp();
    QWebEngineView::showEvent(event);
}

void BrowserView::navigate(const QString &address)
{
    const QUrl url(address);
    browserPage()->load(url);
    // The view's own requests keep its connections to the host from now on.
    if (m_warmer && OriginRequestFilter::sameOrigin(url, m_warmer->page()))
        m_warmer->stop();
}

void BrowserView::goBack()
{
    browserPage()->triggerAction(QWebEnginePage::Back);
}

void BrowserView::goForward()
{
    browserPage()->triggerAction(QWebEnginePage::Forward);
}
