#pragma once

#include <QByteArrayView>
#include <QVarLengthArray>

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
