#include "game/browserview.h"
#include "game/gameform.h"
#include "game/gamelog.h"
#include "race/racehistory.h"
#include "tests/support/gamecopy.h"
#include "tests/support/hybridserver.h"
#include "tests/support/irctestclient.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/resultspage.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"
#include "ui/connectionlog.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

const QByteArray Channel = "#Alice";
const QString Target = QStringLiteral("United_States");
constexpr int ConnectTimeoutMs = 20000;
constexpr int PageTimeoutMs = 30000;
// A line reaches the others within this, even one that waited its turn in
// a pacing queue.
constexpr int HeardTimeoutMs = 30000;
// The verdict, and with it the history, comes ten seconds after the first
// win that a copy hears.
constexpr qint64 VerdictGraceMs = 10000;
constexpr int VerdictTimeoutMs = 30000;
// After this long without a line, a copy's flood allowance is whole again:
// what it says next leaves in one burst of a few lines, then paced.
constexpr int AllowanceBackMs = 10000;
// Alice clicks this often, or as soon as the page before is in when it took
// longer.
constexpr qint64 ClickMs = 450;
// Bob reaches the target this long after Alice.
constexpr qint64 BobLaterMs = 1200;

// Two routes of ten pages that the links make, the last the target: Alice
// takes the one that does not pass her start.
const QList<QStringList> Routes{
    {"Rain", "Wheat", "Farm", "Village", "City", "Paris", "France", "Europe", "North_America",
     Target},
    {"Whale", "Mammal", "Cat", "Dog", "Cow", "Cheese", "Bread", "Coffee", "North_America", Target},
};

