#include "messaging/irclinehandler.h"

#include "messaging/irccommands.h"
#include "messaging/irclog.h"
#include "messaging/recentdecodes.h"
#include "messaging/servertext.h"

#include <exception>

using IrcWords::numberOf;
using IrcWords::skipBlanks;
using IrcWords::wordEnd;

namespace {

// Every server takes nicknames of nine letters.
constexpr int MinNickLength = 9;
const QString GuestNick = QStringLiteral("Guest");

QByteArrayView firstWord(QByteArrayView text)
{
    return text.first(wordEnd(text, 0));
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

// What a numeric reply means to the client.
enum class Reply {
    Ignored,
    Welcome,
    Motd,
    Supported,
    MotdEnd,
    ErroneousNick,
    // While registering: the nickname we asked for is taken.
    NickAskedInUse,
    // Registered: the nickname that the reply names is taken.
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
    // number  registration           registered
    {1,        Reply::Welcome,        Reply::Ignored},
    {2,        Reply::Motd,           Reply::Ignored},
    {3,        Reply::Motd,           Reply::Ignored},
    {4,        Reply::Motd,           Reply::Ignored},
    {5,        Reply::Supported,      Reply::Ignored},
    {250,      Reply::Ignored,        Reply::Motd},
    {251,      Reply::Motd,           Reply::Motd},
    {252,      Reply::Motd,           Reply::Motd},
    {253,      Reply::Motd,           Reply::Motd},
    {254,      Reply::Motd,           Reply::Motd},
    {255,      Reply::Motd,           Reply::Motd},
    {265,      Reply::Ignored,        Reply::Motd},
    {266,      Reply::Ignored,        Reply::Motd},
    {324,      Reply::Ignored,        Reply::ChannelModes},
    {332,      Reply::Ignored,        Reply::Topic},
    {353,      Reply::Ignored,        Reply::Names},
    {366,      Reply::Ignored,        Reply::NamesEnd},
    {372,      Reply::Ignored,        Reply::Motd},
    {373,      Reply::Ignored,        Reply::Motd},
    {375,      Reply::Ignored,        Reply::Motd},
    {376,      Reply::MotdEnd,        Reply::MotdEnd},
    {404,      Reply::Ignored,        Reply::Refused},
    {405,      Reply::Ignored,        Reply::Refused},
    {422,      Reply::MotdEnd,        Reply::Ignored},
    {432,      Reply::ErroneousNick,  Reply::Ignored},
    {433,      Reply::NickAskedInUse, Reply::NickInUse},
    // Nickname temporarily unavailable: while registering, as good as in use.
    {437,      Reply::NickAskedInUse, Reply::Refused},
    {442,      Reply::Ignored,        Reply::Refused},
    {471,      Reply::Ignored,        Reply::Refused},
    {473,      Reply::Ignored,        Reply::Refused},
    {474,      Reply::Ignored,        Reply::Refused},
    {475,      Reply::Ignored,        Reply::Refused},
    {477,      Reply::Ignored,        Reply::Refused},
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

bool isServices(const IrcSender &sender)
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
    const IrcSender sender = IrcSender::fromPrefix(prefix);
    return {text(sender.nick), text(sender.ident), text(sender.host), text(sender.userHost)};
}

} // namespace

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
    if (line.isEmpty() || !quoteServer(line))
        return;
    const IrcMessage message = IrcMessage::fromLine(line);
    // While registering, a line that names no sender is a PING or an ERROR
    // only in capitals, as the registration has always read them.
    const bool registeringUnnamed = !m_registered && !message.hasPrefix();
    const auto isCommand = [&](QByteArrayView name) {
        return registeringUnnamed ? message.command == name
                                  : equalsIgnoringCase(message.command, name);
    };
    if (isCommand("PING")) {
        // Such a PING gets its parameters back as they came, ":" and all; any
        // other gets its token.
        m_send(IrcCommands::pong(registeringUnnamed ? message.parameters : message.lastParam()));
        return;
    }
    if (isCommand("ERROR")) {
        if (m_events.OnServerError)
            raiseGuarded("OnServerError", m_events.OnServerError, text(line));
        return;
    }
    if (const int reply = message.reply(); reply >= 0) {
        handleReply(reply, message);
        return;
    }
    // Until the end of the message of the day, what users do is none of ours.
    if (m_registered)
        handleUserCommand(message);
}

