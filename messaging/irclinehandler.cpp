#include "messaging/irclinehandler.h"

#include "messaging/irccommands.h"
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

QByteArrayView firstWord(QByteArrayView text)
{
    return text.first(wordEnd(text, 0));
}

// What follows the first word and its blanks.
QByteArrayView afterFirstWord(QByteArrayView text)
{
    return text.sliced(skipBlanks(text, wordEnd(text, 0)));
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
enum class Reply {
    Ignored,
    Welcome,
    Motd,
    Supported,
    MotdEnd,
    ErroneousNick,
    NickInUse,
    // Something asked of the server was refused: a join, a message, a
    // nickname.
    Refused,
    Topic,
    Names,
    NamesEnd,
    ChannelModes,
};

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
    {324,      Reply::Ignored,       Reply::ChannelModes},
    {332,      Reply::Ignored,       Reply::Topic},
    {353,      Reply::Ignored,       Reply::Names},
    {366,      Reply::Ignored,       Reply::NamesEnd},
    {372,      Reply::Ignored,       Reply::Motd},
    {373,      Reply::Ignored,       Reply::Motd},
    {375,      Reply::Ignored,       Reply::Motd},
    {376,      Reply::MotdEnd,       Reply::MotdEnd},
    {404,      Reply::Ignored,       Reply::Refused},
    {405,      Reply::Ignored,       Reply::Refused},
    {422,      Reply::MotdEnd,       Reply::Ignored},
    {432,      Reply::ErroneousNick, Reply::Ignored},
    {433,      Reply::NickInUse,     Reply::NickInUse},
    // Nickname temporarily unavailable: while registering, as good as in use.
    {437,      Reply::NickInUse,     Reply::Refused},
    {442,      Reply::Ignored,       Reply::Refused},
    {471,      Reply::Ignored,       Reply::Refused},
    {473,      Reply::Ignored,       Reply::Refused},
    {474,      Reply::Ignored,       Reply::Refused},
    {475,      Reply::Ignored,       Reply::Refused},
    {477,      Reply::Ignored,       Reply::Refused},
};
// clang-format on

Reply replyOf(int number, bool registered)
{
    for (const ReplyRule &rule : ReplyRules)
        if (rule.number == number)
            return registered ? rule.registered : rule.registration;
    return Reply::Ignored;
}

enum class UserCommand { None, Privmsg, Join, Part, Quit, Nick, Kick, Notice };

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
    if (equalsIgnoringCase(command, "KICK"))
        return UserCommand::Kick;
    if (equalsIgnoringCase(command, "NOTICE"))
        return UserCommand::Notice;
    return UserCommand::None;
}

QString text(QByteArrayView bytes)
{
    return decodeServerText(bytes);
}

// The network's services (NickServ, ChanServ...) speak for the network; so
// does a server, whose name is a prefix without "!".
bool isServicesNick(QByteArrayView nick)
{
    return nick.size() > 4 && equalsIgnoringCase(nick.sliced(nick.size() - 4), "serv");
}

bool isServices(const Sender &sender)
{
    return sender.userHost.isEmpty() || isServicesNick(sender.nick);
}

