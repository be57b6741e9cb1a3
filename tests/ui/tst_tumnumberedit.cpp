/*
 * These tests drive a number field by key presses, by pastes from its context menu and by direct
 * writes, then compare its text, its value and the text it would go back to. A slot whose name
 * ends in _data supplies the rows for the slot of the same name without the ending. CountedField
 * sets a field up and counts its change notifications from then on. Typing and pasting can be
 * refused, which sets the former text back, while written values are clamped to the allowed range
 * instead.
 */
#include "tests/support/contextmenupaste.h"
#include "ui/tumnumberedit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

// Lets the kind be stored in a QVariant, which addColumn() and QFETCH need for the "kind" columns.
// It has to stand at global scope, ahead of the first use as a column.
Q_DECLARE_METATYPE(TumNumberEditKind)

namespace {

constexpr auto neDec = TumNumberEditKind::neDec;
constexpr auto neHex = TumNumberEditKind::neHex;
constexpr auto neBin = TumNumberEditKind::neBin;

// A field that counts its OnChange notifications.
struct CountedField
{
    // The kind and the maximum come before the text, so that the text is judged by them. OnChange
    // comes last, so that the notifications of this setup are not counted and changes starts at 0.
    CountedField(TumNumberEditKind kind, qint32 maxValue, const QString &text)
    {
        field.setKind(kind);
        field.setMaxValue(maxValue);
        field.setText(text);
        // The handler keeps a pointer to this object, so a CountedField has to stay where it was
        // built.
        field.OnChange = [this](TumNumberEdit *sender) {
            // A mismatch marks the test as failed and leaves the handler, not the test function,
            // so that notification is not counted either.
            QCOMPARE(sender, &field);
            ++changes;
        };
    }

    TumNumberEdit field;
    int changes = 0;
};

} // namespace

class TestTumNumberEdit : public QObject
{
    Q_OBJECT

private slots:
    void newField();
    void typing_data();
    void typing();
    void refusedChangeGoesBackAndNotifiesTwice();
    void clearingGivesZero();
    void pasting_data();
    void pasting();
    void writingValue_data();
    void writingValue();
    void writingMaxValue();
    void switchingKindKeepsTextAndValue();
    void textToGoBackToRefusedItselfStays();
};

void TestTumNumberEdit::newField()
{
    TumNumberEdit field;
    QCOMPARE(field.Kind(), neDec);
    QCOMPARE(field.text(), QStringLiteral("0"));
    QCOMPARE(field.Value(), 0);
    // A maximum of 0 stands for no maximum: the rows below with 0 accept numbers up to the largest
    // qint32.
    QCOMPARE(field.MaxValue(), 0);
    QCOMPARE(field.AdmittedChars(), QStringLiteral("0123456789"));
    QCOMPARE(field.LastText(), QStringLiteral("0"));
    QCOMPARE(field.Alignment(), Qt::AlignLeft);
    QCOMPARE(field.ColorDisabled(), field.palette().color(QPalette::Active, QPalette::Base));
}

