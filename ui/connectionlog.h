#pragma once

#include <QString>
#include <QtGlobal>

// The lines that the windows log about their chat and their connection to the
// IRC server.
namespace ConnectionLog {

// A window starts its connection; until the server answers it tries again by
// itself.
inline QString connecting(const QString &server)
{
    return QStringLiteral("> Connecting to ") + server
           + QStringLiteral("... If the server does not answer, the game tries again by itself.");
}
// The lobby's first connection, and the game window's once it is back.
inline const QString Connected = QStringLiteral("> You are now connected to the server.");
inline const QString ConnectedAgain = QStringLiteral("> Connected to the server again.");
inline const QString Lost =
    QStringLiteral("> The connection to the server was lost. Reconnecting...");
// Put before a chat text that was sent.
inline const QString YouSaid = QStringLiteral("> You said: ");
// Put before a chat text that could not be sent.
inline const QString NotSent = QStringLiteral("> Not connected to the server; not sent: ");

// Others on a public network see where a player connects from.
inline const QString Privacy = QStringLiteral(
    "> Note: others on this IRC network can see your Internet address (when you join a channel, "
    "and by asking the server about you). To play elsewhere, see the README.");

// A paste that takes a while to go out: past the first few lines, the
// server takes about one a second.
inline constexpr qint64 LongSendMs = 5000;
inline QString sendingTakes(qint64 ms)
{
    return QStringLiteral("> The rest goes out over about %1 seconds, a line at a time, as the "
                          "server allows.")
        .arg((ms + 999) / 1000);
}

// An error that the server reported, or the connection's own.
inline QString serverError(const QString &error)
{
    return QStringLiteral("> ") + error;
}

// Something said by the server or the network's services.
inline QString notice(const QString &sender, const QString &text)
{
    return QStringLiteral("> -") + sender + QStringLiteral("- ") + text;
}

inline QString kicked(const QString &channel, const QString &by, const QString &reason,
                      bool rejoining)
{
    return QStringLiteral("> ") + by + QStringLiteral(" kicked you out of ") + channel
           + (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')'))
           + (rejoining ? QStringLiteral("; joining it again in a few seconds.")
                        : QStringLiteral("; not joining it again."));
}

// The server refused a join, a message or a nickname: what it was, in our
// words, then the server's own.
inline QString refused(int reply, const QString &subject, const QString &text)
{
    QString what;
    switch (reply) {
    case 404:
        what = QStringLiteral("Your message to %1 was not delivered: the channel does not let "
                              "you speak (it is moderated, or you are banned)");
        break;
    case 405:
        what = QStringLiteral("Could not join %1: you are in too many channels");
        break;
    case 437:
        what = QStringLiteral("%1 is not available for now");
        break;
    case 442:
        what = QStringLiteral("You are not in %1");
        break;
    case 471:
        what = QStringLiteral("Could not join %1: it is full");
        break;
    case 473:
        what = QStringLiteral("Could not join %1: it is for invited users only");
        break;
    case 474:
        what = QStringLiteral("Could not join %1: you are banned from it");
        break;
    case 475:
        what = QStringLiteral("Could not join %1: it needs a key");
        break;
    case 477:
        what = QStringLiteral("Could not join %1: it is for registered users only");
        break;
    default:
        what = QStringLiteral("The server refused %1");
    }
    return QStringLiteral("> ") + what.arg(subject)
           + (text.isEmpty() ? QString() : QStringLiteral(" (") + text + QLatin1Char(')'))
           + QLatin1Char('.');
}

// The IRC server's certificate was refused, with Qt's words for why.
inline QString certificateRefused(const QString &reason)
{
    return QStringLiteral("> The server's identity could not be verified: ") + reason;
}

} // namespace ConnectionLog
