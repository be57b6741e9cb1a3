/*
 * Builds the Debian package, checks it, installs it into the running system, plays it once against
 * a local TLS server and removes it again. External tools are run through one helper that returns
 * exit code and output, so a failed check can print what the tool said. The steps depend on each
 * other and share one test function; a flag set just before the installation tells the cleanup
 * whether there may be something to remove. Without root, or with the package already present, the
 * test skips before it changes anything.
 */
#include "tests/support/irctestclient.h"
#include "tests/support/ngircdserver.h"
#include "tests/support/testcertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The install step checks that these files exist; the cleanup checks that this one is gone.
const QString Installed = QStringLiteral("/usr/games/quorvane");
const QString DesktopEntry = QStringLiteral("/usr/share/applications/quorvane.desktop");
const QString Metainfo =
    QStringLiteral("/usr/share/metainfo/example.quorvane.quorvane.metainfo.xml");
const QStringList Icons{
    QStringLiteral("/usr/share/icons/hicolor/16x16/apps/quorvane.png"),
    QStringLiteral("/usr/share/icons/hicolor/48x48/apps/quorvane.png"),
    QStringLiteral("/usr/share/icons/hicolor/256x256/apps/quorvane.png"),
};
const QString Licence = QStringLiteral("/usr/share/doc/quorvane/copyright");
const QString Changelog = QStringLiteral("/usr/share/doc/quorvane/changelog.gz");
const QString ManualPage = QStringLiteral("/usr/share/man/man6/quorvane.6.gz");

struct Run
{
    // Stays -1 for a command that did not finish or crashed, so a comparison with 0 covers those
    // cases too.
    int exitCode = -1;
    QString output;
};

// Runs a command to its end and keeps what it printed.
Run run(const QString &program, const QStringList &arguments, int timeoutMs = 300000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps debconf from asking questions that nobody is there to answer.
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // False on a timeout, five minutes by default, and also when the program could not be started.
    // The second wait lets the killed process end before its QProcess is destroyed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, program + QStringLiteral(" did not finish: ") + process.errorString()};
    }
    // After a crash the exit code means nothing, so it is replaced by -1.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromLocal8Bit(process.readAll())};
}

// Whether dpkg knows the package in any state other than removed.
bool packageKnown()
{
    const Run status = run(QStringLiteral("dpkg-query"),
                           {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Abbrev}"),
                            QStringLiteral("quorvane")});
    // dpkg-query fails for a name it does not know. The state "rc" is a removed package whose
    // configuration files remain and "un" one that is not installed; both count as absent, while a
    // half-installed package counts as known.
    return status.exitCode == 0 && !status.output.startsWith(QStringLiteral("rc"))
           && !status.output.startsWith(QStringLiteral("un"));
}

} // namespace

// The game as a player installs it: a Debian package made from this build,
// checked by Debian's lintian, installed into the system with apt-get,
// started from /usr/games against a local IRC server over TLS, and removed
// again.
class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedGameReachesTheLobby();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
    // Turned on right before apt-get install. While it is false the cleanup does nothing, so a
    // package that was there before the test is never removed.
    bool m_mayRemove = false;
};

void TestPackage::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("Installing a package into the system needs root; run this test as root.");
    if (packageKnown())
        QSKIP("A quorvane package is installed already; the test leaves it alone. Remove it "
              "(apt-get remove quorvane) to run this test.");
    QVERIFY(m_dir.isValid());
}