void TestTumNumberEdit::typing_data()
{
    // The start text is set before the keys are clicked. The last two columns hold the state after
    // the last key, with the keys that were dropped or refused already accounted for.
    QTest::addColumn<TumNumberEditKind>("kind");
    QTest::addColumn<qint32>("maxValue");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");

    QTest::newRow("5 then 0 gives 50") << neDec << 50 << ""
                                       << "50"
                                       << "50" << 50;
    QTest::newRow("a further 0 is refused, 500 passes 50") << neDec << 50 << ""
                                                           << "500"
                                                           << "50" << 50;
    QTest::newRow("05 has as many digits as the maximum") << neDec << 50 << ""
                                                          << "05"
                                                          << "05" << 5;
    // The number of digits counts as well as the value. "0" and "00" pass, but the 5 would make
    // three digits where 50 has two, so "00" stays although 5 is below 50.
    QTest::newRow("005 has more digits than the maximum") << neDec << 50 << ""
                                                          << "005"
                                                          << "00" << 0;
    // The 5 is accepted by itself. The 1 would make 51, past 50, so the text goes back to "5".
    QTest::newRow("as many digits but past the maximum") << neDec << 50 << ""
                                                         << "51"
                                                         << "5" << 5;
    QTest::newRow("only digits admitted") << neDec << 0 << ""
                                          << "1a-2 3+"
                                          << "123" << 123;
    // 2147483647 is the largest qint32. The last 0 would make a number that no longer fits, so it
    // is refused even without a maximum.
    QTest::newRow("no maximum takes 2147483647, not a digit more") << neDec << 0 << ""
                                                                   << "21474836470"
                                                                   << "2147483647" << 2147483647;
    QTest::newRow("no maximum refuses 2147483648") << neDec << 0 << ""
                                                   << "2147483648"
                                                   << "214748364" << 214748364;
    // Setting a text leaves the caret behind it, so the 7 lands after the 0, and the leading 0 is
    // kept.
    QTest::newRow("typing after the first 0") << neDec << 0 << "0"
                                              << "7"
                                              << "07" << 7;
    // The "\b" characters act as the Backspace key. The emptied text is not filled with "0", but
    // its value is 0.
    QTest::newRow("backspace to the empty text gives 0") << neDec << 0 << "12"
                                                         << "\b\b"
                                                         << "" << 0;
    QTest::newRow("backspace within the maximum") << neDec << 50 << "50"
                                                  << "\b"
                                                  << "5" << 5;
    QTest::newRow("hex lower case") << neHex << 0 << ""
                                    << "f"
                                    << "f" << 15;
    QTest::newRow("hex upper case") << neHex << 0 << ""
                                    << "F"
                                    << "F" << 15;
    QTest::newRow("hex fe within FF") << neHex << 255 << ""
                                      << "fe"
                                      << "fe" << 254;
    QTest::newRow("hex FE within FF") << neHex << 255 << ""
                                      << "FE"
                                      << "FE" << 254;
    QTest::newRow("hex ff is FF") << neHex << 255 << ""
                                  << "ff"
                                  << "ff" << 255;
    // "10" is 16 and passes. "100" would be 256, one more than 255, so the last 0 is refused.
    QTest::newRow("hex 100 past FF") << neHex << 255 << ""
                                     << "100"
                                     << "10" << 16;
    QTest::newRow("hex letters past f not admitted") << neHex << 0 << ""
                                                     << "1g2x"
                                                     << "12" << 18;
    QTest::newRow("bin only 0 and 1 admitted") << neBin << 0 << ""
                                               << "1021"
                                               << "101" << 5;
    // "11" is 3 and passes. "110" would be 6, past 5, so the 0 is refused.
    QTest::newRow("bin 110 past 101") << neBin << 5 << ""
                                      << "110"
                                      << "11" << 3;
}

void TestTumNumberEdit::typing()
{
    QFETCH(TumNumberEditKind, kind);
    QFETCH(qint32, maxValue);
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(qint32, value);

    CountedField counted(kind, maxValue, start);
    QTest::keyClicks(&counted.field, typed);
    QCOMPARE(counted.field.text(), text);
    QCOMPARE(counted.field.Value(), value);
}

