#include "app/windowset.h"
#include "messaging/vortex.h"
#include "settings/gamesettings.h"
#include "settings/settingsstore.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/testnameserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Quitting from the lobby while the server cannot be reached: each case makes
// and ends a whole application, as the program does, and times the end from
// the moment the player closes the lobby to the moment the application is
// gone. What the application waits for as it ends counts too.
class TestQuit : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void quitsAtOnce_data();
    void quitsAtOnce();
};

namespace {

enum class Server { PendingLookup, UnknownHost, RefusedPort, NeverAnswers };

// A port that nothing listens on.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Plenty for a machine under load; a look-up that is waited for takes a
// minute here.
constexpr qint64 QuitBoundMs = 5000;

} // namespace

void TestQuit::cleanupTestCase()
{
    TestNameServer::release();
}

void TestQuit::quitsAtOnce_data()
{
    QTest::addColumn<Server>("server");
    QTest::newRow("name look-up pending") << Server::PendingLookup;
    QTest::newRow("unknown host") << Server::UnknownHost;
    QTest::newRow("refused port") << Server::RefusedPort;
    QTest::newRow("server accepts and never answers") << Server::NeverAnswers;
}

void TestQuit::quitsAtOnce()
{
    QFETCH(Server, server);

    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("quorvane/settings.json")));
    QElapsedTimer quitting;
    {
        int argc = 1;
        char name[] = "tst_quit";
        char *argv[] = {name, nullptr};
        QApplication app(argc, argv);
        ModalWatcher dialogs;
        QTcpServer silent;

        GameSettings settings = GameSettings::defaults();
        settings.ServerHost = QStringLiteral("127.0.0.1");
        settings.Tls = false;
        switch (server) {
        case Server::PendingLookup:
            settings.ServerHost = TestNameServer::heldUpHost();
            break;
        case Server::UnknownHost:
            settings.ServerHost = QStringLiteral("no-such-host.invalid");
            break;
        case Server::RefusedPort:
            settings.ServerPort = QString::number(closedPort());
            break;
        case Server::NeverAnswers:
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            settings.ServerPort = QString::number(silent.serverPort());
            break;
        }

        const int lookupsBefore = TestNameServer::heldUpLookups();
        {
            WindowSet windows(settings, store, [] {});
            windows.lobby.show();
            auto *lobbySocket = windows.lobby.Vortex1->findChild<QTcpSocket *>();
            switch (server) {
            case Server::PendingLookup:
                QTRY_VERIFY(TestNameServer::heldUpLookups() > lookupsBefore);
                break;
            case Server::UnknownHost:
            case Server::RefusedPort:
                QTRY_VERIFY(lobbySocket->state() == QAbstractSocket::UnconnectedState);
                break;
            case Server::NeverAnswers:
                QTRY_VERIFY(silent.hasPendingConnections());
                QTRY_VERIFY(lobbySocket->state() == QAbstractSocket::ConnectedState);
                break;
            }
            QVERIFY(windows.lobby.isVisible());

            QObject::connect(&windows.lobby, &TForm1::closed, &app,
                             [] { QCoreApplication::exit(0); });
            quitting.start();
            windows.lobby.close();
            QVERIFY(!windows.lobby.isVisible());
            QCOMPARE(dialogs.boxes.size(), 0);
        }
    }
    const qint64 elapsed = quitting.elapsed();
    qInfo("quitting took %lld ms", elapsed);
    QVERIFY2(elapsed < QuitBoundMs, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));

    // The nick was saved on the way out.
    RegistryValue nick;
    store.ReadRegistryValue(RegistryRoot::CurrentUser, QStringLiteral("\\Software\\QuorVane"),
                            QStringLiteral("Nick"), nick);
    QVERIFY(nick.toText().startsWith(QStringLiteral("Lobby")));
}

QTEST_APPLESS_MAIN(TestQuit)
#include "tst_quit.moc"
