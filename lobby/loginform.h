#pragma once

#include "client/gamechoice.h"

#include <QHash>
#include <QWidget>

#include <functional>

struct GameSettings;
class ChatMemo;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class SettingsStore;
class TForm3;
class TForm4;
class TVortex;
class TumValidEdit;
class WikiApi;

// The lobby, the main window: chat, the list of open games, and the way into
// a game.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    TForm1(const GameSettings &settings, SettingsStore &store);

    // A game created (host) or joined.
    using GameChosen = std::function<void(const GameChoice &game)>;
    // The windows that the lobby shows, made after it, and where a game that
    // the player chose goes.
    void attachWindows(TForm3 &options, TForm4 &about, GameChosen gameChosen);
    // Keeps the nick typed for the next start; throws when the settings
    // cannot be written.
    void saveNick();

    TVortex *Vortex1;

signals:
    // The lobby has closed; being the main window, its closing ends the program.
    void closed();
    // The player asks to look back on the races of the history.
    void pastRacesAsked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void Vortex1MOTD(const QString &Line, bool EndOfMotd);
    void Vortex1QuoteServer(const QString &Command);
    void Vortex1ChannelMessage(const QString &Channelname, const QString &Content,
                               const QString &Nickname, const QString &Ident, const QString &Mask);
    void Vortex1AfterUserJoin(const QString &Nickname, const QString &Hostname,
                              const QString &Channel);
    void Vortex1AfterUserPart(const QString &Nickname, const QString &Hostname,
                              const QString &Channelname, const QString &Reason);
    void Vortex1AfterUserQuit(const QString &Nickname, const QString &Reason);
    void Vortex1ServerError(const QString &ErrorString);
    void Vortex1NickInUse(const QString &Nickname);
    void Vortex1ConnectionLost(const QString &Reason);
    void Vortex1AfterUserNick(const QString &OldNick, const QString &NewNick);
    void Button1Click();
    void Timer1Timer();
    void Button4Click();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void Button6Click();
    void Memo2KeyPress();
    void Memo2Click();

    void buildControls();
    void buildBanner();
    void buildNewGameBox();
    void buildJoinBox();
    void buildChatBox();
    void buildFooter();
    WikiApi &wiki();
    void createGame(const QString &name, const QString &target);
    void log(const QString &line);
    void joinGame(QListWidgetItem *item);
    QString gameKey(const QString &entry) const;
    QListWidgetItem *findGame(const QString &entry) const;
    void clearGames();

    const GameSettings &m_settings;
    SettingsStore &m_store;
    GameChosen m_gameChosen;
    TForm3 *m_options = nullptr;
    TForm4 *m_about = nullptr;
    // The games are the entries of ListBox1, their host, target and start
    // its items' data. This finds an entry by its text folded as the server
    // folds names (gameKey), so that a flood of advertisements is checked in
    // constant time each.
    QHash<QString, QListWidgetItem *> m_gameEntries;
    // Others can see the player's address: told at the first connection.
    bool m_privacyTold = false;
    // Made when the first game is created: the lobby needs no network of its
    // own before.
    WikiApi *m_wiki = nullptr;

    QLabel *Image1;
    QLabel *Label1;
    TumValidEdit *umValidEdit1;
    QGroupBox *GroupBox1;
    QLabel *Label3;
    QComboBox *ComboBox1;
    QPushButton *Button5;
    QPushButton *Button4;
    QGroupBox *GroupBox2;
    QListWidget *ListBox1;
    QPushButton *Button1;
    QPushButton *Button2;
    QGroupBox *GroupBox3;
    QPlainTextEdit *Memo1;
    ChatMemo *Memo2;
    QPushButton *Button3;
    QPushButton *Button6;
    QPushButton *PastRacesButton;
    QLabel *Label2;
    QLabel *Label4;
    QTimer *Timer1;
};
