#include "game/gameform.h"

#include "encyclopedia/startdraw.h"
#include "encyclopedia/wikiapi.h"
#include "encyclopedia/wikiqueries.h"
#include "game/announcement.h"
#include "game/browserpage.h"
#include "game/browserview.h"
#include "game/clientlog.h"
#include "game/configurebrowserview.h"
#include "game/findguard.h"
#include "game/gamelog.h"
#include "game/racereview.h"
#include "game/windowclient.h"
#include "messaging/channelmessages.h"
#include "messaging/irccommands.h"
#include "messaging/vortex.h"
#include "race/race.h"
#include "race/racehistory.h"
#include "race/raceresults.h"
#include "race/racerules.h"
#include "settings/gamesettings.h"
#include "ui/applicationtitle.h"
#include "ui/chatmemo.h"
#include "ui/connectionlog.h"
#include "ui/handlerguard.h"
#include "ui/windowframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace ChannelMessages;

namespace {

const QString Rule = QString(40, QLatin1Char('-'));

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

TForm2::TForm2(const GameSettings &settings, std::function<void()> restartApplication)
    : Vortex1(makeWindowClient(settings, this))
    , m_settings(settings)
    , m_restartApplication(std::move(restartApplication))
    , m_update2Answer(new QTimer(this))
    , m_awaitDeadline(new QTimer(this))
    , m_verdictGrace(new QTimer(this))
    , m_startDeadline(new QTimer(this))
    , m_joinStart(new QTimer(this))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(ApplicationTitle);
    WindowFrame::setBackground(this, palette().color(QPalette::Button));
    WindowFrame::setFontWhenFirstShown(this, QStringLiteral("Tahoma"), 11);
    resize(861, 725);
    WindowFrame::placeWhenFirstShown(this, nullptr, QSize(861, 725));
    buildControls();
    m_findGuard = new FindGuard(this, guarded(this, &TForm2::WMHotKey));

    Vortex1->OnMOTD = guarded(this, &TForm2::Vortex1MOTD);
    Vortex1->AfterUserJoin = guarded(this, &TForm2::Vortex1AfterUserJoin);
    Vortex1->OnChannelMessage = guarded(this, &TForm2::Vortex1ChannelMessage);
    Vortex1->OnNickInUse = guarded(this, &TForm2::Vortex1NickInUse);
    Vortex1->OnConnectionLost = guarded(this, &TForm2::Vortex1ConnectionLost);
    Vortex1->OnServerError = guarded(this, &TForm2::Vortex1ServerError);
    Vortex1->AfterJoined = guarded(this, &TForm2::Vortex1AfterJoined);
    Vortex1->AfterUserNick = guarded(this, &TForm2::Vortex1AfterUserNick);
    Vortex1->OnNickChanged = guarded(this, &TForm2::Vortex1NickChanged);
    Vortex1->OnKicked = [this, kicked = Vortex1->OnKicked](
                            const QString &channel, const QString &by, const QString &reason) {
        runGuarded(this, [&] { Vortex1Kicked(channel); });
        if (kicked)
            kicked(channel, by, reason);
    };
    m_update2Answer->setSingleShot(true);
    m_awaitDeadline->setSingleShot(true);
    m_awaitDeadline->setInterval(AwaitReturnMs);
    connect(m_awaitDeadline, &QTimer::timeout, this, guarded(this, &TForm2::releaseOutbox));
    m_verdictGrace->setSingleShot(true);
    // A coarse timer may end the grace up to half a second early, and an
    // announcement heard then would no longer count.
    m_verdictGrace->setTimerType(Qt::PreciseTimer);
    m_verdictGrace->setInterval(VerdictGraceMs);
    connect(m_verdictGrace, &QTimer::timeout, this, guarded(this, &TForm2::closeVerdict));
    connect(m_update2Answer, &QTimer::timeout, this, guarded(this, &TForm2::answerUpdate2));
    m_joinStart->setSingleShot(true);
    m_joinStart->setInterval(JoinStartMs);
    connect(m_joinStart, &QTimer::timeout, this, [this] {
        runGuarded(this, [this] {
            if (!Started && !race().isOver())
                Button1Click();
        });
    });
    m_startDeadline->setSingleShot(true);
    m_startDeadline->setInterval(StartDrawMs);
    connect(m_startDeadline, &QTimer::timeout, this, [this] {
        runGuarded(this, [this] {
            startDrawn({}, QStringLiteral("no answer in %1 seconds").arg(StartDrawMs / 1000));
        });
    });
    m_raceClock.start();
}