void TestPackage::installedGameReachesTheLobby()
{
    const Run built =
        run(QStringLiteral("cpack"), {QStringLiteral("--config"), QStringLiteral(CPACK_CONFIG),
                                      QStringLiteral("-B"), m_dir.path()});
    QVERIFY2(built.exitCode == 0, qPrintable(built.output));
    // The version in the file name is not known here, hence the pattern; exactly one match is
    // required, so the right file is installed.
    const QStringList debs =
        QDir(m_dir.path()).entryList({QStringLiteral("quorvane_*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    const QString deb = m_dir.filePath(debs.constFirst());

    const Run checked = run(QStringLiteral("lintian"),
                            {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), deb});
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.output));

    // From here on the package may be in the system, whatever fails.
    m_mayRemove = true;
    // The path contains slashes, so apt-get takes it as a file and not as a package name. Leaving
    // out recommended packages shows that the declared dependencies are enough to run the game.
    const Run installed =
        run(QStringLiteral("apt-get"),
            {QStringLiteral("install"), QStringLiteral("-y"),
             QStringLiteral("--no-install-recommends"), deb});
    QVERIFY2(installed.exitCode == 0, qPrintable(installed.output));
    const QStringList files{Installed, DesktopEntry, Metainfo, Licence, Changelog, ManualPage};
    for (const QString &file : files + Icons)
        QVERIFY2(QFile::exists(file), qPrintable(file));

    // The changelog's latest entry is the version being installed.
    const Run version = run(QStringLiteral("dpkg-query"),
                            {QStringLiteral("-W"), QStringLiteral("-f=${Version}"),
                             QStringLiteral("quorvane")});
    QVERIFY2(version.exitCode == 0, qPrintable(version.output));
    // The path is passed as $0, so the shell script needs no quoting of its own for it.
    const Run latest = run(QStringLiteral("sh"),
                           {QStringLiteral("-c"),
                            QStringLiteral("zcat \"$0\" | dpkg-parsechangelog -l - -S Version"),
                            Changelog});
    QVERIFY2(latest.exitCode == 0, qPrintable(latest.output));
    // The parser ends its output with a newline and the dpkg-query format does not, so just one
    // side is trimmed.
    QCOMPARE(latest.output.trimmed(), version.output);

    const Run desktop = run(QStringLiteral("desktop-file-validate"), {DesktopEntry});
    // The validator can print warnings and still exit with 0, so its output has to be empty as
    // well.
    QVERIFY2(desktop.exitCode == 0 && desktop.output.trimmed().isEmpty(),
             qPrintable(desktop.output));
    const Run metainfo = run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate"), QStringLiteral("--no-net"), Metainfo});
    QVERIFY2(metainfo.exitCode == 0, qPrintable(metainfo.output));

    // The installed game finds its TLS backend and the lobby's first words
    // reach the channel.
    TestCertificates certificates;
    QVERIFY2(certificates.isValid(), qPrintable(certificates.error()));
    NgircdServer server;
    server.enableTls(certificates, TestCertificates::Server::Trusted);
    QVERIFY2(server.start(), qPrintable(server.output()));
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(server.host(), server.port()));
    // The watcher is in the channel before the game starts and so cannot miss its first words.
    QVERIFY(watcher.join("#quorvanerun"));

    // Fresh directories keep the game away from the settings and runtime files of the user who
    // runs the test.
    QTemporaryDir config, runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QUORVANE_IRC_SERVER"), QStringLiteral("localhost"));
    env.insert(QStringLiteral("QUORVANE_IRC_PORT"), QString::number(server.tlsPort()));
    env.insert(QStringLiteral("QUORVANE_IRC_CA_FILE"), certificates.caFile());
    // An inherited value must not decide about TLS; with the variable gone, the game's own default
    // has to get it through the TLS port.
    env.remove(QStringLiteral("QUORVANE_IRC_TLS"));
    QProcess game;
    game.setProcessEnvironment(env);
    game.setProcessChannelMode(QProcess::ForwardedChannels);
    game.start(Installed, {});
    QVERIFY2(game.waitForStarted(), qPrintable(game.errorString()));
    const qsizetype update = watcher.waitForLine(
        [](const QByteArray &line) {
            // The sender is left open, because the game's nickname is not fixed here.
            return line.startsWith(':') && line.endsWith(" PRIVMSG #quorvanerun :update2");
        },
        0, 60000);
    // The game is stopped before the result is checked, since a failing check returns at once.
    game.kill();
    game.waitForFinished();
    QVERIFY2(update >= 0, "the installed game's lobby never said update2");
}

void TestPackage::cleanupTestCase()
{
    // Also reached after a failed installation, which may have left the package half in place.
    if (!m_mayRemove)
        return;
    const Run removed =
        run(QStringLiteral("apt-get"),
            {QStringLiteral("remove"), QStringLiteral("-y"), QStringLiteral("quorvane")});
    QVERIFY2(removed.exitCode == 0, qPrintable(removed.output));
    // A removed package with configuration files left over passes this check.
    QVERIFY(!packageKnown());
    QVERIFY(!QFile::exists(Installed));
}

// The test itself needs no display; the game runs as a process of its own on the offscreen
// platform.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
