#pragma once

#include <QString>

class QJsonObject;

// The finished races of this user, one JSON object a line, kept in the XDG
// data directory. Each line is written whole in one write to a file opened
// for appending, so copies that end a race at the same time, or a crash,
// never leave half a line behind another.
namespace RaceHistory {

QString defaultFilePath();

// Appends the record as one line; on failure says why in error.
bool append(const QString &filePath, const QJsonObject &record, QString *error);

} // namespace RaceHistory