TForm2::~TForm2()
{
    if (m_cancelReview)
        m_cancelReview();
}

void TForm2::openGame(const QString &nick, const QString &channel, const QString &target,
                      const QString &start, bool host)
{
    GameChannel = channel;
    TargetArticle = target;
    StartArticle = start;
    IsHost = host;
    Started = false;
    GameOpen = host;
    Vortex1->IrcOptions.MyNick = nick;
    // The target shows at once; the channels come once the server answers.
    Label2->setText(TargetArticle);
    Label2->adjustSize();
    log(ConnectionLog::connecting(Vortex1->IrcOptions.ServerHost));
    if (!host) {
        Button1->setEnabled(true);
        log(QStringLiteral("> Hurry up! Press \"I'm Ready\" when you're ready to play."));
    }
    // A host advertises once its start is drawn, or the draw has taken too
    // long.
    m_drawingStart = host;
    if (host)
        m_startDeadline->start();
    learnTargetNames();
}

WikiApi &TForm2::wiki()
{
    if (!m_wiki)
        m_wiki = new WikiApi(WikiApi::apiUrlFor(m_settings.ArticleBaseUrl),
                             WikiApi::userAgentFor(m_settings.MakerWebAddress), this);
    return *m_wiki;
}

void TForm2::drawStart(const QStringList &targetNames)
{
    if (!m_drawingStart)
        return;
    StartDraw::draw(
        wiki(), m_targetTitle.isEmpty() ? RaceRules::readableTitle(TargetArticle) : m_targetTitle,
        targetNames, [this](const QString &start, const QString &error) {
            runGuarded(this, [&] { startDrawn(start, error); });
        });
}

// The draw's answer, or its deadline: whichever comes first counts.
void TForm2::startDrawn(const QString &start, const QString &error)
{
    if (!m_drawingStart)
        return;
    m_drawingStart = false;
    m_startDeadline->stop();
    if (!start.isEmpty())
        StartArticle = RaceRules::addressTitle(start);
    else if (!error.isEmpty())
        log(QStringLiteral("> The encyclopedia gave no start article (") + error
            + QStringLiteral("), so every player starts on a random article."));
    if (mayAdvertise())
        advertise();
}

// The target as the encyclopedia names it, and every redirect to it: a page
// reached under any of them is the target's. A host draws its start once it
// knows them, so that no start is a click from the target under another name.
void TForm2::learnTargetNames()
{
    WikiQueries::resolve(
        wiki(), {RaceRules::readableTitle(TargetArticle)},
        [this](const QHash<QString, WikiAnswers::Article> &articles, const QString &) {
            if (articles.size() != 1 || articles.cbegin()->missing) {
                runGuarded(this, [&] { drawStart({}); });
                return;
            }
            m_targetTitle = articles.cbegin()->title;
            runGuarded(this, [&] { race().addTargetNames({m_targetTitle}); });
            WikiQueries::redirectsTo(wiki(), m_targetTitle,
                                     [this](const QStringList &names, const QString &) {
                                         runGuarded(this, [&] {
                                             race().addTargetNames(names);
                                             drawStart(names);
                                         });
                                     });
        });
}

void TForm2::buildControls()
{
    buildTopPanel();
    buildLogPanel();
    buildSplitter();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2);
    layout->addWidget(Bevel1);
    layout->addWidget(Splitter1, 1);

    buildCommands();
}

// The buttons and the target along the top, and the line beneath them.
void TForm2::buildTopPanel()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(41);
    WindowFrame::setBackground(Panel2, Qt::white);
    Button4 = WindowFrame::addButton(Panel2, "Button4", QStringLiteral("< Back"), {8, 8});
    Button3 = WindowFrame::addButton(Panel2, "Button3", QStringLiteral("Forward >"), {88, 8});
    Button1 = WindowFrame::addButton(Panel2, "Button1", QStringLiteral("I'm Ready"), {176, 8});
    Button1->setEnabled(false);
    Label1 = WindowFrame::addLabel(Panel2, "Label1", QStringLiteral("Target article:"),
                                   QRect(262, 11, 0, 0));
    Label2 = WindowFrame::addLabel(Panel2, "Label2", QString(), QRect(385, 11, 0, 0));
    for (QLabel *label : {Label1, Label2})
        WindowFrame::setFont(label, QStringLiteral("Tahoma"), 16, true);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    connect(Button1, &QPushButton::clicked, this, guarded(this, &TForm2::Button1Click));
    connect(Button3, &QPushButton::clicked, this, guarded(this, &TForm2::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guarded(this, &TForm2::Button4Click));
}

