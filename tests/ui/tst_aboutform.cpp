#include "aboutform.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

class TestAboutForm : public QObject
{
    Q_OBJECT

private slots:
    void labels_data();
    void labels();
    void linkAndButtonLook();
    void linkOpensTheMakersSiteAndTheWindowStays();
    void lukHidesTheWindowUntilShownAgain();

private:
    const QString m_maker = QStringLiteral("http://quorvane.example");
};

void TestAboutForm::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<int>("pixels");

    QTest::newRow("title") << "Label1"
                           << "Quorvane" << QRect(24, 24, 139, 18) << 15;
    QTest::newRow("version") << "Label5"
                             << "Version 0.3(en-us)" << QRect(24, 53, 89, 13) << 11;
    QTest::newRow("maker") << "Label2"
                           << "Developed by Torvell" << QRect(24, 72, 109, 13) << 11;
    QTest::newRow("more") << "Label3"
                          << "There's more at:" << QRect(24, 120, 79, 13) << 11;
    QTest::newRow("link") << "Label4" << m_maker << QRect(24, 136, 94, 13) << 11;
}

void TestAboutForm::labels()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QFETCH(int, pixels);

    QWidget lobby;
    TForm4 about(m_maker, &lobby);
    // Labels take the room their text needs when they are first shown.
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *label = about.findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(label->font().pixelSize(), pixels);
    QCOMPARE(label->pos(), place.topLeft());
    // At least its place, and wide and high enough for its whole text in
    // whatever font stands in for Tahoma.
    QVERIFY(label->width() >= place.width());
    QVERIFY(label->height() >= place.height());
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
    QVERIFY(label->height() >= label->fontMetrics().height());
}

void TestAboutForm::linkAndButtonLook()
{
    // Markup in the address is shown as it is, never taken as markup.
    const QString address = QStringLiteral("http://quorvane.example/<b>x</b>");
    QWidget lobby;
    TForm4 about(address, &lobby);
    auto *link = about.findChild<QLabel *>(QStringLiteral("Label4"));
    QVERIFY(link);
    QCOMPARE(link->text(), address);
    QCOMPARE(link->textFormat(), Qt::PlainText);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

    auto *button = about.findChild<QPushButton *>(QStringLiteral("Button1"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Luk"));
    QCOMPARE(button->geometry(), QRect(144, 192, 75, 25));
    QCOMPARE(button->font().pixelSize(), 11);
}

void TestAboutForm::linkOpensTheMakersSiteAndTheWindowStays()
{
    QWidget lobby;
    TForm4 about(m_maker, &lobby);
    QList<QUrl> opened;
    about.setUrlOpener([&opened](const QUrl &url) { opened << url; });
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    auto *link = about.findChild<QLabel *>(QStringLiteral("Label4"));
    QTest::mouseClick(link, Qt::RightButton);
    QVERIFY(opened.isEmpty());
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl(m_maker)});
    QVERIFY(about.isVisible());

    // A press that leaves the label before its release is no click.
    QTest::mousePress(link, Qt::LeftButton);
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(opened.size(), 1);
}

void TestAboutForm::lukHidesTheWindowUntilShownAgain()
{
    QWidget lobby;
    TForm4 about(m_maker, &lobby);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *button = about.findChild<QPushButton *>(QStringLiteral("Button1"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!about.isVisible());

    about.show();
    QVERIFY(about.isVisible());
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("Label4"))->text(), m_maker);
}

QTEST_MAIN(TestAboutForm)
#include "tst_aboutform.moc"
