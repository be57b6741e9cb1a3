/*
 * Checks that guarded and runGuarded catch what a handler throws and report it in a message box,
 * so that the caller carries on. Handlers note their progress in the window's steps list, and the
 * tests of errors compare the boxes collected by a ModalWatcher. That watcher is created before
 * the handler runs, because the box opens during the call itself.
 */
#include "tests/support/modalwatcher.h"
#include "ui/handlerguard.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace {

class Window : public QWidget
{
public:
    QStringList steps;

    void failingHandler()
    {
        // Only this step is recorded on each call, since the throw leaves the function before the
        // next one.
        steps << "before";
        throw std::runtime_error("Access denied");
        steps << "after";
    }
    void handlerWithArguments(const QString &text, int number) { steps << text.repeated(number); }
};

} // namespace

class TestHandlerGuard : public QObject
{
    Q_OBJECT

private slots:
    void errorIsReportedAndTheLoopGoesOn();
    void unknownErrorIsReported();
    void argumentsReachTheHandler();
};

void TestHandlerGuard::errorIsReportedAndTheLoopGoesOn()
{
    ModalWatcher watcher;
    Window window;
    QPushButton button(&window);
    QObject::connect(&button, &QPushButton::clicked, &window,
                     guarded(&window, &Window::failingHandler));
    window.show();

    button.click();
    QCOMPARE(window.steps, QStringList{"before"});
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes.at(0).text, QStringLiteral("Access denied"));
    QCOMPARE(watcher.boxes.at(0).title, QStringLiteral("Quorvane"));
    QCOMPARE(watcher.boxes.at(0).icon, QMessageBox::Critical);

    // The program goes on: the same handler runs again on the next click.
    button.click();
    QCOMPARE(window.steps, (QStringList{"before", "before"}));
    QCOMPARE(watcher.boxes.size(), 2);
}

void TestHandlerGuard::unknownErrorIsReported()
{
    ModalWatcher watcher;
    // An int carries no message text, so a fixed one is shown; the false result tells the caller
    // that the function threw.
    QVERIFY(!runGuarded(nullptr, [] { throw 42; }));
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes.at(0).text, QStringLiteral("Unknown error"));
    // A run without an exception returns true and adds no box, so the count stays at 1.
    QVERIFY(runGuarded(nullptr, [] {}));
    QCOMPARE(watcher.boxes.size(), 1);
}

void TestHandlerGuard::argumentsReachTheHandler()
{
    Window window;
    auto handler = guarded(&window, &Window::handlerWithArguments);
    handler(QStringLiteral("ab"), 3);
    QCOMPARE(window.steps, QStringList{"ababab"});
}

QTEST_MAIN(TestHandlerGuard)
#include "tst_handlerguard.moc"
