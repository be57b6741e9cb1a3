/*
 * Tests FindGuard's hold on Ctrl+F against a real X server, with key strokes sent by xdotool.
 * OtherProgram plays a second X client on a connection of its own: it tries to grab the same key,
 * or takes the focus and notes which keys reach it. Since key strokes travel through the server
 * and arrive later, the tests send a plain "a" behind the combination and wait for that before
 * they judge. main() starts a private Xvfb display and must set the environment before the
 * QApplication is made.
 */
#include "game/findguard.h"
#include "tests/game/xvfbdisplay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Keysyms of Latin letters equal their character codes; these are the small letters f and a, which
// stand in the unshifted column of the keyboard mapping.
constexpr xcb_keysym_t KeysymF = 0x66;
constexpr xcb_keysym_t KeysymA = 0x61;

// Waits until xdotool has ended, without running this program's event loop, so the callers have to
// poll for the effect afterwards. False also covers an xdotool that could not be started.
bool pressKeys(const QStringList &keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys)
           == 0;
}

// Another program on the same display: it can try to take Ctrl+F itself, and
// it can hold the keyboard focus in a window of its own.
class OtherProgram
{
public:
    // Connects to the display named in DISPLAY, so main() must have set that before. The root
    // window is read through the connection, which is why m_connection is declared ahead of
    // m_root.
    OtherProgram()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {}
    ~OtherProgram() { xcb_disconnect(m_connection); }

    // Looks a keysym up in the server's table, which holds keysyms_per_keycode entries for each
    // keycode from min_keycode on. Only the first entry of a row, the unshifted one, is compared.
    // The result is 0 when no key carries the keysym.
    xcb_keycode_t keycode(xcb_keysym_t keysym) const
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        auto *mapping = xcb_get_keyboard_mapping_reply(
            m_connection,
            xcb_get_keyboard_mapping(m_connection, setup->min_keycode,
                                     setup->max_keycode - setup->min_keycode + 1),
            nullptr);
        xcb_keycode_t found = 0;
        const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int i = 0; !found && i <= setup->max_keycode - setup->min_keycode; ++i)
            if (keysyms[i * mapping->keysyms_per_keycode] == keysym)
                found = setup->min_keycode + i;
        // The keysyms point into this reply, so it may be freed only after the search.
        std::free(mapping);
        return found;
    }

    // Asks for Ctrl+F with exactly these modifiers and waits for the server's verdict. X refuses a
    // combination that another client has already grabbed, and that error turns into false.
    bool grab(quint16 modifiers)
    {
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, keycode(KeysymF),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }

    void ungrab(quint16 modifiers)
    {
        xcb_ungrab_key(m_connection, keycode(KeysymF), m_root, modifiers);
        // xcb only queues the request; without the flush the key could stay grabbed.
        xcb_flush(m_connection);
    }

    void takeFocus()
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const quint32 events = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 200, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        // The window must be mapped first, because X refuses the focus to a window that is not
        // viewable.
        xcb_map_window(m_connection, window);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        // The answer itself is not needed. Waiting for it makes sure that the server has dealt
        // with the requests above before any key is pressed.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // The keys pressed in this program's window so far.
    QList<xcb_keycode_t> keysPressed()
    {
        // Empties the queue without waiting. The presses are collected in a member because the
        // tests call this again and again, and an event is handed out just once.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            // The top bit only marks events sent by another client, so it is masked off before the
            // type is compared.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                m_pressed << reinterpret_cast<xcb_key_press_event_t *>(event)->detail;
            std::free(event);
        }
        return m_pressed;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    QList<xcb_keycode_t> m_pressed;
};

// Records the key presses that reach a widget.
class KeyRecorder : public QObject
{
public:
    explicit KeyRecorder(QWidget *widget) { widget->installEventFilter(this); }
    QList<QKeyCombination> pressed;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            pressed << static_cast<QKeyEvent *>(event)->keyCombination();
        // False lets the event go on to the widget, so recording changes nothing for it.
        return false;
    }
};

} // namespace

class TestFindGuardX11 : public QObject
{
    Q_OBJECT

private slots:
    void heldSystemWide_data();
    void heldSystemWide();
    void answeredWhereverTheFocusIs_data();
    void answeredWhereverTheFocusIs();
    void otherCombinationsPassBy();
    void heldInTheWindowWhenAnotherProgramHoldsTheKey();
};

void TestFindGuardX11::heldSystemWide_data()
{
    QTest::addColumn<quint16>("modifiers");
    QTest::newRow("Ctrl") << quint16(XCB_MOD_MASK_CONTROL);
    QTest::newRow("Ctrl with Caps Lock") << quint16(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK);
    QTest::newRow("Ctrl with Num Lock") << quint16(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2);
}

