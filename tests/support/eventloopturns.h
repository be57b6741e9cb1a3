#pragma once

#include <QObject>
#include <QTimer>

// Counts the turns that the event loop takes, by a timer that fires on each:
// a burst that is read without ever giving the loop its turn counts none.
class EventLoopTurns : public QObject
{
    Q_OBJECT

public:
    EventLoopTurns();

    int count() const { return m_count; }

private:
    QTimer m_ticker;
    int m_count = 0;
};
