#pragma once

#include "race/race.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

#include <array>

// Where every player of the game stands, for a table beside the page: a row
// a player, in the order the race first heard of them, this player marked.
// The cells are plain text, for a view to show as text only. The model is
// told when to look at the race again: it changes only the rows and cells
// that changed, so that a view keeps its place and its selection.
class StandingsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        NickColumn,
        StateColumn,
        ClicksColumn,
        ArticleColumn,
        TimeColumn,
        WinsColumn,
        ColumnCount
    };

    explicit StandingsModel(QObject *parent = nullptr);

    // The race to show, from now on (nullptr: none); the rows start again.
    // The race must outlive the model, or be replaced first.
    void setRace(const Race *race, qint64 now);
    // This player's nick, shown in its row.
    void setOwnNick(const QString &nick);
    // After the race was told something: rows come for players first heard
    // of and go for those a rename made one with another; cells that changed
    // are told. now is on the race's clock.
    void update(qint64 now);
    // Each player's wins over the evening's races of the group, by the
    // race's player ids; none while the group has raced no race yet.
    void setWins(const QHash<int, int> &winsById);
    // The time column at now, and only the cells of it that changed: for a
    // timer each second.
    void tick(qint64 now);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        int id = 0;
        bool self = false;
        std::array<QString, ColumnCount> cells;
        // Where the time column counts from and to (-1: to now).
        qint64 from = -1;
        qint64 to = -1;
    };

    Row rowOf(const Race::Player &player) const;
    QString ownNick() const;
    QString timeOf(const Row &row) const;
    void dropRow(int row);

    const Race *m_race = nullptr;
    QHash<int, int> m_wins;
    QString m_ownNick;
    QList<Row> m_rows;
    qint64 m_now = 0;
    // When this model first saw the race over: the clocks of those still on
    // the way stop there.
    qint64 m_overAt = -1;
};
