/*
 * Runs the game window from opening a game to leaving for the next. Events of the chat client are
 * mostly handed to the GameSession, whose signals drive the window in turn: the start swaps the
 * waiting panel for the web view, and the end sends that view to the results page. Every
 * navigation the view completes goes back to the session, which judges the step. The view is made
 * late, at the first showing or when a page is first needed, and is kept from then on. Closing the
 * window, by hand or to reach the next race, ends the session and restarts the application.
 */
#include "game/gameform.h"

#include "client/clientlog.h"
#include "client/windowclient.h"
#include "game/browserpage.h"
#include "game/browserview.h"
#include "game/configurebrowserview.h"
#include "game/findguard.h"
#include "game/gamesession.h"
#include "messaging/vortex.h"
#include "settings/gamesettings.h"
#include "ui/applicationtitle.h"
#include "ui/chatmemo.h"
#include "ui/handlerguard.h"
#include "ui/windowframe.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

// Members are initialised in the order the class declares them, not in the order of this list. The
// session is built from *Vortex1, so Vortex1 must be declared ahead of m_session.
TForm2::TForm2(const GameSettings &settings, std::function<void()> restartApplication,
               std::function<void(const GameChoice &)> keepNextGame)
    : Vortex1(makeWindowClient(settings, this))
    , m_settings(settings)
    , m_restartApplication(std::move(restartApplication))
    , m_keepNextGame(std::move(keepNextGame))
    , m_session(new GameSession(settings, *Vortex1, this))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(ApplicationTitle);
    WindowFrame::setBackground(this, palette().color(QPalette::Button));
    WindowFrame::setFontWhenFirstShown(this, QStringLiteral("Tahoma"), 11);
    // Has to come before buildControls: both splitters work out their starting sizes from the
    // window's width() and height().
    resize(861, 725);
    WindowFrame::placeWhenFirstShown(this, nullptr, QSize(861, 725));
    // Needs the client and the session, since the log follows the one and the standings table
    // shows the other's model. It also has to precede the connections below, which use Button1 and
    // FollowHost.
    buildControls();
    // Takes no key yet; Ctrl+F is held only from FormShow until FormClose.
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
    // The capture copies the handler that was set before, so the assignment does not lose it. On a
    // kick the session hears of it first, then the earlier handler runs with all three arguments.
    Vortex1->OnKicked = [this, kicked = Vortex1->OnKicked](
                            const QString &channel, const QString &by, const QString &reason) {
        runGuarded(this, [&] { Vortex1Kicked(channel); });
        if (kicked)
            kicked(channel, by, reason);
    };
    connect(m_session, &GameSession::logged, this, &TForm2::log);
    connect(m_session, &GameSession::chatHeard, this, &TForm2::logChat);
    // The session alone decides when the button can be pressed: it starts disabled, and no code of
    // the window enables it.
    connect(m_session, &GameSession::readyOffered, Button1, &QPushButton::setEnabled);
    connect(m_session, &GameSession::started, this, guarded(this, &TForm2::setOut));
    connect(m_session, &GameSession::ended, this, guarded(this, &TForm2::showResults));
    connect(m_session, &GameSession::resultsChanged, this, guarded(this, &TForm2::updateResults));
    connect(m_session, &GameSession::targetSuggested, this, &TForm2::suggestTarget);
    connect(m_session, &GameSession::nextRaceOffered, this, guarded(this, &TForm2::offerNextRace));
    connect(m_session, &GameSession::nextGameChosen, this, guarded(this, &TForm2::leaveFor));
    connect(FollowHost, &QCheckBox::toggled, m_session, &GameSession::setFollowHost);
    connect(m_session, &GameSession::failed, this,
            [this](const QString &message) { reportHandlerError(this, message); });
}

TForm2::~TForm2() = default;

void TForm2::openGame(const GameChoice &game)
{
    // The target shows at once; the channels come once the server answers.
    Label2->setText(game.target);
    // Label2 has a fixed place in a panel without a layout, so nothing else fits it to a new text;
    // a long title would be cut off at the old width.
    Label2->adjustSize();
    m_waitingTarget->setText(game.target);
    // The box signals only a change. From its unchecked start, true reaches the session through
    // setFollowHost before open() is called, while false sends nothing.
    FollowHost->setChecked(game.followHost);
    // A player sees the panel from the start, with the box to follow the host. For the host the
    // whole panel stays hidden until showResults brings it back with the fields for the next race.
    FollowHost->setVisible(!game.host);
    NextPanel->setVisible(!game.host);
    m_session->open(game);
}

