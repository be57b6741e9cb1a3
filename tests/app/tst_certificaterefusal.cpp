/*
 * Runs a copy of the game against a local TLS server whose certificate fails either on its
 * authority or on its host name, once for the lobby and once for the game window. Each case waits
 * for the refusal in the log and compares it with Qt's own error text. A second client then asks
 * the server who is registered, so the result does not rest on the game's word alone.
 */
#include "messaging/vortex.h"
#include "tests/support/gamecopy.h"
#include "tests/support/irctestclient.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/testcertificates.h"
#include "ui/connectionlog.h"

#include <QSslError>
#include <QTest>

// The windows over TLS when the server's certificate does not verify: one
// line in the log says why, the window stays unconnected like after any other
// failed connection, no dialog comes up and nothing is sent in plain text.
class TestCertificateRefusal : public QObject
{
    Q_OBJECT

private slots:
    void windowLogsTheRefusal_data();
    void windowLogsTheRefusal();

private:
    TestCertificates m_certificates;
};

Q_DECLARE_METATYPE(TestCertificates::Server)

namespace {

// Lines of a log that tell of a refused certificate.
QStringList refusals(const QString &log)
{
    // Formatting the message with an empty reason gives the part common to every refusal; this
    // works as a prefix only while the reason stands last in the text.
    const QString start = ConnectionLog::certificateRefused(QString());
    QStringList lines;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (line.startsWith(start))
            lines << line;
    }
    return lines;
}

} // namespace

void TestCertificateRefusal::windowLogsTheRefusal_data()
{
    QTest::addColumn<TestCertificates::Server>("certificate");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("inGame");
    const auto unknown = TestCertificates::Server::UnknownAuthority;
    const auto elsewhere = TestCertificates::Server::OtherHostName;
    // Held as int because the column is declared as int and the types must match; the test casts
    // the number back to an SslError.
    const int unknownError = QSslError::UnableToGetLocalIssuerCertificate;
    const int elsewhereError = QSslError::HostNameMismatch;
    QTest::newRow("lobby, unknown authority") << unknown << unknownError << false;
    QTest::newRow("lobby, another host's certificate") << elsewhere << elsewhereError << false;
    QTest::newRow("game window, unknown authority") << unknown << unknownError << true;
    QTest::newRow("game window, another host's certificate") << elsewhere << elsewhereError << true;
}

void TestCertificateRefusal::windowLogsTheRefusal()
{
    QFETCH(TestCertificates::Server, certificate);
    QFETCH(int, error);
    QFETCH(bool, inGame);
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.error()));
    NgircdServer server;
    server.enableTls(m_certificates, certificate);
    QVERIFY2(server.start(), qPrintable(server.output()));
    ModalWatcher dialogs;

    GameCopy copy(QStringLiteral("localhost"), server.tlsPort(), UnreachableWiki,
                  QStringLiteral("Refused"), m_certificates.caFile());
    TVortex *client = copy.windows->lobby.Vortex1;
    const auto log = [&] { return inGame ? copy.gameLog() : copy.lobbyLog(); };
    // The lobby's refusal is awaited in the game window cases too, so that its attempt is over
    // before the game window makes its own.
    QTRY_COMPARE(refusals(copy.lobbyLog()).size(), 1);
    if (inGame) {
        copy.openGame(QStringLiteral("localhost"), QStringLiteral("Refused"),
                      QStringLiteral("#Refused"), QStringLiteral("Iliad"), true);
        client = copy.windows->game.Vortex1;
        QTRY_COMPARE(refusals(log()).size(), 1);
    }
    const QString line = refusals(log()).constFirst();
    const QString reason = QSslError(QSslError::SslError(error)).errorString();
    QVERIFY2(line.contains(reason), qPrintable(line));
    QVERIFY(isUnconnected(client));

    // Registered after the refusal, a watcher is the server's only user.
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(server.host(), server.port()));
    watcher.sendLine("WHOIS Refused");
    // 401 is the IRC reply for an unknown nick. The line is lower-cased first, so the nick is
    // matched in lower case.
    QVERIFY(watcher.waitForLine([](const QByteArray &line) {
        return line.toLower().contains(" 401 watcher refused ");
    }) >= 0);
    watcher.sendLine("LUSERS");
    const qsizetype users =
        watcher.waitForLine([](const QByteArray &line) { return line.contains(" 251 watcher "); });
    QVERIFY(users >= 0);
    // The blank before the digit matters: a count of 11 users does not match. Had the game's copy
    // registered as well, the count would be 2.
    QVERIFY2(watcher.lines().at(users).contains(" 1 user"), watcher.lines().at(users).constData());
    // Checked again after the exchanges with the server, to catch a further refusal logged in the
    // meantime.
    QCOMPARE(refusals(log()).size(), 1);
    QVERIFY(isUnconnected(client));
    QCOMPARE(dialogs.boxes.size(), 0);
}

QTEST_MAIN(TestCertificateRefusal)
#include "tst_certificaterefusal.moc"
