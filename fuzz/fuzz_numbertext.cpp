// The hexadecimal and binary conversions of the number fields: every value
// comes back from its text, and any text reads without a fault, only its last
// eight hexadecimal or 32 binary digits counting.

#include "fuzz/fuzzcheck.h"
#include "ui/numbertext.h"

#include <QRegularExpression>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

void checkValue(qint32 value)
{
    // Zero must be the single digit 0, and other values start with a nonzero digit: 255 gives FF,
    // while -1 gives FFFFFFFF, its 32-bit pattern without a sign. \z, unlike $, also rejects a
    // trailing newline.
    static const QRegularExpression hex(QStringLiteral("\\A(0|[1-9A-F][0-9A-F]{0,7})\\z"));
    static const QRegularExpression bin(QStringLiteral("\\A(0|1[01]{0,31})\\z"));
    const QString hexText = IntToHexText(value);
    const QString binText = IntToBinText(value);
    check(hex.match(hexText).hasMatch(), "a hexadecimal text with leading zeros or other digits");
    check(bin.match(binText).hasMatch(), "a binary text with leading zeros or other digits");
    check(HexTextToInt(hexText) == value, "a value lost in hexadecimal");
    check(BinTextToInt(binText) == value, "a value lost in binary");
    check(HexTextToInt(hexText.toLower()) == value, "lower-case hexadecimal read differently");
}

void checkText(const QString &text)
{
    // The plus demands at least one digit, so an empty text gets only the two comparisons of
    // endings.
    static const QRegularExpression hexDigits(QStringLiteral("\\A[0-9A-Fa-f]+\\z"));
    static const QRegularExpression binDigits(QStringLiteral("\\A[01]+\\z"));
    const qint32 hexValue = HexTextToInt(text);
    const qint32 binValue = BinTextToInt(text);
    // right(8) returns a shorter text whole. For 123456789, both calls must give the value of
    // 23456789.
    check(hexValue == HexTextToInt(text.right(8)), "a hexadecimal digit before the last eight");
    check(binValue == BinTextToInt(text.right(32)), "a binary digit before the last 32");
    // Qt's own parser is the reference, for pure digits only. Eight digits always fit 32 bits; the
    // cast lets FFFFFFFF, which reads as -1, compare as 4294967295.
    if (hexDigits.match(text).hasMatch())
        check(quint32(hexValue) == text.right(8).toUInt(nullptr, 16), "hexadecimal misread");
    if (binDigits.match(text).hasMatch())
        check(quint32(binValue) == text.right(32).toUInt(nullptr, 2), "binary misread");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    checkValue(input.ConsumeIntegral<qint32>());
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    // One character per byte makes digit texts easy to reach; the same bytes as UTF-16 then bring
    // in characters beyond Latin-1.
    checkText(QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
    checkText(utf16Text(bytes.data(), bytes.size()));
    return 0;
}
