/*
 * Buffers received bytes and yields the lines in them as views into that buffer, without copying.
 * Bytes go in through append(), then nextLine() is called until it returns false, and
 * takeRemainder() fetches an unterminated end. Throughout, m_start never passes m_scan, and bytes
 * before m_scan are not searched again.
 */
#include "messaging/irclinereader.h"

#include "messaging/irclog.h"

#include <cstring>

namespace {

QByteArrayView trimmed(QByteArrayView line)
{
    const char *begin = line.data();
    const char *end = begin + line.size();
    // Compared as unsigned, since UTF-8 bytes from 0x80 up would be negative in a signed char and
    // get trimmed.
    while (begin < end && static_cast<unsigned char>(*begin) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(end[-1]) <= 32)
        --end;
    return QByteArrayView(begin, end - begin);
}

} // namespace

void IrcLineReader::append(QByteArrayView bytes)
{
    compact();
    m_buffer.append(bytes);
}

bool IrcLineReader::nextLine(QByteArrayView &line)
{
    const char *data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    for (;;) {
        const void *found =
            m_scan < size ? std::memchr(data + m_scan, '\n', size - m_scan) : nullptr;
        if (!found) {
            // No line end yet. A pending CR may still meet its LF, so it does
            // not count towards the limit.
            qsizetype pending = size - m_start;
            if (pending > 0 && data[size - 1] == '\r')
                --pending;
            if (m_discarding || pending > MaxLineLength) {
                if (!m_discarding)
                    qCWarning(lcIrc)
                        << "Discarding a server line longer than" << MaxLineLength << "bytes";
                m_discarding = true;
                // Drops what has arrived but keeps a final CR: with 70000 bytes from 0 ending in
                // CR, m_start becomes 69999, so an LF arriving next still ends the discarding.
                m_start = size - (size - m_start - pending);
            }
            m_scan = size;
            return false;
        }
        const qsizetype lf = static_cast<const char *>(found) - data;
        m_scan = lf + 1;
        // The first test also keeps data[lf - 1] from reading before the buffer when lf is 0.
        if (lf == m_start || data[lf - 1] != '\r')
            continue;
        const qsizetype begin = m_start;
        m_start = m_scan;
        if (m_discarding) {
            m_discarding = false;
            continue;
        }
        const qsizetype length = lf - 1 - begin;
        // A long line that arrives complete in one append never meets the check on pending bytes
        // above.
        if (length > MaxLineLength) {
            qCWarning(lcIrc) << "Discarding a server line longer than" << MaxLineLength << "bytes";
            continue;
        }
        line = trimmed(QByteArrayView(data + begin, length));
        return true;
    }
}

bool IrcLineReader::takeRemainder(QByteArrayView &line)
{
    qsizetype length = m_buffer.size() - m_start;
    if (length > 0 && m_buffer.endsWith('\r'))
        --length;
    const bool wanted = !m_discarding && length > 0 && length <= MaxLineLength;
    // Copied out before clear() empties the buffer, since the returned view points into
    // m_remainder.
    m_remainder = wanted ? m_buffer.mid(m_start, length) : QByteArray();
    clear();
    if (wanted)
        line = trimmed(m_remainder);
    return wanted;
}

void IrcLineReader::clear()
{
    m_buffer.clear();
    m_start = 0;
    m_scan = 0;
    m_discarding = false;
}

void IrcLineReader::compact()
{
    if (m_start == 0)
        return;
    if (m_start == m_buffer.size()) {
        // Keeps the allocation for the next bytes.
        m_buffer.resize(0);
    } else {
        m_buffer.remove(0, m_start);
    }
    m_scan -= m_start;
    m_start = 0;
}
