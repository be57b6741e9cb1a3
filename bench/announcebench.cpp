// How long the others wait to hear where a fast player went: a host clicks
// through twelve pages in six seconds, the last one the target, and a
// watcher in the game channel notes, for each of the twelve "navigate"
// announcements, the time from the moment the host's web view reached the
// page to the moment the watcher heard of it.
//
// The game plays as a player would: the real game window of a copy of the
// game (GameCopy) hosts a game on the sample encyclopedia, a plain client
// joins and says "ready" a while later, and from the start on, the host's
// web view clicks a link of each page every half second, on a walk through
// the encyclopedia's links that reaches the target at the twelfth click.
// The watcher reads on a thread of its own, so that nothing the window does
// delays its reading.
//
// On ircd-hybrid with Debian's limits and on InspIRCd with the fake lag of
// its example configuration, three runs each, with the game's pacing and
// with the pacing the game had before (1,800 ms a line and 1 ms a byte,
// 8,000 ms of burst). Prints the median and the worst of the three runs for
// each announcement, and for the winning one.
//
// usage: announcebench   (ircd-hybrid runs as the tests run it: as root,
// from QUORVANE_IRCD_HYBRID_DIR, build/ircd-hybrid unless set; as root the
// web engine runs only with QTWEBENGINE_DISABLE_SANDBOX=1)

#include "game/browserview.h"
#include "game/gameform.h"
#include "messaging/sendpacer.h"
#include "messaging/vortex.h"
#include "tests/support/gamecopy.h"
#include "tests/support/hybridserver.h"
#include "tests/support/inspircdserver.h"
#include "tests/support/irctestclient.h"
#include "tools/sampleencyclopedia/linkgraph.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutex>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Clicks = 12;
constexpr int ClickEveryMs = 500;
constexpr int Runs = 3;
constexpr int TimeoutMs = 60000;
// Bob is ready this long after the game was advertised, as a player who
// finds the game a little later: what the host said to open it has long run
// down, with the old pacing too.
constexpr int ReadyAfterMs = 15000;
const QString Target = QStringLiteral("Whale");
const QByteArray Lobby = "#quorvanerun";
const QByteArray Channel = "#Alice";

// Ends the benchmark; thrown, so that the servers started so far are ended
// on the way out.
struct Failure
{
    QString why;
};

[[noreturn]] void fail(const QString &why)
{
    throw Failure{why};
}

