/*
 * Keeps each player's path through one race and works out the order of the finishers. Own pages
 * come in through ownNavigation() and those of others through navigation(); both pass to reach(),
 * which extends the path and calls win() at the target. Players live in one list, while m_peers
 * and m_self hold indexes into it, so removing an entry means correcting both. Until
 * closeVerdict() each win ranks the finishers anew; after it a win is numbered behind those
 * before.
 */
#include "race/race.h"

#include "race/racerules.h"

#include <algorithm>
#include <climits>

int Race::Player::clicks() const
{
    // The first article is no click, so four pages make 3 clicks and an empty path makes 0, not
    // -1. A player whose only page heard is the target gets 1.
    return std::max(cameLate ? 1 : 0, int(path.size()) - 1);
}

qint64 Race::Player::time(qint64 now) const
{
    if (firstArticleAt < 0)
        return 0;
    // A player still racing is measured up to now. The result is held at 0 or above in case the
    // end lies before the first article.
    return std::max<qint64>(0, (endedAt >= 0 ? endedAt : now) - firstArticleAt);
}

void Race::Player::comeBack()
{
    // A win is left alone: only a player who left goes back to racing, and the end time is cleared
    // so that the clock runs on.
    if (outcome == Outcome::Left) {
        outcome = Outcome::Racing;
        endedAt = -1;
    }
}

Race::Race(const QString &articleBaseUrl, const QString &targetArticle, NickKey nickKey)
    : m_articleBaseUrl(articleBaseUrl)
    , m_targetArticle(targetArticle)
    , m_targetNames{RaceRules::titleKey(targetArticle)}
    , m_nickKey(std::move(nickKey))
{}

void Race::selfJoined()
{
    self();
}

void Race::joined(const QString &nick)
{
    Player &player = peer(nick);
    // Back in the channel after leaving it before the race: joined again.
    if (!player.inRace)
        player.comeBack();
}

void Race::start(qint64 at)
{
    self().inRace = true;
    // The earliest known moment stays: if ready() noted 5000 and this start is at 4000, the race
    // started at 4000.
    if (at >= 0 && (m_startedAt < 0 || at < m_startedAt))
        m_startedAt = at;
}

Race::Step Race::ownNavigation(const QString &address, qint64 at)
{
    Step step;
    step.article = RaceRules::announcedArticle(address, m_articleBaseUrl);
    step.announced = RaceRules::isAnnounced(address, m_articleBaseUrl);
    const bool target = RaceRules::isOwnWin(address, m_articleBaseUrl, m_targetArticle)
                        || (step.announced && isTargetName(step.article));
    // A win the others cannot see (the base in another letter case) still
    // ends this player's path at the target.
    if (step.announced || target) {
        Player &player = self();
        // Decided before reach(), which changes the outcome. The claim is set first as well, since
        // win() takes this player's target time from it.
        step.won = target && player.outcome != Outcome::Won;
        player.lastClaim = at;
        reach(player, step.announced ? step.article : m_targetArticle, target, at);
    }
    return step;
}

void Race::ready(const QString &nick, qint64 at)
{
    if (at >= 0 && m_startedAt < 0)
        m_startedAt = at;
    // Saying ready creates the player if the nick is new, and brings back one who had left.
    Player &player = peer(nick);
    player.inRace = true;
    player.comeBack();
}

Race::Step Race::navigation(const QString &nick, const QString &address, qint64 at,
                            qint64 claimedAt)
{
    Step step;
    step.article = RaceRules::announcedArticle(address, m_articleBaseUrl);
    step.announced = RaceRules::isAnnounced(address, m_articleBaseUrl);
    const bool target = RaceRules::isAnnouncedWin(step.article, m_targetArticle)
                        || (step.announced && isTargetName(step.article));
    // Only what a copy of the game announces is a page; a chat line that
    // happens to begin with the word is not, unless the rules take it for a
    // win.
    if (step.announced || target) {
        Player &player = peer(nick);
        step.won = target && player.outcome != Outcome::Won;
        step.wonAgain = target && player.outcome == Outcome::Won;
        if (player.outcome != Outcome::Won) {
            // Must be read while the path is still without this page. A first page that is not the
            // target leaves this false.
            player.cameLate = player.path.isEmpty() && target;
            // Before a first page heard after an outage in the race,
            // whatever came earlier went unseen too.
            const qint64 since = player.path.isEmpty() ? m_startedAt : player.lastHeardAt;
            // An outage belongs to this step when it began between the last page heard and this
            // one. With three pages, the last heard at 5000, an outage from 6000 to 9000 and a new
            // page at 9500, the step is 2: from path[2] to the page that reach() is about to
            // append as path[3].
            for (const Outage &outage : std::as_const(m_outages))
                if (since >= 0 && outage.from >= since && outage.from <= at)
                    player.unseen.append({int(player.path.size()) - 1, outage});
            // The clock hears this claim before believable() is asked, which refuses while no gap
            // is known.
            if (claimedAt >= 0)
                player.clock.heard(claimedAt, at);
            // Saved before lastClaim is overwritten; otherwise the claim would be compared with
            // itself and could never be found too early. A line without a claim resets lastClaim
            // to -1, so the next claim has no predecessor to be checked against.
            const qint64 previousClaim = player.lastClaim;
            player.lastHeardAt = at;
            player.lastClaim = claimedAt >= 0 ? claimedAt : -1;
            if (target) {
                const bool believed =
                    claimedAt >= 0
                    && player.clock.believable(claimedAt, at, previousClaim, m_startedAt);
                // Set before reach(), because win() keeps a target time that is already there. A
                // believed claim of 50000 heard at 53000 ranks the player by 50000, while endedAt
                // becomes 53000.
                player.targetAt = believed ? claimedAt : at;
            }
        }
        reach(player, step.article, target, at);
    }
    return step;
}

