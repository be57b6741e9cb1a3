/*
 * Runs the lobby window: it signs the player in to a chat server, lists the games advertised in
 * the lobby channel and hands a created or joined game on as a GameChoice. The constructor builds
 * the controls, then sets the Vortex1 callbacks, and connects last, because the handlers write to
 * those controls. Server events come in through the callbacks and clicks through guarded slots,
 * while both ways into a game end in m_gameChosen. ListBox1 and m_gameEntries describe the same
 * games and must change together. attachWindows has to be called before the player can open
 * another window or choose a game.
 */
#include "lobby/loginform.h"

#include "client/clientlog.h"
#include "client/windowclient.h"
#include "encyclopedia/targetlookup.h"
#include "encyclopedia/wikiapi.h"
#include "messaging/channelmessages.h"
#include "messaging/irccommands.h"
#include "messaging/vortex.h"
#include "messaging/words.h"
#include "race/racerules.h"
#include "settings/gamesettings.h"
#include "settings/settingsstore.h"
#include "ui/aboutform.h"
#include "ui/advancedoptions.h"
#include "ui/applicationtitle.h"
#include "ui/bundledimage.h"
#include "ui/chatmemo.h"
#include "ui/connectionlog.h"
#include "ui/handlerguard.h"
#include "ui/tumvalidedit.h"
#include "ui/windowframe.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace ChannelMessages;
using WindowFrame::addButton;
using WindowFrame::addLabel;
using WindowFrame::place;

namespace {

// A listed game's host and target, kept beside the text that shows them.
constexpr int HostRole = Qt::UserRole;
constexpr int TargetRole = Qt::UserRole + 1;
// Holds an empty text while the host has advertised no start article.
constexpr int StartRole = Qt::UserRole + 2;
// How long the player waits for the encyclopedia to name a target.
constexpr int LookUpTimeoutMs = 5000;

} // namespace

// Vortex1 is declared before m_settings and so is initialised before it. It must therefore be made
// from the settings parameter, as the member reference is not bound yet at that point.
TForm1::TForm1(const GameSettings &settings, SettingsStore &store)
    : Vortex1(makeWindowClient(settings, this))
    , m_settings(settings)
    , m_store(store)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ApplicationTitle);
    WindowFrame::makeFixedDialog(this, QSize(793, 475));
    WindowFrame::setBackground(this, Qt::white);
    WindowFrame::setFont(this, QStringLiteral("Segoe UI"), 11);
    WindowFrame::placeWhenFirstShown(this);
    buildControls();

    // The callbacks are in place before FormCreate calls Connect, so no reply from the server can
    // come before its handler.
    Vortex1->OnMOTD = guarded(this, &TForm1::Vortex1MOTD);
    Vortex1->OnQuoteServer = guarded(this, &TForm1::Vortex1QuoteServer);
    Vortex1->OnChannelMessage = guarded(this, &TForm1::Vortex1ChannelMessage);
    Vortex1->AfterUserJoin = guarded(this, &TForm1::Vortex1AfterUserJoin);
    Vortex1->AfterUserPart = guarded(this, &TForm1::Vortex1AfterUserPart);
    Vortex1->AfterUserQuit = guarded(this, &TForm1::Vortex1AfterUserQuit);
    Vortex1->OnServerError = guarded(this, &TForm1::Vortex1ServerError);
    Vortex1->OnNickInUse = guarded(this, &TForm1::Vortex1NickInUse);
    Vortex1->OnConnectionLost = guarded(this, &TForm1::Vortex1ConnectionLost);
    Vortex1->AfterUserNick = guarded(this, &TForm1::Vortex1AfterUserNick);

    runGuarded(this, [this] { FormCreate(); });
}

