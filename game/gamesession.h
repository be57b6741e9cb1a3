#pragma once

#include "client/gamechoice.h"
#include "encyclopedia/linksource.h"
#include "encyclopedia/wikiqueries.h"
#include "race/eveningscore.h"
#include "race/race.h"
#include "race/racehistory.h"
#include "race/raceresults.h"
#include "race/standingsmodel.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>

#include <memory>
#include <optional>

struct ChannelArrival;
struct GameSettings;
class QTimer;
class TVortex;
class WikiApi;

// One game, from the lobby's hand-over to the race's review: what this
// player says in the game's channels and hears there, the start, the target's
// names, the race and its end. It holds no widget: the game window shows what
// it says and passes on what the player and the IRC client do.
class GameSession : public QObject
{
    Q_OBJECT

public:
    // Where the game stands. Each phase follows the one before; a game may
    // end without this player having raced.
    enum class Phase {
        HandOver,   // made, no game opened yet
        Connecting, // opened; not in the game channel yet
        Waiting,    // in the game channel, the race not begun for this player
        Racing,     // this player has set out
        Ended,      // somebody reached the target
        Reviewed,   // the encyclopedia has told the shortest route and the checks
    };

    GameSession(const GameSettings &settings, TVortex &client, QObject *parent = nullptr);
    ~GameSession() override;

    // Opens the game for this player: a host draws the start itself.
    void open(const GameChoice &game);

    Phase phase() const { return m_phase; }
    QString GameChannel() const { return m_gameChannel; }
    QString TargetArticle() const { return m_targetArticle; }
    // Where every player begins, in the encyclopedia's address form.
    QString StartArticle() const { return m_startArticle; }
    bool IsHost() const { return m_isHost; }
    // This player has set out in the race.
    bool Started() const;
    // The game is open to newcomers, and its host lists it in the lobbies.
    bool GameOpen() const;
    QString nick() const;
    const Race &race() const;
    // Where every player stands, kept up with the race.
    StandingsModel &standings() { return *m_standings; }
    const StandingsModel &standings() const { return *m_standings; }

    // What the player does.
    void ready();
    // A page that the player's view reached, as its address; says whether
    // it was announced and whether it won.
    Race::Step pageReached(const QString &url);
    void pageIdentified(const QString &canonicalUrl);
    // The window closes: the farewells are said and the race kept.
    void close();
    // A host's next race, once this one has ended: the target as typed is
    // looked up, and the game chosen told by nextGameChosen.
    void nextRace(const QString &typedTarget);
    // Whether this player follows the host into its next races: the next
    // game is then joined as soon as the host opens it.
    void setFollowHost(bool follow);
    // Joins the next game of this race's host, once it has advertised one:
    // told by nextGameChosen.
    void joinNextRace();

