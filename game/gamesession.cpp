#include "game/gamesession.h"

#include "encyclopedia/startdraw.h"
#include "encyclopedia/targetlookup.h"
#include "encyclopedia/targetsuggestion.h"
#include "encyclopedia/wikiapi.h"
#include "encyclopedia/wikiqueries.h"
#include "game/announcement.h"
#include "game/gamelog.h"
#include "game/racereview.h"
#include "messaging/channelmessages.h"
#include "messaging/vortex.h"
#include "race/racehistory.h"
#include "race/racerules.h"
#include "settings/gamesettings.h"
#include "ui/connectionlog.h"
#include "ui/handlerguard.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

using namespace ChannelMessages;

namespace {

// However many lobbies ask, a host advertises its game once in this long.
constexpr int AdvertSpacingMs = 5000;
// Far more people than a game holds: a channel of the network's own.
constexpr int ManyUsers = 20;
// Players wait for the start: past this the game goes without one, and each
// begins on a random article of the player's own.
constexpr int StartDrawMs = 5000;
// After the first win is heard, announcements of earlier arrivals still
// count this long: a line waits a second or so a line in the network's
// queue behind a fast clicker's others.
constexpr int VerdictGraceMs = 10000;
// Back after an outage, what this player did meanwhile waits this long at
// most for the others to be back too.
constexpr int AwaitReturnMs = 10000;
// A newcomer told that the others have started starts this much later, when
// nobody has said meanwhile that the race is over.
constexpr int JoinStartMs = 1000;

// A channel that somebody else runs: it has a topic (the game never sets
// one), it is registered with the network's services, or it is crowded.
bool isSomebodyElses(const ChannelArrival &arrival)
{
    return !arrival.topic.isEmpty() || arrival.registered || arrival.users > ManyUsers;
}

} // namespace