// The order matters: buildSplitter takes in Panel1 from buildLogPanel and measures Panel2 and
// Bevel1 from buildTopPanel, and the layout then needs all of them.
void TForm2::buildControls()
{
    buildTopPanel();
    buildNextPanel();
    buildLogPanel();
    buildSplitter();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2);
    layout->addWidget(Bevel1);
    layout->addWidget(NextPanel);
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

// The host's next race, or a player's way to follow the host into it.
void TForm2::buildNextPanel()
{
    NextPanel = new QWidget(this);
    NextPanel->setObjectName(QStringLiteral("NextPanel"));
    NextPanel->hide();
    auto *row = new QHBoxLayout(NextPanel);
    row->setContentsMargins(8, 4, 8, 4);
    FollowHost = new QCheckBox(QStringLiteral("Follow my host into the next races"), NextPanel);
    FollowHost->setObjectName(QStringLiteral("FollowHost"));
    JoinNext = new QPushButton(NextPanel);
    JoinNext->setObjectName(QStringLiteral("JoinNext"));
    // A child hidden explicitly stays hidden when its panel is shown. So showing NextPanel for a
    // player brings up the box but not this button, which waits for offerNextRace, nor the host's
    // fields, which wait for showResults.
    JoinNext->hide();
    NextTarget = new QLabel(NextPanel);
    NextTarget->setObjectName(QStringLiteral("NextTarget"));
    // Left to itself, a QLabel takes text that looks like HTML for rich text. As plain text, a
    // target is shown exactly as it was written.
    NextTarget->setTextFormat(Qt::PlainText);
    NextLabel = new QLabel(QStringLiteral("Next race:"), NextPanel);
    NextLabel->setTextFormat(Qt::PlainText);
    NextLabel->hide();
    NextTargetEdit = new QLineEdit(NextPanel);
    NextTargetEdit->setObjectName(QStringLiteral("NextTargetEdit"));
    NextTargetEdit->setAccessibleName(QStringLiteral("Next target"));
    NextTargetEdit->hide();
    NextRace = new QPushButton(QStringLiteral("Next race"), NextPanel);
    NextRace->setObjectName(QStringLiteral("NextRace"));
    NextRace->hide();
    row->addWidget(FollowHost);
    row->addStretch(1);
    row->addWidget(JoinNext);
    row->addWidget(NextTarget);
    row->addWidget(NextLabel);
    row->addWidget(NextTargetEdit, 1);
    row->addWidget(NextRace);
    // textEdited comes only from the user's own editing, not from setText, so a suggestion filled
    // in by suggestTarget does not count as typed. After the first edit the flag stays set, even
    // if the field is emptied again, and later suggestions leave the field alone.
    connect(NextTargetEdit, &QLineEdit::textEdited, this, [this] { m_targetTyped = true; });
    connect(NextTargetEdit, &QLineEdit::returnPressed, this, guarded(this, &TForm2::NextRaceClick));
    connect(NextRace, &QPushButton::clicked, this, guarded(this, &TForm2::NextRaceClick));
    connect(JoinNext, &QPushButton::clicked, this, guarded(this, &TForm2::JoinNextClick));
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
    Memo1->setAccessibleName(QStringLiteral("Log"));
    Memo2 = new ChatMemo(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setAccessibleName(QStringLiteral("Chat message"));
    // The prompt is ordinary text in the memo, not a placeholder that vanishes by itself;
    // Memo2Click clears it along with whatever else is there.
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

// The page, or what stands in its place before the race, with the standings
// at its right.
void TForm2::buildPagePanel()
{
    m_waitingPanel = new QWidget(this);
    m_waitingPanel->setObjectName(QStringLiteral("WaitingPanel"));
    WindowFrame::setBackground(m_waitingPanel, Qt::white);
    auto *waitingLayout = new QVBoxLayout(m_waitingPanel);
    waitingLayout->setContentsMargins(24, 24, 24, 24);
    auto *heading = new QLabel(QStringLiteral("The target of this race:"), m_waitingPanel);
    m_waitingTarget = new QLabel(m_waitingPanel);
    m_waitingTarget->setObjectName(QStringLiteral("WaitingTarget"));
    WindowFrame::setFont(m_waitingTarget, QStringLiteral("Tahoma"), 22, true);
    m_whoIsHere = new QLabel(m_waitingPanel);
    m_whoIsHere->setObjectName(QStringLiteral("WhoIsHere"));
    for (QLabel *label : {heading, m_waitingTarget, m_whoIsHere}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        waitingLayout->addWidget(label);
    }
    waitingLayout->addStretch(1);

    // Holds only the waiting panel at first. Adding the web view later does not bring it to the
    // front, so the panel stays visible until setOut or showResults switches over.
    m_pageStack = new QStackedWidget(this);
    m_pageStack->addWidget(m_waitingPanel);

    m_standingsView = new QTableView(this);
    m_standingsView->setObjectName(QStringLiteral("Standings"));
    m_standingsView->setAccessibleName(QStringLiteral("Standings"));
    // The table does not own the model. It belongs to the session, whose changes to the standings
    // show here without further calls.
    m_standingsView->setModel(&m_session->standings());
    m_standingsView->verticalHeader()->hide();
    m_standingsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_standingsView->setSelectionMode(QAbstractItemView::NoSelection);
    m_standingsView->setFocusPolicy(Qt::NoFocus);
    m_standingsView->setWordWrap(false);
    // The first call sets the mode of every column, and the second then makes an exception of the
    // article column, so they cannot be swapped. Both come after setModel, as a single column's
    // mode can be set only once that column exists.
    m_standingsView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_standingsView->horizontalHeader()->setSectionResizeMode(StandingsModel::ArticleColumn,
                                                              QHeaderView::Stretch);
    // These two signals have the same signature and can share a loop; dataChanged has another one
    // and is connected on its own below.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&m_session->standings(), signal, this, &TForm2::showWhoIsHere);
    // A new player's nick may be wider than those before.
    connect(&m_session->standings(), &QAbstractItemModel::rowsInserted, m_standingsView,
            &QTableView::resizeColumnsToContents);
    connect(&m_session->standings(), &QAbstractItemModel::dataChanged, this,
            &TForm2::showWhoIsHere);

    m_pagePanel = new QSplitter(Qt::Horizontal, this);
    m_pagePanel->setObjectName(QStringLiteral("PagePanel"));
    m_pagePanel->setHandleWidth(3);
    m_pagePanel->setChildrenCollapsible(false);
    m_pagePanel->addWidget(m_pageStack);
    m_pagePanel->addWidget(m_standingsView);
    // Width gained or lost when the window is resized goes to the page, while the standings keep
    // theirs.
    m_pagePanel->setStretchFactor(0, 1);
    m_pagePanel->setStretchFactor(1, 0);
    constexpr int StandingsWidth = 330;
    // With the window 861 pixels wide, the page starts at 861 - 330 = 531.
    m_pagePanel->setSizes({width() - StandingsWidth, StandingsWidth});
}

void TForm2::buildSplitter()
{
    buildPagePanel();
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(m_pagePanel);
    Splitter1->addWidget(Panel1);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // The log panel starts 82 pixels high; the view takes the rest.
    constexpr int LogHeight = 82;
    // At the starting height of 725 the page gets 725 - 41 - 3 - 82 = 599 pixels, less the height
    // of the line. The line has not been laid out yet, so its size hint stands in for its height.
    // NextPanel is hidden at this point and not counted; once shown, it takes its room from the
    // splitter.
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
    // Being an action of the window, test1 works before buildMenu has run. test2 must not be added
    // here as well: with two actions on the same key in one window, Qt finds the shortcut
    // ambiguous and triggers neither.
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
    // Also reached when no widget has the focus at all; the key then counts as the window's own.
    runGuarded(this, [this, event] { FormKeyDown(*event); });
}

void TForm2::closeEvent(QCloseEvent *event)
{
    // A close event is accepted unless told otherwise, so only failure needs a call: if FormClose
    // does not get through, the window stays open.
    if (!runGuarded(this, [this] { FormClose(); }))
        event->ignore();
}

// This and most of the client handlers below only pass on what the session needs and drop the
// other arguments. What an event means for the race is decided in the session, not here.
void TForm2::Vortex1MOTD(const QString &, bool EndOfMotd)
{
    m_session->motd(EndOfMotd);
}

void TForm2::Vortex1AfterUserJoin(const QString &Nickname, const QString &, const QString &Channel)
{
    m_session->userJoined(Nickname, Channel);
}

void TForm2::Vortex1AfterJoined(const QString &Channel, const ChannelArrival &Arrival)
{
    m_session->joined(Channel, Arrival);
}

void TForm2::Vortex1ChannelMessage(const QString &Channelname, const QString &Content,
                                   const QString &Nickname, const QString &, const QString &)
{
    m_session->channelMessage(Channelname, Content, Nickname);
}

void TForm2::Vortex1AfterUserNick(const QString &OldNick, const QString &NewNick)
{
    m_session->userRenamed(OldNick, NewNick);
}

void TForm2::Vortex1NickChanged(const QString &Nickname)
{
    m_session->renamed(Nickname);
}

// A nick in use and a server error are left to ClientLog; the session is not told of either from
// here.
void TForm2::Vortex1NickInUse(const QString &Nickname)
{
    ClientLog::takeAnotherNick(*Vortex1, Nickname);
}

void TForm2::Vortex1ServerError(const QString &ErrorString)
{
    ClientLog::serverError(Memo1, ErrorString);
}

void TForm2::Vortex1ConnectionLost(const QString &)
{
    m_session->connectionLost();
}

void TForm2::Vortex1Kicked(const QString &channel)
{
    m_session->kicked(channel);
}

void TForm2::Button1Click()
{
    m_session->ready();
}

// The player sets out, on its own press or as the session says.
void TForm2::setOut(const QString &url)
{
    makeBrowser();
    // Has to come before navigate: the host's settings hold for pages set up from then on, and a
    // page already shown would stay as it is. The host belongs to the view, so nothing here
    // deletes it.
    BrowserHost = ConfigureBrowserView(brws);
    // Without this, a flag left from earlier results would make brwsNavigateComplete2 send the
    // view from the first article back to the old results page.
    m_backToResults = false;
    m_pageStack->setCurrentWidget(brws);
    navigate(url);
}

void TForm2::Button3Click()
{
    // Uses the view without a check: the button can be pressed only in a window that is showing,
    // and FormShow has made the view by then. The same goes for Button4Click.
    brws->goForward();
}

void TForm2::Button4Click()
{
    brws->goBack();
}

void TForm2::Memo2KeyPress()
{
    ClientLog::sayChat(*Vortex1, m_session->GameChannel(), Memo2, Memo1);
}

void TForm2::Memo2Click()
{
    Memo2->clear();
}

// Runs each time the window is shown, not just the first. That does no harm, because buildMenu,
// makeBrowser and the guard's hold() return at once when their work is already done.
void TForm2::FormShow()
{
    buildMenu();
    makeBrowser();
    m_findGuard->hold();
}

void TForm2::FormClose()
{
    // Comes first, so that Ctrl+F is given back even if a later step fails.
    m_findGuard->release();
    m_session->close();
    // Called without a test, unlike m_keepNextGame, so the constructor must be given a real
    // function; calling an empty std::function throws.
    m_restartApplication();
}

void TForm2::FormKeyDown(const QKeyEvent &key)
{
    // Asks only that Ctrl is among the modifiers, while the guard's filter inside the window wants
    // Ctrl alone. Ctrl+Shift+F therefore passes the filter, does not match the shortcut of test1
    // either, and is answered here.
    if (key.key() == Qt::Key_F && (key.modifiers() & Qt::ControlModifier)) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Don't cheat ;-)"),
                        QStringLiteral("Don't cheat ;-)"), QMessageBox::Ok, this);
        box.exec();
    }
}

