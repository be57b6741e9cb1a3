#pragma once

#include <QByteArrayView>
#include <QVarLengthArray>

#include <cstring>

// The words of a line, apart by blanks.
namespace IrcWords {

// The position of the first character at or after pos that is no blank.
inline qsizetype skipBlanks(QByteArrayView text, qsizetype pos)
{
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return pos;
}

// The position of the first c at or after pos, or -1: memchr itself, inline
// on the read loop's path, where Qt's indexOf is a call out of line.
inline qsizetype find(QByteArrayView bytes, char c, qsizetype pos)
{
    if (pos >= bytes.size())
        return -1;
    const void *found = std::memchr(bytes.data() + pos, c, size_t(bytes.size() - pos));
    return found ? static_cast<const char *>(found) - bytes.data() : -1;
}

// Where the word at pos ends: the next blank, or the end.
inline qsizetype wordEnd(QByteArrayView text, qsizetype pos)
{
    const qsizetype blank = find(text, ' ', pos);
    return blank < 0 ? text.size() : blank;
}

// A number of up to nine digits, or -1 for anything else.
inline int numberOf(QByteArrayView word)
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

} // namespace IrcWords

// Who sent a line, read from its prefix "nick!ident@host".
struct IrcSender
{
    QByteArrayView nick;
    QByteArrayView ident;
    QByteArrayView host;
    // All after the "!": ident, "@" and host.
    QByteArrayView userHost;

    static IrcSender fromPrefix(QByteArrayView prefix);
};

// One server line picked apart by the grammar of RFC 1459: an optional
// prefix, the command, then its parameters, the last of which may follow a
// ":" and hold blanks. Both phases of a connection read a line this way.
// Views into the line, valid as long as it is.
struct IrcMessage
{
    // The whole line, as it came.
    QByteArrayView line;
    // After a leading ":", up to the first blank; empty without one.
    QByteArrayView prefix;
    QByteArrayView command;
    // All that follows the command and its blanks, as it came.
    QByteArrayView parameters;
    // The parameters in their order, the last without its ":". As many as
    // RFC 1459 lets a line hold are kept without allocating.
    QVarLengthArray<QByteArrayView, 15> params;
    // The last parameter came after a ":": the server's words rather than a
    // word of its own.
    bool hasTrailing = false;

    static IrcMessage fromLine(QByteArrayView line);

    bool hasPrefix() const { return line.startsWith(':'); }
    // The parameter at index, or an empty view when there are fewer.
    QByteArrayView param(qsizetype index) const
    {
        return index < params.size() ? params[index] : QByteArrayView();
    }
    // The last parameter (the text of most commands), or an empty view.
    QByteArrayView lastParam() const { return params.isEmpty() ? QByteArrayView() : params.last(); }
    IrcSender sender() const { return IrcSender::fromPrefix(prefix); }
    // A reply's number, for a command of three digits; -1 for any other.
    int reply() const;
};
