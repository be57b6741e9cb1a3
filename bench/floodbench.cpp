// Floods into the real windows, and how the GUI fares: the time until every
// line is shown, how long appending takes as the log grows (it should not),
// and the longest stall of the event loop meanwhile, seen by a timer that
// ticks every few milliseconds.
//
//   1. 10,000 chat lines from a plain IRC client, through a local ngircd,
//      into a lobby;
//   2. a burst of 100,000 chat lines into a lobby (a scripted server);
//   3. a burst of 100,000 chat and progress lines into a game window;
//   4. a burst of 20,000 game advertisements, each of another title, into a
//      lobby's list of games.
//
// usage: floodbench   (needs ngircd; the game window starts the web engine,
// which as root runs only with QTWEBENGINE_DISABLE_SANDBOX=1)

#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/scriptedcopy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int TickMs = 5;
constexpr int Blocks = 10;

// The longest gap between two ticks of a fast timer: how long the event loop
// was kept from its other work.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(TickMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = qMax(m_longest, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_timer.start();
    }

    qint64 longestGapMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

struct Figures
{
    qint64 totalMs = 0;
    qint64 longestGapMs = 0;
    // Milliseconds for each tenth of the lines.
    QList<qint64> blockMs;
};

// Waits until `shown` counts `lines` more than it did, noting when each tenth
// of them was in.
Figures measure(const std::function<int()> &shown, int lines, const std::function<void()> &send)
{
    const int start = shown();
    StallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    send();
    Figures figures;
    qint64 blockStart = 0;
    for (int block = 1; block <= Blocks; ++block) {
        const int target = start + lines / Blocks * block;
        if (!QTest::qWaitFor([&] { return shown() >= target; }, 600000)) {
            std::fprintf(stderr, "floodbench: not everything arrived\n");
            std::exit(1);
        }
        figures.blockMs << clock.elapsed() - blockStart;
        blockStart = clock.elapsed();
    }
    figures.totalMs = clock.elapsed();
    figures.longestGapMs = stalls.longestGapMs();
    return figures;
}

void print(const char *scenario, int lines, const Figures &figures)
{
    std::printf("%-58s %8lld ms %9.0f lines/s   longest stall %4lld ms\n", scenario,
                figures.totalMs, lines * 1000.0 / qMax<qint64>(1, figures.totalMs),
                figures.longestGapMs);
    std::printf("    ms per tenth of the lines:");
    for (qint64 ms : figures.blockMs)
        std::printf(" %lld", ms);
    std::printf("\n");
}

QByteArray chatLines(const QByteArray &channel, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += ":Flood!f@h PRIVMSG " + channel + " :chat line " + QByteArray::number(i) + "\r\n";
    return bytes;
}

// Sends a burst from the scripted server and prints how it went in, as
// counted by `shown`.
void sendBurst(const char *scenario, int lines, ScriptedIrcServer &server, const QByteArray &bytes,
               const std::function<int()> &shown)
{
    print(scenario, lines, measure(shown, lines, [&] { server.sendRaw(bytes); }));
}

void lobbyFromAPlainClient()
{
    constexpr int Lines = 10000;
    NgircdServer server;
    if (!server.start()) {
        std::fprintf(stderr, "floodbench: ngircd did not start\n");
        std::exit(1);
    }
    IrcTestClient sender("Sender");
    if (!sender.registerAt(server.host(), server.port()) || !sender.join("#quorvanerun"))
        std::exit(1);
    GameCopy copy(server.host(), server.port(), UnreachableWiki, QStringLiteral("Alice"));
    // The lobby's join has reached the sender: from here on it hears all.
    if (sender.waitForLine([](const QByteArray &line) {
            return line.startsWith(":Alice!") && line.contains(" JOIN ");
        })
        < 0)
        std::exit(1);
    auto *log = copy.lobbyControl<QPlainTextEdit>(QStringLiteral("Memo1"));
    // One write, so that the sender, which shares the event loop, holds it
    // up no longer than it must.
    QByteArrayList lines;
    for (int i = 0; i < Lines; ++i)
        lines << "PRIVMSG #quorvanerun :chat line " + QByteArray::number(i);
    const QByteArray burst = lines.join("\r\n");
    const Figures figures =
        measure([log] { return log->blockCount(); }, Lines, [&] { sender.sendLine(burst); });
    print("lobby, 10,000 chat lines from a client through ngircd", Lines, figures);
}

void burstIntoTheLobby()
{
    constexpr int Lines = 100000;
    ScriptedCopy lobby;
    if (!lobby.startLobby())
        std::exit(1);
    const QByteArray burst = chatLines("#quorvanerun", Lines);
    auto *log = lobby.copy->lobbyControl<QPlainTextEdit>(QStringLiteral("Memo1"));
    sendBurst("lobby, a burst of 100,000 chat lines", Lines, lobby.server, burst,
              [log] { return log->blockCount(); });
}

void burstIntoTheGameWindow()
{
    constexpr int Lines = 100000;
    ScriptedCopy host;
    if (!host.startHost())
        std::exit(1);
    QByteArray burst;
    for (int i = 0; i < Lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        burst += i % 2 ? ":Flood!f@h PRIVMSG #Host :navigate " + UnreachableWiki.toUtf8() + "Page_"
                             + n + "\r\n"
                       : ":Flood!f@h PRIVMSG #Host :chat line " + n + "\r\n";
    }
    auto *log = host.copy->gameControl<QPlainTextEdit>(QStringLiteral("Memo1"));
    sendBurst("game window, a burst of 100,000 chat and progress lines", Lines, host.server, burst,
              [log] { return log->blockCount(); });
}

void burstOfAdvertisements()
{
    constexpr int Games = 20000;
    ScriptedCopy lobby;
    if (!lobby.startLobby())
        std::exit(1);
    QByteArray burst;
    for (int i = 0; i < Games; ++i)
        burst += ":Host!h@h PRIVMSG #quorvanerun :game Title_" + QByteArray::number(i) + "\r\n";
    auto *list = lobby.copy->lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    sendBurst("lobby, a burst of 20,000 game advertisements", Games, lobby.server, burst,
              [list] { return list->count(); });
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.irc.debug=false"));
    lobbyFromAPlainClient();
    burstIntoTheLobby();
    burstIntoTheGameWindow();
    burstOfAdvertisements();
    return 0;
}
