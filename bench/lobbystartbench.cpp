// From starting the real program to its lobby having said "update2" in the
// lobby channel, as a player on a local ngircd sees it, beside a plain
// client that only registers and joins (plainlobby). Both run in turn, round
// after round, so that they share the machine's ups and downs; a watching
// client times what reaches the channel.
//
// usage: lobbystartbench [ROUNDS]   (needs ngircd)

#include "irctestclient.h"
#include "ngircdserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const QByteArray Lobby = "#quorvanerun";

struct Start
{
    qint64 joinMs = -1;
    qint64 update2Ms = -1;
};

QByteArray senderOf(const QByteArray &line)
{
    return line.mid(1, line.indexOf('!') - 1);
}

// Starts the program and waits for its join, and for its update2 when it
// says one; then ends it and waits for the server to see it go.
Start measure(IrcTestClient &watcher, const NgircdServer &server, const QString &program,
              bool saysUpdate2)
{
    QTemporaryDir config, runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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

    Start start;
    const qsizetype from = watcher.lines().size();
    QElapsedTimer clock;
    clock.start();
    process.start(program, QStringList());
    const qsizetype join = watcher.waitForLine(
        [](const QByteArray &line) { return line.endsWith(" JOIN :" + Lobby); }, from, 30000);
    if (join < 0)
        return start;
    start.joinMs = clock.elapsed();
    const QByteArray nick = senderOf(watcher.lines().at(join));
    if (saysUpdate2) {
        if (watcher.waitForLine(
                [&](const QByteArray &line) {
                    return senderOf(line) == nick && line.endsWith(" :update2");
                },
                join, 30000)
            >= 0)
            start.update2Ms = clock.elapsed();
    }
    process.kill();
    process.waitForFinished();
    watcher.waitForLine(
        [&](const QByteArray &line) { return senderOf(line) == nick && line.contains(" QUIT "); },
        join, 30000);
    return start;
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

    QList<qint64> plainJoins, gameJoins, gameUpdates;
    for (int round = 0; round < rounds; ++round) {
        const Start plain = measure(watcher, server, QStringLiteral(PLAIN_LOBBY), false);
        const Start game = measure(watcher, server, QStringLiteral(QUORVANE_PROGRAM), true);
        if (plain.joinMs < 0 || game.update2Ms < 0) {
            std::fprintf(stderr, "lobbystartbench: a program never reached the lobby channel\n");
            return 1;
        }
        plainJoins << plain.joinMs;
        gameJoins << game.joinMs;
        gameUpdates << game.update2Ms;
    }
    std::printf("median of %d rounds, from the start of the process:\n", rounds);
    std::printf("  plain client, joined #quorvanerun      %6.0f ms\n", median(plainJoins));
    std::printf("  quorvane, joined #quorvanerun          %6.0f ms\n", median(gameJoins));
    std::printf("  quorvane, said update2                 %6.0f ms\n", median(gameUpdates));
    std::printf("  quorvane's update2 after the plain join %+5.0f ms (target: within 200 ms)\n",
                median(gameUpdates) - median(plainJoins));
    return 0;
}
