/*
 * Builds a TForm4 in each test, acts on it through its child widgets and checks what the link
 * label shows, what a click on it opens and when the window hides. The label and the button are
 * found by object name, so renaming them in the form breaks these tests. The click test replaces
 * the URL opener with a lambda that collects the addresses, so no browser starts and the list can
 * be compared.
 */
#include "ui/aboutform.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

class TestAboutForm : public QObject
{
    Q_OBJECT

private slots:
    void linkLook();
    void linkOpensTheMakersSiteAndTheWindowStays();
    void lukHidesTheWindowUntilShownAgain();

private:
    const QString m_maker = QStringLiteral("http://quorvane.example");
};

void TestAboutForm::linkLook()
{
    // Markup in the address is shown as it is, never taken as markup.
    const QString address = QStringLiteral("http://quorvane.example/<b>x</b>");
    // Declared before the form so that it is destroyed after it; a parent destroyed first would
    // delete the form, which lives on the stack.
    QWidget lobby;
    TForm4 about(address, &lobby);
    auto *link = about.findChild<QLabel *>(QStringLiteral("Label4"));
    QVERIFY(link);
    QCOMPARE(link->text(), address);
    QCOMPARE(link->textFormat(), Qt::PlainText);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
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
    // The right click comes first, while the list is still empty, so an address it opened could
    // not be mistaken for the left click's.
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
