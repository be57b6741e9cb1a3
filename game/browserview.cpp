#include "browserview.h"

#include "browserpage.h"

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

void BrowserView::showEvent(QShowEvent *event)
{
    warmUp();
    QWebEngineView::showEvent(event);
}

void BrowserView::navigate(const QString &address)
{
    browserPage()->load(QUrl(address));
}

void BrowserView::goBack()
{
    browserPage()->triggerAction(QWebEnginePage::Back);
}

void BrowserView::goForward()
{
    browserPage()->triggerAction(QWebEnginePage::Forward);
}