qint64 epochMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString readable(const QString &title)
{
    return QUrl::fromPercentEncoding(title.toUtf8()).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QStringList historyLines()
{
    QFile file(RaceHistory::defaultFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Whose copy kept a race of the history: the player it calls "you".
QString keeperOf(const QString &historyLine)
{
    const QJsonObject race = QJsonDocument::fromJson(historyLine.toUtf8()).object();
    for (const QJsonValue player : race.value("players").toArray())
        if (player.toObject().value("you").toBool())
            return player.toObject().value("nick").toString();
    return {};
}

// A "navigate" line as a plain IRC client in the channel reads it: who
// said it, the address, and the moment it says the page was reached (-1
// when it says none).
struct Announcement
{
    QString nick;
    QString address;
    qint64 moment = -1;
};

std::optional<Announcement> announcementIn(const QByteArray &line)
{
    if (!line.startsWith(':'))
        return std::nullopt;
    const qsizetype bang = line.indexOf('!');
    const QByteArray head = " PRIVMSG " + Channel + " :navigate ";
    const qsizetype text = line.indexOf(head);
    if (bang < 0 || text < 0 || bang > text)
        return std::nullopt;
    const QList<QByteArray> words = line.sliced(text + head.size()).split(' ');
    Announcement announcement{QString::fromUtf8(line.sliced(1, bang - 1)),
                              QString::fromUtf8(words.value(0))};
    if (words.size() > 2)
        return std::nullopt;
    if (words.size() == 2) {
        bool digits = !words.at(1).isEmpty();
        for (const char c : words.at(1))
            digits = digits && c >= '0' && c <= '9';
        if (!digits)
            return std::nullopt;
        announcement.moment = words.at(1).toLongLong();
    }
    return announcement;
}

QList<Announcement> announcements(const IrcTestClient &watcher)
{
    QList<Announcement> heard;
    for (const QByteArray &line : watcher.lines())
        if (const std::optional<Announcement> announcement = announcementIn(line))
            heard << *announcement;
    return heard;
}

// The copy's last results block: the race as it told it last, the
// heading's line after.
QStringList lastResultsBlock(const GameCopy &copy, int players)
{
    const QStringList lines = copy.gameLog().split(QLatin1Char('\n'));
    const qsizetype heading =
        lines.lastIndexOf(QStringLiteral("> Results of the race to United States:"));
    if (heading < 0)
        return {};
    return lines.mid(heading + 1, players);
}

// A player's line in a results block, the time matched by any m:ss.
QRegularExpression blockLine(const QString &who, const QString &result, int clicks,
                             const QStringList &path)
{
    return QRegularExpression(
        QLatin1Char('^')
        + QRegularExpression::escape(
            QStringLiteral("> ") + who + QLatin1Char(' ') + result + QStringLiteral(": ")
            + (clicks == 1 ? QStringLiteral("1 click") : QStringLiteral("%1 clicks").arg(clicks))
            + QStringLiteral(", "))
        + QStringLiteral("\\d+:\\d\\d")
        + QRegularExpression::escape(QStringLiteral(", ") + path.join(u" \u2192 "))
        + QLatin1Char('$'));
}

// When lines first showed, on the epoch clock, looked for every few
// milliseconds: the figures the test prints.
class Hearings
{
public:
    Hearings()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
        m_poll.start();
    }

    void watch(const QString &what, std::function<bool()> shown)
    {
        m_watched << Watch{what, shown};
    }
    qint64 at(const QString &what) const { return m_at.value(what, -1); }
    void look()
    {
        for (const Watch &watched : std::as_const(m_watched))
            if (!m_at.contains(watched.what) && watched.shown())
                m_at.insert(watched.what, epochMs());
    }
    void print(qint64 origin, const QString &originName) const
    {
        for (const Watch &watched : m_watched)
            qInfo("%s: %s", qPrintable(watched.what),
                  at(watched.what) < 0 ? "never"
                                       : qPrintable(QStringLiteral("%1 + %2 ms")
                                                        .arg(originName)
                                                        .arg(at(watched.what) - origin)));
    }

private:
    struct Watch
    {
        QString what;
        std::function<bool()> shown;
    };
    QList<Watch> m_watched;
    QHash<QString, qint64> m_at;
    QTimer m_poll;
};

} // namespace

// A fast clicker's announcements wait in the network's pacing queue; a
// slower player who reached the target after her is heard first. Every copy
// still names the first to arrive by the moments the announcements say, on
// ircd-hybrid with Debian's flood limits, with the real windows, web engine
// and the sample encyclopedia.
class TestFirstArrival : public QObject
{
    Q_OBJECT

private slots:
    void fastClickerHeardLastWinsEverywhere();

private:
    void everyCopyNamesAlice(GameCopy &alice, GameCopy &bob, const QStringList &alicePath,
                             const QStringList &bobPath, const QStringList &carolPath);
};

void TestFirstArrival::fastClickerHeardLastWinsEverywhere()
{
    if (!HybridServer::unavailable().isEmpty())
        QSKIP(qPrintable(HybridServer::unavailable()));
    HybridServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    SampleEncyclopedia encyclopedia(7);
    QVERIFY(encyclopedia.listen());
    const QString base = encyclopedia.articleBaseUrl();
    ModalWatcher dialogs;

    GameCopy alice(server.host(), server.port(), base, QStringLiteral("Alice"));
    GameCopy bob(server.host(), server.port(), base, QStringLiteral("Bob"));
    QTRY_VERIFY_WITH_TIMEOUT(alice.lobbyConnected() && bob.lobbyConnected(), ConnectTimeoutMs);
    alice.hostGame(QStringLiteral("United States"));
    TForm2 &aliceGame = alice.windows->game;
    QTRY_COMPARE_WITH_TIMEOUT(bob.gameListEntries(), QStringList{"Alice - United_States"},
                              ConnectTimeoutMs);
    const QString start = aliceGame.session().StartArticle();
    QVERIFY(!start.isEmpty());
    const QString startArticle = QUrl::fromPercentEncoding(start.toUtf8());
    const auto route = std::find_if(Routes.cbegin(), Routes.cend(), [&](const QStringList &r) {
        return !r.contains(startArticle, Qt::CaseInsensitive);
    });
    QVERIFY2(route != Routes.cend(), qPrintable(startArticle));
    const QStringList pages = *route;

    // A plain client watches the game channel; another plays as a copy that
    // knows nothing of the time word would.
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(server.host(), server.port()));
    QVERIFY(watcher.join(Channel));
    IrcTestClient carol("Carol");
    QVERIFY(carol.registerAt(server.host(), server.port()));
    QVERIFY(carol.join(Channel));
    QTRY_VERIFY(alice.gameLog().contains(QStringLiteral("> Carol joined the game")));

    // Bob joins and is ready; Alice starts; both land on her drawn start.
    bob.joinListedGame(0);
    TForm2 &bobGame = bob.windows->game;
    QCOMPARE(bobGame.session().StartArticle(), start);
    QTRY_VERIFY_WITH_TIMEOUT(alice.gameLog().contains(QStringLiteral("> Bob joined the game")),
                             ConnectTimeoutMs);
    bobGame.Button1->click();
    QTRY_VERIFY(aliceGame.session().Started());
    QTRY_VERIFY_WITH_TIMEOUT(
        alice.gameLog().contains(QStringLiteral("> Bob is at ") + startArticle), PageTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        bob.gameLog().contains(QStringLiteral("> Alice is at ") + startArticle), PageTimeoutMs);

    // Carol's copy says where it is in the old words: the address alone.
    carol.sendLine("PRIVMSG " + Channel + " :ready");
    carol.sendLine("PRIVMSG " + Channel + " :navigate " + (base + start).toUtf8());
    carol.sendLine("PRIVMSG " + Channel + " :navigate "
                   + (base + QStringLiteral("Ocean")).toUtf8());
    for (GameCopy *copy : {&alice, &bob}) {
        QTRY_VERIFY_WITH_TIMEOUT(copy->gameLog().contains(QStringLiteral("> Carol is at Ocean")),
                                 HeardTimeoutMs);
        const QString log = copy->gameLog();
        QVERIFY(log.contains(GameLog::ready(QStringLiteral("Carol"))));
        const qsizetype atStart = log.indexOf(QStringLiteral("> Carol is at ") + startArticle);
        QVERIFY2(atStart >= 0 && atStart < log.indexOf(QStringLiteral("> Carol is at Ocean")),
                 qPrintable(log));
    }
    // Alice's flood allowance is whole again before she clicks: her
    // announcements leave in one burst of a few, then one every two seconds.
    QTest::qWait(AllowanceBackMs);

    const qsizetype racesKept = historyLines().size();
    Hearings hearings;
    const auto logShows = [](GameCopy &copy, const QString &line) {
        return [&copy, line] { return copy.gameLog().contains(line); };
    };
    const QString aliceWon = QStringLiteral("> Alice navigated to United_States and won!");
    const QString bobFinished = QStringLiteral("> Bob reached United_States, after you.");
    const QString ownWin = GameLog::YouWon;
    const auto watcherHears = [&watcher, base](const QString &nick) {
        return [&watcher, base, nick] {
            const QList<Announcement> heard = announcements(watcher);
            return std::any_of(heard.cbegin(), heard.cend(), [&](const Announcement &a) {
                return a.nick == nick && a.address == base + Target;
            });
        };
    };
    hearings.watch(QStringLiteral("Alice's copy, her own win"), logShows(alice, ownWin));
    hearings.watch(QStringLiteral("Alice's copy, Bob's win"), logShows(alice, bobFinished));
    hearings.watch(QStringLiteral("Bob's copy, his own win"), logShows(bob, ownWin));
    hearings.watch(QStringLiteral("Bob's copy, Alice's win"), logShows(bob, aliceWon));
    hearings.watch(QStringLiteral("the watcher, Bob's win"), watcherHears(QStringLiteral("Bob")));
    hearings.watch(QStringLiteral("the watcher, Alice's win"),
                   watcherHears(QStringLiteral("Alice")));
    for (const QString &keeper : {QStringLiteral("Alice"), QStringLiteral("Bob")})
        hearings.watch(keeper + QStringLiteral("'s copy, the race kept"), [racesKept, keeper] {
            const QStringList kept = historyLines().mid(racesKept);
            return std::any_of(kept.cbegin(), kept.cend(),
                               [&keeper](const QString &line) { return keeperOf(line) == keeper; });
        });

    // Alice clicks through ten pages in about four and a half seconds.
    auto *aliceView = aliceGame.findChild<BrowserView *>(QStringLiteral("brws"));
    QSignalSpy aliceReached(aliceView, &BrowserView::navigationCompleted);
    const auto reached = [](const QSignalSpy &spy, const QString &url) {
        return std::any_of(spy.cbegin(), spy.cend(),
                           [&url](const QList<QVariant> &args) { return args.at(0) == url; });
    };
    QElapsedTimer clicking;
    clicking.start();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QTest::qWait(int(std::max<qint64>(0, i * ClickMs - clicking.elapsed())));
        aliceView->navigate(base + pages.at(i));
        QTRY_VERIFY_WITH_TIMEOUT(reached(aliceReached, base + pages.at(i)), PageTimeoutMs);
    }
    const qint64 aliceThere = epochMs();
    qInfo("Alice reached %s after %lld ms of clicking", qPrintable(Target), clicking.elapsed());

    // Bob gets there in one step, a little later.
    QTest::qWait(int(BobLaterMs));
    auto *bobView = bobGame.findChild<BrowserView *>(QStringLiteral("brws"));
    QSignalSpy bobReached(bobView, &BrowserView::navigationCompleted);
    bobView->navigate(base + Target);
    QTRY_VERIFY_WITH_TIMEOUT(reached(bobReached, base + Target), PageTimeoutMs);
    qInfo("Bob reached %s %lld ms after Alice", qPrintable(Target), epochMs() - aliceThere);

    // The watcher hears Bob's win first, and reads Alice's as the earlier
    // arrival.
    QTRY_VERIFY_WITH_TIMEOUT(watcherHears(QStringLiteral("Alice"))(), HeardTimeoutMs);
    const QList<Announcement> heard = announcements(watcher);
    QList<Announcement> wins;
    for (const Announcement &a : heard)
        if (a.address == base + Target)
            wins << a;
    QCOMPARE(wins.size(), 2);
    const Announcement bobWin = wins.at(0);
    const Announcement aliceWin = wins.at(1);
    QCOMPARE(bobWin.nick, QStringLiteral("Bob"));
    QCOMPARE(aliceWin.nick, QStringLiteral("Alice"));
    const Announcement first = *std::min_element(
        wins.cbegin(), wins.cend(),
        [](const Announcement &a, const Announcement &b) { return a.moment < b.moment; });
    QVERIFY(aliceWin.moment > 0 && bobWin.moment > 0);
    QCOMPARE(first.nick, QStringLiteral("Alice"));
    // Every page of Alice's said when, in order; Carol's said nothing of it.
    QStringList aliceAddresses;
    qint64 previous = -1;
    for (const Announcement &a : heard) {
        if (a.nick == QLatin1String("Carol"))
            QCOMPARE(a.moment, -1);
        if (a.nick != QLatin1String("Alice"))
            continue;
        QVERIFY2(a.moment >= previous, qPrintable(a.address));
        previous = a.moment;
        aliceAddresses << a.address.mid(base.size());
    }
    QCOMPARE(aliceAddresses, QStringList{start} + pages);
    const qint64 ahead = bobWin.moment - aliceWin.moment;
    QVERIFY2(ahead > 0, qPrintable(QString::number(ahead)));

    // Bob's copy took his own win first; Alice's, heard later, is earlier.
    const QString verdict =
        QStringLiteral("> Alice reached United States %1 s before you; Alice's announcement "
                       "waited in the network's queue.")
            .arg(double(ahead) / 1000.0, 0, 'f', 1);
    QTRY_VERIFY_WITH_TIMEOUT(bob.gameLog().contains(verdict), HeardTimeoutMs);
    QVERIFY(bob.gameLog().indexOf(ownWin) < bob.gameLog().indexOf(verdict));
    QTRY_COMPARE_WITH_TIMEOUT(historyLines().mid(racesKept).size(), 2, VerdictTimeoutMs);
    hearings.look();
    hearings.print(aliceWin.moment, QStringLiteral("Alice's arrival"));
    qInfo("Bob arrived %lld ms after Alice, by their time words", ahead);
    // Neither copy kept the race before the grace after the first win it
    // knew of, its own: the verdict was still open until then.
    QVERIFY2(hearings.at(QStringLiteral("Alice's copy, the race kept"))
                 >= aliceWin.moment + VerdictGraceMs,
             "Alice's copy closed the verdict early");
    QVERIFY2(hearings.at(QStringLiteral("Bob's copy, the race kept"))
                 >= bobWin.moment + VerdictGraceMs,
             "Bob's copy closed the verdict early");

    QStringList alicePath{readable(start)};
    for (const QString &page : pages)
        alicePath << readable(page);
    const QStringList bobPath{readable(start), readable(Target)};
    const QStringList carolPath{readable(start), QStringLiteral("Ocean")};
    everyCopyNamesAlice(alice, bob, alicePath, bobPath, carolPath);

    // Each copy kept the race once its verdict was in, Alice the winner.
    QStringList keepers;
    for (const QString &line : historyLines().mid(racesKept)) {
        keepers << keeperOf(line);
        const QJsonObject race = QJsonDocument::fromJson(line.toUtf8()).object();
        QCOMPARE(race.value("winner").toString(), QStringLiteral("Alice"));
        QCOMPARE(race.value("target").toString(), QStringLiteral("United States"));
        QStringList results;
        for (const QJsonValue player : race.value("players").toArray()) {
            const QJsonObject p = player.toObject();
            results << p.value("nick").toString() + u':' + p.value("result").toString();
        }
        QCOMPARE(results, QStringList({"Alice:won", "Bob:finished", "Carol:unfinished"}));
    }
    keepers.sort();
    QCOMPARE(keepers, QStringList({"Alice", "Bob"}));

    for (GameCopy *copy : {&alice, &bob}) {
        QVERIFY(!copy->gameLog().contains(ConnectionLog::Lost));
        QVERIFY(!copy->gameLog().contains(QStringLiteral("Flood")));
    }
    QCOMPARE(dialogs.boxes.size(), 0);
}

