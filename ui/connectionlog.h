#pragma once

#include <QString>

// The lines that the windows log about their chat and their connection to the
// IRC server.
namespace ConnectionLog {

inline const QString Lost =
    QStringLiteral("> The connection to the server was lost. Reconnecting...");
// Put before a chat text that was sent.
inline const QString YouSaid = QStringLiteral("> You said: ");
// Put before a chat text that could not be sent.
inline const QString NotSent = QStringLiteral("> Not connected to the server; not sent: ");

// The IRC server's certificate was refused, with Qt's words for why.
inline QString certificateRefused(const QString &reason)
{
    return QStringLiteral("> The server's identity could not be verified: ") + reason;
}

} // namespace ConnectionLog
