#include "irclines.h"

#include "irclog.h"

namespace {

// What a server puts in front of a line that it relays: ":" nick "!" ident
// "@" host " ". The ident and host are the server's to choose; these are the
// usual limits (an ident of 10 and the "~" of an unverified one, a host name
// of 63), so that a PRIVMSG that fits here fits on every usual network.
constexpr qsizetype RelayedIdentLength = 11;
constexpr qsizetype RelayedHostLength = 63;

// The longest UTF-8 character, so that every PRIVMSG carries at least one.
constexpr qsizetype MinTextRoom = 4;

bool endsLine(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// A parameter up to its first CR, LF or NUL: what follows could only be
// taken for a line of its own.
QByteArray singleLine(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (endsLine(bytes[i])) {
            qCWarning(lcIrc) << "Cut a parameter at a line break:" << bytes.first(i);
            return bytes.first(i).toByteArray();
        }
    }
    return bytes.toByteArray();
}

QByteArray singleLine(const QString &text)
{
    return singleLine(QByteArrayView(text.toUtf8()));
}

bool isUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where the first PRIVMSG of a line too long for one ends. Never inside a
// character (room holds at least one whole); rather between words, when a
// blank lies in the latter half of the room. The blanks then begin the next
// PRIVMSG, since a server may strip them from the end of a line but keeps
// them after its ":".
qsizetype cutPoint(QByteArrayView line, qsizetype room)
{
    if (line.size() <= room)
        return line.size();
    qsizetype cut = room;
    while (isUtf8Continuation(line[cut]))
        --cut;
    for (qsizetype blank = cut; blank >= room / 2; --blank) {
        if (line[blank] != ' ')
            continue;
        while (blank > 0 && line[blank - 1] == ' ')
            --blank;
        return blank > 0 ? blank : cut;
    }
    return cut;
}

} // namespace

namespace IrcLines {

QByteArray user(const QString &ident, const QString &localAddress, const QString &host,
                const QString &userName)
{
    return "USER " + singleLine(ident) + ' ' + singleLine(localAddress) + ' ' + singleLine(host)
           + " :" + singleLine(userName);
}

QByteArray nick(const QString &nickname)
{
    return "NICK " + singleLine(nickname);
}

QByteArray join(const QString &channel, const QString &key)
{
    QByteArray line = "Join " + singleLine(channel);
    if (!key.isEmpty())
        line += " :" + singleLine(key);
    return line;
}

QByteArray quote(const QString &line)
{
    return singleLine(line);
}

QByteArray quit(const QString &reason)
{
    return "QUIT :" + singleLine(reason);
}

QByteArray pong(QByteArrayView argument)
{
    return "PONG " + singleLine(argument);
}

// A text with line breaks (a chat input can hold them) goes out as one
// PRIVMSG per line; its empty lines are left out, since a server refuses an
// empty PRIVMSG. An empty text, or one of line breaks alone, still sends its
// one empty PRIVMSG, which the server refuses as it always has. NULs, which no IRC line can
// carry, are dropped.
QList<QByteArray> privmsg(const QString &target, const QString &text, const QString &senderNick)
{
    const QByteArray head = "PRIVMSG " + singleLine(target) + " :";
    const qsizetype relayPrefix =
        1 + senderNick.toUtf8().size() + 1 + RelayedIdentLength + 1 + RelayedHostLength + 1;
    const qsizetype room =
        qMax(MaxLineLength - qsizetype(2) - relayPrefix - head.size(), MinTextRoom);

    QByteArray bytes = text.toUtf8();
    bytes.removeIf([](char c) { return c == '\0'; });
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');

    QList<QByteArray> lines;
    for (QByteArrayView line : bytes.split('\n')) {
        while (!line.isEmpty()) {
            const qsizetype cut = cutPoint(line, room);
            lines.append(QByteArray(head).append(line.first(cut)));
            line = line.sliced(cut);
        }
    }
    if (lines.isEmpty())
        lines.append(head);
    return lines;
}

} // namespace IrcLines
