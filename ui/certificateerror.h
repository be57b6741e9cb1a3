#pragma once

#include <QString>

// The line both windows log when the IRC server's certificate is refused,
// with Qt's words for why.
inline QString certificateErrorLine(const QString &reason)
{
    return QStringLiteral("> The server's identity could not be verified: ") + reason;
}
