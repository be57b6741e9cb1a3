#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// One race as this copy sees it: where every player went, from this player's
// own web view and from the others' messages, by the same rules that the game
// window follows (RaceRules). Times are milliseconds on a steady clock of the
// caller's; only their differences count.
class Race
{
public:
    enum class Outcome { Racing, Won, Left };

    struct Player
    {
        // Empty for this player, whose nick can change while it races.
        QString nick;
        bool self = false;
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

        int clicks() const;
        // From the first article to the win, to leaving, or to now.
        qint64 time(qint64 now) const;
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
    };

    // Nicks that nickKey makes equal are one player: the server compares
    // nicks by its own rules of letter case. Without it they must match
    // exactly.
    using NickKey = std::function<QString(const QString &nick)>;

    Race(const QString &articleBaseUrl, const QString &targetArticle, NickKey nickKey = {});

    // This player has started.
    void start();
    // A completed navigation of this player's web view.
    Step ownNavigation(const QString &address, qint64 at);
    // Another player's messages. A player that says it is ready, or that it
    // has already started, is in the race.
    void ready(const QString &nick);
    Step navigation(const QString &nick, const QString &address, qint64 at);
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

    QString targetTitle() const;
    // Every player seen, this one included once started: those who reached
    // the target first, in the order they reached it; then by clicks, fewest
    // first; players without a page yet last; otherwise in the order seen.
    QList<Player> standings() const;

private:
    Player &self();
    Player &peer(const QString &nick);
    QString keyOf(const QString &nick) const;
    void reach(Player &player, const QString &article, bool won, qint64 at);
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
};
