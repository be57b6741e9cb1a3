#include "browserview.h"
#include "gamecopy.h"
#include "ngircdserver.h"
#include "sampleencyclopedia.h"
#include "testcertificates.h"
#include "tumvalidedit.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int PageTimeoutMs = 30000;

bool connected(const GameCopy &copy)
{
    return copy.lobbyLog().contains(QStringLiteral("> You are now connected to the server."));
}

} // namespace

// Complete games played the way players play them: several copies of the
// game, each with its own windows, IRC connections and settings, on a real
// IRC server and the sample encyclopedia in the real web engine. The server
// speaks TLS and plain text on two ports, and copies on either play together.
class TestWholeGame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void hostJoinersAndLateJoinerPlayToTheEnd_data();
    void hostJoinersAndLateJoinerPlayToTheEnd();

private:
    std::unique_ptr<GameCopy> newCopy(const QString &nick);
    void joinFirstGame(GameCopy &copy);

    TestCertificates m_certificates;
    // A server and an encyclopedia of its own for each game, so that no player
    // of one game is still leaving as the next one starts, and each game lands
    // its players on the same random articles.
    std::unique_ptr<NgircdServer> m_server;
    std::unique_ptr<SampleEncyclopedia> m_encyclopedia;
};

void TestWholeGame::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.error()));
}

void TestWholeGame::init()
{
    m_server = std::make_unique<NgircdServer>();
    m_server->enableTls(m_certificates, TestCertificates::Server::Trusted);
    QVERIFY2(m_server->start(), qPrintable(m_server->output()));
    m_encyclopedia = std::make_unique<SampleEncyclopedia>(7);
    QVERIFY(m_encyclopedia->listen());
}

// Over TLS a copy connects by the host name in the server's certificate.
std::unique_ptr<GameCopy> TestWholeGame::newCopy(const QString &nick)
{
    QFETCH(QStringList, tlsPlayers);
    if (tlsPlayers.contains(nick))
        return std::make_unique<GameCopy>(QStringLiteral("localhost"), m_server->tlsPort(),
                                          m_encyclopedia->articleBaseUrl(), nick,
                                          m_certificates.caFile());
    return std::make_unique<GameCopy>(m_server->host(), m_server->port(),
                                      m_encyclopedia->articleBaseUrl(), nick);
}

void TestWholeGame::joinFirstGame(GameCopy &copy)
{
    auto *list = copy.lobbyControl<QListWidget>(QStringLiteral("ListBox1"));
    list->setCurrentRow(0);
    copy.lobbyControl<QPushButton>(QStringLiteral("Button2"))->click();
}

void TestWholeGame::hostJoinersAndLateJoinerPlayToTheEnd_data()
{
    QTest::addColumn<QStringList>("tlsPlayers");
    QTest::newRow("plain text") << QStringList();
    QTest::newRow("over TLS, one lobby in plain text") << QStringList{"Alice", "Bob", "Carol"};
}