void TForm1::buildControls()
{
    // The banner is read while the other controls are made.
    std::future<QImage> banner = readBundledPngAside(QStringLiteral(":/banner.png"));
    buildBanner();
    buildNewGameBox();
    buildJoinBox();
    buildChatBox();
    buildFooter();

    // Created stopped; Button1Click starts it. It is not single-shot, so once started it keeps
    // ticking every ten seconds.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, guarded(this, &TForm1::Timer1Timer));

    // Each call links one pair, and the second widget of a pair is the first of the next, which
    // makes one chain from the name to the past races. All the controls must exist by now.
    setTabOrder(umValidEdit1, Button4);
    setTabOrder(Button4, ComboBox1);
    setTabOrder(ComboBox1, ListBox1);
    setTabOrder(ListBox1, Button2);
    setTabOrder(Button2, Button1);
    setTabOrder(Button1, Button3);
    setTabOrder(Button3, Button6);
    setTabOrder(Button6, Memo1);
    setTabOrder(Memo1, Memo2);
    setTabOrder(Memo2, PastRacesButton);

    // get() waits until the image has been read and may be called only once on this future. The
    // pixmap is made here, on the GUI thread, and Image1 exists only after buildBanner.
    Image1->setPixmap(QPixmap::fromImage(banner.get()));
}

// The player's name is typed on the banner.
void TForm1::buildBanner()
{
    // Siblings made later are drawn above earlier ones. The name field ends at x 440 and y 220,
    // inside the banner's 440 and 224, so making the banner after it would cover it.
    Image1 = place(new QLabel(this), "Image1", QRect(16, 8, 425, 217));
    Label1 = addLabel(this, "Label1", QStringLiteral("Your name"), QRect(280, 184, 0, 0));
    umValidEdit1 = place(new TumValidEdit(this), "umValidEdit1", QRect(280, 200, 161, 21));
    umValidEdit1->setValidChars(
        QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm_"));
    umValidEdit1->setMaxLength(10);
    umValidEdit1->setAccessibleName(Label1->text());
}

void TForm1::buildNewGameBox()
{
    GroupBox1 = place(new QGroupBox(QStringLiteral("Make a new game!"), this), "GroupBox1",
                      QRect(456, 16, 321, 113));
    Label3 = addLabel(GroupBox1, "Label3", QStringLiteral("Find this article to win...."),
                      QRect(16, 24, 0, 0));
    ComboBox1 = place(new QComboBox(GroupBox1), "ComboBox1", QRect(16, 40, 289, 21));
    ComboBox1->setEditable(true);
    // Without this, Enter in the editable box would add the typed text to the list of samples.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({QStringLiteral("Some sample article names to get you started:"), QString(),
                         QStringLiteral("United States"), QStringLiteral("Rammstein"),
                         QStringLiteral("Iliad"), QStringLiteral("The Simpsons Movie"),
                         QStringLiteral("2007"), QStringLiteral("Abraham Lincoln"),
                         QStringLiteral("Cannabis"), QStringLiteral("4chan"),
                         QStringLiteral("Chair"), QStringLiteral("Rickrolling")});
    // Adding entries to an empty combo box selects the first one. Clearing the index and the text
    // leaves the target empty, which Button4Click refuses, instead of offering the heading as an
    // article.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->clearEditText();
    ComboBox1->setAccessibleName(QStringLiteral("Target article"));
    Button5 = place(new QPushButton(QStringLiteral("Avancerede spilindstillinger"), GroupBox1),
                    "Button5", QRect(16, 72, 145, 25));
    Button5->hide();
    Button4 = addButton(GroupBox1, "Button4", QStringLiteral("Go!"), {232, 72});
    connect(Button4, &QPushButton::clicked, this, guarded(this, &TForm1::Button4Click));
    connect(Button5, &QPushButton::clicked, this, guarded(this, &TForm1::Button5Click));
    // Enter in the target presses "Go!", which knows when it may.
    connect(ComboBox1->lineEdit(), &QLineEdit::returnPressed, Button4, &QPushButton::click);
}

