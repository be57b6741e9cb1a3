#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Cuts the bytes of one connection into server lines. A line ends at CR LF
// only; a lone CR or LF stays inside it. Every line comes out trimmed of the
// bytes 0 to 32 at both ends (so also of a closing CTCP marker).
//
// Views handed out stay valid until the next append() or clear().
class IrcLineReader
{
public:
    // A line longer than this, not counting its CR LF, is discarded whole.
    static constexpr qsizetype MaxLineLength = 65536;

    void append(QByteArrayView bytes);

    // The next complete line, if there is one.
    bool nextLine(QByteArrayView &line);

    // At the end of the connection, once nextLine() has nothing more: the
    // unterminated rest as a last line, if there is one. Leaves the reader
    // empty.
    bool takeRemainder(QByteArrayView &line);

    void clear();

private:
    void compact();

    QByteArray m_buffer;
    // Start of the bytes not yet handed out.
    qsizetype m_start = 0;
    // Where the search for the next line end resumes.
    qsizetype m_scan = 0;
    // Inside a line that was too long: everything up to its CR LF goes.
    bool m_discarding = false;
    // The view from takeRemainder() outlives the buffer it came from.
    QByteArray m_remainder;
};
