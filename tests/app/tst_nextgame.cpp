/*
 * Stores one GameChoice under a temporary directory and takes it back at a chosen distance in
 * time. The times are passed in as plain milliseconds, so the age limit is checked without
 * waiting. Each data row gives the channel, the distance and whether the choice should come back;
 * the same store is then asked again and must have nothing.
 */
#include "app/nextgame.h"
#include "settings/settingsstore.h"

#include <QTemporaryDir>
#include <QTest>

// The game chosen in an ended race's window, kept over the fresh start: taken
// once, whole, and only soon after it was kept.
class TestNextGame : public QObject
{
    Q_OBJECT

private slots:
    void takenOnceWhileFresh_data();
    void takenOnceWhileFresh();
};

void TestNextGame::takenOnceWhileFresh_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<qint64>("takenAfterMs");
    QTest::addColumn<bool>("taken");

    QTest::newRow("soon after") << "#Alice" << qint64(2000) << true;
    // The limit itself still counts as fresh and one millisecond more does not: this row and the
    // next pin the comparison from both sides.
    QTest::newRow("at the last moment") << "#Alice" << NextGame::FreshForMs << true;
    QTest::newRow("too late: a crash between") << "#Alice" << NextGame::FreshForMs + 1 << false;
    // With KeptAt at 1,000,000 this asks at 999,999, an age of -1, which a check of the upper
    // limit alone would let through.
    QTest::newRow("before it was kept: the clock went back") << "#Alice" << qint64(-1) << false;
    QTest::newRow("a channel that is none") << "Alice" << qint64(2000) << false;
}

void TestNextGame::takenOnceWhileFresh()
{
    QFETCH(QString, channel);
    QFETCH(qint64, takenAfterMs);
    QFETCH(bool, taken);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    QVERIFY(!NextGame::take(store, 0));

    GameChoice game;
    game.nick = QStringLiteral("Bob");
    game.channel = channel;
    game.target = QStringLiteral("Café_au_lait");
    game.start = QStringLiteral("Milk");
    game.setOut = true;
    game.followHost = true;
    constexpr qint64 KeptAt = 1'000'000;
    NextGame::keep(store, game, KeptAt);
    const std::optional<GameChoice> first = NextGame::take(store, KeptAt + takenAfterMs);
    QCOMPARE(first.has_value(), taken);
    if (taken) {
        QCOMPARE(first->nick, game.nick);
        QCOMPARE(first->channel, game.channel);
        QCOMPARE(first->target, game.target);
        QCOMPARE(first->start, game.start);
        // Not set above, like keepsChannel below, so both must come back false.
        QCOMPARE(first->host, false);
        QCOMPARE(first->setOut, true);
        QCOMPARE(first->followHost, true);
        QCOMPARE(first->keepsChannel, false);
    }
    // Taken or refused, it is gone: the next start shows the lobby.
    QVERIFY(!NextGame::take(store, KeptAt + 1));
}

QTEST_GUILESS_MAIN(TestNextGame)
#include "tst_nextgame.moc"