// "001 nick :text": the first parameter is the one we are addressed by, the
// last the server's words.
void IrcLineHandler::handleReply(int reply, const IrcMessage &message)
{
    switch (replyOf(reply, m_registered)) {
    case Reply::Welcome:
        // A welcome without a nickname keeps the one we asked for.
        if (!message.param(0).isEmpty())
            m_nick = text(message.param(0));
        motd(message.lastParam(), false);
        break;
    case Reply::Motd:
        motd(message.lastParam(), false);
        break;
    case Reply::Supported:
        readSupported(message);
        motd(message.lastParam(), false);
        break;
    case Reply::MotdEnd:
        m_registered = true;
        motd(message.lastParam(), true);
        break;
    case Reply::ErroneousNick:
        retryErroneousNick(message.param(1));
        break;
    case Reply::NickAskedInUse:
        if (m_events.OnNickInUse)
            raiseGuarded("OnNickInUse", m_events.OnNickInUse, QString(m_nick));
        break;
    case Reply::NickInUse:
        if (refusesNickAsked(message.param(1)))
            break;
        if (m_events.OnNickInUse)
            raiseGuarded("OnNickInUse", m_events.OnNickInUse, text(message.param(1)));
        break;
    case Reply::Refused:
        if (reply == 437 && refusesNickAsked(message.param(1)))
            break;
        if (m_events.OnRefused)
            raiseGuarded("OnRefused", m_events.OnRefused, reply, text(message.param(1)),
                         text(message.param(2)));
        break;
    case Reply::Topic:
        if (const auto survey = m_surveys.find(foldName(text(message.param(1)), m_caseMapping));
            survey != m_surveys.end())
            survey->arrival.topic = text(message.param(2));
        break;
    case Reply::Names:
        surveyNames(message);
        break;
    case Reply::NamesEnd:
        if (const auto survey = m_surveys.find(foldName(text(message.param(1)), m_caseMapping));
            survey != m_surveys.end())
            survey->namesEnded = true;
        break;
    case Reply::ChannelModes:
        // "324 me #channel +kl key 10": the letters, then their arguments.
        if (message.params.size() >= 3)
            surveyEnded(message.param(1), firstWord(message.param(2)));
        break;
    case Reply::Ignored:
        break;
    }
}