// The log, with the chat input at its right.
void TForm2::buildLogPanel()
{
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(true);
    Memo2 = new ChatMemo(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setPlainText(QStringLiteral("Type here and press ENTER to \nchat."));
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(185);
    auto *panel3Layout = new QHBoxLayout(Panel3);
    panel3Layout->setContentsMargins(0, 0, 0, 0);
    panel3Layout->addWidget(Memo2);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *panel1Layout = new QHBoxLayout(Panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->setSpacing(0);
    panel1Layout->addWidget(Memo1);
    panel1Layout->addWidget(Panel3);
    connect(Memo2, &ChatMemo::enterPressed, this, guarded(this, &TForm2::Memo2KeyPress));
    connect(Memo2, &ChatMemo::clicked, this, guarded(this, &TForm2::Memo2Click));
    ClientLog::follow(*Vortex1, this, Memo1);
}

void TForm2::buildSplitter()
{
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);
    // The web view takes this place when the window first opens.
    Splitter1->addWidget(new QWidget(Splitter1));
    Splitter1->addWidget(Panel1);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // The log panel starts 82 pixels high; the view takes the rest.
    constexpr int LogHeight = 82;
    Splitter1->setSizes({height() - Panel2->height() - Bevel1->sizeHint().height()
                             - Splitter1->handleWidth() - LogHeight,
                         LogHeight});
}

void TForm2::buildCommands()
{
    // The commands' shortcut works while the window is active, with or
    // without the menu that holds them.
    test1 = new QAction(QStringLiteral("test"), this);
    test1->setObjectName(QStringLiteral("test1"));
    test1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    test2 = new QAction(QStringLiteral("test"), this);
    test2->setObjectName(QStringLiteral("test2"));
    test2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(test1);
    connect(test1, &QAction::triggered, this, guarded(this, &TForm2::test1Click));
}

void TForm2::buildMenu()
{
    if (MainMenu1)
        return;
    // Never shown. Made with the window's first showing: a menu bar loads its
    // style's pictures, which the lobby has no need of.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->hide();
    MainMenu1->addAction(test1);
    // Only a menu of its own holds the second command, so the two never
    // compete for the key.
    auto *testMenu = new QMenu(QStringLiteral("test"), MainMenu1);
    testMenu->addAction(test2);
}

void TForm2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    runGuarded(this, [this] { FormShow(); });
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // Only keys sent to the window itself; those a control passed on are not
    // the window's.
    const QWidget *focus = QApplication::focusWidget();
    if (focus && focus != this) {
        QWidget::keyPressEvent(event);
        return;
    }
    runGuarded(this, [this, event] { FormKeyDown(*event); });
}

void TForm2::closeEvent(QCloseEvent *event)
{
    if (!runGuarded(this, [this] { FormClose(); }))
        event->ignore();
}

void TForm2::Vortex1MOTD(const QString &, bool EndOfMotd)
{
    if (!EndOfMotd)
        return;
    const bool rejoining = m_rejoining;
    m_rejoining = false;
    // A host whose nick was refused advertises under the changed nick, and
    // joiners look for the game channel under that nick: follow it. Back
    // after a lost connection, the players are in the channel already, and
    // know this player by the nick it had: it is taken back once free.
    if (!rejoining) {
        m_joinedGameAt = now();
        if (IsHost)
            GameChannel = QLatin1Char('#') + Vortex1->IrcOptions.MyNick;
        Vortex1->KeepNick(Vortex1->IrcOptions.MyNick);
    }
    Vortex1->Join(LobbyChannel);
    // A host advertises once it has seen what the channel is like.
    Vortex1->Join(GameChannel);
    if (rejoining)
        log(ConnectionLog::ConnectedAgain);
    else if (IsHost)
        log(QStringLiteral("> The game starts when another player presses \"I'm ready!\""));
}

