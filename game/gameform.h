#pragma once

#include "game/gamesession.h"

#include <QWidget>

#include <functional>

class QJsonObject;
struct ChannelArrival;
struct GameSettings;
class BrowserView;
class BrowserViewHost;
class ChatMemo;
class FindGuard;
class QAction;
class QCheckBox;
class QLineEdit;
class QFrame;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class TVortex;

// The game window: one race through the encyclopedia, a view over the game's
// session. Its handlers pass what the player and the IRC client do on to the
// session, and show what it says.
class TForm2 : public QWidget
{
    Q_OBJECT

public:
    // The window ends its game by starting the program afresh; a next game
    // chosen in it is kept for the fresh start first.
    TForm2(const GameSettings &settings, std::function<void()> restartApplication,
           std::function<void(const GameChoice &)> keepNextGame = {});
    ~TForm2() override;

    // Sets the window up for one game, once the window shows and its client
    // has begun to connect; the client registers with the game's nick.
    void openGame(const GameChoice &game);

    // The game: its channel, target, start, host and where it stands.
    const GameSession &session() const { return *m_session; }

    // The web view's host settings, made when this player starts.
    BrowserViewHost *BrowserHost = nullptr;

    TVortex *Vortex1;
    QPushButton *Button1;
    QPlainTextEdit *Memo1;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Vortex1MOTD(const QString &Line, bool EndOfMotd);
    void Vortex1AfterUserJoin(const QString &Nickname, const QString &Hostname,
                              const QString &Channel);
    void Vortex1ChannelMessage(const QString &Channelname, const QString &Content,
                               const QString &Nickname, const QString &Ident, const QString &Mask);
    void Vortex1NickInUse(const QString &Nickname);
    void Vortex1ConnectionLost(const QString &Reason);
    void Vortex1ServerError(const QString &ErrorString);
    void Vortex1AfterJoined(const QString &Channel, const ChannelArrival &Arrival);
    void Vortex1AfterUserNick(const QString &OldNick, const QString &NewNick);
    void Vortex1NickChanged(const QString &Nickname);
    void Vortex1Kicked(const QString &channel);
    void Button1Click();
    void Button3Click();
    void Button4Click();
    void Memo2KeyPress();
    void Memo2Click();
    void FormShow();
    void FormClose();
    void FormKeyDown(const QKeyEvent &key);
    void WMHotKey();
    void test1Click();
    void brwsNavigateComplete2(const QString &url);
    void brwsPageIdentified(const QString &url, const QString &canonicalUrl);

    // What the session says.
    void setOut(const QString &url);
    void showResults(const QString &pageUrl, const QJsonObject &pageData);
    void updateResults(const QJsonObject &pageData);
    void offerNextRace(const GameChoice &game);
    void suggestTarget(const QString &title);
    void NextRaceClick();
    void JoinNextClick();
    void leaveFor(const GameChoice &game);
    void showWhoIsHere();
    void logChat(const QString &line);

    void buildControls();
    void buildTopPanel();
    void buildLogPanel();
    void buildSplitter();
    void buildPagePanel();
    void buildNextPanel();
    void buildCommands();
    void buildMenu();
    void makeBrowser();
    void log(const QString &line);
    void navigate(const QString &url);

    const GameSettings &m_settings;
    std::function<void()> m_restartApplication;
    std::function<void(const GameChoice &)> m_keepNextGame;
    GameSession *m_session;
    // The page that tells the race's end, once it has ended, and whether it
    // is yet to show.
    QString m_resultsPageUrl;
    bool m_backToResults = false;

    QWidget *Panel2;
    QPushButton *Button4;
    QPushButton *Button3;
    QLabel *Label1;
    QLabel *Label2;
    QFrame *Bevel1;
    BrowserView *brws = nullptr;
    QSplitter *Splitter1;
    // The page with the standings beside it; before the race the page's
    // place tells the target and who is here.
    QSplitter *m_pagePanel;
    QStackedWidget *m_pageStack;
    QWidget *m_waitingPanel;
    QLabel *m_waitingTarget;
    QLabel *m_whoIsHere;
    QTableView *m_standingsView;
    // Beneath the buttons: the way to the next race, for the host once the
    // race has ended, and for the players once their host has opened it.
    QWidget *NextPanel;
    QCheckBox *FollowHost;
    QPushButton *JoinNext;
    QLabel *NextTarget;
    QLabel *NextLabel;
    QLineEdit *NextTargetEdit;
    QPushButton *NextRace;
    // The host has typed a target of its own: no suggestion replaces it.
    bool m_targetTyped = false;
    QWidget *Panel1;
    QWidget *Panel3;
    ChatMemo *Memo2;
    QMenuBar *MainMenu1 = nullptr;
    QAction *test1;
    QAction *test2;
    FindGuard *m_findGuard;
};