void TForm1::buildJoinBox()
{
    GroupBox2 = place(new QGroupBox(QStringLiteral("Join a game that's already been made"), this),
                      "GroupBox2", QRect(456, 144, 321, 281));
    ListBox1 = place(new QListWidget(GroupBox2), "ListBox1", QRect(16, 24, 289, 209));
    // Every entry is one line of the same font; without this the list
    // measures all its entries again for each one added.
    ListBox1->setUniformItemSizes(true);
    ListBox1->setAccessibleName(QStringLiteral("Games"));
    Button1 = addButton(GroupBox2, "Button1", QStringLiteral("Refresh"), {16, 240});
    Button2 = addButton(GroupBox2, "Button2", QStringLiteral("Go!"), {232, 240});
    connect(Button1, &QPushButton::clicked, this, guarded(this, &TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guarded(this, &TForm1::Button2Click));
    // Enter on an entry, or a double click, joins its game.
    connect(ListBox1, &QListWidget::itemActivated, this, guarded(this, &TForm1::joinGame));
}

void TForm1::buildChatBox()
{
    GroupBox3 =
        place(new QGroupBox(QStringLiteral("Chat"), this), "GroupBox3", QRect(16, 232, 425, 193));
    Memo1 = place(new QPlainTextEdit(GroupBox3), "Memo1", QRect(16, 24, 393, 113));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control, so the keyboard does not get stuck in the log.
    Memo1->setTabChangesFocus(true);
    Memo1->setAccessibleName(QStringLiteral("Log"));
    Memo2 = place(new ChatMemo(GroupBox3), "Memo2", QRect(16, 144, 393, 33));
    Memo2->setAccessibleName(QStringLiteral("Chat message"));
    Memo2->setPlainText(QStringLiteral("Type your message here and press ENTER to send..."));
    connect(Memo2, &ChatMemo::enterPressed, this, guarded(this, &TForm1::Memo2KeyPress));
    connect(Memo2, &ChatMemo::clicked, this, guarded(this, &TForm1::Memo2Click));
    // Needs both Vortex1 and Memo1, so it stays after the log has been made.
    ClientLog::follow(*Vortex1, this, Memo1);
}

void TForm1::buildFooter()
{
    Button3 = addButton(this, "Button3", QStringLiteral("Quit"), {16, 440});
    Button6 = addButton(this, "Button6", QStringLiteral("About..."), {104, 440});
    PastRacesButton = addButton(this, "PastRacesButton", QStringLiteral("Past races"), {192, 440});
    Label2 = addLabel(this, "Label2", QStringLiteral("Users online:"), QRect(674, 444, 0, 0));
    // A fixed size: a long count from the server is cut, never spread.
    Label4 =
        WindowFrame::addFixedLabel(this, "Label4", QStringLiteral("?"), QRect(752, 444, 25, 13));
    connect(Button3, &QPushButton::clicked, this, guarded(this, &TForm1::Button3Click));
    connect(Button6, &QPushButton::clicked, this, guarded(this, &TForm1::Button6Click));
    // Connects signal to signal: the click is passed straight on, and whoever listens to
    // pastRacesAsked opens the view.
    connect(PastRacesButton, &QPushButton::clicked, this, &TForm1::pastRacesAsked);
}

// Keeps plain pointers without taking ownership, so both windows must stay alive for as long as
// their buttons can be pressed. Until this is called the pointers are null and m_gameChosen is
// empty.
void TForm1::attachWindows(TForm3 &options, TForm4 &about, GameChosen gameChosen)
{
    m_gameChosen = std::move(gameChosen);
    m_options = &options;
    m_about = &about;
}

// When FormClose fails, for instance because saveNick cannot write, the event is ignored: the
// window stays open and closed() is not emitted. On success the signal comes last, after the base
// class has handled the event.
void TForm1::closeEvent(QCloseEvent *event)
{
    if (!runGuarded(this, [this] { FormClose(); })) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    emit closed();
}

// Uses the nick saved by the last run. When there is none it makes one from "Lobby" and a random
// number from 0 to 9999, such as Lobby4821, which at nine characters or fewer fits the ten of the
// name field.
void TForm1::FormCreate()
{
    RegistryValue saved;
    m_store.ReadRegistryValue(RegistryRoot::CurrentUser, SavedNick::Key, SavedNick::Value, saved);
    const QString nick = saved.toText();
    Vortex1->IrcOptions.MyNick =
        nick.isEmpty() ? QStringLiteral("Lobby") + IrcCommands::randomNickSuffix() : nick;
    log(ConnectionLog::connecting(Vortex1->IrcOptions.ServerHost));
    Vortex1->Connect();
    umValidEdit1->setText(Vortex1->IrcOptions.MyNick);
}

void TForm1::FormClose()
{
    Vortex1->Quit();
    saveNick();
}

// Waits for the end of the message of the day, the sign that the sign-in is complete, and ignores
// the lines before it. Join goes before Say because a channel may refuse text from outsiders. This
// runs again after a reconnection, which is why the privacy notice has a flag of its own.
void TForm1::Vortex1MOTD(const QString &, bool EndOfMotd)
{
    if (!EndOfMotd)
        return;
    Vortex1->Join(LobbyChannel);
    Vortex1->Say(LobbyChannel, compose(Kind::Update2));
    Vortex1->Quote(QStringLiteral("LUSERS"));
    log(ConnectionLog::Connected);
    if (!m_privacyTold) {
        m_privacyTold = true;
        log(ConnectionLog::Privacy);
    }
}

// Words count from 0, with the server's prefix as word 0 and the reply number as word 1. In ":srv
// 251 me :There are 5 users and 3 invisible on 1 servers", word 8 is "3".
void TForm1::Vortex1QuoteServer(const QString &Command)
{
    TWords words;
    words.SetText(Command);
    // Word 8 of the RFC 1459 wording of reply 251 is the number of invisible
    // users; that is the figure shown.
    if (words.Word(1) == QLatin1String("251"))
        Label4->setText(words.Word(8));
}

// Sorts lobby messages by kind: a game adds or updates an entry, a gameexit removes one, and an
// update2 is passed over in silence. Host and target together identify an entry, so one host can
// have several games listed. Messages to other channels are dropped first.
void TForm1::Vortex1ChannelMessage(const QString &Channelname, const QString &Content,
                                   const QString &Nickname, const QString &, const QString &)
{
    if (!Vortex1->SameName(Channelname, LobbyChannel))
        return;
    Message message = parse(Content);
    // A start that leads anywhere but to an article is no start.
    if (!RaceRules::isStartWord(message.start))
        message.start.clear();
    const QString entry = Nickname + QStringLiteral(" - ") + message.word;
    switch (message.kind) {
    case Kind::Game:
        // A repeated advertisement adds no second entry. One without a start leaves the start
        // already known as it is.
        if (QListWidgetItem *listed = findGame(entry)) {
            // A host that drew its start after an earlier advertisement.
            if (!message.start.isEmpty())
                listed->setData(StartRole, message.start);
        } else {
            // Giving the list as parent appends the item and makes the list its owner; the hash
            // only borrows the pointer.
            auto *item = new QListWidgetItem(entry, ListBox1);
            item->setData(HostRole, Nickname);
            item->setData(TargetRole, message.word);
            item->setData(StartRole, message.start);
            m_gameEntries.insert(gameKey(entry), item);
        }
        break;
    case Kind::GameExit:
        // take() removes the key and returns its item in one step, or null for a game that was not
        // listed, so an unknown gameexit does nothing.
        if (QListWidgetItem *listed = m_gameEntries.take(gameKey(entry))) {
            // Must be asked before takeItem, which moves the current row.
            const bool picked = listed == ListBox1->currentItem();
            // takeItem gives ownership back to the caller, so the item has to be deleted here.
            delete ListBox1->takeItem(ListBox1->row(listed));
            // The list would move the pick to a neighbour, a game that the
            // player never chose: nothing is picked until the player picks.
            if (picked) {
                ListBox1->setCurrentRow(-1);
                ListBox1->clearSelection();
            }
        }
        break;
    case Kind::Update2:
        break;
    // Besides players' talk this takes the game channel kinds, so a lone "ready" said in the lobby
    // appears as chat. The raw text is shown because parse leaves the word of a chat message
    // empty.
    default:
        ClientLog::appendChat(Memo1, QLatin1Char('<') + Nickname + QStringLiteral("> ") + Content);
    }
}

void TForm1::Vortex1AfterUserJoin(const QString &Nickname, const QString &, const QString &)
{
    log(QStringLiteral("> ") + Nickname + QStringLiteral(" logged on."));
}

void TForm1::Vortex1AfterUserPart(const QString &Nickname, const QString &, const QString &,
                                  const QString &)
{
    log(QStringLiteral("> ") + Nickname + QStringLiteral(" logged off."));
}

void TForm1::Vortex1AfterUserQuit(const QString &Nickname, const QString &)
{
    log(QStringLiteral("> ") + Nickname + QStringLiteral(" logged off."));
}

void TForm1::Vortex1ServerError(const QString &ErrorString)
{
    ClientLog::serverError(Memo1, ErrorString);
}

// The replacement nick goes into the name field, which is also what saveNick stores and what the
// next game is created or joined under.
void TForm1::Vortex1NickInUse(const QString &Nickname)
{
    umValidEdit1->setText(ClientLog::takeAnotherNick(*Vortex1, Nickname));
}

void TForm1::Vortex1ConnectionLost(const QString &)
{
    log(ConnectionLog::Lost);
    // The games are asked for again once the lobby is back.
    clearGames();
}

// A host's entries follow its nick.
void TForm1::Vortex1AfterUserNick(const QString &OldNick, const QString &NewNick)
{
    // Walks the whole list, since a host may have several entries and the hash is keyed by host
    // and target together.
    for (int row = 0; row < ListBox1->count(); ++row) {
        QListWidgetItem *item = ListBox1->item(row);
        if (!Vortex1->SameName(item->data(HostRole).toString(), OldNick))
            continue;
        const QString target = item->data(TargetRole).toString();
        const QString entry = NewNick + QStringLiteral(" - ") + target;
        // The old key goes first. When a nick changes only in case, both keys are equal, and the
        // entry would otherwise be taken for a duplicate of itself and deleted.
        m_gameEntries.remove(gameKey(item->text()));
        if (m_gameEntries.contains(gameKey(entry))) {
            // The new name already has this target listed, so this entry is dropped. The following
            // rows move up by one; stepping back makes the loop look at the row that took this
            // place.
            delete ListBox1->takeItem(row--);
            continue;
        }
        m_gameEntries.insert(gameKey(entry), item);
        item->setText(entry);
        item->setData(HostRole, NewNick);
    }
}

// Empties the list and asks the lobby for its games again, then disables the button until Timer1
// next ticks. A timer already running is not restarted, so after a later click the wait can be
// shorter than ten seconds.
void TForm1::Button1Click()
{
    clearGames();
    Vortex1->Say(LobbyChannel, compose(Kind::Update2));
    Button1->setEnabled(false);
    if (!Timer1->isActive())
        Timer1->start();
}

void TForm1::Timer1Timer()
{
    Button1->setEnabled(true);
}

// The target is looked up first (TargetLookup says why).
void TForm1::Button4Click()
{
    // Name and target are copied here and captured by value, so edits made during the look-up do
    // not change the game being created.
    const QString name = umValidEdit1->text();
    const QString target = ComboBox1->currentText();
    if (name.isEmpty() || target.isEmpty() || !Button4->isEnabled())
        return;
    // Stays disabled until the answer comes, which keeps a second click or Enter from starting
    // another look-up.
    Button4->setEnabled(false);
    TargetLookup::lookUp(wiki(), target, [this, name, target](const TargetLookup::Found &found) {
        // The answer may come after the click's own guarded handler has returned, so it needs a
        // guard of its own. The button is enabled first, whether or not the article exists.
        runGuarded(this, [&] {
            Button4->setEnabled(true);
            if (found.missing)
                log(TargetLookup::noArticle(target));
            else
                createGame(name, found.title);
        });
    });
}

// Makes the client at the first call and returns the same one afterwards. The window is its parent
// and deletes it.
WikiApi &TForm1::wiki()
{
    if (!m_wiki) {
        m_wiki = new WikiApi(WikiApi::apiUrlFor(m_settings.ArticleBaseUrl),
                             WikiApi::userAgentFor(m_settings.MakerWebAddress), this);
        // A player waits for this: a busy or far encyclopedia is not waited
        // out, the game opens with the target as typed.
        m_wiki->setTimeoutMs(LookUpTimeoutMs);
        m_wiki->setMaxRetries(1);
        m_wiki->setLongestWaitMs(LookUpTimeoutMs);
    }
    return *m_wiki;
}

// Uses the title that the look-up returned, not the text as typed. host marks the player as the
// game's maker; Button2Click leaves it unset.
void TForm1::createGame(const QString &name, const QString &target)
{
    GameChoice game;
    game.nick = Vortex1->FitNick(name);
    game.channel = QLatin1Char('#') + name;
    game.target = RaceRules::targetWord(target);
    game.host = true;
    m_gameChosen(game);
}

// Joins the selected game, and does nothing without a selection or a name. The channel is "#" and
// the host's nick, so the entry "Host1 - Iliad" leads to #Host1. Host, target and start are read
// from the item's data, not cut out of its text.
void TForm1::Button2Click()
{
    const QList<QListWidgetItem *> selected = ListBox1->selectedItems();
    const QString name = umValidEdit1->text();
    if (selected.isEmpty() || name.isEmpty())
        return;
    GameChoice game;
    game.nick = Vortex1->FitNick(name);
    game.channel = QLatin1Char('#') + selected.first()->data(HostRole).toString();
    game.target = selected.first()->data(TargetRole).toString();
    game.start = selected.first()->data(StartRole).toString();
    m_gameChosen(game);
}

// Makes the activated entry the selected one first, because Button2Click reads the selection.
// Going through the button keeps a single path for joining.
void TForm1::joinGame(QListWidgetItem *item)
{
    ListBox1->setCurrentItem(item);
    Button2->click();
}

// Goes through close(), so that closeEvent saves the nick and can still refuse.
void TForm1::Button3Click()
{
    close();
}

void TForm1::Button5Click()
{
    m_options->show();
    m_options->raise();
}

void TForm1::Button6Click()
{
    m_about->show();
    m_about->raise();
}

void TForm1::Memo2KeyPress()
{
    ClientLog::sayChat(*Vortex1, LobbyChannel, Memo2, Memo1);
}

// The hint set in buildChatBox is real text, not a placeholder, so it has to be removed before the
// player types.
void TForm1::Memo2Click()
{
    Memo2->clear();
}

void TForm1::log(const QString &line)
{
    ClientLog::appendLine(Memo1, line);
}

void TForm1::saveNick()
{
    m_store.WriteRegistryValue(RegistryRoot::CurrentUser, SavedNick::Key, SavedNick::Value,
                               umValidEdit1->text(), ValueKind::String);
}

// Clearing the list deletes its items, which leaves the pointers in the hash dangling, so the two
// are always emptied together.
void TForm1::clearGames()
{
    ListBox1->clear();
    m_gameEntries.clear();
}

// Entries are compared whole, host and target, as the server compares names.
QString TForm1::gameKey(const QString &entry) const
{
    return Vortex1->FoldName(entry);
}

// Returns null when the game is not listed; value() adds nothing to the hash.
QListWidgetItem *TForm1::findGame(const QString &entry) const
{
    return m_gameEntries.value(gameKey(entry));
}
