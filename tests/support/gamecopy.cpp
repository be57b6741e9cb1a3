/*
 * Runs a whole copy of the game inside a test process and works its windows as a player would, by
 * filling in controls, pressing buttons and reading the logs. The constructor prepares settings
 * and store first and then makes the WindowSet from them; a restart replaces only the windows, so
 * settings and saved values carry over. startRace() takes two copies from the lobby into a running
 * race. Waiting is done by running the event loop, in which both copies live.
 */
#include "tests/support/gamecopy.h"

#include "messaging/vortex.h"
#include "ui/connectionlog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// The races that the copies of a test finish go into a history of the test
// process's own, never into the user's.
void keepDataApart()
{
    // Both statics are set up once, at the first call, so the copies of one process share the
    // folder, and it stays until the process ends.
    static QTemporaryDir data;
    static const bool kept = qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    Q_UNUSED(kept);
}

} // namespace

GameCopy::GameCopy(const QString &ircHost, quint16 ircPort, const QString &articleBaseUrl,
                   const QString &savedNick, const QString &tlsCaFile)
    : store(dir.filePath(QStringLiteral("quorvane/settings.json")))
    , settings(GameSettings::defaults())
{
    keepDataApart();
    settings.ServerHost = ircHost;
    settings.ServerPort = QString::number(ircPort);
    settings.Tls = !tlsCaFile.isEmpty();
    settings.CaFile = tlsCaFile;
    settings.ArticleBaseUrl = articleBaseUrl;
    // Has to be in the store before the windows are made, as the lobby looks for it when it
    // starts.
    if (!savedNick.isEmpty())
        store.WriteRegistryValue(RegistryRoot::CurrentUser, SavedNick::Key, SavedNick::Value,
                                 savedNick, ValueKind::String);
    windows = std::make_unique<WindowSet>(settings, store, [this] { restart(); });
    windows->start();
}

// The program ends once control is back in the event loop, and starts
// afresh; here its windows do.
void GameCopy::restart()
{
    ++restarts;
    if (!restartsAfresh)
        return;
    // The call comes from the windows themselves, so deleting them right here would pull them away
    // under their own running code. The timer puts it off until control is back in the event loop.
    QTimer::singleShot(0, [this] {
        // Without this the assignment below would make the new windows before the old ones are
        // gone, and two sets would use one store at once.
        windows.reset();
        windows = std::make_unique<WindowSet>(settings, store, [this] { restart(); });
        windows->start();
    });
}

void GameCopy::openGame(const QString &ircHost, const QString &nick, const QString &channel,
                        const QString &target, bool host, const QString &start)
{
    // Set before the hand-over, so that the game window's client already has the server when it
    // gets the choice.
    windows->game.Vortex1->IrcOptions.ServerHost = ircHost;
    GameChoice choice;
    choice.nick = nick;
    choice.channel = channel;
    choice.target = target;
    choice.start = start;
    choice.host = host;
    windows->handOverGame(choice);
}

QStringList GameCopy::gameListEntries() const
{
    QStringList entries;
    const auto *list = lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    for (int row = 0; row < list->count(); ++row)
        entries << list->item(row)->text();
    return entries;
}

void GameCopy::hostGame(const QString &target) const
{
    lobbyControl<QComboBox>(QStringLiteral("ComboBox1"))->setEditText(target);
    lobbyControl<QPushButton>(QStringLiteral("Button4"))->click();
}

void GameCopy::joinListedGame(int row) const
{
    lobbyControl<QListWidget>(QStringLiteral("ListBox1"))->setCurrentRow(row);
    lobbyControl<QPushButton>(QStringLiteral("Button2"))->click();
}

// Tells that a connection was made at some time, not that it still stands: the line stays in the
// log after a loss.
bool GameCopy::lobbyConnected() const
{
    return lobbyLog().contains(ConnectionLog::Connected);
}

QString GameCopy::lobbyLog() const
{
    return lobbyControl<QPlainTextEdit>(QStringLiteral("Memo1"))->toPlainText();
}

// Gives the first such line, so in a log of several races it is the oldest one; empty when there
// is none.
QString GameCopy::shortestRouteLine() const
{
    for (const QString &line : gameLog().split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("> Shortest route: ")))
            return line;
    return {};
}

// Lobby and game window each have a Memo1; gameControl() searches the game window alone.
QString GameCopy::gameLog() const
{
    return gameControl<QPlainTextEdit>(QStringLiteral("Memo1"))->toPlainText();
}

QString GameCopy::savedNick() const
{
    RegistryValue nick;
    store.ReadRegistryValue(RegistryRoot::CurrentUser, SavedNick::Key, SavedNick::Value, nick);
    return nick.toText();
}

// A socket still connecting or closing does not count as unconnected, and a client without a
// socket gives false.
bool isUnconnected(const TVortex *client)
{
    const auto *socket = client->findChild<QTcpSocket *>();
    return socket && socket->state() == QAbstractSocket::UnconnectedState;
}

// Each of the three waits has timeoutMs to itself, so a call can take up to three times as long
// before it gives false.
bool startRace(GameCopy &host, GameCopy &joiner, const QString &target, int timeoutMs)
{
    host.hostGame(target);
    // Exactly one game has to be listed, as row 0 is joined without looking at its name.
    if (!QTest::qWaitFor([&] { return joiner.gameListEntries().size() == 1; }, timeoutMs))
        return false;
    joiner.joinListedGame(0);
    const QString joined = QStringLiteral("> ") + joiner.windows->game.Vortex1->IrcOptions.MyNick;
    if (!QTest::qWaitFor(
            [&] { return host.gameLog().contains(joined + QStringLiteral(" joined the game")); },
            timeoutMs))
        return false;
    // Pressed only after the host's log shows the joiner, so that the host knows the player who
    // becomes ready.
    joiner.windows->game.Button1->click();
    const QString hosting = QStringLiteral("> ") + host.windows->game.Vortex1->IrcOptions.MyNick;
    return QTest::qWaitFor(
        [&] {
            return host.windows->game.session().Started()
                   && host.gameLog().contains(joined + QStringLiteral(" is at "))
                   && joiner.gameLog().contains(hosting + QStringLiteral(" is at "));
        },
        timeoutMs);
}

qint64 timeToEnd(std::unique_ptr<GameCopy> &copy)
{
    QElapsedTimer ending;
    ending.start();
    // The windows are the last data member and so go first, then the store and the temporary
    // folder; the time covers all of it. The caller's pointer is null afterwards.
    copy.reset();
    const qint64 ms = ending.elapsed();
    qInfo("the windows ended in %lld ms", ms);
    return ms;
}
