/*
 * Plays the game window against a local IRC server and a sample encyclopedia, and judges it from
 * outside. A second IRC client sits in #Host and sees the lines the window sends there, the
 * window's log tells of wins, and scripts run in the web view read the page it shows. Server and
 * encyclopedia start once for the whole run, while the peer and the windows are made anew for each
 * test.
 */
#include "game/browserview.h"
#include "game/gamelog.h"
#include "messaging/vortex.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/pagescript.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Longest wait for a page to load and take effect; the waits end as soon as their condition holds,
// so only a failing run spends it all.
constexpr int PageTimeoutMs = 30000;

} // namespace

// The game window with its web view: what a player's pages announce, the
// player's own win, the page settings from the start on, and Ctrl+F.
class TestRace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyFrameIsAnnouncedAndATargetFrameWins();
    void targetWithAccentsIsWonFromItsEscapedAddress();
    void pageSettingsHoldFromTheStartOn();
    void ctrlFIsRefused();

private:
    GameCopy *openJoinedGame(const QString &target);
    BrowserView *browser(GameCopy *copy) const
    {
        return copy->gameControl<BrowserView>(QStringLiteral("brws"));
    }
    QByteArray peerNick() const { return m_peer->lines().first().split(' ').value(2); }

    NgircdServer m_server;
    SampleEncyclopedia m_encyclopedia{3};
    std::unique_ptr<IrcTestClient> m_peer;
    std::vector<std::unique_ptr<GameCopy>> m_copies;
};

void TestRace::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    QVERIFY(m_encyclopedia.listen());
}

void TestRace::init()
{
    // Counts up across tests, giving peer1, peer2 and so on, so a nick the server may still hold
    // from the test before is not asked for again.
    static int round = 0;
    m_peer = std::make_unique<IrcTestClient>("peer" + QByteArray::number(++round));
    QVERIFY(m_peer->registerAt(m_server.host(), m_server.port()));
    // The peer is in the channel before any window opens, or it could miss the joiner's JOIN.
    QVERIFY(m_peer->join("#Host"));
}

void TestRace::cleanup()
{
    m_copies.clear();
    m_peer.reset();
}

// The pointer handed back stays owned by m_copies and is good only until cleanup() clears them.
GameCopy *TestRace::openJoinedGame(const QString &target)
{
    m_copies.push_back(std::make_unique<GameCopy>(
        QString(), m_server.port(), m_encyclopedia.articleBaseUrl(), QStringLiteral("Joiner")));
    GameCopy *copy = m_copies.back().get();
    copy->openGame(m_server.host(), QStringLiteral("Joiner"), QStringLiteral("#Host"), target,
                   false);
    return copy;
}

void TestRace::everyFrameIsAnnouncedAndATargetFrameWins()
{
    GameCopy *copy = openJoinedGame(QStringLiteral("Painting"));
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "JOIN :#Host")) >= 0);
    const QByteArray base = m_encyclopedia.articleBaseUrl().toUtf8();
    // Asked before the click: the race sets out from the random page, and the line expected below
    // must name the article that leads to.
    const QByteArray landing = m_encyclopedia.nextRandomArticle().toUtf8();
    copy->windows->game.Button1->click();
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "PRIVMSG #Host :navigate " + base + landing), 0,
                                PageTimeoutMs)
            >= 0);

    // One navigation, two announcements: the page itself, Picture_frame, and the Painting article
    // in a frame on it. The player wins although the main page is not the target.
    browser(copy)->navigate(QString::fromUtf8(base) + QStringLiteral("Picture_frame"));
    const qsizetype page = m_peer->waitForLine(
        lineFrom("Joiner", "PRIVMSG #Host :navigate " + base + "Picture_frame"), 0, PageTimeoutMs);
    QVERIFY(page >= 0);
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "PRIVMSG #Host :navigate " + base + "Painting"),
                                0, PageTimeoutMs)
            >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(copy->gameLog().contains(GameLog::YouWon), PageTimeoutMs);
    QVERIFY(!copy->windows->game.session().GameOpen());
    // The win page is no encyclopedia page: it is neither announced nor won.
    QTRY_COMPARE_WITH_TIMEOUT(browser(copy)->url(), QUrl(copy->settings.WinPageUrl), PageTimeoutMs);
    // Catches up with the server first; the check that no line holds qrc: would prove little while
    // lines are still on their way.
    QVERIFY(m_peer->sync());
    for (const QByteArray &line : m_peer->lines())
        QVERIFY2(!line.contains("qrc:"), line.constData());
    QCOMPARE(copy->gameLog().count(GameLog::YouWon), 1);
}