// The guard calls this from the event loop, after the key event is over, so a modal box may be
// opened. exec() holds up only this handler; its own loop goes on delivering events, so the race
// continues behind the box.
void TForm2::WMHotKey()
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, QStringLiteral("Hov-hov!"),
                    QMessageBox::Ok);
    box.exec();
}

// While the guard holds Ctrl+F it takes the key ahead of this shortcut, so the beep is heard only
// when the guard has let the key through.
void TForm2::test1Click()
{
    QApplication::beep();
}

void TForm2::brwsNavigateComplete2(const QString &url)
{
    // Frames report here too, and so does the results page. Suppose article A is still loading
    // when the race ends: showResults sends the view to results page R, but A completes first and
    // is announced, so R is loaded again. When R completes, the flag is cleared.
    const auto step = m_session->pageReached(url);
    if (step.won)
        return;
    if (step.announced && m_backToResults) {
        // The race is over, yet the view is on an article again before the
        // results page showed: the page that was loading as it ended (a
        // redirect's, whose script puts the article's address in its place)
        // took the results page's place.
        navigate(m_resultsPageUrl);
    } else if (QUrl(url) == QUrl(m_resultsPageUrl)) {
        // From now on the view may leave the results page without being sent back. Comparing as
        // QUrl ignores mere differences of spelling, such as capitals in the host name.
        m_backToResults = false;
    }
}

