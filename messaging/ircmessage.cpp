#include "messaging/ircmessage.h"

#include <cstring>

namespace {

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

} // namespace

IrcSender IrcSender::fromPrefix(QByteArrayView prefix)
{
    IrcSender sender;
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

// Words are parted by runs of blanks; a parameter that begins with ":" is
// the last, whatever it holds.
IrcMessage IrcMessage::fromLine(QByteArrayView line)
{
    IrcMessage message;
    message.line = line;
    qsizetype pos = 0;
    if (line.startsWith(':')) {
        const qsizetype end = wordEnd(line, 1);
        message.prefix = line.sliced(1, end - 1);
        pos = skipBlanks(line, end);
    }
    const qsizetype end = wordEnd(line, pos);
    message.command = line.sliced(pos, end - pos);
    pos = skipBlanks(line, end);
    message.parameters = line.sliced(pos);
    while (pos < line.size()) {
        if (line[pos] == ':') {
            message.params.append(line.sliced(pos + 1));
            message.hasTrailing = true;
            break;
        }
        const qsizetype paramEnd = wordEnd(line, pos);
        message.params.append(line.sliced(pos, paramEnd - pos));
        pos = skipBlanks(line, paramEnd);
    }
    return message;
}

int IrcMessage::reply() const
{
    if (command.size() != 3)
        return -1;
    int number = 0;
    for (char c : command) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}
