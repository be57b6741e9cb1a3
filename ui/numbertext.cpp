/*
 * Converts through quint32, which keeps a negative value's bits, and reads texts from the last
 * character back with a growing weight.
 */
#include "ui/numbertext.h"

QString IntToHexText(qint32 value)
{
    return QString::number(quint32(value), 16).toUpper();
}

qint32 HexTextToInt(const QString &text)
{
    // Unsigned arithmetic wraps, so only the last eight digits count.
    quint32 sum = 0;
    quint32 weight = 1;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text.at(i).unicode();
        quint32 digit;
        if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c <= u'9')
            digit = quint32(c) - 48;
        else
            digit = quint32(c) - 55;
        // "1F" adds 15 * 1, then 1 * 16, giving 31.
        sum += digit * weight;
        weight *= 16;
    }
    return qint32(sum);
}

QString IntToBinText(qint32 value)
{
    return QString::number(quint32(value), 2);
}

qint32 BinTextToInt(const QString &text)
{
    quint32 sum = 0;
    quint32 weight = 1;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text.at(i) == u'1')
            sum += weight;
        // The weight wraps to 0 after 32 characters, so those further left add nothing.
        weight *= 2;
    }
    return qint32(sum);
}
