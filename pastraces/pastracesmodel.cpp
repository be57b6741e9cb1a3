/*
 * Presents the recorded races as a read-only table, one row a race. A read replaces the rows, the
 * skipped-line count and the error together, and everything else answers from that state until the
 * next read. Cell texts are worked out on each request, while the stored page of a race is handed
 * out separately by row.
 */
#include "pastraces/pastracesmodel.h"

#include "race/raceresults.h"
#include "race/racerules.h"

PastRacesModel::PastRacesModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void PastRacesModel::read(const QString &filePath)
{
    // The file is read before the reset begins, so views are told of the change only once the new
    // rows are ready to be swapped in.
    RaceHistory::Reading reading = RaceHistory::read(filePath);
    beginResetModel();
    m_races = std::move(reading.races);
    m_skipped = reading.skipped;
    m_error = reading.error;
    endResetModel();
}

QString PastRacesModel::note() const
{
    // An error takes the place of the "no races" sentence, but skipped lines are told besides
    // either: with no races and 2 skipped lines, both sentences appear, joined by a blank.
    QStringList notes;
    if (!m_error.isEmpty())
        notes << QStringLiteral("The history could not be read: ") + m_error + QLatin1Char('.');
    else if (m_races.isEmpty())
        notes << QStringLiteral("No races yet: every race you finish is listed here.");
    if (m_skipped == 1)
        notes << QStringLiteral("1 line of the history could not be read and is left out.");
    else if (m_skipped > 1)
        notes << QStringLiteral("%1 lines of the history could not be read and are left out.")
                     .arg(m_skipped);
    return notes.join(QLatin1Char(' '));
}

QJsonObject PastRacesModel::pageData(int row) const
{
    // A row out of range gives a default race here, not a failed access. The mark goes into a
    // copy, so the stored page stays as it was read.
    QJsonObject page = m_races.value(row).page;
    page.insert(QStringLiteral("lookingBack"), true);
    return page;
}

bool PastRacesModel::won(int row) const
{
    return row >= 0 && row < m_races.size() && m_races.at(row).youWon();
}

int PastRacesModel::rowCount(const QModelIndex &parent) const
{
    // Only the root has rows: a table's cells have no children, so a valid parent must give 0.
    return parent.isValid() ? 0 : int(m_races.size());
}

int PastRacesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PastRacesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_races.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return text(m_races.at(index.row()), index.column());
    return {};
}

QVariant PastRacesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles fall to Qt's default, which numbers rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case When:
        return QStringLiteral("When");
    case Target:
        return QStringLiteral("Target");
    case Winner:
        return QStringLiteral("Winner");
    case Clicks:
        return QStringLiteral("Your clicks");
    case Time:
        return QStringLiteral("Your time");
    case Players:
        return QStringLiteral("Players");
    }
    return {};
}

// The history holds what other players' copies said: each text is kept on
// one line.
QString PastRacesModel::text(const RaceHistory::PastRace &race, int column) const
{
    const RaceHistory::PastRace::Player *you = race.you();
    switch (column) {
    case When:
        return race.endedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case Target:
        return RaceRules::singleLine(race.target);
    case Winner:
        // Tested first, so a race without a winner never reaches the "(you)" suffix.
        if (race.winner.isEmpty())
            return QStringLiteral("nobody");
        return race.youWon() ? RaceRules::singleLine(race.winner) + QStringLiteral(" (you)")
                             : RaceRules::singleLine(race.winner);
    case Clicks:
        // Without a player of ours in the race, clicks and time stay blank rather than showing 0.
        if (!you)
            return {};
        return (you->clicksAtLeast ? QStringLiteral("at least ") : QString())
               + QString::number(you->clicks);
    case Time:
        return you ? RaceResults::clockTime(you->milliseconds) : QString();
    case Players: {
        QStringList nicks;
        for (const RaceHistory::PastRace::Player &player : race.players)
            nicks << RaceRules::singleLine(player.nick);
        return nicks.join(QStringLiteral(", "));
    }
    }
    return {};
}
