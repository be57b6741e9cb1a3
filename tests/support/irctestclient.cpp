/*
 * Keeps what a server sends as a growing list of lines and lets a test wait for one of them.
 * readLines() cuts the incoming stream and appends to the list, from which nothing is removed, so
 * an index stays valid. The methods that wait for an answer are built on waitForLine(); join() and
 * sync() note the list's size before they send, so that older lines do not count.
 */
#include "tests/support/irctestclient.h"

#include <QDeadlineTimer>
#include <QSignalSpy>

std::function<bool(const QByteArray &)> lineFrom(const QByteArray &nick, const QByteArray &rest)
{
    // The "!" ends the nick, so "Bob" does not match ":Bobby!". The rest is matched as a
    // beginning: "PRIVMSG #quor" also finds longer channel names. Both are captured by value, so
    // the matcher may outlive the arguments.
    return [=](const QByteArray &line) {
        return line.startsWith(':' + nick + '!') && line.contains(' ' + rest);
    };
}

IrcTestClient::IrcTestClient(const QByteArray &nick)
    : m_nick(nick)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &IrcTestClient::readLines);
}

bool IrcTestClient::registerAt(const QString &host, quint16 port)
{
    m_socket.connectToHost(host, port);
    if (!m_socket.waitForConnected())
        return false;
    sendLine("NICK " + m_nick);
    sendLine("USER test 0 * :Test client");
    // 376 ends the message of the day and 422 says that there is none; either one follows a
    // completed registration.
    return waitForLine([](const QByteArray &line) {
               const QList<QByteArray> words = line.split(' ');
               return words.size() > 1 && (words.at(1) == "376" || words.at(1) == "422");
           })
           >= 0;
}

bool IrcTestClient::join(const QByteArray &channel)
{
    const qsizetype from = m_lines.size();
    sendLine("JOIN " + channel);
    return waitForLine(
               [&](const QByteArray &line) {
                   // In ":server 366 nick #channel :End" the channel is word 3. It is compared
                   // exactly, letter case included.
                   const QList<QByteArray> words = line.split(' ');
                   return words.size() > 3 && words.at(1) == "366" && words.at(3) == channel;
               },
               from)
           >= 0;
}

void IrcTestClient::sendLine(const QByteArray &line)
{
    m_socket.write(line + "\r\n");
    m_socket.flush();
}

void IrcTestClient::sendLines(const QList<QByteArray> &lines)
{
    QByteArray piece;
    for (const QByteArray &line : lines)
        piece += line + "\r\n";
    m_socket.write(piece);
    m_socket.flush();
}

bool IrcTestClient::sync()
{
    // A new token for each call, "sync1", then "sync2", so that a late answer to a call that timed
    // out cannot satisfy the next one.
    const QByteArray token = "sync" + QByteArray::number(++m_syncs);
    const qsizetype from = m_lines.size();
    sendLine("PING :" + token);
    return waitForLine(
               [&](const QByteArray &line) {
                   return line.contains(" PONG ") && line.endsWith(token);
               },
               from)
           >= 0;
}

qsizetype IrcTestClient::waitForLine(const std::function<bool(const QByteArray &)> &match,
                                     qsizetype from, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (qsizetype i = from; i < m_lines.size(); ++i) {
            if (match(m_lines.at(i)))
                return i;
        }
        // Lines up to here have been tried; the next round looks at new ones only.
        from = m_lines.size();
        // Checked after the search, so that a line received just before the connection closed is
        // still found.
        if (deadline.hasExpired() || m_socket.state() != QAbstractSocket::ConnectedState)
            return -1;
        // The wait runs the event loop, in which readLines() fills the list. It lasts at least 1
        // ms, as the deadline may pass after the check above.
        QSignalSpy arrived(&m_socket, &QTcpSocket::readyRead);
        arrived.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

void IrcTestClient::readLines()
{
    m_pending += m_socket.readAll();
    qsizetype end;
    // A tail without CR LF stays for the next read: "AB\r\nCD" gives the line "AB" and keeps "CD".
    while ((end = m_pending.indexOf("\r\n")) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 2);
        // "PING :x" is answered with "PONG :x" and kept in the list like other lines.
        if (line.startsWith("PING "))
            sendLine("PONG " + line.mid(5));
        m_lines.append(line);
    }
}
