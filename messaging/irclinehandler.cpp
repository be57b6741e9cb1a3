#include "messaging/irclinehandler.h"

#include "messaging/irclines.h"
#include "messaging/irclog.h"
#include "messaging/recentdecodes.h"
#include "messaging/servertext.h"

#include <cstring>
#include <exception>

namespace {

// Every server takes nicknames of nine letters.
constexpr int MinNickLength = 9;
const QString GuestNick = QStringLiteral("Guest");

// The sender of a line, read from its prefix "nick!ident@host".
struct Sender
{
    QByteArrayView nick;
    QByteArrayView ident;
    QByteArrayView host;
    QByteArrayView userHost;
};

qsizetype skipBlanks(QByteArrayView line, qsizetype pos)
{
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    return pos;
}

// The position of the first c at or after pos, or -1.
qsizetype find(QByteArrayView bytes, char c, qsizetype pos)
{
    if (pos >= bytes.size())
        return -1;
    const void *found = std::memchr(bytes.data() + pos, c, size_t(bytes.size() - pos));
    return found ? static_cast<const char *>(found) - bytes.data() : -1;
}

qsizetype wordEnd(QByteArrayView line, qsizetype pos)
{
    const qsizetype blank = find(line, ' ', pos);
    return blank < 0 ? line.size() : blank;
}

Sender parseSender(QByteArrayView prefix)
{
    Sender sender;
    const qsizetype bang = find(prefix, '!', 0);
    if (bang < 0) {
        sender.nick = prefix;
    } else {
        sender.nick = prefix.first(bang);
        sender.userHost = prefix.sliced(bang + 1);
    }
    const qsizetype at = find(prefix, '@', bang + 1);
    if (bang >= 0)
        sender.ident = prefix.sliced(bang + 1, (at < 0 ? prefix.size() : at) - bang - 1);
    if (at >= 0)
        sender.host = prefix.sliced(at + 1);
    return sender;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// A reply number, or -1 for anything else.
int replyNumber(QByteArrayView word)
{
    if (word.isEmpty() || word.size() > 9)
        return -1;
    int number = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// What a numeric reply means to the client.
enum class Reply { Ignored, Welcome, Motd, Supported, MotdEnd, ErroneousNick, NickInUse };

// The replies read in each phase of a connection: registration (up to the
// end of the message of the day) and registered. Any other is ignored.
struct ReplyRule
{
    int number;
    Reply registration;
    Reply registered;
};

// clang-format off
constexpr ReplyRule ReplyRules[] = {
    // number  registration          registered
    {1,        Reply::Welcome,       Reply::Ignored},
    {2,        Reply::Motd,          Reply::Ignored},
    {3,        Reply::Motd,          Reply::Ignored},
    {4,        Reply::Motd,          Reply::Ignored},
    {5,        Reply::Supported,     Reply::Ignored},
    {250,      Reply::Ignored,       Reply::Motd},
    {251,      Reply::Motd,          Reply::Motd},
    {252,      Reply::Motd,          Reply::Motd},
    {253,      Reply::Motd,          Reply::Motd},
    {254,      Reply::Motd,          Reply::Motd},
    {255,      Reply::Motd,          Reply::Motd},
    {265,      Reply::Ignored,       Reply::Motd},
    {266,      Reply::Ignored,       Reply::Motd},
    {372,      Reply::Ignored,       Reply::Motd},
    {373,      Reply::Ignored,       Reply::Motd},
    {375,      Reply::Ignored,       Reply::Motd},
    {376,      Reply::MotdEnd,       Reply::MotdEnd},
    {422,      Reply::MotdEnd,       Reply::Ignored},
    {432,      Reply::ErroneousNick, Reply::Ignored},
    {433,      Reply::NickInUse,     Reply::NickInUse},
};
// clang-format on

Reply replyOf(int number, bool registered)
{
    for (const ReplyRule &rule : ReplyRules)
        if (rule.number == number)
            return registered ? rule.registered : rule.registration;
    return Reply::Ignored;
}

enum class UserCommand { None, Privmsg, Join, Part, Quit, Nick };

UserCommand userCommandOf(QByteArrayView command)
{
    if (equalsIgnoringCase(command, "PRIVMSG"))
        return UserCommand::Privmsg;
    if (equalsIgnoringCase(command, "JOIN"))
        return UserCommand::Join;
    if (equalsIgnoringCase(command, "PART"))
        return UserCommand::Part;
    if (equalsIgnoringCase(command, "QUIT"))
        return UserCommand::Quit;
    if (equalsIgnoringCase(command, "NICK"))
        return UserCommand::Nick;
    return UserCommand::None;
}

QString text(QByteArrayView bytes)
{
    return decodeServerText(bytes);
}

struct DecodedSender
{
    QString nick;
    QString ident;
    QString host;
    QString userHost;
};

DecodedSender decodeSender(QByteArrayView prefix)
{
    const Sender sender = parseSender(prefix);
    return {text(sender.nick), text(sender.ident), text(sender.host), text(sender.userHost)};
}

} // namespace

// The parts of a server line of the registered phase.
struct IrcLineHandler::LineParts
{
    QByteArrayView prefix;
    QByteArrayView command;
    QByteArrayView param1;
    QByteArrayView param2;
    QByteArrayView trailing;
};

// One cache per kind of text, so that the references that one event is
// raised with never share a slot.
struct IrcLineHandler::Recent
{
    RecentDecodes<DecodedSender> senders{&decodeSender};
    RecentDecodes<QString> channels{&text};
};

IrcLineHandler::IrcLineHandler(const IrcEvents &events, QString &nickInEffect, SendLine send)
    : m_events(events)
    , m_nick(nickInEffect)
    , m_send(std::move(send))
    , m_recent(std::make_unique<Recent>())
{}

IrcLineHandler::~IrcLineHandler() = default;

void IrcLineHandler::restart()
{
    m_registered = false;
    m_erroneousNicks = 0;
    ++m_connection;
}

void IrcLineHandler::handleLine(QByteArrayView line)
{
    if (line.isEmpty())
        return;
    if (m_registered)
        handleRegisteredLine(line);
    else
        handleRegistrationLine(line);
}

void IrcLineHandler::handleRegistrationLine(QByteArrayView line)
{
    if (!quoteServer(line))
        return;
    if (line.startsWith("PING")) {
        m_send(IrcLines::pong(line.size() > 5 ? line.sliced(5) : QByteArrayView()));
        return;
    }
    if (line.startsWith("ERROR")) {
        if (m_events.OnServerError)
            raise("OnServerError", m_events.OnServerError, text(line));
        return;
    }
    const qsizetype secondStart = skipBlanks(line, wordEnd(line, 0));
    const qsizetype secondEnd = wordEnd(line, secondStart);
    const int reply = replyNumber(line.sliced(secondStart, secondEnd - secondStart));
    switch (replyOf(reply, false)) {
    case Reply::Welcome: {
        const qsizetype thirdStart = skipBlanks(line, secondEnd);
        const QByteArrayView registered =
            line.sliced(thirdStart, wordEnd(line, thirdStart) - thirdStart);
        // A welcome without a nickname keeps the one we asked for.
        if (!registered.isEmpty())
            m_nick = text(registered);
        motd(parseLine(line).trailing, false);
        break;
    }
    case Reply::Motd:
        motd(parseLine(line).trailing, false);
        break;
    case Reply::Supported:
        readSupported(line);
        motd(parseLine(line).trailing, false);
        break;
    case Reply::MotdEnd:
        m_registered = true;
        motd(parseLine(line).trailing, true);
        break;
    case Reply::ErroneousNick:
        retryErroneousNick(parseLine(line).param2);
        break;
    case Reply::NickInUse:
        // The nickname refused is the one asked for.
        if (m_events.OnNickInUse)
            raise("OnNickInUse", m_events.OnNickInUse, QString(m_nick));
        break;
    case Reply::Ignored:
        break;
    }
}

void IrcLineHandler::handleRegisteredLine(QByteArrayView line)
{
    const LineParts parts = parseLine(line);
    if (!quoteServer(line))
        return;
    const QByteArrayView command = parts.command;
    if (command.size() == 3 && replyNumber(command) >= 0) {
        handleServerReply(replyNumber(command), parts);
        return;
    }
    if (equalsIgnoringCase(command, "PING")) {
        m_send(IrcLines::pong(parts.trailing));
        return;
    }
    if (equalsIgnoringCase(command, "ERROR")) {
        if (m_events.OnServerError)
            raise("OnServerError", m_events.OnServerError, text(line));
        return;
    }
    handleUserCommand(line, parts);
}

void IrcLineHandler::handleServerReply(int reply, const LineParts &parts)
{
    switch (replyOf(reply, true)) {
    case Reply::Motd:
        motd(parts.trailing, false);
        break;
    case Reply::MotdEnd:
        motd(parts.trailing, true);
        break;
    case Reply::NickInUse:
        if (m_events.OnNickInUse)
            raise("OnNickInUse", m_events.OnNickInUse, text(parts.param2));
        break;
    case Reply::Welcome:
    case Reply::Supported:
    case Reply::ErroneousNick:
    case Reply::Ignored:
        break;
    }
}

void IrcLineHandler::handleUserCommand(QByteArrayView line, const LineParts &parts)
{
    const UserCommand userCommand = userCommandOf(parts.command);
    if (userCommand == UserCommand::None)
        return;
    // What users do always comes with who did it.
    const Sender sender = parseSender(parts.prefix);
    if (sender.nick.isEmpty()) {
        qCDebug(lcIrc) << "Skipped a line without a sender:" << line;
        return;
    }

    switch (userCommand) {
    case UserCommand::Privmsg:
        // A CTCP request is never answered, whatever it asks.
        if (parts.trailing.isEmpty() || parts.trailing.front() == '\x01')
            return;
        // Only channels of the "#" kind carry the game.
        if (parts.param1.startsWith('#') && m_events.OnChannelMessage) {
            const DecodedSender &from = m_recent->senders.decode(parts.prefix);
            raise("OnChannelMessage", m_events.OnChannelMessage,
                  m_recent->channels.decode(parts.param1), text(parts.trailing), from.nick,
                  from.ident, from.host);
        }
        return;
    case UserCommand::Join:
        if (m_events.AfterUserJoin && !parts.trailing.isEmpty() && !isOwnNick(sender.nick)) {
            const DecodedSender &from = m_recent->senders.decode(parts.prefix);
            raise("AfterUserJoin", m_events.AfterUserJoin, from.nick, from.userHost,
                  m_recent->channels.decode(parts.trailing));
        }
        return;
    case UserCommand::Part: {
        // "PART #channel" names its channel as the trailing text.
        const bool hasReason = !parts.param1.isEmpty();
        const QByteArrayView channel = hasReason ? parts.param1 : parts.trailing;
        if (m_events.AfterUserPart && !channel.isEmpty() && !isOwnNick(sender.nick)) {
            const DecodedSender &from = m_recent->senders.decode(parts.prefix);
            raise("AfterUserPart", m_events.AfterUserPart, from.nick, from.userHost,
                  m_recent->channels.decode(channel), hasReason ? text(parts.trailing) : QString());
        }
        return;
    }
    case UserCommand::Quit:
        if (m_events.AfterUserQuit)
            raise("AfterUserQuit", m_events.AfterUserQuit,
                  m_recent->senders.decode(parts.prefix).nick, text(parts.trailing));
        return;
    case UserCommand::Nick:
        if (!parts.trailing.isEmpty() && isOwnNick(sender.nick))
            m_nick = text(parts.trailing);
        return;
    case UserCommand::None:
        return;
    }
}

IrcLineHandler::LineParts IrcLineHandler::parseLine(QByteArrayView line)
{
    LineParts parts;
    qsizetype pos = 0;
    if (line.startsWith(':')) {
        const qsizetype end = wordEnd(line, 1);
        parts.prefix = line.sliced(1, end - 1);
        pos = skipBlanks(line, end);
    }
    qsizetype end = wordEnd(line, pos);
    parts.command = line.sliced(pos, end - pos);
    pos = skipBlanks(line, end);
    // A middle parameter is a word followed by a blank; the rest is trailing.
    for (QByteArrayView *param : {&parts.param1, &parts.param2}) {
        if (pos >= line.size() || line[pos] == ':')
            break;
        end = find(line, ' ', pos);
        if (end < 0)
            break;
        *param = line.sliced(pos, end - pos);
        pos = skipBlanks(line, end);
    }
    parts.trailing = line.sliced(pos);
    if (parts.trailing.startsWith(':'))
        parts.trailing = parts.trailing.sliced(1);
    return parts;
}

bool IrcLineHandler::isOwnNick(QByteArrayView nick)
{
    if (m_nick != m_nickSeen) {
        m_nickSeen = m_nick;
        m_nickBytes = m_nick.toUtf8();
    }
    if (isAscii(nick) && isAscii(m_nickBytes))
        return equalsIgnoringCase(nick, m_nickBytes);
    return text(nick).compare(m_nickSeen, Qt::CaseInsensitive) == 0;
}

// Reply 5 lists what the server supports as NAME=value words between the
// nickname and the trailing text.
void IrcLineHandler::readSupported(QByteArrayView line)
{
    constexpr QByteArrayView NickLen = "NICKLEN=";
    qsizetype pos = 0;
    while (pos < line.size()) {
        pos = skipBlanks(line, pos);
        if (pos < line.size() && line[pos] == ':' && pos > 0)
            return;
        const qsizetype end = wordEnd(line, pos);
        const QByteArrayView word = line.sliced(pos, end - pos);
        if (word.startsWith(NickLen)) {
            const int length = replyNumber(word.sliced(NickLen.size()));
            if (length > 0) {
                m_nickLength = length;
                m_nickLengthAnnounced = true;
            }
        }
        pos = end;
    }
}

// A nickname refused as erroneous (too long, or with letters the server
// does not take) would leave the registration waiting for ever: it goes on
// under the nickname shortened to what every server takes, and then under a
// guest nickname. The nickname setting stays as the window wrote it, as for
// a nickname in use, until the welcome names the one registered.
void IrcLineHandler::retryErroneousNick(QByteArrayView refused)
{
    if (!m_nickLengthAnnounced)
        m_nickLength = MinNickLength;
    ++m_erroneousNicks;
    const QString shortened = m_nick.left(m_nickLength);
    if (m_erroneousNicks == 1 && shortened != text(refused) && !shortened.isEmpty()) {
        m_send(IrcLines::nick(shortened));
        return;
    }
    if (m_erroneousNicks <= 2) {
        m_send(IrcLines::nick(GuestNick + IrcLines::randomNickSuffix()));
        return;
    }
    qCWarning(lcIrc) << "The server refuses every nickname tried:" << refused;
}

bool IrcLineHandler::quoteServer(QByteArrayView line)
{
    return !m_events.OnQuoteServer || raise("OnQuoteServer", m_events.OnQuoteServer, text(line));
}

bool IrcLineHandler::motd(QByteArrayView text, bool endOfMotd)
{
    return !m_events.OnMOTD || raise("OnMOTD", m_events.OnMOTD, decodeServerText(text), endOfMotd);
}

template <typename Callback, typename... Args>
bool IrcLineHandler::raise(const char *event, const Callback &callback, const Args &...args)
{
    const quint64 connection = m_connection;
    try {
        callback(args...);
    } catch (const std::exception &e) {
        qCWarning(lcIrc) << event << "handler failed:" << e.what();
    } catch (...) {
        qCWarning(lcIrc) << event << "handler failed";
    }
    return connection == m_connection;
}