void TForm2::Button1Click()
{
    Button1->setEnabled(false);
    sayInGame(GameChannel, compose(Kind::Ready));
    log(QStringLiteral("> You have marked yourself as ready and you will now start at a random "
                       "Wikipedia article. Find the target article, that is written at the top "
                       "of this window, and you've won!"));
    makeBrowser();
    BrowserHost = ConfigureBrowserView(brws);
    // A host that has not drawn its start yet goes without one, as the
    // player who is ready already does.
    m_drawingStart = false;
    m_startDeadline->stop();
    m_backToResults = false;
    navigate(m_settings.ArticleBaseUrl
             + (StartArticle.isEmpty() ? QStringLiteral("Special:Random") : StartArticle));
    Started = true;
    race().start(now());
}

void TForm2::Vortex1AfterUserJoin(const QString &Nickname, const QString &, const QString &Channel)
{
    if (!Vortex1->SameName(Channel, GameChannel))
        return;
    const QString folded = Vortex1->FoldName(Nickname);
    if (m_awaited.remove(folded) && m_awaited.isEmpty())
        releaseOutbox();
    const Race::Player *known = race().find(Nickname);
    if (known || m_seenInChannel.contains(folded))
        log(GameLog::backInGame(Nickname, known && !known->path.isEmpty()
                                              ? RaceRules::singleLine(known->path.last())
                                              : QString()));
    else
        log(QStringLiteral("> ") + Nickname
            + QStringLiteral(" joined the game, but hasn't pressed \"I'm ready!\"."));
    m_seenInChannel.insert(folded);
    // One word to each newcomer: someone who joins again and again gets no
    // more, and one line tells all who came meanwhile. Once the race is over
    // nobody is started into it; the winner tells the newcomer that it won,
    // in the words that every copy reads as its win.
    if (m_toldStarted.contains(folded))
        return;
    if (race().isOver()) {
        if (!m_winAnnouncement.isEmpty()) {
            m_toldStarted.insert(folded);
            Vortex1->SayOnce(GameChannel, m_winAnnouncement);
        }
    } else if (Started) {
        m_toldStarted.insert(folded);
        Vortex1->SayOnce(GameChannel, compose(Kind::AlreadyStarted));
    }
}

void TForm2::Vortex1AfterJoined(const QString &Channel, const ChannelArrival &Arrival)
{
    if (!Vortex1->SameName(Channel, GameChannel))
        return;
    backInGameChannel(Arrival);
    if (!IsHost)
        return;
    if (!m_channelChecked) {
        m_channelChecked = true;
        m_channelTaken = isSomebodyElses(Arrival);
        if (m_channelTaken) {
            log(QStringLiteral("> ") + GameChannel
                + QStringLiteral(" is a channel that others use on this network, so the game is "
                                 "not advertised there. Close this window and pick another name."));
            return;
        }
    }
    if (mayAdvertise())
        advertise();
}

void TForm2::Vortex1AfterUserNick(const QString &OldNick, const QString &NewNick)
{
    race().rename(OldNick, NewNick);
    log(QStringLiteral("> ") + OldNick + QStringLiteral(" is now known as ") + NewNick
        + QLatin1Char('.'));
}

// Back under the game channel's name, a host advertises its game again.
void TForm2::Vortex1NickChanged(const QString &Nickname)
{
    log(QStringLiteral("> You are now known as ") + Nickname + QLatin1Char('.'));
    if (mayAdvertise())
        advertise();
}

void TForm2::Vortex1ServerError(const QString &ErrorString)
{
    log(QStringLiteral("> ") + ErrorString);
}

// A host advertises only under the name that its game channel carries (the
// joiners look for "#" and the advertising nick), and only in a channel of
// its own.
bool TForm2::mayAdvertise() const
{
    return IsHost && GameOpen && m_channelChecked && !m_channelTaken && !m_drawingStart
           && Vortex1->SameName(QLatin1Char('#') + Vortex1->IrcOptions.MyNick, GameChannel);
}

void TForm2::advertise()
{
    m_lastAdvertAt = m_raceClock.elapsed();
    Vortex1->SayOnce(LobbyChannel, composeGame(TargetArticle, StartArticle));
}

