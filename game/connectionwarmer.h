#pragma once

#include <QObject>
#include <QUrl>

#include <chrono>

class QTimer;
class QWebEnginePage;
class QWebEngineProfile;

// Keeps a connection to a web host open while nothing is shown from it: a
// page of that host is loaded out of sight, with no scripts and no pictures,
// in a page of the profile that the view will use, and loaded again every so
// often, before idle connections are closed. The view's first requests to the
// host then need no name look-up and no handshakes, and find the host's
// style sheets at hand. Nothing leaves that page: it reports nothing, shows
// nothing, and goes to no other origin.
class ConnectionWarmer : public QObject
{
    Q_OBJECT

public:
    // The engine keeps an idle connection for minutes; servers often close
    // theirs sooner (nginx after 75 seconds by default).
    static constexpr std::chrono::seconds DefaultInterval{30};

    // Loads nothing before start().
    ConnectionWarmer(QWebEngineProfile *profile, const QUrl &page,
                     std::chrono::milliseconds interval = DefaultInterval,
                     QObject *parent = nullptr);

    QUrl page() const;
    bool isWarming() const;
    // Loads the page now and again at every interval; a page that is not on
    // the web (http or https) is never loaded.
    void start();
    // Stops, and lets go of the hidden page.
    void stop();

private:
    void load();

    QWebEngineProfile *m_profile;
    const QUrl m_page;
    QTimer *m_timer;
    QWebEnginePage *m_hiddenPage = nullptr;
};
