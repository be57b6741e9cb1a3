/*
 * Builds the application's windows with no server to reach and checks what shows at the start, how
 * closing the game window runs the restart callback, and how a fresh copy of the program is
 * started. Each window test makes its own WindowSet from the same offline settings and settings
 * store, and hands in the restart step as a function, so a test can count it or make it throw. The
 * last two tests make no windows and call startDetachedProcess and RestartApplication directly.
 */
#include "app/restart.h"
#include "app/windowset.h"
#include "settings/gamesettings.h"
#include "settings/settingsstore.h"
#include "tests/support/modalwatcher.h"
#include "ui/bundledimage.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <unistd.h>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheLobbyIsShown();
    void lobbyShowsTheBanner();
    void aboutWindowIsCentredOverTheLobby();
    void closingTheGameWindowRestarts();
    void errorInFormCloseKeepsTheWindowOpen();
    void freshCopyInheritsNoOpenFiles();
    void restartStartsOwnExecutableThenEndsTheLoop_data();
    void restartStartsOwnExecutableThenEndsTheLoop();

private:
    static GameSettings offline()
    {
        GameSettings settings = GameSettings::defaults();
        // No server: the lobby attempts no connection, and the game window's
        // web view reaches no site.
        settings.ServerHost.clear();
        settings.ArticleBaseUrl = QStringLiteral("http://127.0.0.1:9/wiki/");
        return settings;
    }

    GameSettings m_settings = offline();
    // Declared before m_store, whose initializer asks it for a path; the directory also outlives
    // the store, as members are destroyed in reverse order.
    QTemporaryDir m_dir;
    SettingsStore m_store{m_dir.filePath(QStringLiteral("settings.json"))};
};

void TestStartup::onlyTheLobbyIsShown()
{
    WindowSet windows(m_settings, m_store, [] {});
    windows.lobby.show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.lobby));
    QVERIFY(!windows.game.isVisible());
    QVERIFY(!windows.options.isVisible());
    QVERIFY(!windows.about.isVisible());
    QVERIFY(!windows.game.session().IsHost());
    QVERIFY(!windows.game.session().Started());
    QVERIFY(!windows.game.session().GameOpen());
    QVERIFY(windows.game.session().GameChannel().isEmpty());
    QVERIFY(windows.game.session().TargetArticle().isEmpty());
}

void TestStartup::lobbyShowsTheBanner()
{
    // The banner is read beside the making of the other controls; the lobby
    // shows the whole picture all the same.
    WindowSet windows(m_settings, m_store, [] {});
    const auto *image = windows.lobby.findChild<QLabel *>(QStringLiteral("Image1"));
    QVERIFY(image);
    const QImage shown = image->pixmap().toImage();
    const QImage bundled = readBundledPng(QStringLiteral(":/banner.png"));
    // The fixed size keeps two null images from passing as equal below.
    QCOMPARE(bundled.size(), QSize(425, 217));
    // QImage equality includes the pixel format, and a pixmap may hold its pixels in another one
    // than the file gave.
    QCOMPARE(shown.convertToFormat(bundled.format()), bundled);
}

void TestStartup::aboutWindowIsCentredOverTheLobby()
{
    WindowSet windows(m_settings, m_store, [] {});
    windows.lobby.move(10, 20);
    windows.lobby.show();
    windows.about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.about));
    // Centres are whole pixels, so odd sizes may round by one on each axis: an offset of (1, 1)
    // sums to 2 and passes, (2, 1) does not.
    QVERIFY((windows.about.frameGeometry().center() - windows.lobby.frameGeometry().center())
                .manhattanLength()
            <= 2);
}

void TestStartup::closingTheGameWindowRestarts()
{
    int restarts = 0;
    WindowSet windows(m_settings, m_store, [&restarts] { ++restarts; });
    windows.game.show();
    QVERIFY(windows.game.close());
    QCOMPARE(restarts, 1);
    QVERIFY(!windows.game.isVisible());
}

void TestStartup::errorInFormCloseKeepsTheWindowOpen()
{
    ModalWatcher watcher;
    WindowSet windows(m_settings, m_store,
                      [] { throw std::runtime_error("The copy could not restart"); });
    windows.game.show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.game));
    // The callback's exception must not escape close(): it becomes a refusal to close and one
    // message box, already recorded when close() returns.
    QVERIFY(!windows.game.close());
    QVERIFY(windows.game.isVisible());
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes.at(0).title, QStringLiteral("Quorvane"));
    QCOMPARE(watcher.boxes.at(0).text, QStringLiteral("The copy could not restart"));
    QCOMPARE(watcher.boxes.at(0).icon, QMessageBox::Critical);
}

void TestStartup::freshCopyInheritsNoOpenFiles()
{
    // A descriptor left open across exec, as the web engine's sockets are.
    int inherited[2];
    // Plain pipe() sets no close-on-exec flag, so both ends would reach the new process unless the
    // start code shuts them out.
    QCOMPARE(::pipe(inherited), 0);
    const QString output = m_dir.filePath(QStringLiteral("fds.txt"));
    qputenv("FDLISTER_OUTPUT", output.toLocal8Bit());
    QVERIFY(startDetachedProcess(QStringLiteral(FDLISTER)));
    qunsetenv("FDLISTER_OUTPUT");
    QStringList fds;
    // The lister runs on its own, so its file may be missing or half written. Each try reads it
    // afresh until the last line is "end": "0", "1", "2", "end" leaves the three standard
    // descriptors once the marker is dropped.
    QTRY_VERIFY([&] {
        QFile file(output);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        fds = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return fds.endsWith(QStringLiteral("end"));
    }());
    ::close(inherited[0]);
    ::close(inherited[1]);
    fds.removeLast();
    fds.sort();
    QCOMPARE(fds, (QStringList{"0", "1", "2"}));
}

void TestStartup::restartStartsOwnExecutableThenEndsTheLoop_data()
{
    QTest::addColumn<bool>("startSucceeds");
    QTest::newRow("fresh copy started") << true;
    QTest::newRow("fresh copy could not start") << false;
}

void TestStartup::restartStartsOwnExecutableThenEndsTheLoop()
{
    QFETCH(bool, startSucceeds);
    QStringList started;
    bool handlerRanToItsEnd = false;
    // Runs once exec() is spinning; an exit asked for before that would have no effect.
    QTimer::singleShot(0, [&] {
        RestartApplication([&](const QString &program) {
            started << program;
            return startSucceeds;
        });
        // Reached only if RestartApplication returns to its caller instead of ending the process
        // on the spot.
        handlerRanToItsEnd = true;
    });
    // Ends a loop that was never told to stop, with a code that fails the comparison instead of
    // hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    // Zero is expected in both rows, so a failed start ends the loop too.
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(started, QStringList{QCoreApplication::applicationFilePath()});
    QVERIFY(handlerRanToItsEnd);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
