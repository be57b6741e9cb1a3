#include "game/browserviewhost.h"

#include "game/browserpage.h"
#include "game/browserview.h"

#include <QWebEngineSettings>

namespace {

// The engine draws no border of its own around a page; a shown border is the
// sunken one the page area would have in a classic browser control.
const QByteArray BorderRule = "html { border: 2px inset; }\n";
const QByteArray UnselectableRule = "* { user-select: none !important; }\n";

} // namespace

BrowserViewHost::BrowserViewHost(BrowserView *view)
    : QObject(view)
    , m_view(view)
{
    apply();
}

void BrowserViewHost::setOwnContextMenu(bool own)
{
    m_ownContextMenu = own;
    apply();
}

void BrowserViewHost::setBorderShown(bool shown)
{
    m_borderShown = shown;
    apply();
}

void BrowserViewHost::setScrollBarsShown(bool shown)
{
    m_scrollBarsShown = shown;
    apply();
}

void BrowserViewHost::setTextSelectable(bool selectable)
{
    m_textSelectable = selectable;
    apply();
}

void BrowserViewHost::setHostStyleSheet(const QByteArray &sheet)
{
    m_hostStyleSheet = sheet;
    apply();
}

void BrowserViewHost::setSkinStyleSheet(const QByteArray &sheet)
{
    m_skinStyleSheet = sheet;
    apply();
}

void BrowserViewHost::apply()
{
    m_view->setContextMenuPolicy(m_ownContextMenu ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    BrowserPage *page = m_view->browserPage();
    page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, m_scrollBarsShown);

    QByteArray ours = m_skinStyleSheet;
    if (m_borderShown)
        ours += BorderRule;
    if (!m_textSelectable)
        ours += UnselectableRule;
    // The host style sheet goes in a <style> element of its own, exactly as
    // given, even when empty; the 8-bit text is Latin-1.
    page->setDocumentStyleSheets(
        {QString::fromLatin1(m_hostStyleSheet), QString::fromLatin1(ours)});
}
