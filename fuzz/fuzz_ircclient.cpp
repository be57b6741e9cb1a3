// The IRC client's pure core under any server bytes: its session (the line
// reader and the line handling), fed the same bytes once split into the reads
// that the input asks for and once whole, on a connection made anew (what it
// remembers of the first warm by then), must raise the same events and send
// the same lines. The lines the client builds from texts of its own are
// checked too.

#include "fuzz/fuzzcheck.h"
#include "messaging/irccommands.h"
#include "messaging/ircevents.h"
#include "messaging/irclinereader.h"
#include "messaging/ircsession.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringDecoder>

#include <algorithm>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

bool holdsLineEnd(QByteArrayView line)
{
    return line.contains('\r') || line.contains('\n') || line.contains('\0');
}

bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(bytes);
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

bool isTrimmed(const QString &text)
{
    return !text.isEmpty() && text.front().unicode() > 32 && text.back().unicode() > 32;
}

// One client without a socket. Its events check what the windows rely on and
// are written down, as are the lines it sends.
struct Client : IrcEvents
{
    explicit Client(int restartOnEvent)
        : restartOn(restartOnEvent)
        , session(*this, nick, [this](const QByteArray &line) { sent(line); })
    {
        OnQuoteServer = [this](const QString &line) {
            check(isTrimmed(line), "OnQuoteServer with an untrimmed line");
            // Read from bytes, a line holds no more characters than bytes.
            check(line.size() <= IrcLineReader::MaxLineLength, "a line past the limit");
            event(0, "quote", {line});
        };
        OnMOTD = [this](const QString &line, bool end) {
            event(1, end ? "motd end" : "motd", {line});
        };
        OnNickInUse = [this](const QString &nickname) { event(2, "nickInUse", {nickname}); };
        OnServerError = [this](const QString &error) {
            check(isTrimmed(error), "OnServerError with an untrimmed line");
            event(3, "error", {error});
        };
        OnChannelMessage = [this](const QString &channel, const QString &content,
                                  const QString &nickname, const QString &ident,
                                  const QString &mask) {
            check(channel.startsWith(u'#'), "OnChannelMessage for a channel without #");
            check(!content.isEmpty(), "OnChannelMessage without a text");
            check(content.front() != u'\x01', "OnChannelMessage for a CTCP request");
            check(!nickname.isEmpty(), "OnChannelMessage without a sender");
            event(4, "channelMessage", {channel, content, nickname, ident, mask});
        };
        AfterUserJoin = [this](const QString &nickname, const QString &host,
                               const QString &channel) {
            check(!nickname.isEmpty() && !channel.isEmpty(), "AfterUserJoin without its parts");
            check(nickname.compare(nick, Qt::CaseInsensitive) != 0, "AfterUserJoin for our join");
            event(5, "join", {nickname, host, channel});
        };
        AfterUserPart = [this](const QString &nickname, const QString &host, const QString &channel,
                               const QString &reason) {
            check(!nickname.isEmpty() && !channel.isEmpty(), "AfterUserPart without its parts");
            event(6, "part", {nickname, host, channel, reason});
        };
        AfterUserQuit = [this](const QString &nickname, const QString &reason) {
            check(!nickname.isEmpty(), "AfterUserQuit without a sender");
            event(7, "quit", {nickname, reason});
        };
    }

    // A new connection under the nickname: feeds the reads in turn, then ends
    // the connection. A handler that connects anew ends the reading, as it
    // does in the client. Gives what the connection raised and sent.
    QByteArray run(const QString &nickname, const QList<QByteArray> &reads)
    {
        nick = nickname;
        restarted = false;
        log.clear();
        session.restart();
        feed(reads);
        return log;
    }

    void feed(const QList<QByteArray> &reads)
    {
        for (const QByteArray &read : reads) {
            session.append(read);
            if (session.readLines() == IrcSession::Reading::Restarted)
                return;
        }
        session.finish();
    }

    void event(int kind, const char *name, std::initializer_list<QString> args)
    {
        log += name;
        for (const QString &arg : args) {
            log += '|';
            log += arg.toUtf8();
        }
        log += '\n';
        if (kind == restartOn && !restarted) {
            restarted = true;
            session.restart();
        }
    }