GameSession::GameSession(const GameSettings &settings, TVortex &client, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_client(client)
    , m_update2Answer(new QTimer(this))
    , m_awaitDeadline(new QTimer(this))
    , m_verdictGrace(new QTimer(this))
    , m_startDeadline(new QTimer(this))
    , m_joinStart(new QTimer(this))
    , m_standings(new StandingsModel(this))
    , m_standingsClock(new QTimer(this))
{
    const auto onTimeout = [this](QTimer *timer, void (GameSession::*handler)()) {
        connect(timer, &QTimer::timeout, this,
                [this, handler] { guard([&] { (this->*handler)(); }); });
    };
    m_update2Answer->setSingleShot(true);
    onTimeout(m_update2Answer, &GameSession::answerUpdate2);
    m_awaitDeadline->setSingleShot(true);
    m_awaitDeadline->setInterval(AwaitReturnMs);
    onTimeout(m_awaitDeadline, &GameSession::releaseOutbox);
    m_verdictGrace->setSingleShot(true);
    // A coarse timer may end the grace up to half a second early, and an
    // announcement heard then would no longer count.
    m_verdictGrace->setTimerType(Qt::PreciseTimer);
    m_verdictGrace->setInterval(VerdictGraceMs);
    onTimeout(m_verdictGrace, &GameSession::keepRace);
    m_joinStart->setSingleShot(true);
    m_joinStart->setInterval(JoinStartMs);
    onTimeout(m_joinStart, &GameSession::startOnOthersWord);
    m_startDeadline->setSingleShot(true);
    m_startDeadline->setInterval(StartDrawMs);
    connect(m_startDeadline, &QTimer::timeout, this, [this] {
        guard([this] {
            startDrawn({}, QStringLiteral("no answer in %1 seconds").arg(StartDrawMs / 1000));
        });
    });
    m_standingsClock->setInterval(1000);
    connect(m_standingsClock, &QTimer::timeout, this, [this] { m_standings->tick(now()); });
    m_sessionClock.start();
}

template <typename Handler>
void GameSession::guard(Handler &&handler)
{
    runGuardedWith([this](const QString &message) { emit failed(message); },
                   std::forward<Handler>(handler));
}

GameSession::~GameSession()
{
    if (m_cancelReview)
        m_cancelReview();
}

void GameSession::open(const GameChoice &game)
{
    m_phase = Phase::Connecting;
    m_gameChannel = game.channel;
    m_targetArticle = game.target;
    m_startArticle = game.start;
    m_isHost = game.host;
    m_keepsChannel = game.keepsChannel;
    m_startSettled = !game.host;
    m_client.IrcOptions.MyNick = game.nick;
    m_standings->setOwnNick(game.nick);
    m_standingsClock->start();
    // The evening so far: the races that this group played before this one.
    // A race that ended before the evening began never counts again.
    m_evening = RaceHistory::read(RaceHistory::filePath(m_settings.HistoryFile)).races;
    const QDateTime eveningBegan =
        QDateTime::currentDateTimeUtc().addSecs(-qint64(EveningScore::EveningHours) * 3600);
    m_evening.removeIf([&eveningBegan](const RaceHistory::PastRace &past) {
        return past.endedAt <= eveningBegan;
    });
    log(ConnectionLog::connecting(m_client.IrcOptions.ServerHost));
    if (!game.host) {
        emit readyOffered(true);
        log(GameLog::PressReady);
    }
    // A host advertises once its start is drawn, or the draw has taken too
    // long.
    if (game.host)
        m_startDeadline->start();
    learnTargetNames();
    m_followHost = game.followHost;
    if (game.setOut)
        ready();
}

void GameSession::setFollowHost(bool follow)
{
    m_followHost = follow;
}

void GameSession::joinNextRace()
{
    if (!m_nextGame)
        return;
    GameChoice next = *m_nextGame;
    next.followHost = m_followHost;
    emit nextGameChosen(next);
}

bool GameSession::Started() const
{
    return m_setOutAt >= 0;
}

bool GameSession::GameOpen() const
{
    return m_isHost && m_phase >= Phase::Connecting && m_phase <= Phase::Racing;
}

QString GameSession::nick() const
{
    return m_client.IrcOptions.MyNick;
}

const Race &GameSession::race() const
{
    return const_cast<GameSession *>(this)->race();
}

Race &GameSession::race()
{
    if (!m_race) {
        m_race =
            std::make_unique<Race>(m_settings.ArticleBaseUrl, m_targetArticle,
                                   [this](const QString &nick) { return m_client.FoldName(nick); });
        m_standings->setRace(m_race.get(), now());
    }
    return *m_race;
}

void GameSession::raceChanged()
{
    // The group is counted again only as it grows or shrinks: the race's
    // standings are a sorted copy, too dear for every announcement.
    const qsizetype racing =
        std::count_if(race().players().cbegin(), race().players().cend(),
                      [](const Race::Player &player) { return player.inRace; });
    if (racing != m_scoredPlayers) {
        m_scoredPlayers = racing;
        updateScore();
    }
    m_standings->update(now());
}

void GameSession::log(const QString &line)
{
    emit logged(line);
}

qint64 GameSession::now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

WikiApi &GameSession::wiki()
{
    if (!m_wiki)
        m_wiki = new WikiApi(WikiApi::apiUrlFor(m_settings.ArticleBaseUrl),
                             WikiApi::userAgentFor(m_settings.MakerWebAddress), this);
    return *m_wiki;
}

// The target as the encyclopedia names it, once it has said so; until then
// as the game was opened with it.
QString GameSession::targetTitle() const
{
    return m_targetTitle.isEmpty() ? RaceRules::readableTitle(m_targetArticle) : m_targetTitle;
}

// A host's start is drawn while it waits for its first player.
bool GameSession::drawingStart() const
{
    return m_isHost && !m_startSettled && m_phase <= Phase::Waiting;
}

void GameSession::drawStart(const QStringList &targetNames)
{
    if (!drawingStart())
        return;
    StartDraw::draw(wiki(), targetTitle(), targetNames,
                    [this](const QString &start, const QString &error) {
                        guard([&] { startDrawn(start, error); });
                    });
}

// The draw's answer, or its deadline: whichever comes first counts.
void GameSession::startDrawn(const QString &start, const QString &error)
{
    if (!drawingStart())
        return;
    m_startSettled = true;
    m_startDeadline->stop();
    if (!start.isEmpty())
        m_startArticle = RaceRules::addressTitle(start);
    else if (!error.isEmpty())
        log(GameLog::noStart(error));
    if (mayAdvertise())
        advertise();
}

// The target as the encyclopedia names it, and every redirect to it, in one
// question: a page reached under any of them is the target's. A host draws
// its start once it knows them, so that no start is a click from the target
// under another name.
void GameSession::learnTargetNames()
{
    const QString asked = RaceRules::readableTitle(m_targetArticle);
    WikiQueries::names(
        wiki(), {asked},
        [this, asked](const QHash<QString, WikiQueries::Names> &pages, const QString &) {
            guard([&] { targetNamed(pages.value(asked)); });
        });
}

void GameSession::targetNamed(const WikiQueries::Names &names)
{
    if (names.article.isEmpty()) {
        drawStart({});
        return;
    }
    m_targetTitle = names.article;
    m_targetRedirects = names.redirects;
    race().addTargetNames({m_targetTitle});
    race().addTargetNames(names.redirects);
    drawStart(names.redirects);
}

void GameSession::motd(bool endOfMotd)
{
    if (!endOfMotd)
        return;
    const bool rejoining = std::exchange(m_rejoining, false);
    // A host whose nick was refused advertises under the changed nick, and
    // joiners look for the game channel under that nick: follow it. Back
    // after a lost connection, the players are in the channel already, and
    // know this player by the nick it had: it is taken back once free.
    if (!rejoining) {
        m_joinedGameAt = now();
        if (m_isHost && !m_keepsChannel)
            m_gameChannel = QLatin1Char('#') + nick();
        // A host's next game is in the channel its players know, named by
        // the nick that the game before it gave up as it ended.
        if (m_keepsChannel)
            m_client.KeepNick(m_gameChannel.mid(1), true);
        else
            m_client.KeepNick(nick());
    }
    m_client.Join(LobbyChannel);
    // A host advertises once it has seen what the channel is like.
    m_client.Join(m_gameChannel);
    if (rejoining)
        log(ConnectionLog::ConnectedAgain);
    else if (m_isHost)
        log(GameLog::HostWaits);
}

void GameSession::ready()
{
    setOut();
}

// Nobody has said meanwhile that the race is over.
void GameSession::startOnOthersWord()
{
    if (!race().isOver())
        setOut();
}

// This player sets out, by its own press or on another's word.
void GameSession::setOut()
{
    if (Started())
        return;
    emit readyOffered(false);
    sayInGame(m_gameChannel, compose(Kind::Ready));
    log(GameLog::SetOut);
    // A host that has not drawn its start yet goes without one, as the
    // player who is ready already does.
    m_startSettled = true;
    m_startDeadline->stop();
    m_setOutAt = now();
    if (m_phase < Phase::Racing)
        m_phase = Phase::Racing;
    emit started(m_settings.ArticleBaseUrl
                 + (m_startArticle.isEmpty() ? QStringLiteral("Special:Random") : m_startArticle));
    race().start(m_setOutAt);
    raceChanged();
}

void GameSession::userJoined(const QString &nickname, const QString &channel)
{
    // Once the host has opened its next game under the same name, who comes
    // into the channel comes for that race.
    if (!m_client.SameName(channel, m_gameChannel) || m_nextGame)
        return;
    const QString folded = m_client.FoldName(nickname);
    if (m_awaited.remove(folded) && m_awaited.isEmpty())
        releaseOutbox();
    const Race::Player *known = race().find(nickname);
    if (known && !known->inRace)
        known = nullptr;
    // A player back after the race is over has nothing to tell.
    if (!known && !m_seenInChannel.contains(folded))
        log(GameLog::joined(nickname));
    else if (!race().isOver())
        log(GameLog::backInGame(nickname, known && !known->path.isEmpty()
                                              ? RaceRules::singleLine(known->path.last())
                                              : QString()));
    m_seenInChannel.insert(folded);
    race().joined(nickname);
    raceChanged();
    // One word to each newcomer: someone who joins again and again gets no
    // more, and one line tells all who came meanwhile. Once the race is over
    // nobody is started into it; the winner tells the newcomer that it won,
    // in the words that every copy reads as its win.
    // The host that closed this game and comes back under its name is
    // opening its next game there: the win of this one is not its news.
    const bool hostAgain = known && known->outcome == Race::Outcome::Left
                           && m_client.SameName(QLatin1Char('#') + nickname, m_gameChannel);
    if (m_toldStarted.contains(folded) || m_nextGame || hostAgain)
        return;
    if (race().isOver()) {
        if (!m_winAnnouncement.isEmpty()) {
            m_toldStarted.insert(folded);
            m_client.SayOnce(m_gameChannel, m_winAnnouncement);
        }
    } else if (Started()) {
        m_toldStarted.insert(folded);
        m_client.SayOnce(m_gameChannel, compose(Kind::AlreadyStarted));
    }
}

void GameSession::joined(const QString &channel, const ChannelArrival &arrival)
{
    if (!m_client.SameName(channel, m_gameChannel))
        return;
    if (m_phase == Phase::Connecting)
        m_phase = Phase::Waiting;
    race().selfJoined();
    for (const QString &present : arrival.nicks)
        if (!m_client.SameName(present, nick()))
            race().joined(present);
    backInGameChannel(arrival);
    raceChanged();
    if (!m_isHost)
        return;
    if (m_channelCheck == ChannelCheck::Unchecked) {
        m_channelCheck = isSomebodyElses(arrival) ? ChannelCheck::Others : ChannelCheck::Ours;
        if (m_channelCheck == ChannelCheck::Others) {
            log(GameLog::channelTaken(m_gameChannel));
            return;
        }
    }
    if (mayAdvertise())
        advertise();
}

void GameSession::userRenamed(const QString &oldNick, const QString &newNick)
{
    race().rename(oldNick, newNick);
    raceChanged();
    log(GameLog::renamed(oldNick, newNick));
}

// Back under the game channel's name, a host advertises its game again.
void GameSession::renamed(const QString &nickname)
{
    m_standings->setOwnNick(nickname);
    log(GameLog::youAreNow(nickname));
    if (mayAdvertise())
        advertise();
}

// A host advertises only under the name that its game channel carries (the
// joiners look for "#" and the advertising nick), and only in a channel of
// its own.
bool GameSession::mayAdvertise() const
{
    return GameOpen() && m_channelCheck == ChannelCheck::Ours && !drawingStart()
           && m_client.SameName(QLatin1Char('#') + nick(), m_gameChannel);
}

void GameSession::advertise()
{
    m_lastAdvertAt = m_sessionClock.elapsed();
    m_client.SayOnce(LobbyChannel, composeGame(m_targetArticle, m_startArticle));
}

void GameSession::answerUpdate2()
{
    if (!mayAdvertise() || m_update2Answer->isActive())
        return;
    const qint64 since = m_sessionClock.elapsed() - m_lastAdvertAt;
    if (m_lastAdvertAt < 0 || since >= AdvertSpacingMs)
        advertise();
    else
        m_update2Answer->start(int(AdvertSpacingMs - since));
}

void GameSession::channelMessage(const QString &channel, const QString &content,
                                 const QString &nickname)
{
    const Message message = parse(content);
    // Once the host has opened its next game under the same name, what is
    // said in the channel belongs to that race.
    if (m_client.SameName(channel, m_gameChannel) && !m_nextGame) {
        switch (message.kind) {
        case Kind::Navigate:
            receiveNavigate(nickname, message.word, message.reachedAt);
            break;
        case Kind::Ready:
            race().ready(nickname, now());
            log(GameLog::ready(nickname));
            if (m_isHost && !Started())
                setOut();
            break;
        case Kind::Exit:
            race().exit(nickname, now());
            log(GameLog::left(nickname));
            break;
        case Kind::AlreadyStarted:
            race().ready(nickname, now());
            // Older copies say so of a race that is over too: a moment's wait
            // lets the winner's word that it is over come first.
            if (!Started() && !race().isOver() && !m_joinStart->isActive())
                m_joinStart->start();
            break;
        default:
            emit chatHeard(GameLog::said(nickname, content));
        }
        raceChanged();
    }
    if (m_client.SameName(channel, LobbyChannel) && message.kind == Kind::Update2)
        answerUpdate2();
    if (m_client.SameName(channel, LobbyChannel) && message.kind == Kind::Game)
        hostAdvertised(nickname, message.word, message.start);
}

void GameSession::connectionLost()
{
    m_rejoining = true;
    m_inGameChannel = false;
    m_wasAway = true;
    m_awaited.clear();
    m_awaitDeadline->stop();
    race().connectionLost(now());
    raceChanged();
    // What was said and had not left yet goes before whatever was said since.
    QList<QPair<QString, QString>> unsent;
    for (const TVortex::Unsent &line : m_client.TakeNotSent())
        unsent.append({line.target, line.text});
    m_outbox = unsent + m_outbox;
    log(ConnectionLog::Lost);
}

void GameSession::kicked(const QString &channel)
{
    if (m_client.SameName(channel, m_gameChannel))
        m_inGameChannel = false;
}

bool GameSession::inGameChannel() const
{
    return m_inGameChannel && m_client.Registered();
}

void GameSession::sayInGame(const QString &target, const QString &text)
{
    if (inGameChannel())
        m_client.Say(target, text);
    else
        m_outbox.append({target, text});
}

// In the game channel: what waited goes out first. Back after a lost
// connection, it waits for the players who raced here before and are not
// back yet, for a while.
void GameSession::backInGameChannel(const ChannelArrival &arrival)
{
    if (!m_wasAway) {
        releaseOutbox();
        return;
    }
    race().connectionBack(now());
    m_awaited.clear();
    for (const Race::Player &player : race().standings())
        if (!player.self && player.outcome != Race::Outcome::Left)
            m_awaited.insert(m_client.FoldName(player.nick));
    for (const QString &nick : arrival.nicks)
        m_awaited.remove(m_client.FoldName(nick));
    if (m_awaited.isEmpty())
        releaseOutbox();
    else
        m_awaitDeadline->start();
}

void GameSession::releaseOutbox()
{
    m_awaitDeadline->stop();
    m_awaited.clear();
    m_inGameChannel = true;
    int moves = 0;
    for (const auto &[target, text] : std::exchange(m_outbox, {})) {
        if (parse(text).kind == Kind::Navigate)
            ++moves;
        m_client.Say(target, text);
    }
    if (std::exchange(m_wasAway, false) && Started())
        log(GameLog::backAfterOutage(moves));
}

Race::Step GameSession::pageReached(const QString &url)
{
    const qint64 at = now();
    const Race::Step step = race().ownNavigation(url, at);
    raceChanged();
    if (step.announced) {
        m_lastAnnouncement = navigateMessage(url, m_client.TextRoom(m_gameChannel), at);
        sayInGame(m_gameChannel, m_lastAnnouncement);
    }
    if (step.won)
        ownWin();
    return step;
}

void GameSession::pageIdentified(const QString &canonicalUrl)
{
    const bool won = race().ownPageIdentified(canonicalUrl, now()).won;
    raceChanged();
    if (won)
        ownWin();
}

void GameSession::ownWin()
{
    m_winAnnouncement = m_lastAnnouncement;
    const Race::Player *leader = race().leader();
    if (leader && leader->self) {
        for (const QString &line : GameLog::youWon())
            log(line);
        endGame(m_settings.WinPageUrl);
        return;
    }
    // Another player's announcement says they were there before.
    log(GameLog::reachedAfter(QStringLiteral("You"), m_targetArticle,
                              leader ? RaceRules::singleLine(leader->nick) : QString()));
    endGame(m_settings.GameOverPageUrl);
}

void GameSession::receiveNavigate(const QString &nickname, const QString &address, qint64 claimedAt)
{
    const bool wasOver = race().isOver();
    const QString leaderBefore = leaderKey(race().leader());
    const Race::Step step = race().navigation(nickname, address, now(), claimedAt);
    if (step.wonAgain)
        return;
    if (!step.won) {
        log(GameLog::isAt(nickname, step.article));
        return;
    }
    const Race::Player *winner = race().find(nickname);
    const Race::Player *leader = race().leader();
    if (!leader || winner == leader)
        log(GameLog::won(nickname, m_targetArticle));
    else
        // Somebody was there before: this player finished, and won nothing.
        log(GameLog::reachedAfter(nickname, m_targetArticle,
                                  leader->self ? QStringLiteral("you")
                                               : RaceRules::singleLine(leader->nick)));
    // Nothing of the winner's route came before the win, which its
    // announcement says was before this copy came: this copy came after the
    // race, from a list that still showed it.
    if (!wasOver && winner && winner->path.size() == 1 && claimedAt >= 0 && m_joinedGameAt >= 0
        && claimedAt + ClaimClock::ToleranceMs < m_joinedGameAt) {
        m_endedBeforeStart = true;
        log(GameLog::overBeforeYouCame(RaceRules::singleLine(nickname)));
    }
    if (wasOver && leaderKey(race().leader()) != leaderBefore)
        verdictChanged(leaderBefore);
    // The window stays on the page of whoever is first: a later finisher
    // takes no win away from this player.
    endGame(leader && leader->self ? m_settings.WinPageUrl : m_settings.GameOverPageUrl);
}

// Who a player is, for telling whether the first to finish has changed: this
// player, another by nick, or nobody.
QString GameSession::leaderKey(const Race::Player *player) const
{
    if (!player)
        return {};
    return player->self ? QStringLiteral("\n") : m_client.FoldName(player->nick);
}

void GameSession::verdictChanged(const QString &leaderBefore)
{
    for (const Race::Player &player : race().standings()) {
        if (leaderKey(&player) == leaderBefore) {
            log(RaceResults::verdictChanged(race(), nick(), player));
            return;
        }
    }
}

void GameSession::endGame(const QString &pageUrl)
{
    const qint64 endedAt = now();
    const bool firstEnd = m_phase < Phase::Ended;
    // The race is over: the lobbies stop listing it at once, not when the
    // host closes its window.
    const bool wasOpen = GameOpen();
    if (firstEnd)
        m_phase = Phase::Ended;
    m_endedAt = endedAt;
    // The game's own results pages draw the race from these data; any other
    // page is left as it is.
    emit ended(pageUrl, RaceResults::pageData(race(), nick(), endedAt,
                                              m_review ? &*m_review : nullptr, &m_score));
    if (wasOpen)
        sayInGame(LobbyChannel, compose(Kind::GameExit, m_targetArticle));
    for (const QString &line : RaceResults::logBlock(race(), nick(), endedAt))
        log(line);
    if (!race().verdictClosed() && !m_verdictGrace->isActive())
        m_verdictGrace->start();
    if (firstEnd) {
        reviewRace();
        if (m_isHost)
            suggestTarget();
    }
}

// An article that everyone knows, none of the last one.
void GameSession::suggestTarget()
{
    TargetSuggestion::suggest(wiki(), {m_targetArticle}, *QRandomGenerator::global(),
                              [this](const TargetSuggestion::Suggestion &suggestion) {
                                  guard([&] {
                                      if (!suggestion.title.isEmpty())
                                          emit targetSuggested(suggestion.title);
                                  });
                              });
}

// The host of an ended race lists a game again under its name: its next
// race, to which the players of this one are asked.
void GameSession::hostAdvertised(const QString &host, const QString &target, const QString &start)
{
    if (m_isHost || m_phase < Phase::Ended || target.isEmpty()
        || !m_client.SameName(QLatin1Char('#') + host, m_gameChannel))
        return;
    GameChoice next;
    next.nick = nick();
    next.channel = m_gameChannel;
    next.target = target;
    next.start = RaceRules::isStartWord(start) ? start : QString();
    next.setOut = true;
    if (m_nextGame && m_nextGame->target == next.target && m_nextGame->start == next.start)
        return;
    m_nextGame = next;
    log(GameLog::nextRace(host, target));
    emit nextRaceOffered(next);
    if (m_followHost)
        joinNextRace();
}

void GameSession::nextRace(const QString &typedTarget)
{
    const QString typed = typedTarget.trimmed();
    if (!m_isHost || m_phase < Phase::Ended || typed.isEmpty() || m_choosingNext)
        return;
    m_choosingNext = true;
    TargetLookup::lookUp(wiki(), typed, [this, typed](const TargetLookup::Found &found) {
        guard([&] {
            m_choosingNext = false;
            if (found.missing) {
                log(TargetLookup::noArticle(typed));
                return;
            }
            GameChoice next;
            next.nick = nick();
            next.channel = QLatin1Char('#') + nick();
            next.target = RaceRules::targetWord(found.title);
            next.host = true;
            next.keepsChannel = true;
            emit nextGameChosen(next);
        });
    });
}

// Once the race is over, the shortest route and the check of every route
// are asked of the encyclopedia; what it says follows the results.
void GameSession::reviewRace()
{
    QStringList starts;
    RaceReview::Routes routes;
    for (const Race::Player &player : race().standings()) {
        if (player.path.isEmpty())
            continue;
        routes.append({player.self ? QString() : player.nick, player.path});
        const QString start = RaceReview::articlesOf(player.path).first();
        if (m_startArticle.isEmpty() && !starts.contains(start))
            starts.append(start);
    }
    if (!m_startArticle.isEmpty())
        starts = QStringList{RaceRules::readableTitle(m_startArticle)};
    m_links = std::make_unique<WikiLinkSource>(wiki());
    m_cancelReview = RaceReview::run(
        *m_links, starts, targetTitle(), routes, RouteSearch::Limits{},
        [this](const RaceResults::LinkReview &review) { guard([&] { raceReviewed(review); }); },
        RouteSearch::Known{!m_startArticle.isEmpty(), m_targetRedirects});
}

void GameSession::raceReviewed(const RaceResults::LinkReview &review)
{
    m_cancelReview = nullptr;
    m_review = review;
    m_phase = Phase::Reviewed;
    for (const QString &line : RaceResults::reviewLines(race(), nick(), review))
        log(line);
    emit resultsChanged(RaceResults::pageData(race(), nick(), m_endedAt, &review, &m_score));
    if (std::exchange(m_keepWhenReviewed, false))
        writeRace();
}

// The race goes into the history once its verdict is in, with its results
// page as the encyclopedia's review completed it; a later arrival at the
// target is told in the log and on the page only. A race that was over
// before this player came is none of theirs.
void GameSession::keepRace()
{
    if (race().verdictClosed())
        return;
    race().closeVerdict();
    raceChanged();
    m_verdictGrace->stop();
    if (m_endedBeforeStart)
        return;
    if (m_phase == Phase::Reviewed)
        writeRace();
    else
        m_keepWhenReviewed = true;
}

// The race as the history keeps it, counted in the evening's score, which
// the page and the standings show from now on.
void GameSession::writeRace()
{
    // The page is kept as it was drawn at the end, its clocks stopped there.
    const QDateTime endedAt = QDateTime::fromMSecsSinceEpoch(m_endedAt, Qt::UTC);
    const qint64 at = m_endedAt;
    const RaceResults::LinkReview *review = m_review ? &*m_review : nullptr;
    QJsonObject record =
        RaceResults::historyRecord(race(), nick(), at, endedAt, hostNick(), m_gameChannel, review);
    if (const std::optional<RaceHistory::PastRace> kept = RaceHistory::fromRecord(record))
        m_evening.prepend(*kept);
    updateScore();
    // Kept with the score that counts it, as the page shows it from now on.
    const QJsonObject page = RaceResults::pageData(race(), nick(), at, review, &m_score);
    record.insert(QStringLiteral("page"), page);
    const QString file = RaceHistory::filePath(m_settings.HistoryFile);
    QString error;
    if (!RaceHistory::append(file, record, &error))
        log(GameLog::notKept(file, error));
    emit resultsChanged(page);
}

// The host by its nick, as the game's channel names it.
QString GameSession::hostNick() const
{
    return m_isHost ? nick() : m_gameChannel.mid(1);
}

// Each player's wins over the group's races of this evening, this race
// among them once it is kept. The group is who races, not who only looks
// on from the channel.
void GameSession::updateScore()
{
    QStringList players;
    for (const Race::Player &player : race().standings())
        players << (player.self ? nick() : player.nick);
    m_score = EveningScore::score(
        m_evening, hostNick(), players,
        [this](const QString &name) { return m_client.FoldName(name); },
        QDateTime::currentDateTimeUtc());
    QHash<int, int> wins;
    if (m_score.races > 0) {
        QHash<QString, int> winsOf;
        for (const EveningScore::Entry &entry : std::as_const(m_score.players))
            winsOf.insert(m_client.FoldName(entry.nick), entry.wins);
        for (const Race::Player &player : race().players()) {
            const auto found =
                winsOf.constFind(m_client.FoldName(player.self ? nick() : player.nick));
            if (found != winsOf.cend())
                wins.insert(player.id, *found);
        }
    }
    m_standings->setWins(wins);
}

void GameSession::close()
{
    if (race().isOver())
        keepRace();
    if (std::exchange(m_keepWhenReviewed, false))
        writeRace();
    m_client.Say(m_gameChannel, compose(Kind::Exit));
    if (m_isHost)
        m_client.Say(LobbyChannel, compose(Kind::GameExit, m_targetArticle));
}
