#include "messaging/ircsession.h"

IrcSession::IrcSession(const IrcEvents &events, QString &nickInEffect, SendLine send,
                       SendLine sendPaced)
    : m_handler(events, nickInEffect, std::move(send), std::move(sendPaced))
{}

void IrcSession::restart()
{
    ++m_connection;
    m_handler.restart();
    m_reader.clear();
}

void IrcSession::append(QByteArrayView bytes)
{
    m_reader.append(bytes);
}

bool IrcSession::readLine()
{
    QByteArrayView line;
    if (!m_reader.nextLine(line))
        return false;
    m_handler.handleLine(line);
    return true;
}

void IrcSession::finish()
{
    QByteArrayView line;
    if (m_reader.takeRemainder(line))
        m_handler.handleLine(line);
}

bool IrcSession::receive(QByteArrayView bytes)
{
    m_reader.append(bytes);
    const quint64 connection = m_connection;
    QByteArrayView line;
    while (m_reader.nextLine(line)) {
        m_handler.handleLine(line);
        if (connection != m_connection)
            return false;
    }
    return true;
}
