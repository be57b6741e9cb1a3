// How many server lines a second the IRC client reads: a realistic mix of a
// busy network's registered-phase traffic goes through the client's session
// (the line reader and the line handling) to event handlers that do nothing.

#include "messaging/ircevents.h"
#include "messaging/ircsession.h"

#include <QList>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

// Builds a block of server lines in memory once per benchmark and feeds it repeatedly to an
// IrcSession, with no socket involved. The same reading loop is measured with three sets of event
// handlers, so the differences between the results show what having handlers set costs. makeCorpus
// counts the lines as it writes them, and readLines turns that count into lines per second.
struct Corpus
{
    QByteArray bytes;
    qsizetype lines = 0;
};

Corpus makeCorpus()
{
    // The fixed seed yields the same lines at every call, so all three benchmarks read identical
    // input and runs can be compared.
    QRandomGenerator random(7);
    const auto pick = [&](const QList<QByteArray> &from) {
        return from.at(random.bounded(int(from.size())));
    };
    QList<QByteArray> senders;
    for (int i = 0; i < 200; ++i)
        senders << "Player" + QByteArray::number(i) + "!~quor@"
                       + QByteArray::number(random.bounded(256)) + ".example.net";
    const QList<QByteArray> channels{"#quorvanerun", "#Player12", "#linux", "#qt", "#Racer"};
    // The last text is split after \x01 because a hex escape takes in every hex digit that
    // follows: unsplit, the A and C of ACTION would become part of it.
    const QList<QByteArray> texts{
        "game Iliad",
        "update2",
        "ready",
        "navigate https://en.wikipedia.org/wiki/Byzantine_Empire",
        "exit",
        "anyone up for a race to Photosynthesis? I bet I can do it in five clicks",
        "caf\xc3\xa9 au lait, s'il vous pla\xc3\xaet \xe2\x98\x95",
        "lol",
        "that was fast, how did you get from Banana to the Treaty of Westphalia?",
        "\x01"
        "ACTION waves\x01"};

    Corpus corpus;
    // Every line goes in through here, which keeps the count in step with the bytes and gives each
    // its CRLF.
    const auto add = [&](const QByteArray &line) {
        corpus.bytes += line + "\r\n";
        ++corpus.lines;
    };
    for (int i = 0; i < 20000; ++i) {
        const QByteArray sender = ":" + pick(senders);
        // The limits below are cumulative and the first match wins, so each share is the step from
        // the limit before: 70 in 100 are channel messages, and a 75 fails the first two tests and
        // becomes a JOIN, as do 72 to 79.
        const int kind = random.bounded(100);
        if (kind < 70)
            add(sender + " PRIVMSG " + pick(channels) + " :" + pick(texts));
        else if (kind < 72)
            add(sender + " PRIVMSG Me :hello there");
        else if (kind < 80)
            add(sender + " JOIN :" + pick(channels));
        else if (kind < 86)
            add(sender + " PART " + pick(channels) + " :Leaving");
        else if (kind < 92)
            add(sender + " QUIT :Quit: Connection closed");
        else if (kind < 94)
            add(sender + " NICK :Renamed" + QByteArray::number(i));
        else if (kind < 96)
            add("PING :irc.example.net");
        else if (kind < 97)
            add(":irc.example.net 251 Me :There are 4123 users and 3011 invisible on 12 servers");
        else if (kind < 98)
            add(":irc.example.net 372 Me :- Be excellent to each other");
        else
            add(":irc.example.net 353 Me = #linux :Player1 Player2 @Player3 +Player4");
    }
    return corpus;
}

enum class Listeners { None, GameWindow, Lobby };

void readLines(benchmark::State &state, Listeners listeners)
{
    const Corpus corpus = makeCorpus();
    IrcEvents client;
    // The sets build on each other: the game window has four handlers, the lobby the same four and
    // four more, and None leaves them all unset.
    if (listeners != Listeners::None) {
        client.OnMOTD = [](const QString &, bool) {};
        client.OnNickInUse = [](const QString &) {};
        client.OnChannelMessage = [](const QString &, const QString &, const QString &,
                                     const QString &, const QString &) {};
        client.AfterUserJoin = [](const QString &, const QString &, const QString &) {};
    }
    if (listeners == Listeners::Lobby) {
        client.OnQuoteServer = [](const QString &) {};
        client.OnServerError = [](const QString &) {};
        client.AfterUserPart = [](const QString &, const QString &, const QString &,
                                  const QString &) {};
        client.AfterUserQuit = [](const QString &, const QString &) {};
    }
    QString nick = QStringLiteral("Me");
    IrcSession session(client, nick,
                       [](const QByteArray &line) { benchmark::DoNotOptimize(line); });
    // The end of the MOTD is read ahead of the loop, so it is not part of the measured time.
    session.append(":irc.example.net 376 Me :End of MOTD\r\n");
    session.readLines();

    // The chunks in which the client takes bytes from its socket.
    constexpr qsizetype Chunk = 64 * 1024;
    const QByteArrayView bytes(corpus.bytes);
    for (auto _ : state) {
        // Chunks are cut without regard to line ends, so a line may be split over two appends and
        // the session has to keep its first half. The corpus ends in CRLF, so no partial line is
        // carried into the next pass.
        for (qsizetype pos = 0; pos < bytes.size(); pos += Chunk) {
            // The last chunk is usually shorter, and sliced must not reach past the end.
            session.append(bytes.sliced(pos, qMin(Chunk, bytes.size() - pos)));
            session.readLines();
        }
        nick = QStringLiteral("Me");
    }
    // The total over all passes is divided by the measured time: 50 passes of 20,000 lines in 2
    // seconds would show as 500,000.
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations() * corpus.lines), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(readLines, no_listeners, Listeners::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readLines, game_window_listeners, Listeners::GameWindow)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readLines, lobby_listeners, Listeners::Lobby)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