void TForm2::answerUpdate2()
{
    if (!mayAdvertise() || m_update2Answer->isActive())
        return;
    const qint64 since = m_raceClock.elapsed() - m_lastAdvertAt;
    if (m_lastAdvertAt < 0 || since >= AdvertSpacingMs)
        advertise();
    else
        m_update2Answer->start(int(AdvertSpacingMs - since));
}

void TForm2::Vortex1ChannelMessage(const QString &Channelname, const QString &Content,
                                   const QString &Nickname, const QString &, const QString &)
{
    const Message message = parse(Content);
    if (Vortex1->SameName(Channelname, GameChannel)) {
        switch (message.kind) {
        case Kind::Navigate:
            receiveNavigate(Nickname, message.word, message.reachedAt);
            break;
        case Kind::Ready:
            race().ready(Nickname, now());
            log(QStringLiteral("> ") + Nickname + QStringLiteral(" is ready to play."));
            if (IsHost && !Started)
                Button1Click();
            break;
        case Kind::Exit:
            race().exit(Nickname, now());
            log(QStringLiteral("> ") + Nickname + QStringLiteral(" left the game."));
            break;
        case Kind::AlreadyStarted:
            race().ready(Nickname, now());
            // Older copies say so of a race that is over too: a moment's wait
            // lets the winner's word that it is over come first.
            if (!Started && !race().isOver() && !m_joinStart->isActive())
                m_joinStart->start();
            break;
        default:
            log(QStringLiteral("> ") + Nickname + QStringLiteral(" said: ") + Content);
        }
    }
    if (Vortex1->SameName(Channelname, LobbyChannel) && message.kind == Kind::Update2)
        answerUpdate2();
}

void TForm2::Vortex1NickInUse(const QString &Nickname)
{
    Vortex1->ChangeNick(Vortex1->FitNick(Nickname, IrcCommands::randomNickSuffix()));
}

void TForm2::Vortex1ConnectionLost(const QString &)
{
    m_rejoining = true;
    m_inGameChannel = false;
    m_wasAway = true;
    m_awaited.clear();
    m_awaitDeadline->stop();
    race().connectionLost(now());
    // What was said and had not left yet goes before whatever was said since.
    QList<QPair<QString, QString>> unsent;
    for (const TVortex::Unsent &line : Vortex1->TakeNotSent())
        unsent.append({line.target, line.text});
    m_outbox = unsent + m_outbox;
    log(ConnectionLog::Lost);
}

void TForm2::Vortex1Kicked(const QString &channel)
{
    if (Vortex1->SameName(channel, GameChannel))
        m_inGameChannel = false;
}

bool TForm2::inGameChannel() const
{
    return m_inGameChannel && Vortex1->Registered();
}

void TForm2::sayInGame(const QString &target, const QString &text)
{
    if (inGameChannel())
        Vortex1->Say(target, text);
    else
        m_outbox.append({target, text});
}

// In the game channel: what waited goes out first. Back after a lost
// connection, it waits for the players who raced here before and are not
// back yet, for a while.
void TForm2::backInGameChannel(const ChannelArrival &arrival)
{
    if (!m_wasAway) {
        releaseOutbox();
        return;
    }
    race().connectionBack(now());
    m_awaited.clear();
    for (const Race::Player &player : race().standings())
        if (!player.self && player.outcome != Race::Outcome::Left)
            m_awaited.insert(Vortex1->FoldName(player.nick));
    for (const QString &nick : arrival.nicks)
        m_awaited.remove(Vortex1->FoldName(nick));
    if (m_awaited.isEmpty())
        releaseOutbox();
    else
        m_awaitDeadline->start();
}

void TForm2::releaseOutbox()
{
    m_awaitDeadline->stop();
    m_awaited.clear();
    m_inGameChannel = true;
    int moves = 0;
    for (const auto &[target, text] : std::exchange(m_outbox, {})) {
        if (parse(text).kind == Kind::Navigate)
            ++moves;
        Vortex1->Say(target, text);
    }
    if (m_wasAway) {
        m_wasAway = false;
        if (Started)
            log(GameLog::backAfterOutage(moves));
    }
}

void TForm2::Button3Click()
{
    brws->goForward();
}

void TForm2::Button4Click()
{
    brws->goBack();
}

void TForm2::Memo2KeyPress()
{
    ClientLog::sayChat(*Vortex1, GameChannel, Memo2, Memo1);
}

void TForm2::Memo2Click()
{
    Memo2->clear();
}