void Race::connectionLost(qint64 at)
{
    // A second loss before the connection is back keeps the first moment, so the outage covers the
    // whole absence.
    if (m_lostAt < 0)
        m_lostAt = at;
}

void Race::connectionBack(qint64 at)
{
    // Without a loss noted before, there is no outage to record.
    if (m_lostAt < 0)
        return;
    m_outages.append({m_lostAt, at});
    m_lostAt = -1;
}

void Race::closeVerdict()
{
    m_verdictClosed = true;
}

const Race::Player *Race::leader() const
{
    // While the verdict is open this can change from one call to the next, as a later message may
    // move another player to the front.
    for (const Player &player : m_players)
        if (player.finish == 1)
            return &player;
    return nullptr;
}

const Race::Player *Race::find(const QString &nick) const
{
    // This player is not in m_peers and is never found here. The pointer leads into m_players, so
    // it should not be kept across calls that add or merge players.
    const auto found = m_peers.constFind(keyOf(nick));
    return found == m_peers.constEnd() ? nullptr : &m_players.at(*found);
}

qint64 Race::origin() const
{
    // This player's own first article is preferred even when another player's came earlier. The
    // result is -1 while nobody has reached a page.
    if (m_self >= 0 && m_players.at(m_self).firstArticleAt >= 0)
        return m_players.at(m_self).firstArticleAt;
    qint64 first = -1;
    for (const Player &player : m_players)
        if (player.firstArticleAt >= 0 && (first < 0 || player.firstArticleAt < first))
            first = player.firstArticleAt;
    return first;
}

void Race::exit(const QString &nick, qint64 at)
{
    const auto found = m_peers.constFind(keyOf(nick));
    if (found == m_peers.constEnd())
        return;
    Player &player = m_players[*found];
    // A win stands when the winner leaves, and a second exit does not move the end time.
    if (player.outcome != Outcome::Racing)
        return;
    player.outcome = Outcome::Left;
    player.endedAt = at;
}

void Race::addTargetNames(const QStringList &titles)
{
    // Pages reached earlier are not looked at again; the names count for the checks made from now
    // on.
    for (const QString &title : titles)
        m_targetNames.insert(RaceRules::titleKey(title));
}

Race::Step Race::ownPageIdentified(const QString &canonicalAddress, qint64 at)
{
    Step step;
    step.article = RaceRules::announcedArticle(canonicalAddress, m_articleBaseUrl);
    Player &player = self();
    if (player.outcome == Outcome::Won || player.path.isEmpty()
        || !RaceRules::isAnnounced(canonicalAddress, m_articleBaseUrl)
        || !(RaceRules::isOwnWin(canonicalAddress, m_articleBaseUrl, m_targetArticle)
             || isTargetName(step.article)))
        return step;
    // The page is the last one reached, under the address it was reached by,
    // and when it was reached.
    step.won = true;
    // The win dates from when the page was reached, not from when its canonical address became
    // known: reached at 40000 and identified at 40800, it counts as 40000. No page is appended,
    // since the path already ends with this one.
    win(player, player.lastClaim >= 0 ? player.lastClaim : at);
    return step;
}

bool Race::isTargetName(const QString &article) const
{
    return m_targetNames.contains(RaceRules::titleKey(article));
}

QString Race::targetTitle() const
{
    return RaceRules::readableTitle(m_targetArticle);
}

QList<Race::Player> Race::standings() const
{
    QList<Player> players;
    for (const Player &player : m_players)
        if (player.inRace)
            players.append(player);
    // Finishers are rank 0, players with pages 1, those without any 2. Finish numbers then order
    // the first group and clicks the second, and the stable sort leaves ties in the order seen.
    const auto rank = [](const Player &p) { return p.finish > 0 ? 0 : p.path.isEmpty() ? 2 : 1; };
    std::stable_sort(players.begin(), players.end(), [&rank](const Player &a, const Player &b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        if (a.finish != b.finish)
            return a.finish < b.finish;
        return a.clicks() < b.clicks();
    });
    return players;
}

Race::Player &Race::self()
{
    if (m_self < 0) {
        // The index is taken before add() appends, so it is that of the new entry. An index stays
        // valid when the list grows, where a pointer might not.
        m_self = m_players.size();
        Player player;
        player.self = true;
        add(player);
    }
    return m_players[m_self];
}

