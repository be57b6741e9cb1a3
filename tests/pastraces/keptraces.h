#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// A history file as the game keeps it: three races, kept by Alice's copy,
// with a torn line between them. Each race's results page data is as the
// game window drew it at the end.
struct KeptRaces
{
    struct Kept
    {
        QString target;
        bool won = false;
        QJsonObject page;
    };

    // Writes the history file at path; the races, newest first.
    static QList<Kept> write(const QString &path);
};
