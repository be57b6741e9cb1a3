/*
 * Runs executables as child processes and judges them from outside: by what a watching IRC client
 * receives, by the process state and by the exit code. The watcher joins its channels before a
 * child starts, so that no early message is missed. Settings go to temporary directories declared
 * ahead of the process object; locals are destroyed in reverse, so even after a failed check the
 * child is killed before its directory is removed.
 */
#include "tests/support/irctestclient.h"
#include "tests/support/ngircdserver.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real program, started as a player starts it, against a real server.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void lobbyJoinsAndAsksForGames();
    void unreachableServerLeavesTheLobbyOpen();
    void farewellsLeaveBeforeTheProcessEnds();
};

namespace {

// Builds on the system environment so that the child still finds what it needs to run, then
// overrides the display platform, settings directory and server, which keeps the player's own
// settings out of the test.
QProcessEnvironment programEnvironment(const QTemporaryDir &config, const QString &host,
                                       quint16 port)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QUORVANE_IRC_SERVER"), host);
    env.insert(QStringLiteral("QUORVANE_IRC_PORT"), QString::number(port));
    env.insert(QStringLiteral("QUORVANE_IRC_TLS"), QStringLiteral("0"));
    return env;
}

} // namespace

void TestProgram::lobbyJoinsAndAsksForGames()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(server.host(), server.port()));
    QVERIFY(watcher.join("#quorvanerun"));

    QTemporaryDir config;
    QProcess program;
    program.setProcessEnvironment(programEnvironment(config, server.host(), server.port()));
    program.start(QStringLiteral(QUORVANE_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted());

    // Only the start of the nick is fixed, so the full nick is read from this line and used to tie
    // the later request to the same client.
    const qsizetype join = watcher.waitForLine([](const QByteArray &line) {
        return line.contains(" JOIN :#quorvanerun") && line.startsWith(":Lobby");
    });
    QVERIFY2(join >= 0, program.readAllStandardError().constData());
    const QByteArray nick = watcher.lines().at(join).mid(1).split('!').first();
    // The search starts at the join, so the request must come after it; a result of -1, for no
    // such line, fails the comparison too.
    QVERIFY(watcher.waitForLine(
                [&](const QByteArray &line) {
                    return line.startsWith(':' + nick + '!')
                           && line.endsWith(" PRIVMSG #quorvanerun :update2");
                },
                join)
            > join);

    program.terminate();
    QVERIFY(program.waitForFinished());
}

void TestProgram::unreachableServerLeavesTheLobbyOpen()
{
    // A port nothing listens on: the connection is refused at once, and the
    // program goes on without it.
    QTemporaryDir config;
    QProcess program;
    program.setProcessEnvironment(programEnvironment(config, QStringLiteral("127.0.0.1"), 1));
    program.start(QStringLiteral(QUORVANE_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted());
    // Here a timeout is the hoped-for result. The call also returns false for a process that has
    // already ended, so the state check after it is needed to tell the two apart.
    QVERIFY(!program.waitForFinished(1500));
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished());
}

void TestProgram::farewellsLeaveBeforeTheProcessEnds()
{
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    IrcTestClient watcher("watcher");
    QVERIFY(watcher.registerAt(server.host(), server.port()));
    QVERIFY(watcher.join("#quorvanerun"));
    QVERIFY(watcher.join("#Prober"));

    QTemporaryDir settings;
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    // The probe gets its server and settings directory as arguments, not through the environment.
    probe.start(QStringLiteral(FAREWELL_PROBE),
                {server.host(), QString::number(server.port()), settings.path()});
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitCode(), 0);

    // Gives the position of the matching line among those received, so comparing positions
    // compares order of arrival.
    const auto said = [&](const QByteArray &text) {
        return watcher.waitForLine([&](const QByteArray &line) {
            return line.startsWith(":Prober!") && line.endsWith(text);
        });
    };
    const qsizetype advert = said(" PRIVMSG #quorvanerun :game Chair");
    const qsizetype exit = said(" PRIVMSG #Prober :exit");
    const qsizetype gameexit = said(" PRIVMSG #quorvanerun :gameexit Chair");
    // A missing line gives -1. Once the advert is known to be there, each later comparison also
    // proves that its own line arrived.
    QVERIFY(advert >= 0);
    QVERIFY(exit > advert);
    QVERIFY(gameexit > exit);
}

// No GUI application is needed in the test itself, as the windows belong to the child processes.
QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