// The status prefixes that a server puts before a nickname in a channel's
// names: operator, voice and the like.
bool isStatusPrefix(char c)
{
    return c == '@' || c == '+' || c == '%' || c == '&' || c == '~' || c == '!';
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

// A server line picked apart once, as both phases read it. Views into the
// line.
struct IrcLineHandler::Message
{
    QByteArrayView line;
    // Who sent it: after a leading ":", up to the first blank.
    QByteArrayView prefix;
    QByteArrayView command;
    // All that follows the command and its blanks, as it came.
    QByteArrayView parameters;
    // The first two middle parameters.
    QByteArrayView param1;
    QByteArrayView param2;
    // The rest, without its leading ":".
    QByteArrayView trailing;

    bool hasPrefix() const { return line.startsWith(':'); }
};

// What we learn of a channel between our join and its modes.
struct IrcLineHandler::Survey
{
    QString channel;
    ChannelArrival arrival;
    bool namesEnded = false;
};

// One cache per kind of text, so that the references that one event is
// raised with never share a slot.
struct IrcLineHandler::Recent
{
    RecentDecodes<DecodedSender> senders{&decodeSender};
    RecentDecodes<QString> channels{&text};
};

IrcLineHandler::IrcLineHandler(const IrcEvents &events, QString &nickInEffect, SendLine send,
                               SendLine sendPaced)
    : m_events(events)
    , m_nick(nickInEffect)
    , m_send(std::move(send))
    , m_sendPaced(sendPaced ? std::move(sendPaced) : m_send)
    , m_recent(std::make_unique<Recent>())
{}

IrcLineHandler::~IrcLineHandler() = default;

void IrcLineHandler::restart()
{
    m_registered = false;
    m_erroneousNicks = 0;
    m_caseMapping = CaseMapping::Rfc1459;
    m_nickAsked = false;
    m_surveys.clear();
    ++m_connection;
}

void IrcLineHandler::keepNick(const QString &nick)
{
    m_keptNick = nick;
}

bool IrcLineHandler::wantsNickBack() const
{
    return m_registered && !m_keptNick.isEmpty() && !sameName(m_nick, m_keptNick, m_caseMapping);
}

void IrcLineHandler::askNickBack()
{
    if (!wantsNickBack())
        return;
    m_nickAsked = true;
    m_sendPaced(IrcCommands::nick(m_keptNick));
}

void IrcLineHandler::handleLine(QByteArrayView line)
{
    if (line.isEmpty())
        return;
    const Message message = parse(line);
    if (m_registered)
        handleRegisteredLine(message);
    else
        handleRegistrationLine(message);
}

// While registering, a line is read by its words: the second is the reply's
// number and the third, in a welcome, the nickname registered, whether or not
// the line starts with its sender.
void IrcLineHandler::handleRegistrationLine(const Message &message)
{
    const QByteArrayView line = message.line;
    if (!quoteServer(line))
        return;
    if (line.startsWith("PING")) {
        m_send(IrcCommands::pong(line.size() > 5 ? line.sliced(5) : QByteArrayView()));
        return;
    }
    // Some servers name themselves before their PING; it wants its answer all
    // the same, or the registration times out.
    if (message.hasPrefix() && equalsIgnoringCase(message.command, "PING")) {
        m_send(IrcCommands::pong(message.trailing));
        return;
    }
    if (line.startsWith("ERROR")) {
        if (m_events.OnServerError)
            raiseGuarded("OnServerError", m_events.OnServerError, text(line));
        return;
    }
    const QByteArrayView second =
        message.hasPrefix() ? message.command : firstWord(message.parameters);
    const QByteArrayView third = message.hasPrefix()
                                     ? firstWord(message.parameters)
                                     : firstWord(afterFirstWord(message.parameters));
    switch (replyOf(replyNumber(second), false)) {
    case Reply::Welcome:
        // A welcome without a nickname keeps the one we asked for.
        if (!third.isEmpty())
            m_nick = text(third);
        motd(message.trailing, false);
        break;
    case Reply::Motd:
        motd(message.trailing, false);
        break;
    case Reply::Supported:
        readSupported(line);
        motd(message.trailing, false);
        break;
    case Reply::MotdEnd:
        m_registered = true;
        motd(message.trailing, true);
        break;
    case Reply::ErroneousNick:
        retryErroneousNick(message.param2);
        break;
    case Reply::Refused:
    case Reply::Topic:
    case Reply::Names:
    case Reply::NamesEnd:
    case Reply::ChannelModes:
        break;
    case Reply::NickInUse:
        // The nickname refused is the one asked for.
        if (m_events.OnNickInUse)
            raiseGuarded("OnNickInUse", m_events.OnNickInUse, QString(m_nick));
        break;
    case Reply::Ignored:
        break;
    }
}

void IrcLineHandler::handleRegisteredLine(const Message &message)
{
    if (!quoteServer(message.line))
        return;
    const QByteArrayView command = message.command;
    if (command.size() == 3 && replyNumber(command) >= 0) {
        handleServerReply(replyNumber(command), message);
        return;
    }
    if (equalsIgnoringCase(command, "PING")) {
        m_send(IrcCommands::pong(message.trailing));
        return;
    }
    if (equalsIgnoringCase(command, "ERROR")) {
        if (m_events.OnServerError)
            raiseGuarded("OnServerError", m_events.OnServerError, text(message.line));
        return;
    }
    handleUserCommand(message);
}

void IrcLineHandler::handleServerReply(int reply, const Message &message)
{
    switch (replyOf(reply, true)) {
    case Reply::Motd:
        motd(message.trailing, false);
        break;
    case Reply::MotdEnd:
        motd(message.trailing, true);
        break;
    case Reply::NickInUse:
        if (refusesNickAsked(message.param2))
            break;
        if (m_events.OnNickInUse)
            raiseGuarded("OnNickInUse", m_events.OnNickInUse, text(message.param2));
        break;
    case Reply::Refused:
        if (reply == 437 && refusesNickAsked(message.param2))
            break;
        if (m_events.OnRefused)
            raiseGuarded("OnRefused", m_events.OnRefused, reply, text(message.param2),
                         text(message.trailing));
        break;
    case Reply::Topic:
        if (const auto survey = m_surveys.find(foldName(text(message.param2), m_caseMapping));
            survey != m_surveys.end())
            survey->arrival.topic = text(message.trailing);
        break;
    case Reply::Names:
        surveyNames(message);
        break;
    case Reply::NamesEnd:
        if (const auto survey = m_surveys.find(foldName(text(message.param2), m_caseMapping));
            survey != m_surveys.end())
            survey->namesEnded = true;
        break;
    case Reply::ChannelModes:
        surveyEnded(message.param2, firstWord(message.trailing));
        break;
    case Reply::Welcome:
    case Reply::Supported:
    case Reply::ErroneousNick:
    case Reply::Ignored:
        break;
    }
}

void IrcLineHandler::handleUserCommand(const Message &message)
{
    const UserCommand userCommand = userCommandOf(message.command);
    if (userCommand == UserCommand::None)
        return;
    // What users do always comes with who did it.
    const Sender sender = parseSender(message.prefix);
    if (sender.nick.isEmpty()) {
        qCDebug(lcIrc) << "Skipped a line without a sender:" << message.line;
        return;
    }

    switch (userCommand) {
    case UserCommand::Privmsg:
        // A CTCP request is never answered, whatever it asks.
        if (message.trailing.isEmpty() || message.trailing.front() == '\x01')
            return;
        // Only channels of the "#" kind carry the game.
        if (message.param1.startsWith('#') && m_events.OnChannelMessage) {
            const DecodedSender &from = m_recent->senders.decode(message.prefix);
            raiseGuarded("OnChannelMessage", m_events.OnChannelMessage,
                         m_recent->channels.decode(message.param1), text(message.trailing),
                         from.nick, from.ident, from.host);
        }
        return;
    case UserCommand::Join:
        if (message.trailing.isEmpty())
            return;
        if (isOwnNick(sender.nick)) {
            startSurvey(message.trailing);
        } else if (m_events.AfterUserJoin) {
            const DecodedSender &from = m_recent->senders.decode(message.prefix);
            raiseGuarded("AfterUserJoin", m_events.AfterUserJoin, from.nick, from.userHost,
                         m_recent->channels.decode(message.trailing));
        }
        return;
    case UserCommand::Part: {
        // "PART #channel" names its channel as the trailing text.
        const bool hasReason = !message.param1.isEmpty();
        const QByteArrayView channel = hasReason ? message.param1 : message.trailing;
        if (m_events.AfterUserPart && !channel.isEmpty() && !isOwnNick(sender.nick)) {
            const DecodedSender &from = m_recent->senders.decode(message.prefix);
            raiseGuarded("AfterUserPart", m_events.AfterUserPart, from.nick, from.userHost,
                         m_recent->channels.decode(channel),
                         hasReason ? text(message.trailing) : QString());
        }
        return;
    }
    case UserCommand::Quit:
        if (m_events.AfterUserQuit
            && !raiseGuarded("AfterUserQuit", m_events.AfterUserQuit,
                             m_recent->senders.decode(message.prefix).nick, text(message.trailing)))
            return;
        // Our old session has timed out: its nickname is free.
        if (isSameName(sender.nick, m_keptNick))
            askNickBack();
        return;
    case UserCommand::Nick:
        if (!message.trailing.isEmpty())
            handleNick(sender.nick, message.trailing);
        return;
    case UserCommand::Kick:
        handleKick(message);
        return;
    case UserCommand::Notice:
        handleNotice(message);
        return;
    case UserCommand::None:
        return;
    }
}

void IrcLineHandler::handleNick(QByteArrayView oldNick, QByteArrayView newNick)
{
    if (isOwnNick(oldNick)) {
        m_nick = text(newNick);
        if (isSameName(newNick, m_keptNick))
            m_nickAsked = false;
        if (m_events.OnNickChanged)
            raiseGuarded("OnNickChanged", m_events.OnNickChanged, QString(m_nick));
        return;
    }
    if (m_events.AfterUserNick
        && !raiseGuarded("AfterUserNick", m_events.AfterUserNick, text(oldNick), text(newNick)))
        return;
    if (isSameName(oldNick, m_keptNick))
        askNickBack();
}

// "KICK #channel nick :reason"; without a reason the nickname is the
// trailing text.
void IrcLineHandler::handleKick(const Message &message)
{
    const bool hasReason = !message.param2.isEmpty();
    const QByteArrayView kicked = hasReason ? message.param2 : message.trailing;
    if (message.param1.isEmpty() || !isOwnNick(kicked))
        return;
    m_surveys.remove(foldName(text(message.param1), m_caseMapping));
    if (m_events.OnKicked)
        raiseGuarded("OnKicked", m_events.OnKicked, text(message.param1),
                     text(parseSender(message.prefix).nick),
                     hasReason ? text(message.trailing) : QString());
}

// Only what the network itself says reaches the player: a stranger's
// notices are as unwelcome as a stranger's private messages.
void IrcLineHandler::handleNotice(const Message &message)
{
    const Sender sender = parseSender(message.prefix);
    if (!m_events.OnNotice || message.trailing.isEmpty() || !isServices(sender))
        return;
    raiseGuarded("OnNotice", m_events.OnNotice, text(sender.nick), text(message.trailing));
}

// A NICK we sent to take back the kept nickname was refused: it is still
// taken, and we try again later, without troubling the window.
bool IrcLineHandler::refusesNickAsked(QByteArrayView refused)
{
    if (!m_nickAsked || !isSameName(refused, m_keptNick))
        return false;
    m_nickAsked = false;
    return true;
}

// Right after our JOIN the server tells the topic and the names; the modes
// we ask for, and their answer comes after the names.
void IrcLineHandler::startSurvey(QByteArrayView channel)
{
    const QString name = text(channel);
    Survey survey;
    survey.channel = name;
    m_surveys.insert(foldName(name, m_caseMapping), survey);
    m_sendPaced(IrcCommands::mode(name));
}

// "353 me = #channel :@me +you them"; old servers leave out the "=".
void IrcLineHandler::surveyNames(const Message &message)
{
    QByteArrayView channel = message.param2;
    QByteArrayView names = message.trailing;
    if (channel == "=" || channel == "*" || channel == "@") {
        channel = firstWord(message.trailing);
        names = afterFirstWord(message.trailing);
        if (names.startsWith(':'))
            names = names.sliced(1);
    }
    const auto survey = m_surveys.find(foldName(text(channel), m_caseMapping));
    if (survey == m_surveys.end())
        return;
    qsizetype pos = skipBlanks(names, 0);
    while (pos < names.size()) {
        const qsizetype end = wordEnd(names, pos);
        QByteArrayView name = names.sliced(pos, end - pos);
        bool chief = false;
        while (!name.isEmpty() && isStatusPrefix(name.front())) {
            chief = chief || name.front() == '@' || name.front() == '&' || name.front() == '~';
            name = name.sliced(1);
        }
        ++survey->arrival.users;
        survey->arrival.nicks.append(text(name));
        if (isOwnNick(name))
            survey->arrival.operatorStatus = chief;
        else if (isServicesNick(name))
            survey->arrival.registered = true;
        pos = skipBlanks(names, end);
    }
}

// The modes of a channel we have just joined end what we learn of it. A
// channel that we made (alone in it, its operator) is made secret, so that
// strangers see neither it nor who is in it.
void IrcLineHandler::surveyEnded(QByteArrayView channel, QByteArrayView modes)
{
    const auto survey = m_surveys.find(foldName(text(channel), m_caseMapping));
    if (survey == m_surveys.end() || !survey->namesEnded)
        return;
    const QString name = survey->channel;
    ChannelArrival arrival = survey->arrival;
    m_surveys.erase(survey);
    arrival.modes = text(modes);
    const QByteArrayView letters = modes.startsWith('+') ? modes.sliced(1) : modes;
    if (letters.contains('r'))
        arrival.registered = true;
    if (arrival.users == 1 && arrival.operatorStatus && !letters.contains('s'))
        m_sendPaced(IrcCommands::mode(name, QStringLiteral("+s")));
    if (m_events.AfterJoined)
        raiseGuarded("AfterJoined", m_events.AfterJoined, name, arrival);
}

// Each part is found before the message is made, so that it is written once.
IrcLineHandler::Message IrcLineHandler::parse(QByteArrayView line)
{
    QByteArrayView prefix;
    qsizetype pos = 0;
    if (line.startsWith(':')) {
        const qsizetype end = wordEnd(line, 1);
        prefix = line.sliced(1, end - 1);
        pos = skipBlanks(line, end);
    }
    qsizetype end = wordEnd(line, pos);
    const QByteArrayView command = line.sliced(pos, end - pos);
    pos = skipBlanks(line, end);
    const QByteArrayView parameters = line.sliced(pos);
    // A middle parameter is a word followed by a blank; the rest is trailing.
    QByteArrayView middle[2];
    for (QByteArrayView &param : middle) {
        if (pos >= line.size() || line[pos] == ':')
            break;
        end = find(line, ' ', pos);
        if (end < 0)
            break;
        param = line.sliced(pos, end - pos);
        pos = skipBlanks(line, end);
    }
    QByteArrayView trailing = line.sliced(pos);
    if (trailing.startsWith(':'))
        trailing = trailing.sliced(1);
    return {line, prefix, command, parameters, middle[0], middle[1], trailing};
}

bool IrcLineHandler::isOwnNick(QByteArrayView nick)
{
    if (m_nick != m_nickSeen) {
        m_nickSeen = m_nick;
        m_nickBytes = m_nick.toUtf8();
    }
    if (isAscii(nick) && isAscii(m_nickBytes)) {
        if (nick.size() != m_nickBytes.size())
            return false;
        for (qsizetype i = 0; i < nick.size(); ++i) {
            if (foldChar(char16_t(nick[i]), m_caseMapping)
                != foldChar(char16_t(m_nickBytes[i]), m_caseMapping))
                return false;
        }
        return true;
    }
    return sameName(text(nick), m_nickSeen, m_caseMapping);
}

bool IrcLineHandler::isSameName(QByteArrayView name, const QString &other) const
{
    return !other.isEmpty() && sameName(text(name), other, m_caseMapping);
}

// Reply 5 lists what the server supports as NAME=value words between the
// nickname and the trailing text.
void IrcLineHandler::readSupported(QByteArrayView line)
{
    constexpr QByteArrayView NickLen = "NICKLEN=";
    constexpr QByteArrayView CaseMappingIs = "CASEMAPPING=";
    qsizetype pos = 0;
    while (pos < line.size()) {
        pos = skipBlanks(line, pos);
        if (pos < line.size() && line[pos] == ':' && pos > 0)
            return;
        const qsizetype end = wordEnd(line, pos);
        const QByteArrayView word = line.sliced(pos, end - pos);
        if (word.startsWith(CaseMappingIs))
            m_caseMapping = caseMappingNamed(word.sliced(CaseMappingIs.size()));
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
        m_send(IrcCommands::nick(shortened));
        return;
    }
    if (m_erroneousNicks <= 2) {
        m_send(IrcCommands::nick(GuestNick + IrcCommands::randomNickSuffix()));
        return;
    }
    qCWarning(lcIrc) << "The server refuses every nickname tried:" << refused;
}

bool IrcLineHandler::quoteServer(QByteArrayView line)
{
    return !m_events.OnQuoteServer
           || raiseGuarded("OnQuoteServer", m_events.OnQuoteServer, text(line));
}

bool IrcLineHandler::motd(QByteArrayView text, bool endOfMotd)
{
    return !m_events.OnMOTD
           || raiseGuarded("OnMOTD", m_events.OnMOTD, decodeServerText(text), endOfMotd);
}

template <typename Callback, typename... Args>
bool IrcLineHandler::raiseGuarded(const char *event, const Callback &callback, const Args &...args)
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