void TestRace::targetWithAccentsIsWonFromItsEscapedAddress()
{
    GameCopy *copy = openJoinedGame(QStringLiteral("caf\u00e9"));
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "JOIN :#Host")) >= 0);
    copy->windows->game.Button1->click();
    const QString base = m_encyclopedia.articleBaseUrl();
    // The first article must be announced before the test moves on, or its own navigation would
    // compete with the one the start set off.
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "PRIVMSG #Host :navigate"), 0, PageTimeoutMs)
            >= 0);

    // The target is café in lower case, the address says Caf%C3%A9. The line expected in the
    // channel carries the decoded Café as UTF-8, and the win shows that the case of the first
    // letter does not matter.
    browser(copy)->navigate(base + QStringLiteral("Caf%C3%A9"));
    QVERIFY(
        m_peer->waitForLine(lineFrom("Joiner", "PRIVMSG #Host :navigate "
                                                   + (base + QStringLiteral("Caf\u00e9")).toUtf8()),
                            0, PageTimeoutMs)
        >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(copy->gameLog().contains(GameLog::YouWon), PageTimeoutMs);
}

void TestRace::pageSettingsHoldFromTheStartOn()
{
    GameCopy *copy = openJoinedGame(QStringLiteral("Chair"));
    QVERIFY(m_peer->waitForLine(lineFrom("Joiner", "JOIN :#Host")) >= 0);
    TForm2 &game = copy->windows->game;
    QCOMPARE(game.BrowserHost, nullptr);

    // A win seen before this player started: the game-over page without the
    // race's settings.
    m_peer->sendLine("PRIVMSG #Host :navigate " + m_encyclopedia.articleBaseUrl().toUtf8()
                     + "Chair");
    QTRY_COMPARE_WITH_TIMEOUT(browser(copy)->url(), QUrl(copy->settings.GameOverPageUrl),
                              PageTimeoutMs);
    // The address can change before the document is complete, and a count of no styles in a
    // half-loaded page would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(
        runPageScript(browser(copy)->page(), QStringLiteral("document.readyState")).toString()
            == QStringLiteral("complete"),
        PageTimeoutMs);
    const QString styles =
        QStringLiteral("document.querySelectorAll('style.quorvane-style').length");
    QCOMPARE(runPageScript(browser(copy)->page(), styles).toInt(), 0);

    // Started: the first article already shows without the encyclopedia's
    // search box and side panels.
    game.Button1->click();
    QVERIFY(game.BrowserHost);
    // The game-over page can still be showing just after the click. Its address has to give way to
    // an article's first, or the complete state waited for next could be the old page's.
    QTRY_VERIFY_WITH_TIMEOUT(browser(copy)->url().path().startsWith(QStringLiteral("/wiki/")),
                             PageTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        runPageScript(browser(copy)->page(), QStringLiteral("document.readyState")).toString()
            == QStringLiteral("complete"),
        PageTimeoutMs);
    QVERIFY(runPageScript(browser(copy)->page(), styles).toInt() > 0);
    // The computed style tells whether the rule took effect on the element, which the mere
    // presence of a style element does not.
    QCOMPARE(runPageScript(browser(copy)->page(),
                           QStringLiteral("getComputedStyle(document.querySelector('#p-search'))"
                                          ".display"))
                 .toString(),
             QStringLiteral("none"));
    // The article takes the width the hidden panels leave.
    QVERIFY(
        runPageScript(browser(copy)->page(),
                      QStringLiteral("document.querySelector('.mw-body').getBoundingClientRect()"
                                     ".width > innerWidth / 2"))
            .toBool());
    QCOMPARE(browser(copy)->contextMenuPolicy(), Qt::NoContextMenu);
}

void TestRace::ctrlFIsRefused()
{
    // Set up before a key is pressed, so that it is there when a box opens; it keeps title, text
    // and icon of each for the checks.
    ModalWatcher boxes;
    GameCopy *copy = openJoinedGame(QStringLiteral("Chair"));
    TForm2 &game = copy->windows->game;
    QVERIFY(QTest::qWaitForWindowActive(&game));
    auto *chat = copy->gameControl<QPlainTextEdit>(QStringLiteral("Memo2"));
    chat->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), chat);

    // Wherever the focus is, Ctrl+F answers first.
    QTest::keyClick(chat, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).title, QStringLiteral("Quorvane"));
    QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("Hov-hov!"));
    QCOMPARE(boxes.boxes.at(0).icon, QMessageBox::NoIcon);
    QCOMPARE(chat->toPlainText(), QStringLiteral("Type here and press ENTER to \nchat."));

    // Other Ctrl+F combinations: refused only when the window itself has
    // the focus, not one of its controls.
    game.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&game));
    chat->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), chat);
    // With the chat focused, Ctrl+Shift+F opens no box: the count is still 1 after a short wait.
    // The focus is then cleared, so that the same keys sent to the window bring the second box.
    QTest::keyClick(chat, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::qWait(50);
    QCOMPARE(boxes.boxes.size(), 1);
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    QTest::keyClick(&game, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes.at(1).title, QStringLiteral("Don't cheat ;-)"));
    QCOMPARE(boxes.boxes.at(1).text, QStringLiteral("Don't cheat ;-)"));
}

QTEST_MAIN(TestRace)
#include "tst_race.moc"