void IrcLineHandler::handleUserCommand(const IrcMessage &message)
{
    const UserCommand userCommand = userCommandOf(message.command);
    if (userCommand == UserCommand::None)
        return;
    // What users do always comes with who did it.
    const IrcSender sender = message.sender();
    if (sender.nick.isEmpty()) {
        qCDebug(lcIrc) << "Skipped a line without a sender:" << message.line;
        return;
    }

    switch (userCommand) {
    case UserCommand::Privmsg: {
        const QByteArrayView target = message.param(0);
        const QByteArrayView said = message.param(1);
        // A CTCP request is never answered, whatever it asks.
        if (said.isEmpty() || said.front() == '\x01')
            return;
        // Only channels of the "#" kind carry the game.
        if (target.startsWith('#') && m_events.OnChannelMessage) {
            const DecodedSender &from = m_recent->senders.decode(message.prefix);
            raiseGuarded("OnChannelMessage", m_events.OnChannelMessage,
                         m_recent->channels.decode(target), text(said), from.nick, from.ident,
                         from.host);
        }
        return;
    }
    case UserCommand::Join: {
        const QByteArrayView channel = message.param(0);
        if (channel.isEmpty())
            return;
        if (isOwnNick(sender.nick)) {
            startSurvey(channel);
        } else if (m_events.AfterUserJoin) {
            const DecodedSender &from = m_recent->senders.decode(message.prefix);
            raiseGuarded("AfterUserJoin", m_events.AfterUserJoin, from.nick, from.userHost,
                         m_recent->channels.decode(channel));
        }
        return;
    }
    case UserCommand::Part: {
        const QByteArrayView channel = message.param(0);
        const bool hasReason = message.params.size() >= 2;
        if (m_events.AfterUserPart && !channel.isEmpty() && !isOwnNick(sender.nick)) {
            const DecodedSender &from = m_recent->senders.decode(message.prefix);
            raiseGuarded("AfterUserPart", m_events.AfterUserPart, from.nick, from.userHost,
                         m_recent->channels.decode(channel),
                         hasReason ? text(message.param(1)) : QString());
        }
        return;
    }
    case UserCommand::Quit:
        if (m_events.AfterUserQuit
            && !raiseGuarded("AfterUserQuit", m_events.AfterUserQuit,
                             m_recent->senders.decode(message.prefix).nick, text(message.param(0))))
            return;
        // Our old session has timed out: its nickname is free.
        if (isSameName(sender.nick, m_keptNick))
            askNickBack();
        return;
    case UserCommand::Nick:
        if (!message.param(0).isEmpty())
            handleNick(sender.nick, message.param(0));
        return;
    case UserCommand::Kick:
        handleKick(sender, message);
        return;
    case UserCommand::Notice:
        handleNotice(sender, message);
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

// "KICK #channel nick :reason", the reason left out at times.
void IrcLineHandler::handleKick(const IrcSender &sender, const IrcMessage &message)
{
    if (message.params.size() < 2 || !isOwnNick(message.param(1)))
        return;
    const QByteArrayView channel = message.param(0);
    m_surveys.remove(foldName(text(channel), m_caseMapping));
    if (m_events.OnKicked)
        raiseGuarded("OnKicked", m_events.OnKicked, text(channel), text(sender.nick),
                     message.params.size() >= 3 ? text(message.param(2)) : QString());
}

// Only what the network itself says reaches the player: a stranger's
// notices are as unwelcome as a stranger's private messages.
void IrcLineHandler::handleNotice(const IrcSender &sender, const IrcMessage &message)
{
    const QByteArrayView said = message.lastParam();
    if (!m_events.OnNotice || said.isEmpty() || !isServices(sender))
        return;
    raiseGuarded("OnNotice", m_events.OnNotice, text(sender.nick), text(said));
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

// "353 me = #channel :@me +you them"; old servers leave out the "=", and
// some give each name as a parameter of its own.
void IrcLineHandler::surveyNames(const IrcMessage &message)
{
    const QByteArrayView kind = message.param(1);
    const qsizetype at = kind == "=" || kind == "*" || kind == "@" ? 2 : 1;
    const auto survey = m_surveys.find(foldName(text(message.param(at)), m_caseMapping));
    if (survey == m_surveys.end())
        return;
    for (qsizetype index = at + 1; index < message.params.size(); ++index) {
        const QByteArrayView names = message.params[index];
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

// Reply 5 lists what the server supports as NAME=value parameters after
// the nickname, before the server's words.
void IrcLineHandler::readSupported(const IrcMessage &message)
{
    constexpr QByteArrayView NickLen = "NICKLEN=";
    constexpr QByteArrayView CaseMappingIs = "CASEMAPPING=";
    const qsizetype end = message.params.size() - (message.hasTrailing ? 1 : 0);
    for (qsizetype index = 1; index < end; ++index) {
        const QByteArrayView word = message.params[index];
        if (word.startsWith(CaseMappingIs))
            m_caseMapping = caseMappingNamed(word.sliced(CaseMappingIs.size()));
        if (word.startsWith(NickLen)) {
            const int length = numberOf(word.sliced(NickLen.size()));
            if (length > 0) {
                m_nickLength = length;
                m_nickLengthAnnounced = true;
            }
        }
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