void TestTumNumberEdit::refusedChangeGoesBackAndNotifiesTwice()
{
    CountedField counted(neDec, 50, QString());
    TumNumberEdit &field = counted.field;
    QTest::keyClicks(&field, QStringLiteral("50"));
    // One notification for each of the two accepted keys.
    QCOMPARE(counted.changes, 2);

    // The caret now stands between the 5 and the 0. The 0 typed there would make "500", so the
    // caret has to come back to 1 along with the text, not to the end.
    QTest::keyClick(&field, Qt::Key_Left);
    counted.changes = 0;
    QTest::keyClick(&field, '0');
    QCOMPARE(field.text(), QStringLiteral("50"));
    QCOMPARE(field.Value(), 50);
    QCOMPARE(field.LastText(), QStringLiteral("50"));
    QCOMPARE(field.LastCaret(), 1);
    QCOMPARE(field.cursorPosition(), 1);
    QVERIFY(!field.hasSelectedText());
    // Once from setting the text back, once for the refused change.
    QCOMPARE(counted.changes, 2);

    // A character that is not admitted is dropped before the text changes, so it brings no
    // notification, unlike the refused 0 above.
    counted.changes = 0;
    QTest::keyClick(&field, 'x');
    QCOMPARE(counted.changes, 0);
}

void TestTumNumberEdit::clearingGivesZero()
{
    CountedField counted(neDec, 0, QStringLiteral("12"));
    counted.field.clear();
    QCOMPARE(counted.field.text(), QString());
    QCOMPARE(counted.field.Value(), 0);
    // Clearing is accepted, but the empty text does not become the one to go back to: that is
    // still "12".
    QCOMPARE(counted.field.LastText(), QStringLiteral("12"));
    QCOMPARE(counted.changes, 1);
}

void TestTumNumberEdit::pasting_data()
{
    QTest::addColumn<TumNumberEditKind>("kind");
    QTest::addColumn<qint32>("maxValue");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("byCtrlV");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");

    // A paste from the menu is not held to the admitted characters, so the minus sign gets in and
    // is read as part of the number.
    QTest::newRow("-5 read with no maximum") << neDec << 0 << ""
                                             << "-5" << false << "-5" << -5;
    // With a maximum the same text is refused. The field goes back to "0", the text of a new
    // field, because the empty text set at the start was not taken as one to go back to.
    QTest::newRow("-5 refused with a maximum") << neDec << 50 << ""
                                               << "-5" << false << "0" << 0;
    QTest::newRow("letters refused") << neDec << 0 << "12"
                                     << "ab" << false << "12" << 12;
    QTest::newRow("blank refused") << neDec << 0 << "12"
                                   << " 3" << false << "12" << 12;
    QTest::newRow("plus sign refused") << neDec << 0 << ""
                                       << "+3" << false << "0" << 0;
    QTest::newRow("digits appended") << neDec << 0 << "12"
                                     << "34" << false << "1234" << 1234;
    // Typing would drop the "g". Pasted, it stays, and it counts as 48 although it is no
    // hexadecimal digit.
    QTest::newRow("hex reads any character") << neHex << 0 << ""
                                             << "g" << false << "g" << 48;
    QTest::newRow("Ctrl+V pastes nothing") << neDec << 0 << "12"
                                           << "34" << true << "12" << 12;
}

void TestTumNumberEdit::pasting()
{
    QFETCH(TumNumberEditKind, kind);
    QFETCH(qint32, maxValue);
    QFETCH(QString, before);
    QFETCH(QString, clipboard);
    QFETCH(bool, byCtrlV);
    QFETCH(QString, text);
    QFETCH(qint32, value);

    CountedField counted(kind, maxValue, before);
    // The clipboard outlasts a row, so each row puts its own text there before pasting.
    QApplication::clipboard()->setText(clipboard);
    if (byCtrlV) {
        QTest::keyClick(&counted.field, Qt::Key_V, Qt::ControlModifier);
    } else {
        // Without this check, the rows that expect a refusal could pass just because nothing was
        // pasted.
        QVERIFY(pasteThroughContextMenu(&counted.field));
    }
    QCOMPARE(counted.field.text(), text);
    QCOMPARE(counted.field.Value(), value);
}

