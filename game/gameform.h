#pragma once

#include "encyclopedia/linksource.h"
#include "race/race.h"
#include "race/raceresults.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

struct ChannelArrival;
struct GameSettings;
class BrowserView;
class BrowserViewHost;
class ChatMemo;
class FindGuard;
class QAction;
class QFrame;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTimer;
class Race;
class TVortex;
class WikiApi;

// The game window: one race through the encyclopedia.
class TForm2 : public QWidget
{
    Q_OBJECT

public:
    TForm2(const GameSettings &settings, std::function<void()> restartApplication);
    ~TForm2() override;

    // Sets the window up for one game: the player's nick, the game's channel,
    // target and start (empty for a random article of each player's own),
    // and whether this player hosts it. A host draws the start itself. Called
    // once the window shows and its client has begun to connect; the client
    // registers with this nick.
    void openGame(const QString &nick, const QString &channel, const QString &target,
                  const QString &start, bool host);

    QString GameChannel;
    QString TargetArticle;
    // Where every player begins, in the encyclopedia's address form.
    QString StartArticle;
    bool IsHost = false;
    bool Started = false;
    bool GameOpen = false;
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
    void receiveNavigate(const QString &nickname, const QString &address, qint64 claimedAt);
    void Vortex1Kicked(const QString &channel);

    // What the game says in its channels goes out while this copy is in its
    // game channel, and waits, in order, while it is not.
    void sayInGame(const QString &target, const QString &text);
    bool inGameChannel() const;
    void backInGameChannel(const ChannelArrival &arrival);
    void releaseOutbox();
    QString leaderKey(const Race::Player *player) const;
    void verdictChanged(const QString &leaderBefore);
    void closeVerdict();
    qint64 now() const;
    WikiApi &wiki();
    void drawStart(const QStringList &targetNames);
    void startDrawn(const QString &start, const QString &error);
    void learnTargetNames();
    void ownWin();
    bool mayAdvertise() const;
    void advertise();
    void answerUpdate2();
    void buildControls();
    void buildTopPanel();
    void buildLogPanel();
    void buildSplitter();
    void buildCommands();
    void buildMenu();
    void makeBrowser();
    void log(const QString &line);
    void navigate(const QString &url);
    void endGame(const QString &pageUrl);
    void reviewRace();
    void raceReviewed(const RaceResults::LinkReview &review);
    Race &race();
    void keepRace(qint64 now);

    const GameSettings &m_settings;
    std::function<void()> m_restartApplication;
    // The connection was lost; the next registration is a return to the
    // channels that the players are in.
    bool m_rejoining = false;
    // A host's game channel has been looked at on first joining it, and
    // found to be a channel of the network's own, where no game belongs.
    bool m_channelChecked = false;
    bool m_channelTaken = false;
    // Answers to "update2" are spaced out: a flood of them gets one.
    QTimer *m_update2Answer;
    qint64 m_lastAdvertAt = -1;
    // In the game channel since this copy last joined it, and what waits to
    // be said (target and text) until it is; away after a lost connection.
    bool m_inGameChannel = false;
    QList<QPair<QString, QString>> m_outbox;
    bool m_wasAway = false;
    // When this copy first asked to join the game channel.
    qint64 m_joinedGameAt = -1;
    // Back after an outage, the moves made meanwhile wait a while for the
    // players not back yet (folded nicks), who would not hear them otherwise.
    QSet<QString> m_awaited;
    QTimer *m_awaitDeadline;
    // Nicks, folded, seen in the game channel: one who comes again is back.
    QSet<QString> m_seenInChannel;
    // This player's last announcement, and the one that won, told again to
    // whoever comes once the race is over.
    QString m_lastAnnouncement;
    QString m_winAnnouncement;
    // Who reached the target first may still change while announcements
    // that waited in the network's queues come in.
    QTimer *m_verdictGrace;
    // Newcomers already told that this player has started, folded.
    QSet<QString> m_toldStarted;
    // Made with the game: the encyclopedia's API, for the host's start and
    // the target's other names.
    WikiApi *m_wiki = nullptr;
    // A host's start is being drawn.
    bool m_drawingStart = false;
    QTimer *m_startDeadline;
    // A newcomer's start on the others' word that they have started.
    QTimer *m_joinStart;
    // The target as the encyclopedia names it, once it has said so.
    QString m_targetTitle;
    // The race held against the encyclopedia's links once it is over.
    std::unique_ptr<WikiLinkSource> m_links;
    Cancel m_cancelReview;
    bool m_reviewStarted = false;
    // The page that tells the race's end, once it has ended, and whether it
    // is yet to show.
    QString m_resultsPageUrl;
    bool m_backToResults = false;
    std::optional<RaceResults::LinkReview> m_review;
    qint64 m_endedAt = 0;

    QWidget *Panel2;
    QPushButton *Button4;
    QPushButton *Button3;
    QLabel *Label1;
    QLabel *Label2;
    QFrame *Bevel1;
    BrowserView *brws = nullptr;
    QSplitter *Splitter1;
    QWidget *Panel1;
    QWidget *Panel3;
    ChatMemo *Memo2;
    QMenuBar *MainMenu1 = nullptr;
    QAction *test1;
    QAction *test2;
    FindGuard *m_findGuard;
    // Made at its first event, when the lobby has set the target.
    std::unique_ptr<Race> m_race;
    QElapsedTimer m_raceClock;
    bool m_raceKept = false;
    // The race was over before this copy came: none of this player's.
    bool m_endedBeforeStart = false;
};
