#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The lines that the client sends, without their CR LF, as UTF-8. No
// parameter can carry a CR, LF or NUL, so no text given to the client can
// end a line early and smuggle in a command of its own.
namespace IrcCommands {

// The longest line that a server accepts or relays, CR LF included.
constexpr qsizetype MaxLineLength = 512;

QByteArray user(const QString &ident, const QString &localAddress, const QString &host,
                const QString &userName);
QByteArray nick(const QString &nickname);
QByteArray join(const QString &channel, const QString &key);
QByteArray quote(const QString &line);
// Asks for a channel's modes, or sets them.
QByteArray mode(const QString &channel, const QString &modes = QString());
QByteArray quit(const QString &reason);
QByteArray ping(const QString &token);
QByteArray pong(QByteArrayView argument);

// Up to four random digits, put after a nickname to set it apart from one
// that is in use.
QString randomNickSuffix();

// The bytes of text that one PRIVMSG to target can carry so that the other
// clients receive it whole; senderNick is the nickname that the server puts
// in front of the relayed line.
qsizetype textRoom(const QString &target, const QString &senderNick);

// One PRIVMSG per line of the text, each cut into as many PRIVMSGs as it
// takes to reach the other clients whole. No PRIVMSG after the first begins
// with one of the reserved words, which would give it a meaning of its own.
QList<QByteArray> privmsg(const QString &target, const QString &text, const QString &senderNick,
                          const QList<QByteArray> &reservedWords = {});

} // namespace IrcCommands
