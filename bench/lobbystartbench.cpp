// From starting the real program to its lobby having said "update2" in the
// lobby channel, as a player on a local ngircd sees it, beside a bare program
// with four empty windows linked with the same Qt modules that goes the same
// way (barelobby), and a plain client with Qt Core and Network alone
// (plainlobby). They run in turn, round after round, so that they share the
// machine's ups and downs; a watching client times what reaches the channel.
//
// usage: lobbystartbench [ROUNDS [PROGRAM...]]   (needs ngircd)
// PROGRAM: copies of the game to measure, the one built beside by default.
// Offscreen unless QT_QPA_PLATFORM says otherwise; on an X display (for
// example QT_QPA_PLATFORM=xcb DISPLAY=:1 on a private Xvfb) the programs
// start as a player's do, the web engine's GL context included.

#include "tests/support/irctestclient.h"
#include "tests/support/ngircdserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const QByteArray Lobby = "#quorvanerun";

QByteArray senderOf(const QByteArray &line)
{
    return line.mid(1, line.indexOf('!') - 1);
}

// Starts the program and waits for its join and its update2; then ends it and
// waits for the server to see it go. The time to the update2 in ms, or -1.
qint64 measure(IrcTestClient &watcher, const NgircdServer &server, const QString &program)
{
    QTemporaryDir config, runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QUORVANE_IRC_SERVER"), server.host());
    env.insert(QStringLiteral("QUORVANE_IRC_PORT"), QString::number(server.port()));
    env.insert(QStringLiteral("QUORVANE_IRC_TLS"), QStringLiteral("0"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());

    qint64 update2Ms = -1;
    const qsizetype from = watcher.lines().size();
    QElapsedTimer clock;
    clock.start();
    process.start(program, QStringList());
    const qsizetype join = watcher.waitForLine(
        [](const QByteArray &line) { return line.endsWith(" JOIN :" + Lobby); }, from, 30000);
    if (join < 0)
        return update2Ms;
    const QByteArray nick = senderOf(watcher.lines().at(join));
    if (watcher.waitForLine(
            [&](const QByteArray &line) {
                return senderOf(line) == nick && line.endsWith(" :update2");
            },
            join, 30000)
        >= 0)
        update2Ms = clock.elapsed();
    process.kill();
    process.waitForFinished();
    watcher.waitForLine(
        [&](const QByteArray &line) { return senderOf(line) == nick && line.contains(" QUIT "); },
        join, 30000);
    return update2Ms;
}

double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values.at(values.size() / 2));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    NgircdServer server;
    IrcTestClient watcher("watcher");
    if (!server.start() || !watcher.registerAt(server.host(), server.port())
        || !watcher.join(Lobby)) {
        std::fprintf(stderr, "lobbystartbench: no local ngircd\n");
        return 1;
    }

    QStringList programs;
    for (int i = 2; i < argc; ++i)
        programs << QString::fromLocal8Bit(argv[i]);
    if (programs.isEmpty())
        programs << QStringLiteral(QUORVANE_PROGRAM);

    QList<qint64> plainUpdates, bareUpdates;
    QList<QList<qint64>> gameUpdates(programs.size());
    for (int round = 0; round < rounds; ++round) {
        const qint64 plain = measure(watcher, server, QStringLiteral(PLAIN_LOBBY));
        const qint64 bare = measure(watcher, server, QStringLiteral(BARE_LOBBY));
        if (plain < 0 || bare < 0) {
            std::fprintf(stderr, "lobbystartbench: a baseline never said update2\n");
            return 1;
        }
        plainUpdates << plain;
        bareUpdates << bare;
        for (qsizetype p = 0; p < programs.size(); ++p) {
            const qint64 game = measure(watcher, server, programs.at(p));
            if (game < 0) {
                std::fprintf(stderr, "lobbystartbench: %s never said update2\n",
                             qPrintable(programs.at(p)));
                return 1;
            }
            gameUpdates[p] << game;
        }
    }
    std::printf("platform: %s; median of %d rounds, from the start of the process to update2:\n",
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen"))),
                rounds);
    std::printf("  %-60s %6.0f ms\n", "plain client (Qt Core and Network)", median(plainUpdates));
    std::printf("  %-60s %6.0f ms\n", "bare program with the game's Qt modules",
                median(bareUpdates));
    for (qsizetype p = 0; p < programs.size(); ++p)
        std::printf("  %-60s %6.0f ms, %.2fx the bare program (target: within 1.1x)\n",
                    qPrintable(programs.at(p)), median(gameUpdates.at(p)),
                    median(gameUpdates.at(p)) / median(bareUpdates));
    return 0;
}
