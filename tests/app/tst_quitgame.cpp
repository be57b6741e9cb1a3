#include "app/windowset.h"
#include "settings/gamesettings.h"
#include "settings/settingsstore.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/testnameserver.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Closing the game window while the name of the server is still being looked
// up: the application ends at once. It is made and ended inside the test, as
// the program makes and ends it, and the web engine can be set up only once
// in a process, so this is a test program of its own.
class TestQuitGame : public QObject
{
    Q_OBJECT

private slots:
    void gameWindowClosedDuringANameLookUp();
};

namespace {

// Plenty for a machine under load; a look-up that is waited for takes a
// minute here.
constexpr qint64 QuitBoundMs = 5000;

} // namespace

void TestQuitGame::gameWindowClosedDuringANameLookUp()
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("quorvane/settings.json")));
    int restarts = 0;
    QElapsedTimer quitting;
    {
        int argc = 1;
        char name[] = "tst_quitgame";
        char *argv[] = {name, nullptr};
        QApplication app(argc, argv);
        ModalWatcher dialogs;
        GameSettings settings = GameSettings::defaults();
        settings.ServerHost = TestNameServer::heldUpHost();
        // The game window's web view reaches no site.
        settings.ArticleBaseUrl = QStringLiteral("http://127.0.0.1:9/wiki/");
        {
            WindowSet windows(settings, store, [&restarts] {
                ++restarts;
                QCoreApplication::exit(0);
            });
            windows.lobby.show();
            QTRY_VERIFY(TestNameServer::heldUpLookups() == 1);
            windows.lobby.findChild<QComboBox *>(QStringLiteral("ComboBox1"))
                ->setEditText(QStringLiteral("Iliad"));
            windows.lobby.findChild<QPushButton *>(QStringLiteral("Button4"))->click();
            QTRY_VERIFY(windows.game.isVisible());
            QTRY_VERIFY(TestNameServer::heldUpLookups() == 2);

            quitting.start();
            windows.game.close();
            QCOMPARE(restarts, 1);
            QCOMPARE(dialogs.boxes.size(), 0);
        }
    }
    const qint64 elapsed = quitting.elapsed();
    TestNameServer::release();
    qInfo("quitting took %lld ms", elapsed);
    QVERIFY2(elapsed < QuitBoundMs, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

QTEST_APPLESS_MAIN(TestQuitGame)
#include "tst_quitgame.moc"