void Race::rename(const QString &oldNick, const QString &newNick)
{
    const QString oldKey = keyOf(oldNick);
    const QString newKey = keyOf(newNick);
    const auto found = m_peers.constFind(oldKey);
    if (found == m_peers.constEnd())
        return;
    const qsizetype moving = *found;
    // The old key goes first, so a change that leaves the key the same, such as letter case under
    // a folding nickKey, finds no other player and is a plain rename.
    m_peers.remove(oldKey);
    const auto existing = m_peers.constFind(newKey);
    if (existing == m_peers.constEnd() || *existing == moving) {
        m_players[moving].nick = newNick;
        m_peers.insert(newKey, moving);
        return;
    }
    // The player who had the nick first goes on with the pages reached
    // under the other.
    qsizetype keptAt = *existing;
    // Taking an entry out moves those behind it down by one: with moving 1 and keptAt 3, the kept
    // player is at 2 afterwards.
    const Player gone = m_players.takeAt(moving);
    if (keptAt > moving)
        --keptAt;
    Player &kept = m_players[keptAt];
    if (kept.path.isEmpty()) {
        kept.firstArticleAt = gone.firstArticleAt;
        kept.cameLate = gone.cameLate;
    }
    // The steps are shifted by the length of the kept path, so this has to happen before the paths
    // are joined. With 4 kept pages, step 1 becomes 5, and step -1 becomes 3, the seam between the
    // two paths.
    for (Unseen unseen : gone.unseen) {
        unseen.step += int(kept.path.size());
        kept.unseen.append(unseen);
    }
    kept.path += gone.path;
    // A nick only seen in the channel tells nothing of how the race went.
    const bool keptInRace = kept.inRace;
    kept.inRace = kept.inRace || gone.inRace;
    // A win under either nick survives the merge. Otherwise the other entry's state is taken if
    // the kept one was not in the race, or had left while the other was still racing.
    if (gone.outcome == Outcome::Won && kept.outcome != Outcome::Won) {
        kept.outcome = Outcome::Won;
        kept.endedAt = gone.endedAt;
        kept.finish = gone.finish;
    } else if (gone.inRace
               && (!keptInRace
                   || (gone.outcome == Outcome::Racing && kept.outcome == Outcome::Left))) {
        kept.outcome = gone.outcome;
        kept.endedAt = gone.endedAt;
    }
    // The remaining indexes still count the removed entry; left uncorrected, they would lead to
    // the wrong player.
    for (qsizetype &index : m_peers) {
        if (index > moving)
            --index;
    }
    if (m_self > moving)
        --m_self;
}

QString Race::keyOf(const QString &nick) const
{
    return m_nickKey ? m_nickKey(nick) : nick;
}

Race::Player &Race::peer(const QString &nick)
{
    const QString key = keyOf(nick);
    auto found = m_peers.constFind(key);
    if (found == m_peers.constEnd()) {
        found = m_peers.insert(key, m_players.size());
        Player player;
        player.nick = nick;
        add(player);
    }
    return m_players[*found];
}

void Race::add(Player player)
{
    // Ids are counted apart from list positions, which shift when two players are merged.
    player.id = m_nextId++;
    m_players.append(player);
}

void Race::reach(Player &player, const QString &article, bool won, qint64 at)
{
    // The path ends at the target; whatever comes after is no part of it.
    if (player.outcome == Outcome::Won)
        return;
    // A page from a player who had left shows them back in the game, so the outcome returns to
    // racing before the page is added.
    player.comeBack();
    player.inRace = true;
    if (player.path.isEmpty())
        player.firstArticleAt = at;
    player.path.append(RaceRules::readableTitle(article));
    if (won)
        win(player, at);
}

void Race::win(Player &player, qint64 at)
{
    player.outcome = Outcome::Won;
    player.endedAt = at;
    if (player.self)
        player.targetAt = player.lastClaim >= 0 ? player.lastClaim : at;
    else if (player.targetAt < 0)
        player.targetAt = at;
    // Counted before it is used as a number: with two finishers and the verdict closed, the next
    // gets 3 whatever moment it claims.
    ++m_finishes;
    if (m_verdictClosed)
        player.finish = m_finishes;
    else
        rankFinishers();
}

// While the verdict is open, the finishers go by when they reached the
// target; those of equal moments by the order they were heard.
void Race::rankFinishers()
{
    QList<Player *> finishers;
    for (Player &player : m_players)
        if (player.outcome == Outcome::Won)
            finishers.append(&player);
    // Someone who has just won still has finish 0 and is put behind others of the same moment. If
    // the first finisher is at 5000, a newcomer at 5000 becomes second, but one at 4800 becomes
    // first and the other moves to second.
    std::stable_sort(finishers.begin(), finishers.end(), [](const Player *a, const Player *b) {
        if (a->targetAt != b->targetAt)
            return a->targetAt < b->targetAt;
        const int aHeard = a->finish > 0 ? a->finish : INT_MAX;
        const int bHeard = b->finish > 0 ? b->finish : INT_MAX;
        return aHeard < bHeard;
    });
    int finish = 0;
    for (Player *player : finishers)
        player->finish = ++finish;
}