    void sent(const QByteArray &line)
    {
        check(!holdsLineEnd(line), "a line sent with a line end inside");
        // A guest nickname's digits are drawn at random, so two runs over the
        // same bytes differ in them and nothing else.
        static const QByteArray guest = "NICK Guest";
        if (line.startsWith(guest)) {
            const QByteArrayView digits = QByteArrayView(line).sliced(guest.size());
            check(!digits.isEmpty() && digits.size() <= 4
                      && std::all_of(digits.begin(), digits.end(),
                                     [](char c) { return c >= '0' && c <= '9'; }),
                  "a guest nickname without its digits");
            log += "sent|" + guest + "#\n";
            return;
        }
        log += "sent|" + line + '\n';
    }

    QString nick;
    int restartOn;
    bool restarted = false;
    QByteArray log;
    IrcSession session;
};

// A PRIVMSG text goes out whole, as many lines as it takes, none of them too
// long for the server to relay and none cut inside a character.
void checkPrivmsg(const QString &target, const QString &text, const QString &nick)
{
    const QList<QByteArray> lines = IrcCommands::privmsg(target, text, nick);
    check(!lines.isEmpty(), "Say sent nothing");
    const QByteArray head = IrcCommands::privmsg(target, QString(), nick).constFirst();
    // The server's prefix in front of a relayed line: nick, ident and host
    // at their usual longest.
    const qsizetype relayed = 1 + nick.toUtf8().size() + 1 + 11 + 1 + 63 + 1;
    QByteArray carried;
    for (const QByteArray &line : lines) {
        check(!holdsLineEnd(line), "a PRIVMSG with a line end inside");
        check(line.startsWith(head), "a PRIVMSG without its head");
        const QByteArrayView piece = QByteArrayView(line).sliced(head.size());
        check(isValidUtf8(piece), "a PRIVMSG cut inside a character");
        check(relayed + line.size() + 2 <= IrcCommands::MaxLineLength || piece.size() <= 4,
              "a PRIVMSG too long to be relayed");
        carried += piece;
    }
    QByteArray expected = text.toUtf8();
    expected.removeIf([](char c) { return c == '\0' || c == '\r' || c == '\n'; });
    check(carried == expected, "a PRIVMSG text that did not go out whole");
}

void checkOutgoing(const QString &first, const QString &second, const QString &text)
{
    checkPrivmsg(first, text, second);
    for (const QByteArray &line :
         {IrcCommands::user(first, second, text, first), IrcCommands::nick(text),
          IrcCommands::join(first, text), IrcCommands::quote(text), IrcCommands::quit(text),
          IrcCommands::pong(text.toUtf8())})
        check(!holdsLineEnd(line), "a line with a line end inside");
}

QString decoded(const std::string &bytes, bool utf16)
{
    if (utf16)
        return utf16Text(bytes.data(), bytes.size());
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // What the client logs for maintainers would only slow the runs down.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.irc=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool utf16 = input.ConsumeBool();
    const QString nick = decoded(input.ConsumeRandomLengthString(40), utf16);
    const QString target = decoded(input.ConsumeRandomLengthString(40), utf16);
    const QString text = decoded(input.ConsumeRandomLengthString(1200), utf16);
    checkOutgoing(target, nick, text);

    // The reads: pieces of the input, or now and then a run of one byte
    // about as long as the longest line (lines past the limit, without
    // inputs that long). Two such runs show all there is to see of them;
    // more would only slow the runs down.
    const int restartOn = input.ConsumeIntegralInRange(0, 15);
    QList<QByteArray> reads;
    QByteArray whole;
    int longRuns = 0;
    while (input.remaining_bytes() > 0) {
        const uint8_t kind = input.ConsumeIntegral<uint8_t>();
        QByteArray read;
        if (kind < 2 && longRuns < 2) {
            ++longRuns;
            const auto length =
                IrcLineReader::MaxLineLength - 8 + input.ConsumeIntegralInRange<qsizetype>(0, 16);
            read = QByteArray(length, char(input.ConsumeIntegral<uint8_t>()));
        } else {
            const std::string bytes = input.ConsumeBytesAsString(kind < 2 ? 0 : kind - 2);
            read = QByteArray(bytes.data(), qsizetype(bytes.size()));
        }
        whole += read;
        reads.append(read);
    }

    Client client(restartOn);
    const QByteArray split = client.run(nick, reads);
    const QString splitNick = client.nick;
    const QByteArray once = client.run(nick, {whole});
    check(split == once, "the same bytes read differently when split");
    check(splitNick == client.nick, "the nickname in effect depends on the reads");
    return 0;
}
