#pragma once

#include <QWebEngineView>

class BrowserPage;
class ConnectionWarmer;

// The game's web view. Cheap to make: the engine's profile and page come only
// with warmUp(), at the latest when the view is first shown, that is when the
// game window opens. So nothing of the engine is set up in the lobby phase,
// and the first article after the start still loads fast.
class BrowserView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit BrowserView(QWidget *parent = nullptr);

    // Makes the profile and the page; loads nothing, so reports no navigation.
    // Runs once; showing the view and the calls below warm up first themselves.
    void warmUp();
    bool isWarm() const;
    BrowserPage *browserPage();

    // Keeps a connection to the encyclopedia open until the view itself is
    // sent there, loading its blank page out of sight now and every so often
    // (ConnectionWarmer). The view loads nothing for it.
    void keepConnectionWarm(const QString &articleBaseUrl);
    ConnectionWarmer *connectionWarmer() const;

    void navigate(const QString &address);
    void goBack();
    void goForward();

protected:
    // The engine's view would make a page of its own when shown.
    void showEvent(QShowEvent *event) override;

signals:
    // Every completed navigation of the page or of a frame in it, once each,
    // with the final address (BrowserPage::navigationCompleted).
    void navigationCompleted(const QString &url);
    // The canonical address of every document of the top frame that names
    // one, once each (BrowserPage::pageIdentified).
    void pageIdentified(const QString &address, const QString &canonicalUrl);

private:
    BrowserPage *m_page = nullptr;
    ConnectionWarmer *m_warmer = nullptr;
};
