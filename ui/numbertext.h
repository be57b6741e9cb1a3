#pragma once

#include <QString>
#include <QtGlobal>

// Conversions between 32-bit values and the hexadecimal and binary texts of
// the number fields. Values are taken as their 32 bits: a negative value is
// written as its two's complement, and a reading wraps past 32 bits.

// Upper-case hexadecimal without leading zeros: 255 gives "FF", 0 gives "0".
QString IntToHexText(qint32 value);
// Reads any text without refusing it. Digits and the letters A to F in either
// case count as hexadecimal digits; any other character at or below '9' counts
// its code minus 48, and any above it its code minus 55. An empty text gives 0.
qint32 HexTextToInt(const QString &text);
// Binary without leading zeros: 5 gives "101", 0 gives "0".
QString IntToBinText(qint32 value);
// Every '1' counts its weight, any other character nothing. An empty text
// gives 0.
qint32 BinTextToInt(const QString &text);
