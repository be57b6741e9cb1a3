#pragma once

#include <QByteArrayView>
#include <QString>

// The text of a server line's bytes. IRC carries bytes, not characters: we
// send UTF-8, and most clients do, but older ones still send Windows-1252
// (or Latin-1, its subset). Like the common IRC clients, a text that is not
// valid UTF-8 is read as Windows-1252, so that its letters arrive as typed
// instead of as replacement characters.
QString decodeServerText(QByteArrayView bytes);
