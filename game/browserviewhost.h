#pragma once

#include <QByteArray>
#include <QObject>

class BrowserView;

// The host of the game's web view: the settings the view's pages are shown
// with. Made for a view, it holds for every page the view sets up from then
// on, and for every frame in them; pages already shown stay as they are.
class BrowserViewHost : public QObject
{
    Q_OBJECT

public:
    // Attaches at once, with the engine's own behaviour until a setting changes.
    explicit BrowserViewHost(BrowserView *view);

    // A page's request for a context menu is answered by the host, which has
    // none to show.
    bool OwnContextMenu() const { return m_ownContextMenu; }
    void setOwnContextMenu(bool own);
    // A sunken border around the page area.
    bool BorderShown() const { return m_borderShown; }
    void setBorderShown(bool shown);
    bool ScrollBarsShown() const { return m_scrollBarsShown; }
    void setScrollBarsShown(bool shown);
    bool TextSelectable() const { return m_textSelectable; }
    void setTextSelectable(bool selectable);
    // 8-bit text, handed to every document unchanged.
    QByteArray HostStyleSheet() const { return m_hostStyleSheet; }
    void setHostStyleSheet(const QByteArray &sheet);
    // Ours, applied after the host style sheet.
    QByteArray SkinStyleSheet() const { return m_skinStyleSheet; }
    void setSkinStyleSheet(const QByteArray &sheet);

private:
    void apply();

    BrowserView *m_view;
    bool m_ownContextMenu = false;
    bool m_borderShown = false;
    bool m_scrollBarsShown = true;
    bool m_textSelectable = true;
    QByteArray m_hostStyleSheet;
    QByteArray m_skinStyleSheet;
};
