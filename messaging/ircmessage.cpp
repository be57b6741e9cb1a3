/*
 * One position moves over the line, past prefix, command and parameters, and each piece is a view
 * cut between two positions. The prefix stays whole there and is split into nick, ident and host
 * only when a sender is asked for.
 */
#include "messaging/ircmessage.h"

using IrcWords::find;
using IrcWords::skipBlanks;
using IrcWords::wordEnd;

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
    // Without a "!" bang is -1 and the search starts at 0: "a@b" gives the host "b", while nick
    // stays the whole "a@b".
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
        // A ":" that ends the line still adds an empty parameter.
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
    // The size is checked here because numberOf would also take "1" or "0001".
    return command.size() == 3 ? IrcWords::numberOf(command) : -1;
}
