#pragma once

#include "race/claimclock.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// One race as this copy sees it: where every player went, from this player's
// own web view and from the others' messages, by the same rules that the game
// window follows (RaceRules). Times are milliseconds on a steady clock of the
// caller's, milliseconds since the epoch wherever players' announcements say
// when they reached a page.
class Race
{
public:
    enum class Outcome { Racing, Won, Left };

    // A time that this copy was away from the game's channel, and heard
    // nothing of it.
    struct Outage
    {
        qint64 from = 0;
        qint64 to = 0;
    };
    // A step of another player that this copy did not see: from path[step]
    // to path[step + 1], heard on either side of an outage (step -1: before
    // the first page heard). Other pages may lie between.
    struct Unseen
    {
        int step = 0;
        Outage outage;
    };

    struct Player
    {
        // Empty for this player, whose nick can change while it races.
        QString nick;
        bool self = false;
        // Given once, when the race first hears of the player, and kept
        // across renames: a view keeps its rows by it.
        int id = 0;
        // The player said it was ready, has started, or a page of theirs was
        // heard. One only seen in the game's channel is not in the race yet.
        bool inRace = false;
        // Every page reached, readable titles, the first article first; a
        // page reached again (Back, Forward) is in it again.
        QStringList path;
        qint64 firstArticleAt = -1;
        // The win, or leaving the game.
        qint64 endedAt = -1;
        Outcome outcome = Outcome::Racing;
        // 1 for the first player to reach the target, 2 for the next, and so
        // on; 0 for one that has not reached it.
        int finish = 0;
        // Parts of the path that this copy was away for: clicks() is then
        // only the least number the player made.
        QList<Unseen> unseen;
        // The first page this copy heard of them was the target: it came
        // after they had set out, and saw nothing of their way there.
        bool cameLate = false;
        // When the target was reached, as the verdict takes it: the moment
        // that the player's announcement says, where it can be believed, or
        // else when it was heard.
        qint64 targetAt = -1;
        // What this copy heard of another player: when their last page came,
        // the moment it claimed, and how far their clock is from ours.
        qint64 lastHeardAt = -1;
        qint64 lastClaim = -1;
        ClaimClock clock;

        // At least one for a player who reached the target unseen.
        int clicks() const;
        bool clicksAtLeast() const { return !unseen.isEmpty() || cameLate; }
        // From the first article to the win, to leaving, or to now.
        qint64 time(qint64 now) const;
        // A player who had left is back in the game.
        void comeBack();
    };

    // What one completed navigation means.
    struct Step
    {
        // The article as the other players read it from the announcement.
        QString article;
        bool announced = false;
        // The player reached the target with this step, and not before: the
        // target's page under another address once won (the encyclopedia
        // rewriting a redirect's) is no second win.
        bool won = false;
        // The player had already won, and announced the target again.
        bool wonAgain = false;
    };

    // Nicks that nickKey makes equal are one player: the server compares
    // nicks by its own rules of letter case. Without it they must match
    // exactly.
    using NickKey = std::function<QString(const QString &nick)>;

    Race(const QString &articleBaseUrl, const QString &targetArticle, NickKey nickKey = {});

    // This player, and another by nick, are in the game's channel: they are
    // players of the game before they are in the race.
    void selfJoined();
    void joined(const QString &nick);
    // This player has started.
    void start(qint64 at = -1);
    // A completed navigation of this player's web view.
    Step ownNavigation(const QString &address, qint64 at);
    // Another player's messages. A player that says it is ready, or that it
    // has already started, is in the race. An announcement may say when the
    // page was reached on the player's clock (claimedAt, -1 when it does not).
    void ready(const QString &nick, qint64 at = -1);
    Step navigation(const QString &nick, const QString &address, qint64 at, qint64 claimedAt = -1);
    void exit(const QString &nick, qint64 at);
    // A player now goes by another nick. When that nick had raced as well
    // (the same player, back after a lost connection), the two are one.
    void rename(const QString &oldNick, const QString &newNick);

    // Other titles of the target's page, as the encyclopedia gives them (its
    // own title, the redirects to it): a page reached under any of them is
    // the target.
    void addTargetNames(const QStringList &titles);
    // The address that this player's page names as its own (its canonical
    // link): a page reached through a redirect to the target, or under
    // another letter case, wins when its canonical address does.
    Step ownPageIdentified(const QString &canonicalAddress, qint64 at);

    // This copy lost its connection, and was back in the game's channel: a
    // step of another player heard on either side of it is not seen.
    void connectionLost(qint64 at);
    void connectionBack(qint64 at);
    QList<Outage> outages() const { return m_outages; }

    // Who reached the target first is decided by when each player says they
    // got there, while the verdict is open; after it closes, a later win
    // comes after those already decided.
    void closeVerdict();
    bool isOver() const { return m_finishes > 0; }
    bool verdictClosed() const { return m_verdictClosed; }
    // The player who reached the target first; nullptr when nobody has.
    const Player *leader() const;
    // Another player, by nick, one only seen in the channel too (inRace
    // tells); nullptr when this copy has heard nothing of them.
    const Player *find(const QString &nick) const;
    // Where the race's clock starts: this player's first article, or the
    // first that any player reached.
    qint64 origin() const;

    QString targetTitle() const;
    // Every player heard of, those only seen in the game's channel too, in
    // the order first heard of.
    const QList<Player> &players() const { return m_players; }
    // Every player in the race, this one included once started: those who
    // reached the target first, in the order they reached it; then by
    // clicks, fewest first; players without a page yet last; otherwise in
    // the order seen.
    QList<Player> standings() const;

private:
    Player &self();
    Player &peer(const QString &nick);
    void add(Player player);
    QString keyOf(const QString &nick) const;
    void reach(Player &player, const QString &article, bool won, qint64 at);
    void win(Player &player, qint64 at);
    void rankFinishers();
    bool isTargetName(const QString &article) const;

    QString m_articleBaseUrl;
    QString m_targetArticle;
    // Title keys (RaceRules::titleKey) of the target's page.
    QSet<QString> m_targetNames;
    NickKey m_nickKey;
    QList<Player> m_players;
    QHash<QString, qsizetype> m_peers;
    qsizetype m_self = -1;
    int m_finishes = 0;
    int m_nextId = 0;
    bool m_verdictClosed = false;
    QList<Outage> m_outages;
    qint64 m_lostAt = -1;
    // When this copy first knew the race under way: its own start, or the
    // first player who said they were ready.
    qint64 m_startedAt = -1;
};