void TForm2::FormShow()
{
    buildMenu();
    makeBrowser();
    m_findGuard->hold();
}

void TForm2::FormClose()
{
    m_findGuard->release();
    if (race().isOver())
        keepRace(now());
    Vortex1->Say(GameChannel, compose(Kind::Exit));
    if (IsHost)
        Vortex1->Say(LobbyChannel, compose(Kind::GameExit, TargetArticle));
    m_restartApplication();
}

void TForm2::FormKeyDown(const QKeyEvent &key)
{
    if (key.key() == Qt::Key_F && (key.modifiers() & Qt::ControlModifier)) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Don't cheat ;-)"),
                        QStringLiteral("Don't cheat ;-)"), QMessageBox::Ok, this);
        box.exec();
    }
}

void TForm2::WMHotKey()
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, QStringLiteral("Hov-hov!"),
                    QMessageBox::Ok);
    box.exec();
}

void TForm2::test1Click()
{
    QApplication::beep();
}

void TForm2::brwsNavigateComplete2(const QString &url)
{
    const qint64 at = now();
    const Race::Step step = race().ownNavigation(url, at);
    if (step.announced) {
        m_lastAnnouncement = navigateMessage(url, Vortex1->TextRoom(GameChannel), at);
        sayInGame(GameChannel, m_lastAnnouncement);
    }
    if (step.won) {
        ownWin();
    } else if (step.announced && m_backToResults) {
        // The race is over, yet the view is on an article again before the
        // results page showed: the page that was loading as it ended (a
        // redirect's, whose script puts the article's address in its place)
        // took the results page's place.
        navigate(m_resultsPageUrl);
    } else if (QUrl(url) == QUrl(m_resultsPageUrl)) {
        m_backToResults = false;
    }
}

void TForm2::brwsPageIdentified(const QString &, const QString &canonicalUrl)
{
    if (race().ownPageIdentified(canonicalUrl, now()).won)
        ownWin();
}

void TForm2::ownWin()
{
    m_winAnnouncement = m_lastAnnouncement;
    const Race::Player *leader = race().leader();
    if (leader && leader->self) {
        log(Rule);
        log(QStringLiteral(">>>> Congratulations, you won the game.!"));
        log(Rule);
        endGame(m_settings.WinPageUrl);
        return;
    }
    // Another player's announcement says they were there before.
    log(QStringLiteral("> You reached ") + TargetArticle + QStringLiteral(", after ")
        + (leader ? RaceRules::singleLine(leader->nick) : QString()) + QLatin1Char('.'));
    endGame(m_settings.GameOverPageUrl);
}

