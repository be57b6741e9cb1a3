#pragma once

#include <QString>

// The announcement of a page that this player reached: "navigate", the
// address and the moment it was reached (milliseconds since the epoch, left
// out when negative), always one message of at most room bytes of UTF-8,
// since the receivers read the address from a single message. An address too
// long for it loses its fragment first, then its end.
QString navigateMessage(const QString &address, qsizetype room, qint64 reachedAt = -1);
