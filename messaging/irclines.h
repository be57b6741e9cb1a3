#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The lines that the client sends, without their CR LF, as UTF-8. No
// parameter can carry a CR, LF or NUL, so no text given to the client can
// end a line early and smuggle in a command of its own.
namespace IrcLines {

// The longest line that a server accepts or relays, CR LF included.
constexpr qsizetype MaxLineLength = 512;

QByteArray user(const QString &ident, const QString &localAddress, const QString &host,
                const QString &userName);
QByteArray nick(const QString &nickname);
QByteArray join(const QString &channel, const QString &key);
QByteArray quote(const QString &line);
QByteArray quit(const QString &reason);
QByteArray pong(QByteArrayView argument);

// One PRIVMSG per line of the text, each cut into as many PRIVMSGs as it
// takes to reach the other clients whole; senderNick is the nickname that
// the server puts in front of the relayed lines.
QList<QByteArray> privmsg(const QString &target, const QString &text, const QString &senderNick);

} // namespace IrcLines
