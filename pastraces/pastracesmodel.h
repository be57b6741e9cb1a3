#pragma once

#include "race/racehistory.h"

#include <QAbstractTableModel>
#include <QJsonObject>

// The races of the history as a table, newest first: when each ended, its
// target, its winner, this player's clicks and time, and its players. Every
// cell is plain text.
class PastRacesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { When, Target, Winner, Clicks, Time, Players, ColumnCount };

    explicit PastRacesModel(QObject *parent = nullptr);

    // Reads the history file again; the file is never written.
    void read(const QString &filePath);

    // What to say above the list: that there are no races yet, or how many
    // lines of the history could not be read; empty when all is well.
    QString note() const;
    int skipped() const { return m_skipped; }

    // The results page of the race in the row, as it was drawn at its end,
    // and whether it is the page of a race that this player won.
    QJsonObject pageData(int row) const;
    bool won(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString text(const RaceHistory::PastRace &race, int column) const;

    QList<RaceHistory::PastRace> m_races;
    int m_skipped = 0;
    QString m_error;
};