// The results block in each log, and the results page each window ends on,
// name Alice as the first; only hers says so to her.
void TestFirstArrival::everyCopyNamesAlice(GameCopy &alice, GameCopy &bob,
                                           const QStringList &alicePath, const QStringList &bobPath,
                                           const QStringList &carolPath)
{
    struct View
    {
        GameCopy *copy;
        QString self;
        QString pageUrl;
    };
    const QList<View> views{{&alice, QStringLiteral("Alice"), alice.settings.WinPageUrl},
                            {&bob, QStringLiteral("Bob"), bob.settings.GameOverPageUrl}};
    const int aliceClicks = int(alicePath.size()) - 1;
    for (const View &view : views) {
        const auto who = [&view](const QString &nick) {
            return nick == view.self ? nick + QStringLiteral(" (you)") : nick;
        };
        const QStringList block = lastResultsBlock(*view.copy, 3);
        QCOMPARE(block.size(), 3);
        QVERIFY2(
            blockLine(who("Alice"), "won", aliceClicks, alicePath).match(block.at(0)).hasMatch(),
            qPrintable(block.join(u'\n')));
        QVERIFY2(blockLine(who("Bob"), "also reached the target", 1, bobPath)
                     .match(block.at(1))
                     .hasMatch(),
                 qPrintable(block.join(u'\n')));
        QVERIFY2(blockLine(who("Carol"), "did not finish (on Ocean)", 1, carolPath)
                     .match(block.at(2))
                     .hasMatch(),
                 qPrintable(block.join(u'\n')));

        auto *browser = view.copy->gameControl<BrowserView>(QStringLiteral("brws"));
        QTRY_COMPARE_WITH_TIMEOUT(browser->url(), QUrl(view.pageUrl), PageTimeoutMs);
        const QJsonObject shown = shownResults(browser->page());
        QVERIFY2(!shown.isEmpty(), "the results page drew no race");
        const QString outcome =
            (view.self == QLatin1String("Alice") ? QStringLiteral("You") : QStringLiteral("Alice"))
            + QStringLiteral(" reached United States first, in %1 clicks and ").arg(aliceClicks);
        QVERIFY2(shown.value("outcome").toString().startsWith(outcome),
                 qPrintable(shown.value("outcome").toString()));
        QStringList routes;
        for (const QJsonValue route : shown.value("routes").toArray())
            routes << route["nick"].toString() + u':' + route["result"].toString() + u':'
                          + route["stations"].toVariant().toStringList().join(u'|');
        QCOMPARE(routes, QStringList({"Alice:won:" + alicePath.join(u'|'),
                                      "Bob:finished:" + bobPath.join(u'|'),
                                      "Carol:unfinished:" + carolPath.join(u'|')}));
    }

    // Alice hears of Bob as a later finisher, and never as the winner.
    QVERIFY(alice.gameLog().contains(QStringLiteral("> Bob reached United_States, after you.")));
    QVERIFY(!alice.gameLog().contains(QStringLiteral("> Bob navigated to United_States and won!")));
    // Alice's verdict never changed; Bob's did, once.
    const QRegularExpression changed(QStringLiteral("^> .* reached United States .* s before "),
                                     QRegularExpression::MultilineOption);
    QVERIFY2(!changed.match(alice.gameLog()).hasMatch(), qPrintable(alice.gameLog()));
    QCOMPARE(bob.gameLog().count(changed), 1);
    QVERIFY(alice.gameLog().contains(GameLog::YouWon));
}

QTEST_MAIN(TestFirstArrival)
#include "tst_firstarrival.moc"
