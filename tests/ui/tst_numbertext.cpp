/*
 * Checks the conversions between qint32 and hexadecimal or binary text against tables of examples.
 * Both directions work on the plain 32 bits, so negative numbers have no minus sign and the top
 * bit decides the sign. The text readers reject nothing: odd characters and surplus digits still
 * give a number, and the rows pin down which one.
 */
#include "ui/numbertext.h"

#include <QTest>

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void valueToText_data();
    void valueToText();
    void textToValue_data();
    void textToValue();
};

void TestNumberText::valueToText_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("bin");

    QTest::newRow("zero keeps one digit") << 0 << "0"
                                          << "0";
    QTest::newRow("small") << 5 << "5"
                           << "101";
    QTest::newRow("one byte, upper case") << 255 << "FF"
                                          << "11111111";
    // 4096 is 2 to the power 12, so the binary text is a 1 and twelve zeros.
    QTest::newRow("inner zeros kept") << 4096 << "1000"
                                      << "1000000000000";
    QTest::newRow("largest") << 2147483647 << "7FFFFFFF"
                             << "1111111111111111111111111111111";
    QTest::newRow("negative as its 32 bits") << -1 << "FFFFFFFF" << QString(32, u'1');
    // Written as a subtraction because 2147483648 does not fit an int.
    QTest::newRow("smallest") << qint32(-2147483647 - 1) << "80000000"
                              << "1" + QString(31, u'0');
}

void TestNumberText::valueToText()
{
    QFETCH(qint32, value);
    QFETCH(QString, hex);
    QFETCH(QString, bin);
    QCOMPARE(IntToHexText(value), hex);
    QCOMPARE(IntToBinText(value), bin);
}

void TestNumberText::textToValue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");

    QTest::newRow("hex empty") << "hex"
                               << "" << 0;
    QTest::newRow("hex either case") << "hex"
                                     << "fF" << 255;
    QTest::newRow("hex leading zeros") << "hex"
                                       << "000a" << 10;
    QTest::newRow("hex eight digits from 80000000 are negative")
        << "hex"
        << "80000000" << qint32(-2147483647 - 1);
    QTest::newRow("hex FFFFFFFF") << "hex"
                                  << "FFFFFFFF" << -1;
    // The ninth digit from the right, the 1, is pushed out of the 32 bits.
    QTest::newRow("hex only the last eight digits count") << "hex"
                                                          << "123456789" << 0x23456789;
    // G has code 71, and 71 - 55 is 16, one more than F.
    QTest::newRow("hex letter past F counts its code minus 55") << "hex"
                                                                << "G" << 16;
    // Only a to f are read like capitals; g keeps its own code, so 103 - 55 gives 48.
    QTest::newRow("hex lower-case letter past f") << "hex"
                                                  << "g" << 'g' - 55;
    // The blank has code 32 and counts 32 - 48 = -16, which cancels the 16 from the leading 1.
    QTest::newRow("hex blank below 0 counts its code minus 48") << "hex"
                                                                << "1 " << 16 - 16;
    // The minus has code 45 and counts -3 as a digit, so the result is -47, not -1.
    QTest::newRow("hex minus sign") << "hex"
                                    << "-1" << (-3) * 16 + 1;

    QTest::newRow("bin empty") << "bin"
                               << "" << 0;
    QTest::newRow("bin 101") << "bin"
                             << "101" << 5;
    // The x and the 2 add nothing but still take a place each, so the 1 moves up twice and gives
    // 4.
    QTest::newRow("bin other characters add nothing") << "bin"
                                                      << "1x2" << 4;
    QTest::newRow("bin 32 digits beginning with 1 are negative")
        << "bin" << QString(32, u'1') << -1;
    QTest::newRow("bin only the last 32 digits count")
        << "bin"
        << "11" + QString(31, u'0') << qint32(-2147483647 - 1);
}

void TestNumberText::textToValue()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(qint32, value);
    QCOMPARE(kind == "hex" ? HexTextToInt(text) : BinTextToInt(text), value);
}

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