void TForm2::brwsPageIdentified(const QString &, const QString &canonicalUrl)
{
    // The session gets only the canonical address; the one the document was reached by is dropped
    // here.
    m_session->pageIdentified(canonicalUrl);
}

// The game's own results pages draw the race from the data; any other page
// is left as it is.
void TForm2::showResults(const QString &pageUrl, const QJsonObject &pageData)
{
    // The race may end for a player who never set out, so the view is not taken for granted.
    makeBrowser();
    // The data is handed over before the navigation starts, so that the results page has it when
    // it loads.
    brws->browserPage()->setResults(pageData);
    m_resultsPageUrl = pageUrl;
    // Set before navigating, as the completed navigation is what clears it.
    m_backToResults = true;
    m_pageStack->setCurrentWidget(brws);
    navigate(pageUrl);
    // Nothing in this window enables the two buttons again; the next race begins after a restart.
    Button3->setEnabled(false);
    Button4->setEnabled(false);
    if (m_session->IsHost()) {
        NextPanel->show();
        NextLabel->show();
        NextTargetEdit->show();
        NextRace->show();
    }
}

void TForm2::suggestTarget(const QString &title)
{
    if (!m_targetTyped)
        NextTargetEdit->setText(title);
}

void TForm2::NextRaceClick()
{
    m_session->nextRace(NextTargetEdit->text());
}

