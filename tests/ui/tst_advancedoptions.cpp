/*
 * Checks the number fields of TForm3 and how the window reacts to its button and to being closed.
 * One data-driven test runs the same checks on the field named in each row, while the other test
 * follows a single window through click, close and second showing.
 */
#include "ui/advancedoptions.h"
#include "ui/tumnumberedit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

class TestAdvancedOptions : public QObject
{
    Q_OBJECT

private slots:
    void numberFields_data();
    void numberFields();
    void lukDoesNothingAndTheCloseBoxHides();
};

void TestAdvancedOptions::numberFields_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("time limit") << "umNumberEdit1";
    QTest::newRow("fewest players") << "umNumberEdit2";
    QTest::newRow("most players") << "umNumberEdit3";
}

void TestAdvancedOptions::numberFields()
{
    QFETCH(QString, name);

    TForm3 options;
    auto *field = options.findChild<TumNumberEdit *>(name);
    QVERIFY(field);
    QCOMPARE(field->Kind(), TumNumberEditKind::neDec);
    QCOMPARE(field->text(), QStringLiteral("0"));
    QCOMPARE(field->Value(), 0);
    // A maximum of 0 does not cap the value, since 12 is accepted further down.
    QCOMPARE(field->MaxValue(), 0);
    QCOMPARE(field->Alignment(), Qt::AlignLeft);
    QCOMPARE(field->ColorDisabled(), field->palette().color(QPalette::Active, QPalette::Base));

    // The digits land behind the 0 already there and x is dropped, giving 012, which reads as
    // decimal 12.
    QTest::keyClicks(field, QStringLiteral("12x"));
    QCOMPARE(field->text(), QStringLiteral("012"));
    QCOMPARE(field->Value(), 12);
}

void TestAdvancedOptions::lukDoesNothingAndTheCloseBoxHides()
{
    TForm3 options;
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    auto *field = options.findChild<TumNumberEdit *>(QStringLiteral("umNumberEdit2"));
    // Both controls are changed before the click and the close, so the last checks show that
    // neither one resets them.
    field->setValue(4);
    auto *checkBox = options.findChild<QCheckBox *>(QStringLiteral("CheckBox2"));
    QVERIFY(!checkBox->isChecked());
    checkBox->setChecked(true);

    QTest::mouseClick(options.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(options.isVisible());

    QVERIFY(options.close());
    QVERIFY(!options.isVisible());
    // Hidden, not gone: what was typed and ticked is there when shown again.
    options.show();
    QCOMPARE(field->Value(), 4);
    QVERIFY(checkBox->isChecked());
}

QTEST_MAIN(TestAdvancedOptions)
#include "tst_advancedoptions.moc"
