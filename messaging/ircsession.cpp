/*
 * Passes the reader's lines to the handler one by one, and compares the handler's connection
 * number around each to notice a restart from inside an event.
 */
#include "messaging/ircsession.h"

#include <limits>

IrcSession::IrcSession(const IrcEvents &events, QString &nickInEffect, SendLine send,
                       SendLine sendPaced)
    : m_handler(events, nickInEffect, std::move(send), std::move(sendPaced))
{}

void IrcSession::restart()
{
    m_handler.restart();
    m_reader.clear();
}

void IrcSession::append(QByteArrayView bytes)
{
    m_reader.append(bytes);
}

IrcSession::Reading IrcSession::readLines(int &lineBudget, const std::function<void()> &afterLine)
{
    const quint64 connection = m_handler.connection();
    QByteArrayView line;
    while (lineBudget > 0 && m_reader.nextLine(line)) {
        --lineBudget;
        m_handler.handleLine(line);
        // After a restart the reader has been cleared, so line must not be used again.
        if (connection != m_handler.connection())
            return Reading::Restarted;
        if (afterLine)
            afterLine();
    }
    // A budget of 3 spent on exactly three lines gives Paused even when none is left; only another
    // call tells.
    return lineBudget > 0 ? Reading::Done : Reading::Paused;
}

IrcSession::Reading IrcSession::readLines()
{
    int unlimited = std::numeric_limits<int>::max();
    return readLines(unlimited);
}

void IrcSession::finish()
{
    QByteArrayView line;
    if (m_reader.takeRemainder(line))
        m_handler.handleLine(line);
}
