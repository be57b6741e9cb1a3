#include "advancedoptions.h"
#include "tumnumberedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestAdvancedOptions : public QObject
{
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void wrappedLabelKeepsItsSize();
    void numberFields_data();
    void numberFields();
    void tabOrder();
    void lukDoesNothingAndTheCloseBoxHides();
};

void TestAdvancedOptions::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");

    QTest::newRow("GroupBox1") << "GroupBox1"
                               << "Form3"
                               << "TimeTrial" << QRect(16, 16, 281, 137);
    QTest::newRow("CheckBox1") << "CheckBox1"
                               << "GroupBox1"
                               << "Aktiveret" << QRect(16, 24, 97, 17);
    QTest::newRow("Label1") << "Label1"
                            << "GroupBox1"
                            << "Find artiklen inden for " << QRect(16, 56, 107, 13);
    QTest::newRow("Label2") << "Label2"
                            << "GroupBox1"
                            << "minutter" << QRect(184, 56, 40, 13);
    QTest::newRow("GroupBox2") << "GroupBox2"
                               << "Form3"
                               << "Spillerantal" << QRect(16, 168, 281, 129);
    QTest::newRow("CheckBox2") << "CheckBox2"
                               << "GroupBox2"
                               << "Aktiveret" << QRect(16, 24, 97, 17);
    QTest::newRow("Label3") << "Label3"
                            << "GroupBox2"
                            << "Minimum" << QRect(16, 56, 40, 13);
    QTest::newRow("Label4") << "Label4"
                            << "GroupBox2"
                            << "spillere" << QRect(112, 56, 33, 13);
    QTest::newRow("Label5") << "Label5"
                            << "GroupBox2"
                            << "Maximum " << QRect(16, 88, 47, 13);
    QTest::newRow("Label6") << "Label6"
                            << "GroupBox2"
                            << "spillere" << QRect(112, 88, 33, 13);
    QTest::newRow("Button1") << "Button1"
                             << "Form3"
                             << "Luk" << QRect(224, 312, 75, 25);
}

void TestAdvancedOptions::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QRect, place);

    TForm3 options;
    // Labels take the room their text needs when they are first shown.
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    auto *control = options.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(control->font().pixelSize(), 11);
    QCOMPARE(control->pos(), place.topLeft());

    if (auto *label = qobject_cast<QLabel *>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Sized to its whole text, at least as large as its place.
        QVERIFY(label->width() >= std::max(place.width(), label->sizeHint().width()));
        QVERIFY(label->height() >= place.height());
        return;
    }
    QCOMPARE(control->size(), place.size());
    if (auto *groupBox = qobject_cast<QGroupBox *>(control))
        QCOMPARE(groupBox->title(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), text);
    if (auto *checkBox = qobject_cast<QCheckBox *>(control))
        QVERIFY(!checkBox->isChecked());
}

void TestAdvancedOptions::wrappedLabelKeepsItsSize()
{
    TForm3 options;
    auto *label = options.findChild<QLabel *>(QStringLiteral("Label7"));
    QVERIFY(label);
    QCOMPARE(label->parentWidget()->objectName(), QStringLiteral("GroupBox1"));
    QCOMPARE(label->text(),
             QStringLiteral("Hvis ikke spillet bliver vundet inden for tidsrummet, afsluttes det"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->geometry(), QRect(16, 88, 249, 33));
    // The wrapped text fits its fixed size.
    QVERIFY(label->heightForWidth(label->width()) <= label->height());
}

void TestAdvancedOptions::numberFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");

    QTest::newRow("time limit") << "umNumberEdit1"
                                << "GroupBox1" << QRect(128, 56, 49, 21);
    QTest::newRow("fewest players") << "umNumberEdit2"
                                    << "GroupBox2" << QRect(64, 56, 41, 21);
    QTest::newRow("most players") << "umNumberEdit3"
                                  << "GroupBox2" << QRect(64, 88, 41, 21);
}

void TestAdvancedOptions::numberFields()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);

    TForm3 options;
    auto *field = options.findChild<TumNumberEdit *>(name);
    QVERIFY(field);
    QCOMPARE(field->parentWidget()->objectName(), parent);
    QCOMPARE(field->geometry(), place);
    QCOMPARE(field->Kind(), TumNumberEditKind::neDec);
    QCOMPARE(field->text(), QStringLiteral("0"));
    QCOMPARE(field->Value(), 0);
    QCOMPARE(field->MaxValue(), 0);
    QCOMPARE(field->Alignment(), Qt::AlignLeft);
    QCOMPARE(field->ColorDisabled(), field->palette().color(QPalette::Active, QPalette::Base));

    QTest::keyClicks(field, QStringLiteral("12x"));
    QCOMPARE(field->text(), QStringLiteral("012"));
    QCOMPARE(field->Value(), 12);
}

void TestAdvancedOptions::tabOrder()
{
    TForm3 options;
    options.show();
    options.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&options));
    options.findChild<QWidget *>(QStringLiteral("CheckBox1"))->setFocus();

    QStringList order{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"CheckBox1", "umNumberEdit1", "CheckBox2", "umNumberEdit2",
                                 "umNumberEdit3", "Button1", "CheckBox1"}));
}

void TestAdvancedOptions::lukDoesNothingAndTheCloseBoxHides()
{
    TForm3 options;
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    auto *field = options.findChild<TumNumberEdit *>(QStringLiteral("umNumberEdit2"));
    field->setValue(4);
    auto *checkBox = options.findChild<QCheckBox *>(QStringLiteral("CheckBox2"));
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