    // What the IRC client tells, passed on by the window.
    void motd(bool endOfMotd);
    void userJoined(const QString &nick, const QString &channel);
    void joined(const QString &channel, const ChannelArrival &arrival);
    void channelMessage(const QString &channel, const QString &content, const QString &nick);
    void userRenamed(const QString &oldNick, const QString &newNick);
    void renamed(const QString &nick);
    void connectionLost();
    void kicked(const QString &channel);

signals:
    // A line for the game's log.
    void logged(const QString &line);
    // A player's words for the log, which stand out from the game's lines.
    void chatHeard(const QString &line);
    // The player may now press "I'm Ready", or no longer.
    void readyOffered(bool offered);
    // The player sets out: the view goes to this address.
    void started(const QString &url);
    // The race is over: the view shows this page, drawn from these data.
    void ended(const QString &pageUrl, const QJsonObject &pageData);
    // The results page's data have grown (the review).
    void resultsChanged(const QJsonObject &pageData);
    // For a host whose race has ended: an article to race to next.
    void targetSuggested(const QString &title);
    // This race's host has opened its next game, which this player may
    // join.
    void nextRaceOffered(const GameChoice &game);
    // The next game is chosen and its target looked up: this window closes
    // and the game opens.
    void nextGameChosen(const GameChoice &game);
    // What went wrong in one of the session's own timers or answers, which
    // has stopped that handler there.
    void failed(const QString &message);

private:
    // Runs what a timer or an answer calls for; what it throws is told by
    // failed, never unwound into the event loop.
    template <typename Handler>
    void guard(Handler &&handler);
    // What the game says in its channels goes out while this copy is in its
    // game channel, and waits, in order, while it is not.
    void sayInGame(const QString &target, const QString &text);
    bool inGameChannel() const;
    void backInGameChannel(const ChannelArrival &arrival);
    void releaseOutbox();
    void receiveNavigate(const QString &nickname, const QString &address, qint64 claimedAt);
    QString leaderKey(const Race::Player *player) const;
    void verdictChanged(const QString &leaderBefore);
    void keepRace();
    void writeRace();
    QString hostNick() const;
    void updateScore();
    qint64 now() const;
    WikiApi &wiki();
    QString targetTitle() const;
    bool drawingStart() const;
    void drawStart(const QStringList &targetNames);
    void startDrawn(const QString &start, const QString &error);
    void learnTargetNames();
    void targetNamed(const WikiQueries::Names &names);
    void setOut();
    void startOnOthersWord();
    void ownWin();
    bool mayAdvertise() const;
    void advertise();
    void answerUpdate2();
    void endGame(const QString &pageUrl);
    void suggestTarget();
    void hostAdvertised(const QString &host, const QString &target, const QString &start);
    void reviewRace();
    void raceReviewed(const RaceResults::LinkReview &review);
    Race &race();
    // The race has been told something: the standings follow.
    void raceChanged();
    void log(const QString &line);

    const GameSettings &m_settings;
    TVortex &m_client;
    Phase m_phase = Phase::HandOver;
    QString m_gameChannel;
    QString m_targetArticle;
    QString m_startArticle;
    bool m_isHost = false;
    // A host's game channel is the one its players know, whatever nick the
    // server first gives this copy: it is advertised once the nick is back.
    bool m_keepsChannel = false;
    // A host's start has been drawn, or given up on.
    bool m_startSettled = false;
    // What a host's game channel was found to be on first joining it: one
    // of its own, or one of the network's, where no game belongs.
    enum class ChannelCheck { Unchecked, Ours, Others };
    ChannelCheck m_channelCheck = ChannelCheck::Unchecked;
    // The connection was lost; the next registration is a return to the
    // channels that the players are in.
    bool m_rejoining = false;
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
    QTimer *m_startDeadline;
    // A newcomer's start on the others' word that they have started.
    QTimer *m_joinStart;
    // The target as the encyclopedia names it, and the redirects to it,
    // once it has said so.
    QString m_targetTitle;
    std::optional<QStringList> m_targetRedirects;
    // The race held against the encyclopedia's links once it is over.
    std::unique_ptr<WikiLinkSource> m_links;
    Cancel m_cancelReview;
    std::optional<RaceResults::LinkReview> m_review;
    // When the race ended, for the results drawn since.
    qint64 m_endedAt = 0;
    // Made at its first event, when the target is known.
    std::unique_ptr<Race> m_race;
    StandingsModel *m_standings;
    // The standings' clocks move on each second.
    QTimer *m_standingsClock;
    QElapsedTimer m_sessionClock;
    // The races of the history, and the group's score over this evening's;
    // counted again as players join the race (by how many race).
    QList<RaceHistory::PastRace> m_evening;
    EveningScore::Score m_score;
    qsizetype m_scoredPlayers = -1;
    // The verdict is in, and the race is kept once the review is too.
    bool m_keepWhenReviewed = false;
    // The game that this race's host opened after it.
    std::optional<GameChoice> m_nextGame;
    bool m_followHost = false;
    // A host's next race, as the encyclopedia names its target.
    bool m_choosingNext = false;
    // When this player set out, or -1: a player who never did may still see
    // the race end.
    qint64 m_setOutAt = -1;
    // The race was over before this copy came: none of this player's.
    bool m_endedBeforeStart = false;
};