void TestWholeGame::hostJoinersAndLateJoinerPlayToTheEnd()
{
    const QString base = m_encyclopedia->articleBaseUrl();
    auto alice = newCopy(QStringLiteral("Alice"));
    auto bob = newCopy(QStringLiteral("Bob"));
    auto dora = newCopy(QStringLiteral("Dora"));
    QTRY_VERIFY(connected(*alice) && connected(*bob) && connected(*dora));

    // Alice hosts; the lobbies already connected see the advertisement.
    alice->lobbyControl<QComboBox>(QStringLiteral("ComboBox1"))
        ->setEditText(QStringLiteral("United States"));
    alice->lobbyControl<QPushButton>(QStringLiteral("Button4"))->click();
    TForm2 &aliceGame = alice->windows->game;
    QVERIFY(aliceGame.isVisible());
    QTRY_COMPARE(bob->gameListEntries(), QStringList{"Alice - United_States"});
    QTRY_COMPARE(dora->gameListEntries(), QStringList{"Alice - United_States"});

    // Carol connects later and learns of the game by asking.
    auto carol = newCopy(QStringLiteral("Carol"));
    QTRY_COMPARE(carol->gameListEntries(), QStringList{"Alice - United_States"});

    // Bob joins and is ready; Alice starts by herself.
    joinFirstGame(*bob);
    TForm2 &bobGame = bob->windows->game;
    QVERIFY(bobGame.isVisible());
    QVERIFY(!bob->windows->lobby.isVisible());
    QCOMPARE(bobGame.GameChannel, QStringLiteral("#Alice"));
    QCOMPARE(bobGame.TargetArticle, QStringLiteral("United_States"));
    QVERIFY(bob->gameLog().startsWith(
        QStringLiteral("> Hurry up! Press \"I'm Ready\" when you're ready to play.")));
    QTRY_VERIFY(alice->gameLog().contains(
        QStringLiteral("> Bob joined the game, but hasn't pressed \"I'm ready!\".")));
    const QString bobLanding = m_encyclopedia->nextRandomArticle();
    bobGame.Button1->click();
    QTRY_VERIFY(aliceGame.Started);
    QVERIFY(alice->gameLog().contains(QStringLiteral("> Bob is ready to play.")));

    // Each sees where the other landed.
    QTRY_VERIFY_WITH_TIMEOUT(alice->gameLog().contains(QStringLiteral("> Bob is at ") + bobLanding),
                             PageTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(bob->gameLog().contains(QStringLiteral("> Alice is at ")),
                             PageTimeoutMs);

    // Carol comes late and is started by those already racing, once.
    joinFirstGame(*carol);
    TForm2 &carolGame = carol->windows->game;
    QTRY_VERIFY(carolGame.Started);
    QVERIFY(!carolGame.Button1->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(alice->gameLog().contains(QStringLiteral("> Carol is at ")),
                             PageTimeoutMs);
    QCOMPARE(alice->gameLog().count(QStringLiteral("> Carol is ready to play.")), 1);
    QCOMPARE(bob->gameLog().count(QStringLiteral("> Carol is ready to play.")), 1);

    // Alice follows a link that redirects to the target and wins.
    aliceGame.findChild<BrowserView *>(QStringLiteral("brws"))
        ->navigate(base + QStringLiteral("USA"));
    QTRY_VERIFY_WITH_TIMEOUT(
        alice->gameLog().contains(QStringLiteral("----------------------------------------\n"
                                                 ">>>> Congratulations, you won the game.!\n"
                                                 "----------------------------------------")),
        PageTimeoutMs);
    QVERIFY(!aliceGame.GameOpen);
    QTRY_COMPARE(aliceGame.findChild<BrowserView *>(QStringLiteral("brws"))->url(),
                 QUrl(alice->settings.WinPageUrl));
    for (GameCopy *other : {bob.get(), carol.get()}) {
        QTRY_VERIFY(other->gameLog().contains(
            QStringLiteral("> Alice navigated to United_States and won! Game over.")));
        QVERIFY(!other->gameControl<QPushButton>(QStringLiteral("Button3"))->isEnabled());
        QVERIFY(!other->gameControl<QPushButton>(QStringLiteral("Button4"))->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(other->gameControl<BrowserView>(QStringLiteral("brws"))->url(),
                                  QUrl(other->settings.GameOverPageUrl), PageTimeoutMs);
    }

    // Alice leaves: the game is taken off the lobbies and she restarts.
    QVERIFY(aliceGame.close());
    QCOMPARE(alice->restarts, 1);
    QTRY_COMPARE(dora->gameListEntries(), QStringList());
    QTRY_VERIFY(bob->gameLog().endsWith(QStringLiteral("> Alice left the game.")));
    QVERIFY(bobGame.close());
    QVERIFY(carolGame.close());
    QCOMPARE(bob->restarts, 1);
    QCOMPARE(carol->restarts, 1);
}

QTEST_MAIN(TestWholeGame)
#include "tst_wholegame.moc"
