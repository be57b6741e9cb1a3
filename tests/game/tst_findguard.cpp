/*
 * Checks who gets Ctrl+F inside the application while FindGuard holds it: the guard's callback
 * must run, and the page, the window and a competing action must see nothing of the key. Each data
 * row names the widget with the focus, the modifiers and whether the guard is held. The test
 * builds a new window, sends one key press and then compares the message boxes seen, the triggers
 * of the action, and the key counts of the window and the page's script. The page must be loaded
 * and its listener installed before the key goes out.
 */
#include "game/browserpage.h"
#include "game/browserview.h"
#include "game/findguard.h"
#include "tests/support/modalwatcher.h"
#include "tests/support/pagescript.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Stands in for the game window: a page, a chat input, a button, a hidden
// command on Ctrl+F, and a record of the keys that reach the window itself.
class GameWindowStandIn : public QWidget
{
public:
    // The children are created by the member initialisers, which run before this body, so the
    // layout can use them here. Their parent is the window, which deletes them.
    GameWindowStandIn()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(button);
        layout->addWidget(browser, 1);
        layout->addWidget(chat);
        hiddenCommand->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        // A shortcut works only once its action belongs to a widget. On the window it is live with
        // the focus in any of the children, so it competes with the guard for Ctrl+F.
        addAction(hiddenCommand);
        // Lets the window itself hold the focus like its children; the default for a QWidget is
        // Qt::NoFocus.
        setFocusPolicy(Qt::StrongFocus);
        resize(800, 600);
    }

    QPushButton *button = new QPushButton(QStringLiteral("< Back"), this);
    BrowserView *browser = new BrowserView(this);
    QLineEdit *chat = new QLineEdit(this);
    QAction *hiddenCommand = new QAction(QStringLiteral("test"), this);
    int keysReachingTheWindow = 0;

protected:
    // Counts by key alone, so Ctrl+Shift+F adds one as well. A key that a focused child ignores is
    // passed on to its parent and ends up here too.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_F)
            ++keysReachingTheWindow;
    }
};

} // namespace

class TestFindGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void heldInTheWindowWhereNoHotKey();
    void ctrlFAnsweredFirst_data();
    void ctrlFAnsweredFirst();

private:
    SampleEncyclopedia m_encyclopedia;
};

void TestFindGuard::initTestCase()
{
    QVERIFY2(m_encyclopedia.listen(), qPrintable(m_encyclopedia.errorString()));
}

void TestFindGuard::heldInTheWindowWhereNoHotKey()
{
    QWidget window;
    FindGuard guard(&window, [] {});
    QVERIFY(!guard.isHeld());
    guard.hold();
    QVERIFY(guard.isHeld());
    // Held, but only inside the window. This expects a platform without a system-wide key, so the
    // result depends on where the test runs.
    QVERIFY(!guard.isSystemWide());
    guard.release();
    QVERIFY(!guard.isHeld());
}

void TestFindGuard::ctrlFAnsweredFirst_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("hiddenCommand");

    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("page") << "page" << ctrl << true << true << false;
    QTest::newRow("chat input") << "chat" << ctrl << true << true << false;
    QTest::newRow("button") << "button" << ctrl << true << true << false;
    QTest::newRow("window itself") << "window" << ctrl << true << true << false;
    QTest::newRow("Ctrl+Shift+F in the page") << "page" << ctrlShift << true << false << false;
    QTest::newRow("Ctrl+Shift+F on the window") << "window" << ctrlShift << true << false << false;
    // Proves that the shortcut is live: without the guard the same press triggers the action,
    // which gives the zeros of the other rows their meaning.
    QTest::newRow("released: the hidden command takes it")
        << "chat" << ctrl << false << false << true;
    QTest::newRow("another window has the focus") << "other" << ctrl << true << false << false;
}

void TestFindGuard::ctrlFAnsweredFirst()
{
    QFETCH(QString, focus);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, held);
    QFETCH(bool, answered);
    QFETCH(bool, hiddenCommand);

    // Declared first, so it exists before a box can open and outlives both the window and the
    // guard.
    ModalWatcher watcher;
    GameWindowStandIn window;
    FindGuard guard(&window, [&window] {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quorvane"), QStringLiteral("Hov-hov!"),
                        QMessageBox::Ok, &window);
        // exec() runs an event loop of its own, so the callback returns only once the box is
        // closed.
        box.exec();
    });
    QSignalSpy commands(window.hiddenCommand, &QAction::triggered);
    QSignalSpy loaded(window.browser->browserPage(), &QWebEnginePage::loadFinished);
    window.browser->navigate(m_encyclopedia.articleBaseUrl() + QStringLiteral("Cat"));
    QVERIFY(loaded.wait());
    // Comes after the load, because a new document would discard a listener set earlier. The key
    // is lower-cased since Shift turns it into "F".
    runPageScript(window.browser->page(),
                  QStringLiteral("window.keys = 0;"
                                 "addEventListener('keydown', e => { if (e.key.toLowerCase() === "
                                 "'f') ++window.keys; });"));
    window.show();
    QLineEdit other;
    other.show();
    // The view hands its focus to a proxy widget, so that is what focusWidget() will report for
    // the page. The casts give the branches a common type.
    QWidget *target = focus == "page"     ? window.browser->focusProxy()
                      : focus == "chat"   ? static_cast<QWidget *>(window.chat)
                      : focus == "button" ? window.button
                      : focus == "other"  ? static_cast<QWidget *>(&other)
                                          : &window;
    QVERIFY(target);
    target->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(target->window()));
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    // The widget's focus reaches the document with a delay. Without this wait the key could arrive
    // before the page is ready to count it.
    if (focus == "page")
        QTRY_COMPARE(runPageScript(window.browser->page(), QStringLiteral("document.hasFocus()")),
                     QVariant(true));
    if (held)
        guard.hold();

    // Goes to the QWindow and not to the widget, so that Qt does the routing: shortcuts come
    // first, then the widget with the focus.
    QTest::keyClick(target->window()->windowHandle(), Qt::Key_F, modifiers);
    // The answer comes from the event loop, once the key press is done with.
    QCoreApplication::processEvents();
    if (answered) {
        QTRY_COMPARE(watcher.boxes.size(), 1);
        QCOMPARE(watcher.boxes.at(0).title, QStringLiteral("Quorvane"));
        QCOMPARE(watcher.boxes.at(0).text, QStringLiteral("Hov-hov!"));
        QCOMPARE(watcher.boxes.at(0).icon, QMessageBox::NoIcon);
        // Answered, and gone no further.
        QCOMPARE(window.keysReachingTheWindow, 0);
        QCOMPARE(runPageScript(window.browser->page(), QStringLiteral("window.keys")), QVariant(0));
    } else {
        // Read once without retries; the events processed above are what gives an unwanted answer
        // its chance to show.
        QCOMPARE(watcher.boxes.size(), 0);
    }
    QCOMPARE(commands.size(), hiddenCommand ? 1 : 0);
    // A key the guard leaves alone must still arrive, once. Web Engine delivers it asynchronously,
    // hence the retries.
    if (focus == "page" && !answered)
        QTRY_COMPARE(runPageScript(window.browser->page(), QStringLiteral("window.keys")),
                     QVariant(1));
    if (focus == "window" && !answered)
        QCOMPARE(window.keysReachingTheWindow, 1);
}

QTEST_MAIN(TestFindGuard)
#include "tst_findguard.moc"
