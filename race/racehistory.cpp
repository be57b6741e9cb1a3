/*
 * Keeps finished races as lines of JSON in one file and reads them back as PastRace values. append
 * turns a record into a line; read walks the file and hands each line to readLine, which parses it
 * and passes the object to fromRecord. A line that fails on the way is counted and passed over, so
 * one damaged line does not cost the rest. Nothing is held between calls: the file is opened anew
 * each time.
 */
#include "race/racehistory.h"

#include "race/raceresults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>

namespace RaceHistory {

QString defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/quorvane/races.jsonl");
}

QString filePath(const QString &chosen)
{
    return chosen.isEmpty() ? defaultFilePath() : chosen;
}

// On failure error is written through without a check, so it must point to a string; on success it
// is left as it was.
bool append(const QString &filePath, const QJsonObject &record, QString *error)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make the folder ") + folder;
        return false;
    }
    // Unbuffered: the line goes to the file in one write, not in pieces.
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return false;
    }
    // Compact JSON escapes line breaks inside strings, so the newline added here is the only one
    // in the record, and read can split the file at newlines.
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    if (file.write(line) != line.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// The pointer leads into players and holds only as long as that list is unchanged.
const PastRace::Player *PastRace::you() const
{
    const auto own = std::find_if(players.cbegin(), players.cend(),
                                  [](const Player &player) { return player.you; });
    return own == players.cend() ? nullptr : &*own;
}

bool PastRace::youWon() const
{
    const Player *own = you();
    return own && own->result == QLatin1String("won");
}

std::optional<PastRace> readLine(const QByteArray &line)
{
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromRecord(document.object());
}

std::optional<PastRace> fromRecord(const QJsonObject &record)
{
    PastRace race;
    race.endedAt =
        QDateTime::fromString(record.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    const QJsonValue target = record.value(QStringLiteral("target"));
    const QJsonValue players = record.value(QStringLiteral("players"));
    // A missing key yields an undefined value, which is neither string nor array, and a missing
    // time gives an invalid date. So these three are required, while winner, host and channel fall
    // back to empty strings.
    if (!race.endedAt.isValid() || !target.isString() || !players.isArray())
        return std::nullopt;
    race.target = target.toString();
    race.winner = record.value(QStringLiteral("winner")).toString();
    race.host = record.value(QStringLiteral("host")).toString();
    race.channel = record.value(QStringLiteral("channel")).toString();
    for (const QJsonValue &value : players.toArray()) {
        const QJsonObject data = value.toObject();
        const QJsonValue nick = data.value(QStringLiteral("nick"));
        const QJsonValue result = data.value(QStringLiteral("result"));
        // One malformed player rejects the whole race.
        if (!nick.isString() || !result.isString())
            return std::nullopt;
        // Filled in the order of Player's fields, so a change there must be matched here.
        race.players.append({nick.toString(), data.value(QStringLiteral("you")).toBool(),
                             result.toString(), data.value(QStringLiteral("clicks")).toInt(),
                             data.value(QStringLiteral("clicksAtLeast")).toBool(),
                             qint64(data.value(QStringLiteral("milliseconds")).toDouble())});
    }
    race.page = RaceResults::pageDataOf(record);
    return race;
}

Reading read(const QString &filePath)
{
    Reading reading;
    QFile file(filePath);
    if (!file.exists())
        return reading;
    if (!file.open(QIODevice::ReadOnly)) {
        reading.error = file.errorString();
        return reading;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        if (std::optional<PastRace> race = readLine(line))
            reading.races.append(std::move(*race));
        else
            ++reading.skipped;
    }
    // The file is in the order the races were kept; copies side by side may
    // have kept theirs a little out of the order they ended in.
    std::reverse(reading.races.begin(), reading.races.end());
    // Equal times keep the reversed order, so of two races with the same endedAt the one on the
    // later line comes first.
    std::stable_sort(reading.races.begin(), reading.races.end(),
                     [](const PastRace &a, const PastRace &b) { return a.endedAt > b.endedAt; });
    return reading;
}

} // namespace RaceHistory
