#include "messaging/irccommands.h"

#include "messaging/irclog.h"

#include <QRandomGenerator>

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

// The receivers split a message into words at blanks and tabs (a PRIVMSG
// holds no line breaks) and read its kind from the first word.
bool isWordSeparator(char c)
{
    return c == ' ' || c == '\t';
}

bool beginsWithReservedWord(QByteArrayView piece, const QList<QByteArray> &reserved)
{
    qsizetype start = 0;
    while (start < piece.size() && isWordSeparator(piece[start]))
        ++start;
    qsizetype end = start;
    while (end < piece.size() && !isWordSeparator(piece[end]))
        ++end;
    return reserved.contains(piece.sliced(start, end - start));
}

// Where the first PRIVMSG of a line too long for one ends. Never inside a
// character (room holds at least one whole); rather between words, when a
// blank lies in the latter half of the room. The blanks then begin the next
// PRIVMSG, since a server may strip them from the end of a line but keeps
// them after its ":". The next PRIVMSG never begins with a reserved word: it
// would reach the receivers as a message of that kind, not as the rest of
// the text, so such a cut moves to an earlier blank or into a word.
qsizetype cutPoint(QByteArrayView line, qsizetype room, const QList<QByteArray> &reserved)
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
        if (blank > 0 && !beginsWithReservedWord(line.sliced(blank), reserved))
            return blank;
    }
    for (qsizetype inside = cut; inside > 0; --inside) {
        if (!isUtf8Continuation(line[inside]) && line[inside - 1] != ' '
            && !beginsWithReservedWord(line.sliced(inside), reserved))
            return inside;
    }
    return cut;
}

} // namespace

namespace IrcCommands {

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

QByteArray mode(const QString &channel, const QString &modes)
{
    QByteArray line = "MODE " + singleLine(channel);
    if (!modes.isEmpty())
        line += ' ' + singleLine(modes);
    return line;
}

QByteArray quit(const QString &reason)
{
    return "QUIT :" + singleLine(reason);
}

QByteArray ping(const QString &token)
{
    return "PING :" + singleLine(token);
}

QByteArray pong(QByteArrayView argument)
{
    return "PONG " + singleLine(argument);
}

qsizetype textRoom(const QString &target, const QString &senderNick)
{
    const qsizetype head = QByteArrayView("PRIVMSG ").size() + singleLine(target).size() + 2;
    const qsizetype relayPrefix =
        1 + senderNick.toUtf8().size() + 1 + RelayedIdentLength + 1 + RelayedHostLength + 1;
    return qMax(MaxLineLength - qsizetype(2) - relayPrefix - head, MinTextRoom);
}

// A text with line breaks (a chat input can hold them) goes out as one
// PRIVMSG per line; its empty lines are left out, since a server refuses an
// empty PRIVMSG. A line that begins with a reserved word is not sent on its
// own but joined to the line before by a blank. An empty text, or one of
// line breaks alone, still sends its one empty PRIVMSG, which the server
// refuses as it always has. NULs, which no IRC line can carry, are dropped.
QList<QByteArray> privmsg(const QString &target, const QString &text, const QString &senderNick,
                          const QList<QByteArray> &reservedWords)
{
    const QByteArray head = "PRIVMSG " + singleLine(target) + " :";
    const qsizetype room = textRoom(target, senderNick);

    QByteArray bytes = text.toUtf8();
    bytes.removeIf([](char c) { return c == '\0'; });
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');

    QList<QByteArray> joinedLines;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        if (!joinedLines.isEmpty() && beginsWithReservedWord(line, reservedWords))
            joinedLines.last().append(' ').append(line);
        else
            joinedLines.append(line);
    }

    QList<QByteArray> lines;
    for (QByteArrayView line : joinedLines) {
        while (!line.isEmpty()) {
            const qsizetype cut = cutPoint(line, room, reservedWords);
            lines.append(QByteArray(head).append(line.first(cut)));
            line = line.sliced(cut);
        }
    }
    if (lines.isEmpty())
        lines.append(head);
    return lines;
}

QString randomNickSuffix()
{
    return QString::number(QRandomGenerator::global()->bounded(10000));
}

} // namespace IrcCommands