// X matches the modifiers of a grab exactly, so a hold on plain Ctrl+F would not cover the same
// keys with a lock key on. Each row therefore has its own combination refused during the hold and
// granted after the release.
void TestFindGuardX11::heldSystemWide()
{
    QFETCH(quint16, modifiers);
    QWidget window;
    FindGuard guard(&window, [] {});
    guard.hold();
    QVERIFY(guard.isSystemWide());

    OtherProgram other;
    QVERIFY(!other.grab(modifiers));
    guard.release();
    QVERIFY(other.grab(modifiers));
    other.ungrab(modifiers);
}

void TestFindGuardX11::answeredWhereverTheFocusIs_data()
{
    QTest::addColumn<bool>("inOtherProgram");
    QTest::addColumn<QString>("lockKey");
    QTest::newRow("chat input of the game window") << false << QString();
    QTest::newRow("window of another program") << true << QString();
    QTest::newRow("Caps Lock on") << false << "Caps_Lock";
    QTest::newRow("Num Lock on") << true << "Num_Lock";
}

void TestFindGuardX11::answeredWhereverTheFocusIs()
{
    QFETCH(bool, inOtherProgram);
    QFETCH(QString, lockKey);
    QWidget window;
    auto *chat = new QLineEdit(&window);
    int answers = 0;
    // The callback keeps a reference to the counter, which is declared earlier and so outlives the
    // guard.
    FindGuard guard(&window, [&answers] { ++answers; });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    chat->setFocus();
    guard.hold();
    QVERIFY(guard.isSystemWide());
    OtherProgram other;
    if (inOtherProgram)
        other.takeFocus();
    if (!lockKey.isEmpty())
        QVERIFY(pressKeys({lockKey}));
    // Lock keys are the display's state: off again for the next case, come what may.
    const auto unlock = qScopeGuard([&lockKey] {
        if (!lockKey.isEmpty())
            pressKeys({lockKey});
    });

    // Ctrl+F, then a plain key to show when the keys have been through.
    QVERIFY(pressKeys({QStringLiteral("ctrl+f"), QStringLiteral("a")}));
    if (inOtherProgram) {
        // Once "a" has arrived, the earlier Ctrl+F would have arrived too, had the guard let it
        // through.
        QTRY_VERIFY(other.keysPressed().contains(other.keycode(KeysymA)));
        QVERIFY(!other.keysPressed().contains(other.keycode(KeysymF)));
    } else {
        QTRY_VERIFY(!chat->text().isEmpty());
        // With Caps Lock on the input receives "A", so the case is levelled. An "f" in the text
        // would fail here.
        QCOMPARE(chat->text().toLower(), QStringLiteral("a"));
    }
    QTRY_COMPARE(answers, 1);
}

// The guard must not swallow more than its own combination: Ctrl+Shift+F has to reach the chat
// input and bring no answer.
void TestFindGuardX11::otherCombinationsPassBy()
{
    QWidget window;
    auto *chat = new QLineEdit(&window);
    KeyRecorder keys(chat);
    int answers = 0;
    FindGuard guard(&window, [&answers] { ++answers; });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    chat->setFocus();
    guard.hold();
    QVERIFY(pressKeys({QStringLiteral("ctrl+shift+f"), QStringLiteral("a")}));
    QTRY_COMPARE(chat->text(), QStringLiteral("a"));
    QVERIFY(keys.pressed.contains(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    QCoreApplication::processEvents();
    QCOMPARE(answers, 0);
}

// The key is someone else's: the guard still answers inside the game window.
void TestFindGuardX11::heldInTheWindowWhenAnotherProgramHoldsTheKey()
{
    OtherProgram other;
    // Losing this one combination is enough: the lock-key variants are still free, yet the guard
    // may not call itself system-wide.
    QVERIFY(other.grab(XCB_MOD_MASK_CONTROL));
    QWidget window;
    FindGuard guard(&window, [] {});
    guard.hold();
    QVERIFY(guard.isHeld());
    QVERIFY(!guard.isSystemWide());
    guard.release();
    other.ungrab(XCB_MOD_MASK_CONTROL);
}

int main(int argc, char *argv[])
{
    // Declared before the application, so the display is still running while the application shuts
    // down and closes its connection.
    XvfbDisplay display;
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "Could not start Xvfb\n");
        return 1;
    }
    // Qt chooses its platform plugin and opens the display when the QApplication is constructed,
    // so these variables have no effect if set later.
    qputenv("DISPLAY", display.name());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The key grab needs no OpenGL. Mesa's software renderer, which GLX would
    // load, keeps memory that the leak checker cannot name once it is
    // unloaded before the end, and fails the sanitized build.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    TestFindGuardX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_findguard_x11.moc"
