/*
 * Builds the message by measuring the parts around the address in UTF-8 bytes, then shortening
 * only the address until it fits what remains.
 */
#include "game/announcement.h"

#include "messaging/channelmessages.h"

namespace {

qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// The longest start of text that takes at most room bytes, never ending
// between the two halves of a character beyond 16 bits.
QString cutToFit(const QString &text, qsizetype room)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype length = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const qsizetype size = utf8Size(QStringView(text).sliced(end, length));
        // Tested before adding, so a character is kept whole or dropped: with room 4, "aé€" takes
        // 1 + 2 bytes and stops before the 3 of "€".
        if (used + size > room)
            break;
        used += size;
        end += length;
    }
    return text.left(end);
}

} // namespace

QString navigateMessage(const QString &address, qsizetype room, qint64 reachedAt)
{
    using namespace ChannelMessages;
    const QString moment = reachedAt >= 0 ? QLatin1Char(' ') + momentWord(reachedAt) : QString();
    // Negative when room is smaller than the other parts; cutToFit then returns an empty text.
    const qsizetype addressRoom = room - utf8Size(compose(Kind::Navigate)) - utf8Size(moment);
    QString fitted = address;
    if (utf8Size(fitted) > addressRoom) {
        const qsizetype fragment = fitted.indexOf(QLatin1Char('#'));
        if (fragment >= 0)
            fitted.truncate(fragment);
    }
    // Measured again, since dropping the fragment may have been enough.
    if (utf8Size(fitted) > addressRoom)
        fitted = cutToFit(fitted, addressRoom);
    return compose(Kind::Navigate, fitted) + moment;
}
