/*
 * Keeps a table of finished display texts for the players of a race. When the race changes,
 * update() formats each player anew with rowOf(), compares the result with the cached row and
 * tells the view the differences. Between updates, tick() rewrites only the clocks, from the start
 * and end times cached in each row. data() reads the cache alone, so a change in the race stays
 * unseen until update() has run.
 */
#include "race/standingsmodel.h"

#include "race/raceresults.h"
#include "race/racerules.h"

#include <algorithm>

namespace {

// What a player is doing, in the words of the results pages where they
// have some.
QString stateOf(const Race::Player &player, bool raceOver)
{
    // The outcome decides first, so a player who won or left keeps that text after the race is
    // over. A player not in the race reads as Joined even then, since that test comes before
    // raceOver.
    switch (player.outcome) {
    case Race::Outcome::Won:
        return player.finish == 1 ? QStringLiteral("Won") : QStringLiteral("Reached the target");
    case Race::Outcome::Left:
        return QStringLiteral("Left");
    case Race::Outcome::Racing:
        break;
    }
    if (!player.inRace)
        return QStringLiteral("Joined");
    if (raceOver)
        return QStringLiteral("Did not finish");
    return player.path.isEmpty() ? QStringLiteral("Ready") : QStringLiteral("Racing");
}

QString clicksOf(const Race::Player &player)
{
    if (player.path.isEmpty() && !player.cameLate)
        return {};
    const QString clicks = QString::number(player.clicks());
    return player.clicksAtLeast() ? QStringLiteral("at least ") + clicks : clicks;
}

} // namespace

StandingsModel::StandingsModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void StandingsModel::setRace(const Race *race, qint64 now)
{
    beginResetModel();
    m_race = race;
    m_rows.clear();
    m_now = now;
    m_overAt = -1;
    endResetModel();
    // Fills the emptied table through the ordinary insert path; with no race it returns at once
    // and the table stays empty. The nick and the wins set earlier carry over.
    update(now);
}

void StandingsModel::setOwnNick(const QString &nick)
{
    m_ownNick = nick;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).self) {
            m_rows[row].cells[NickColumn] = ownNick();
            emit dataChanged(index(int(row), NickColumn), index(int(row), NickColumn),
                             {Qt::DisplayRole});
        }
    }
}

void StandingsModel::update(qint64 now)
{
    if (!m_race)
        return;
    m_now = now;
    // Must come before the rowOf() calls, which take m_overAt as the end of unfinished clocks.
    // Later updates find it set and do not move that end.
    if (m_overAt < 0 && m_race->isOver())
        m_overAt = now;
    // The race only adds players at the end and takes out the one a rename
    // merges: both lists go by ascending id.
    const QList<Race::Player> &players = m_race->players();
    qsizetype row = 0;
    for (const Race::Player &player : players) {
        // A cached id below the player's has gone from the race. With rows 1, 2, 3 and players 1,
        // 3, row 2 is dropped when player 3 comes up, and row 3 moves into its place to be
        // compared.
        while (row < m_rows.size() && m_rows.at(row).id < player.id)
            dropRow(int(row));
        if (row == m_rows.size())
            break;
        Row fresh = rowOf(player);
        // If State and Time differ, first ends as 1 and last as 4, and one signal covers the
        // columns between as well; if nothing differs, last stays -1 and no signal is sent.
        int first = ColumnCount;
        int last = -1;
        for (int column = 0; column < ColumnCount; ++column) {
            if (fresh.cells[column] != m_rows.at(row).cells[column]) {
                first = std::min(first, column);
                last = column;
            }
        }
        // Stored even when no text differs, because the start and end times inside may have
        // changed and tick() reads them.
        m_rows[row] = std::move(fresh);
        if (last >= 0)
            emit dataChanged(index(int(row), first), index(int(row), last), {Qt::DisplayRole});
        ++row;
    }
    while (row < m_rows.size())
        dropRow(int(row));
    // The players left over have ids beyond the cached ones, so they go at the end: with 2 rows
    // and 4 players, rows 2 to 3 are announced, the last one included.
    if (m_rows.size() < players.size()) {
        beginInsertRows({}, int(m_rows.size()), int(players.size() - 1));
        for (qsizetype added = m_rows.size(); added < players.size(); ++added)
            m_rows.append(rowOf(players.at(added)));
        endInsertRows();
    }
}

void StandingsModel::setWins(const QHash<int, int> &winsById)
{
    m_wins = winsById;
    update(m_now);
}

void StandingsModel::tick(qint64 now)
{
    m_now = now;
    int first = -1;
    int last = -1;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        QString time = timeOf(m_rows.at(row));
        if (time == m_rows.at(row).cells[TimeColumn])
            continue;
        m_rows[row].cells[TimeColumn] = std::move(time);
        if (first < 0)
            first = int(row);
        last = int(row);
    }
    if (first >= 0)
        emit dataChanged(index(first, TimeColumn), index(last, TimeColumn), {Qt::DisplayRole});
}

int StandingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StandingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StandingsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        return m_rows.at(index.row()).cells[index.column()];
    if (role == Qt::TextAlignmentRole
        && (index.column() == ClicksColumn || index.column() == TimeColumn
            || index.column() == WinsColumn))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant StandingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NickColumn:
        return QStringLiteral("Player");
    case StateColumn:
        return QStringLiteral("State");
    case ClicksColumn:
        return QStringLiteral("Clicks");
    case ArticleColumn:
        return QStringLiteral("Article");
    case TimeColumn:
        return QStringLiteral("Time");
    case WinsColumn:
        return QStringLiteral("Wins");
    default:
        return {};
    }
}

StandingsModel::Row StandingsModel::rowOf(const Race::Player &player) const
{
    const bool over = m_race->isOver();
    Row row;
    row.id = player.id;
    row.self = player.self;
    row.from = player.firstArticleAt;
    // A player's own end counts first. Otherwise a racer's clock stops at m_overAt once the race
    // is over, and in the remaining cases -1 lets it run with m_now.
    row.to = player.endedAt >= 0                               ? player.endedAt
             : over && player.outcome == Race::Outcome::Racing ? m_overAt
                                                               : -1;
    row.cells[NickColumn] = player.self ? ownNick() : RaceRules::singleLine(player.nick);
    row.cells[StateColumn] = stateOf(player, over);
    row.cells[ClicksColumn] = clicksOf(player);
    if (!player.path.isEmpty())
        row.cells[ArticleColumn] = RaceRules::singleLine(player.path.last());
    row.cells[TimeColumn] = timeOf(row);
    // With no wins at all the column stays blank; otherwise a player missing from the hash gets 0.
    if (!m_wins.isEmpty())
        row.cells[WinsColumn] = QString::number(m_wins.value(player.id));
    return row;
}

QString StandingsModel::ownNick() const
{
    return m_ownNick.isEmpty() ? QStringLiteral("(you)")
                               : RaceRules::singleLine(m_ownNick) + QStringLiteral(" (you)");
}

QString StandingsModel::timeOf(const Row &row) const
{
    if (row.from < 0)
        return {};
    // With from 5000, to -1 and m_now 8000 this formats 3000; a start later than the end counts as
    // 0, not as a negative time.
    return RaceResults::clockTime(std::max<qint64>(0, (row.to >= 0 ? row.to : m_now) - row.from));
}

void StandingsModel::dropRow(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}
