#include "browserview.h"
#include "gamecopy.h"
#include "irctestclient.h"
#include "ngircdserver.h"
#include "sampleencyclopedia.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int LinkTimeoutMs = 30000;
constexpr int PageTimeoutMs = 30000;

bool connected(const GameCopy &copy)
{
    return copy.lobbyLog().contains(QStringLiteral("> You are now connected to the server."));
}

} // namespace

// Public IRC networks are many servers linked together: players on two
// linked servers play one game, and a split between the servers in the
// middle of it leaves every copy running.
class TestLinkedServers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playersOnTwoServersPlayThroughASplit();

private:
    NgircdServer m_east{QStringLiteral("east.test")};
    NgircdServer m_west{QStringLiteral("west.test")};
    SampleEncyclopedia m_encyclopedia{11};
};

void TestLinkedServers::initTestCase()
{
    m_east.linkWith(m_west);
    QVERIFY2(m_east.start(), qPrintable(m_east.output()));
    QVERIFY2(m_west.start(), qPrintable(m_west.output()));
    QVERIFY(m_encyclopedia.listen());

    // Linked once a client of one server sees the other in its LINKS.
    IrcTestClient probe("probe");
    QVERIFY(probe.registerAt(m_west.host(), m_west.port()));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const qsizetype from = probe.lines().size();
            probe.sendLine("LINKS");
            const qsizetype end = probe.waitForLine(
                [](const QByteArray &line) { return line.contains(" 365 "); }, from);
            for (qsizetype i = from; i >= 0 && i < end; ++i)
                if (probe.lines().at(i).contains(" 364 ")
                    && probe.lines().at(i).contains("east.test"))
                    return true;
            return false;
        }(),
        LinkTimeoutMs);
}

void TestLinkedServers::playersOnTwoServersPlayThroughASplit()
{
    const QString base = m_encyclopedia.articleBaseUrl();
    GameCopy alice(m_east.host(), m_east.port(), base, QStringLiteral("Alice"));
    GameCopy bob(m_west.host(), m_west.port(), base, QStringLiteral("Bob"));
    QTRY_VERIFY(connected(alice) && connected(bob));

    alice.lobbyControl<QComboBox>(QStringLiteral("ComboBox1"))
        ->setEditText(QStringLiteral("Chair"));
    alice.lobbyControl<QPushButton>(QStringLiteral("Button4"))->click();
    QTRY_COMPARE(bob.gameListEntries(), QStringList{"Alice - Chair"});
    bob.lobbyControl<QListWidget>(QStringLiteral("ListBox1"))->setCurrentRow(0);
    bob.lobbyControl<QPushButton>(QStringLiteral("Button2"))->click();
    TForm2 &aliceGame = alice.windows->game;
    TForm2 &bobGame = bob.windows->game;
    QTRY_VERIFY(alice.gameLog().contains(QStringLiteral("> Bob joined the game")));

    bobGame.Button1->click();
    QTRY_VERIFY(aliceGame.Started);
    QTRY_VERIFY_WITH_TIMEOUT(alice.gameLog().contains(QStringLiteral("> Bob is at ")),
                             PageTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(bob.gameLog().contains(QStringLiteral("> Alice is at ")),
                             PageTimeoutMs);

    // The servers split: Bob's server is gone in the middle of the race.
    m_west.stop();
    auto *aliceView = aliceGame.findChild<BrowserView *>(QStringLiteral("brws"));
    aliceView->navigate(base + QStringLiteral("Chair"));
    QTRY_VERIFY_WITH_TIMEOUT(
        alice.gameLog().contains(QStringLiteral(">>>> Congratulations, you won the game.!")),
        PageTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(aliceView->url(), QUrl(alice.settings.WinPageUrl), PageTimeoutMs);
    QVERIFY(bobGame.isVisible());
    QVERIFY(!bob.gameLog().contains(QStringLiteral("won! Game over.")));

    // Both still close and restart as after any game.
    QVERIFY(bobGame.close());
    QVERIFY(aliceGame.close());
    QCOMPARE(bob.restarts, 1);
    QCOMPARE(alice.restarts, 1);
}

QTEST_MAIN(TestLinkedServers)
#include "tst_linkedservers.moc"