void TestTumNumberEdit::writingValue_data()
{
    QTest::addColumn<TumNumberEditKind>("kind");
    QTest::addColumn<qint32>("maxValue");
    QTest::addColumn<qint32>("written");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");

    QTest::newRow("below 0 gives 0") << neDec << 0 << -3 << "0" << 0;
    // A written value is clamped, not refused: 70 becomes 50, where typing 70 would leave the 7.
    QTest::newRow("past the maximum gives the maximum") << neDec << 50 << 70 << "50" << 50;
    QTest::newRow("the maximum itself") << neDec << 50 << 50 << "50" << 50;
    QTest::newRow("largest with no maximum")
        << neDec << 0 << 2147483647 << "2147483647" << 2147483647;
    QTest::newRow("hex") << neHex << 0 << 255 << "FF" << 255;
    // 5000 is clamped to 4096, which is 1000 in hexadecimal.
    QTest::newRow("hex past the maximum") << neHex << 4096 << 5000 << "1000" << 4096;
    QTest::newRow("bin") << neBin << 0 << 5 << "101" << 5;
}

void TestTumNumberEdit::writingValue()
{
    QFETCH(TumNumberEditKind, kind);
    QFETCH(qint32, maxValue);
    QFETCH(qint32, written);
    QFETCH(QString, text);
    QFETCH(qint32, value);

    // The text starts as "1", which no row expects as its result, so each row really changes the
    // text and must bring exactly one notification.
    CountedField counted(kind, maxValue, QStringLiteral("1"));
    counted.field.setValue(written);
    QCOMPARE(counted.field.text(), text);
    QCOMPARE(counted.field.Value(), value);
    QCOMPARE(counted.field.LastText(), text);
    QCOMPARE(counted.changes, 1);
}

void TestTumNumberEdit::writingMaxValue()
{
    TumNumberEdit field;
    field.setValue(40);
    // Lowering the maximum pulls the value down with it, from 40 to 30. Removing or raising the
    // maximum afterwards does not bring the 40 back.
    field.setMaxValue(30);
    QCOMPARE(field.Value(), 30);
    QCOMPARE(field.text(), QStringLiteral("30"));
    field.setMaxValue(0);
    QCOMPARE(field.Value(), 30);
    field.setMaxValue(100);
    QCOMPARE(field.Value(), 30);
    QCOMPARE(field.MaxValue(), 100);
}

void TestTumNumberEdit::switchingKindKeepsTextAndValue()
{
    TumNumberEdit field;
    field.setText(QStringLiteral("12"));
    field.setKind(neHex);
    QCOMPARE(field.text(), QStringLiteral("12"));
    // The switch does not read the text again: "12" would be 18 in hexadecimal, but the value
    // stays 12. The next change reads the whole text by the new kind, so "12a" gives 298.
    QCOMPARE(field.Value(), 12);
    QCOMPARE(field.AdmittedChars(), QStringLiteral("0123456789abcdefABCDEF"));
    QTest::keyClick(&field, 'a');
    QCOMPARE(field.text(), QStringLiteral("12a"));
    QCOMPARE(field.Value(), 0x12a);
    field.setKind(neBin);
    QCOMPARE(field.AdmittedChars(), QStringLiteral("01"));
}

// "FF" was accepted as hexadecimal; read as decimal it is refused itself when
// a refused change sets it back. It stays, and the check ends.
void TestTumNumberEdit::textToGoBackToRefusedItselfStays()
{
    CountedField counted(neHex, 0, QStringLiteral("FF"));
    counted.field.setKind(neDec);
    counted.changes = 0;
    // The 1 is admitted in decimal, so the text becomes "FF1" and is checked. A letter would be
    // dropped before any check and would not reach this case.
    QTest::keyClick(&counted.field, '1');
    QCOMPARE(counted.field.text(), QStringLiteral("FF"));
    QCOMPARE(counted.field.Value(), 255);
    QCOMPARE(counted.changes, 2);
}

// Starts a QApplication, which the widgets, the key events and the clipboard need.
QTEST_MAIN(TestTumNumberEdit)
#include "tst_tumnumberedit.moc"
