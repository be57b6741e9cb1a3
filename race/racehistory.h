#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The finished races of this user, one JSON object a line, kept in the XDG
// data directory. Each line is written whole in one write to a file opened
// for appending, so copies that end a race at the same time, or a crash,
// never leave half a line behind another.
namespace RaceHistory {

QString defaultFilePath();
// The file chosen, or the user's own when none is.
QString filePath(const QString &chosen);

// Appends the record as one line; on failure says why in error.
bool append(const QString &filePath, const QJsonObject &record, QString *error);

// One race as a line of the history keeps it.
struct PastRace
{
    struct Player
    {
        QString nick;
        bool you = false;
        // "won", "finished", "left" or "unfinished".
        QString result;
        int clicks = 0;
        bool clicksAtLeast = false;
        qint64 milliseconds = 0;
    };

    QDateTime endedAt;
    QString target;
    // Empty when nobody won.
    QString winner;
    // The host's nick and the game channel; empty in lines written before
    // they were kept.
    QString host;
    QString channel;
    // In the order of the standings.
    QList<Player> players;
    // The results page's data as it was drawn at the end (RaceResults::
    // pageData); for a line that did not keep it, made again from the
    // players, without the review.
    QJsonObject page;

    // This player's own entry, null when they are not among the players.
    const Player *you() const;
    // Whether this player won it.
    bool youWon() const;
};

struct Reading
{
    // Newest first.
    QList<PastRace> races;
    // Lines that could not be read: not JSON, torn, or of a shape this
    // version does not know.
    int skipped = 0;
    // Why the file could not be opened; empty when it was read, or when
    // there is none yet.
    QString error;
};

// Reads the whole history; never writes to it.
Reading read(const QString &filePath);

// One line of the history, or nothing when it cannot be read.
std::optional<PastRace> readLine(const QByteArray &line);
// A record as RaceResults::historyRecord makes it, read as its line would be.
std::optional<PastRace> fromRecord(const QJsonObject &record);

} // namespace RaceHistory