void TForm2::receiveNavigate(const QString &nickname, const QString &address, qint64 claimedAt)
{
    const bool wasOver = race().isOver();
    const QString leaderBefore = leaderKey(race().leader());
    const Race::Step step = race().navigation(nickname, address, now(), claimedAt);
    if (step.wonAgain)
        return;
    if (!step.won) {
        log(QStringLiteral("> ") + nickname + QStringLiteral(" is at ") + step.article);
        return;
    }
    const Race::Player *winner = race().find(nickname);
    const Race::Player *leader = race().leader();
    if (!leader || winner == leader)
        log(QStringLiteral("> ") + nickname + QStringLiteral(" navigated to ") + TargetArticle
            + QStringLiteral(" and won! Game over."));
    else
        // Somebody was there before: this player finished, and won nothing.
        log(QStringLiteral("> ") + nickname + QStringLiteral(" reached ") + TargetArticle
            + QStringLiteral(", after ")
            + (leader->self ? QStringLiteral("you") : RaceRules::singleLine(leader->nick))
            + QLatin1Char('.'));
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
QString TForm2::leaderKey(const Race::Player *player) const
{
    if (!player)
        return {};
    return player->self ? QStringLiteral("\n") : Vortex1->FoldName(player->nick);
}

void TForm2::verdictChanged(const QString &leaderBefore)
{
    for (const Race::Player &player : race().standings()) {
        if (leaderKey(&player) == leaderBefore) {
            log(RaceResults::verdictChanged(race(), Vortex1->IrcOptions.MyNick, player));
            return;
        }
    }
}

void TForm2::closeVerdict()
{
    race().closeVerdict();
    keepRace(now());
}

qint64 TForm2::now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

void TForm2::endGame(const QString &pageUrl)
{
    const qint64 endedAt = now();
    const QString nick = Vortex1->IrcOptions.MyNick;
    // The game's own results pages draw the race from this; any other page
    // is left as it is.
    makeBrowser();
    brws->browserPage()->setResults(
        RaceResults::pageData(race(), nick, endedAt, m_review ? &*m_review : nullptr));
    m_resultsPageUrl = pageUrl;
    m_backToResults = true;
    navigate(pageUrl);
    // The race is over: the lobbies stop listing it at once, not when the
    // host closes its window.
    if (IsHost && GameOpen)
        sayInGame(LobbyChannel, compose(Kind::GameExit, TargetArticle));
    GameOpen = false;
    Button3->setEnabled(false);
    Button4->setEnabled(false);
    for (const QString &line : RaceResults::logBlock(race(), nick, endedAt))
        log(line);
    if (!m_raceKept && !m_verdictGrace->isActive())
        m_verdictGrace->start();
    m_endedAt = endedAt;
    reviewRace();
}

// Once the race is over, the shortest route and the check of every route
// are asked of the encyclopedia; what it says follows the results.
void TForm2::reviewRace()
{
    if (m_reviewStarted)
        return;
    m_reviewStarted = true;
    QStringList starts;
    RaceReview::Routes routes;
    for (const Race::Player &player : race().standings()) {
        if (player.path.isEmpty())
            continue;
        routes.append({player.self ? QString() : player.nick, player.path});
        const QString start = RaceReview::articlesOf(player.path).first();
        if (StartArticle.isEmpty() && !starts.contains(start))
            starts.append(start);
    }
    if (!StartArticle.isEmpty())
        starts = QStringList{RaceRules::readableTitle(StartArticle)};
    m_links = std::make_unique<WikiLinkSource>(wiki());
    m_cancelReview = RaceReview::run(
        *m_links, starts, m_targetTitle.isEmpty() ? race().targetTitle() : m_targetTitle, routes,
        RouteSearch::Limits{}, [this](const RaceResults::LinkReview &review) {
            runGuarded(this, [&] { raceReviewed(review); });
        });
}

void TForm2::raceReviewed(const RaceResults::LinkReview &review)
{
    m_cancelReview = nullptr;
    m_review = review;
    const QString nick = Vortex1->IrcOptions.MyNick;
    for (const QString &line : RaceResults::reviewLines(race(), nick, review))
        log(line);
    // The results page shows it too.
    brws->browserPage()->setResults(RaceResults::pageData(race(), nick, m_endedAt, &review));
}

Race &TForm2::race()
{
    if (!m_race)
        m_race =
            std::make_unique<Race>(m_settings.ArticleBaseUrl, TargetArticle,
                                   [this](const QString &nick) { return Vortex1->FoldName(nick); });
    return *m_race;
}

// The race goes into the history once its verdict is in; a later arrival at
// the target is told in the log and on the page only. A race that was over
// before this player came is none of theirs.
void TForm2::keepRace(qint64 now)
{
    if (m_raceKept)
        return;
    m_raceKept = true;
    m_verdictGrace->stop();
    if (m_endedBeforeStart)
        return;
    const QString file = RaceHistory::defaultFilePath();
    QString error;
    if (!RaceHistory::append(file,
                             RaceResults::historyRecord(race(), Vortex1->IrcOptions.MyNick, now,
                                                        QDateTime::currentDateTimeUtc()),
                             &error))
        log(QStringLiteral("> The race could not be kept in ") + file + QStringLiteral(": ")
            + error);
}

void TForm2::log(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TForm2::makeBrowser()
{
    if (brws)
        return;
    brws = new BrowserView(this);
    brws->setObjectName(QStringLiteral("brws"));
    delete Splitter1->replaceWidget(0, brws);
    connect(brws, &BrowserView::navigationCompleted, this,
            guarded(this, &TForm2::brwsNavigateComplete2));
    connect(brws, &BrowserView::pageIdentified, this, guarded(this, &TForm2::brwsPageIdentified));
    // Setting up the engine now, while the player waits for the others,
    // makes the first page after the start come fast; so does a connection
    // to the encyclopedia that is open already.
    brws->warmUp();
    brws->keepConnectionWarm(m_settings.ArticleBaseUrl);
}

void TForm2::navigate(const QString &url)
{
    makeBrowser();
    brws->navigate(url);
}