// Runs the event loop as the program runs it, until done() holds or the time
// is up; gives done(). QTest's waits run it in passes between short sleeps,
// which hold up the web engine's work of loading a page many times over.
bool runUntil(const std::function<bool()> &done, qint64 timeoutMs = TimeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(int(timeoutMs), &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void runFor(const QElapsedTimer &clock, qint64 untilMs)
{
    runUntil([&] { return clock.elapsed() >= untilMs; },
             std::max<qint64>(0, untilMs - clock.elapsed()) + 1000);
}

// Reads the game channel on a thread of its own and notes when each
// "navigate" came, on the clock it is given.
class Watcher : public QThread
{
public:
    struct Heard
    {
        qint64 atMs;
        QString address;
    };

    Watcher(const IrcServerProcess &server, const QElapsedTimer &clock)
        : m_host(server.host())
        , m_port(server.port())
        , m_clock(clock)
    {
        start();
    }
    ~Watcher() override
    {
        m_stop = true;
        wait();
    }

    bool joined() const { return m_joined; }
    QList<Heard> heard() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_heard;
    }

protected:
    void run() override
    {
        QTcpSocket socket;
        socket.connectToHost(m_host, m_port);
        if (!socket.waitForConnected(TimeoutMs))
            return;
        socket.write("NICK watcher\r\nUSER watcher 0 * :watcher\r\n");
        const QByteArray said = " PRIVMSG " + Channel + " :navigate ";
        QByteArray pending;
        while (!m_stop && socket.state() == QAbstractSocket::ConnectedState) {
            if (!socket.waitForReadyRead(20))
                continue;
            const qint64 at = m_clock.elapsed();
            pending += socket.readAll();
            for (qsizetype end; (end = pending.indexOf("\r\n")) >= 0; pending.remove(0, end + 2)) {
                const QByteArray line = pending.left(end);
                if (line.startsWith("PING "))
                    socket.write("PONG " + line.mid(5) + "\r\n");
                else if (line.contains(" 001 "))
                    socket.write("JOIN " + Channel + "\r\n");
                else if (line.contains(" 366 watcher " + Channel + ' '))
                    m_joined = true;
                else if (line.startsWith(":Alice!") && line.contains(said)) {
                    const QMutexLocker locker(&m_mutex);
                    m_heard.append(
                        {at, QString::fromUtf8(line.mid(line.indexOf(said) + said.size()))});
                }
            }
        }
    }

private:
    const QString m_host;
    const quint16 m_port;
    const QElapsedTimer &m_clock;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_joined = false;
    mutable QMutex m_mutex;
    QList<Heard> m_heard;
};

// The titles of a walk of exactly `clicks` links from start that reaches
// the target at the last, through articles only (no redirect, no list, no
// page that shows another in a frame, which would be announced besides),
// new ones where it can. Empty when there is none.
QStringList walk(const LinkGraph &graph, const QString &start, const QString &target, int clicks)
{
    const qint32 from = graph.find(start);
    const qint32 to = graph.find(target);
    if (from < 0 || to < 0)
        return {};
    const auto isArticle = [&graph](qint32 page) {
        return page < graph.writtenCount() && !graph.has(page, LinkGraph::Redirect)
               && !graph.has(page, LinkGraph::Disambiguation)
               && !graph.has(page, LinkGraph::MainPage)
               && graph.title(page) != QLatin1String("Picture frame");
    };
    const qint32 pages = graph.pageCount();
    // reaches[k][p]: from p, k clicks reach the target at the last and not before.
    std::vector<std::vector<bool>> reaches(clicks + 1, std::vector<bool>(pages, false));
    reaches[0][to] = true;
    for (int k = 1; k <= clicks; ++k) {
        for (qint32 page = 0; page < pages; ++page) {
            for (qint32 next : graph.links(page)) {
                if (next != page && isArticle(next) && (next == to) == (k == 1)
                    && reaches[k - 1][next])
                    reaches[k][page] = true;
            }
        }
    }
    if (!reaches[clicks][from])
        return {};
    QStringList titles;
    std::vector<bool> seen(pages, false);
    seen[from] = true;
    for (qint32 page = from, k = clicks; k > 0; --k) {
        qint32 chosen = -1;
        for (qint32 next : graph.links(page)) {
            if (next == page || !isArticle(next) || (next == to) != (k == 1)
                || !reaches[k - 1][next])
                continue;
            if (chosen < 0 || (seen[chosen] && !seen[next]))
                chosen = next;
        }
        seen[chosen] = true;
        titles << graph.title(chosen);
        page = chosen;
    }
    return titles;
}

// The article that an announced address names, as the link graph writes it.
QString articleOf(const QString &address)
{
    return QUrl(address).fileName(QUrl::FullyDecoded).replace(u'_', u' ');
}

// Clicks a link on the page that leads to the article, one without a
// section if there is; `missing` is set once the page has found none. Shared,
// so that an answer coming late writes nowhere stale.
void clickLinkTo(BrowserView *view, const QString &title, const std::shared_ptr<bool> &missing)
{
    const QString script = QStringLiteral(R"JS(
(function (titles) {
    const links = Array.from(document.querySelectorAll('a[href]')).filter(function (a) {
        const url = new URL(a.href);
        return url.search === '' && decodeURIComponent(url.pathname) === '/wiki/' + titles[0];
    });
    const link = links.find(function (a) { return a.hash === ''; }) || links[0];
    if (!link)
        return false;
    link.click();
    return true;
})(%1)
)JS");
    const QJsonArray titles{QString(title).replace(u' ', u'_')};
    const QByteArray literal = QJsonDocument(titles).toJson(QJsonDocument::Compact);
    view->page()->runJavaScript(
        script.arg(QString::fromUtf8(literal)),
        [missing](const QVariant &clicked) { *missing = !clicked.toBool(); });
}

// The delays of one run, in milliseconds, one for each announcement.
QList<qint64> playOnce(IrcServerProcess &server, const SendPacer::Pacing *pacing)
{
    if (!server.start())
        fail(QStringLiteral("the server did not start: ") + server.output());
    SampleEncyclopedia encyclopedia;
    if (!encyclopedia.listen())
        fail(QStringLiteral("the sample encyclopedia did not listen"));
    QElapsedTimer clock;
    clock.start();

    IrcTestClient bob("Bob");
    if (!bob.registerAt(server.host(), server.port()) || !bob.join(Lobby))
        fail(QStringLiteral("Bob did not reach the lobby"));
    auto alice = std::make_unique<GameCopy>(server.host(), server.port(),
                                            encyclopedia.articleBaseUrl(), QStringLiteral("Alice"));
    TForm2 &game = alice->windows->game;
    if (pacing)
        game.Vortex1->setPacing(*pacing);
    if (!runUntil([&] { return alice->lobbyConnected(); }))
        fail(QStringLiteral("the lobby did not connect"));
    alice->hostGame(Target);
    if (bob.waitForLine(lineFrom("Alice", "PRIVMSG " + Lobby + " :game " + Target.toUtf8()), 0,
                        TimeoutMs)
        < 0)
        fail(QStringLiteral("the game was not advertised"));
    const qint64 advertisedAt = clock.elapsed();
    const QString start =
        QUrl::fromPercentEncoding(game.session().StartArticle().toUtf8()).replace(u'_', u' ');
    const QStringList path = walk(encyclopedia.linkGraph(), start, Target, Clicks);
    if (path.isEmpty())
        fail(QStringLiteral("no walk of twelve clicks leads from the start to the target"));

    // Noted right after the window's own handler, which announces the page.
    auto *view = game.findChild<BrowserView *>(QStringLiteral("brws"));
    QList<qint64> reachedAt;
    QObject::connect(view, &BrowserView::navigationCompleted,
                     [&](const QString &) { reachedAt << clock.elapsed(); });
    Watcher watcher(server, clock);
    if (!runUntil([&] { return watcher.joined(); }))
        fail(QStringLiteral("the watcher did not join the game channel"));
    if (!bob.join(Channel))
        fail(QStringLiteral("Bob did not join the game"));
    runFor(clock, advertisedAt + ReadyAfterMs);
    bob.sendLine("PRIVMSG " + Channel + " :ready");
    if (!runUntil([&] { return !reachedAt.isEmpty(); }))
        fail(QStringLiteral("the host did not reach the start"));

    const qint64 startedAt = reachedAt.first();
    const auto missing = std::make_shared<bool>(false);
    for (int click = 1; click <= Clicks; ++click) {
        runFor(clock, startedAt + click * ClickEveryMs);
        if (!runUntil([&] { return *missing || reachedAt.size() >= click; }))
            fail(QStringLiteral("a page did not load"));
        if (*missing)
            fail(QStringLiteral("a page of the walk has no link to the next"));
        clickLinkTo(view, path.at(click - 1), missing);
    }
    if (!runUntil([&] { return watcher.heard().size() == Clicks + 1; }))
        fail(QStringLiteral("the watcher did not hear every announcement"));
    if (!runUntil([&] { return !game.session().GameOpen(); }))
        fail(QStringLiteral("the host did not win"));

    const QList<Watcher::Heard> heard = watcher.heard();
    const QStringList stations = QStringList(start) << path;
    QList<qint64> delays;
    for (int station = 0; station <= Clicks; ++station) {
        if (articleOf(heard.at(station).address) != stations.at(station))
            fail(QStringLiteral("an announcement came out of turn"));
        if (station > 0)
            delays << heard.at(station).atMs - reachedAt.at(station);
    }
    alice.reset();
    server.stop();
    return delays;
}

struct Figures
{
    QList<qint64> median;
    QList<qint64> worst;
};

Figures play(const std::function<std::unique_ptr<IrcServerProcess>()> &makeServer,
             const SendPacer::Pacing *pacing)
{
    QList<QList<qint64>> runs;
    for (int run = 0; run < Runs; ++run)
        runs << playOnce(*makeServer(), pacing);
    Figures figures;
    for (int click = 0; click < Clicks; ++click) {
        QList<qint64> delays;
        for (const QList<qint64> &run : runs)
            delays << run.at(click);
        std::sort(delays.begin(), delays.end());
        figures.median << delays.at(delays.size() / 2);
        figures.worst << delays.last();
    }
    return figures;
}

void print(const char *server, const char *pacing, const Figures &figures)
{
    std::printf("%s, %s\n  announcement", server, pacing);
    for (int click = 1; click <= Clicks; ++click)
        std::printf(" %6d", click);
    std::printf("\n  median ms   ");
    for (qint64 ms : figures.median)
        std::printf(" %6lld", ms);
    std::printf("\n  worst ms    ");
    for (qint64 ms : figures.worst)
        std::printf(" %6lld", ms);
    std::printf("\n  the winning announcement: median %lld ms, worst %lld ms\n\n",
                figures.median.last(), figures.worst.last());
    std::fflush(stdout);
}

// The pacing the game had before, which counted bytes too: taken at the
// size of a navigate line to an article of the sample encyclopedia's mean
// title length.
SendPacer::Pacing oldPacing()
{
    SampleEncyclopedia encyclopedia;
    const QStringList titles = encyclopedia.articleTitles();
    qsizetype letters = 0;
    for (const QString &title : titles)
        letters += title.toUtf8().size();
    const QByteArray line = "PRIVMSG " + Channel + " :navigate http://127.0.0.1:40000/wiki/";
    return {1800 + line.size() + letters / titles.size(), 8000};
}

void playOn(const char *server, const std::function<std::unique_ptr<IrcServerProcess>()> &make)
{
    const SendPacer::Pacing game = SendPacer::gamePacing();
    const QByteArray now = QStringLiteral("the game's pacing (a line every %1 ms, %2 at once)")
                               .arg(game.lineCostMs)
                               .arg(game.burstMs / game.lineCostMs + 1)
                               .toUtf8();
    print(server, now.constData(), play(make, nullptr));
    const SendPacer::Pacing old = oldPacing();
    const QByteArray before =
        QStringLiteral("the old pacing (1800 ms a line and 1 ms a byte, %1 ms a navigate line "
                       "here, %2 ms of burst)")
            .arg(old.lineCostMs)
            .arg(old.burstMs)
            .toUtf8();
    print(server, before.constData(), play(make, &old));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QUORVANE_IRCD_HYBRID_DIR"))
        qputenv("QUORVANE_IRCD_HYBRID_DIR", QUORVANE_IRCD_HYBRID_DIR);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.irc.debug=false"));
    std::printf("%d pages in %d s: from reaching each page to the watcher hearing its "
                "announcement, the median and the worst of %d runs\n\n",
                Clicks, Clicks * ClickEveryMs / 1000, Runs);
    try {
        const QString noHybrid = HybridServer::unavailable();
        if (noHybrid.isEmpty())
            playOn("ircd-hybrid with Debian's limits",
                   [] { return std::make_unique<HybridServer>(); });
        else
            std::printf("ircd-hybrid: not run, %s\n\n", qPrintable(noHybrid));
        playOn("InspIRCd with fake lag", [] {
            auto server = std::make_unique<InspircdServer>();
            server->setFakeLag(true);
            return server;
        });
    } catch (const Failure &failure) {
        std::fprintf(stderr, "announcebench: %s\n", qPrintable(failure.why));
        return 1;
    }
    return 0;
}
