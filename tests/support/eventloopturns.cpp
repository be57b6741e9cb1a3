/*
 * A repeating zero-interval QTimer, started at construction, raises the count.
 */
#include "tests/support/eventloopturns.h"

EventLoopTurns::EventLoopTurns()
{
    m_ticker.setInterval(0);
    connect(&m_ticker, &QTimer::timeout, this, [this] { ++m_count; });
    m_ticker.start();
}