// The host of this race has opened the next: one click joins it (none
// when the player follows the host: the session joins it then).
void TForm2::offerNextRace(const GameChoice &game)
{
    // Drops the first character of the channel and takes the rest as the host's name: "#Anna"
    // gives "Join Anna's next race". A later offer simply replaces both texts.
    const QString host = game.channel.mid(1);
    JoinNext->setText(QStringLiteral("Join ") + host + QStringLiteral("'s next race"));
    NextTarget->setText(game.target);
    JoinNext->show();
}

void TForm2::JoinNextClick()
{
    // No game is passed along: the session knows which one it offered, and the button and label
    // only display it.
    m_session->joinNextRace();
}

// The game ends as closing the window ends it; the fresh start opens the
// next.
void TForm2::leaveFor(const GameChoice &game)
{
    // The game must be handed over before close(), because closing runs FormClose, which already
    // restarts the application.
    if (m_keepNextGame)
        m_keepNextGame(game);
    close();
}

void TForm2::updateResults(const QJsonObject &pageData)
{
    // Makes no view itself, unlike showResults, so the view must exist by the time the results
    // change.
    brws->browserPage()->setResults(pageData);
}

void TForm2::log(const QString &line)
{
    ClientLog::appendLine(Memo1, line);
}

void TForm2::logChat(const QString &line)
{
    ClientLog::appendChat(Memo1, line);
}

// Who is in the game and how far each is, in the page's place until the
// race begins.
void TForm2::showWhoIsHere()
{
    // The standings keep changing during the race, but once the view has taken the panel's place
    // nothing here brings the panel back, so the text is no longer kept up to date.
    if (m_pageStack->currentWidget() != m_waitingPanel)
        return;
    const StandingsModel &standings = m_session->standings();
    QStringList here;
    for (int row = 0; row < standings.rowCount(); ++row)
        here << standings.index(row, StandingsModel::NickColumn).data().toString()
                    + QStringLiteral(": ")
                    + standings.index(row, StandingsModel::StateColumn).data().toString();
    // Each player gets a line made of nick, colon and state. With nobody in the standings the
    // heading goes as well, leaving the label blank.
    m_whoIsHere->setText(here.isEmpty() ? QString()
                                        : QStringLiteral("In the game:\n") + here.join(u'\n'));
}

void TForm2::makeBrowser()
{
    // Several paths lead here, from the window's showing to each navigation; only the first makes
    // a view, and the rest find it ready.
    if (brws)
        return;
    brws = new BrowserView(this);
    brws->setObjectName(QStringLiteral("brws"));
    m_pageStack->addWidget(brws);
    // Connected before the view is sent anywhere, so that its first navigation is reported too.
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
