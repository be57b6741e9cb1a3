#include "game/x11hotkey.h"

#include <QGuiApplication>

#if defined(QUORVANE_HAVE_XCB) && QT_CONFIG(xcb)
#define QUORVANE_X11_HOT_KEY
#include <xcb/xcb.h>

#include <cstdlib>
#endif

#ifdef QUORVANE_X11_HOT_KEY

namespace {

constexpr xcb_keysym_t KeysymLowerF = 0x66;
constexpr xcb_keysym_t KeysymUpperF = 0x46;
constexpr xcb_keysym_t KeysymNumLock = 0xff7f;
// The eight core modifiers; the bits above them are mouse buttons.
constexpr quint16 ModifierBits = 0xff;

} // namespace

std::unique_ptr<X11HotKey> X11HotKey::grabCtrlF(std::function<void()> pressed)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<X11HotKey> hotKey(new X11HotKey(x11->connection(), std::move(pressed)));
    if (!hotKey->grab())
        return nullptr;
    QCoreApplication::instance()->installNativeEventFilter(hotKey.get());
    return hotKey;
}

X11HotKey::X11HotKey(xcb_connection_t *connection, std::function<void()> pressed)
    : m_connection(connection)
    , m_pressed(std::move(pressed))
{}

// The filter goes first, so that no event reaches a hot key that is being taken down. After a
// failed grab() this is harmless: the filter was not installed and m_roots is already empty.
X11HotKey::~X11HotKey()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
    ungrab();
}

bool X11HotKey::grab()
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    // Both requests are sent before either reply is awaited, which saves a round trip. The range
    // includes both ends: keycodes 8 to 255 make 248 keys.
    const auto keyboardCookie = xcb_get_keyboard_mapping(
        m_connection, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1);
    const auto modifierCookie = xcb_get_modifier_mapping(m_connection);

    // The keys that give the letter F, and the keys of Num Lock, whose
    // modifier differs from one keyboard set-up to another.
    QList<xcb_keycode_t> numLockKeys;
    if (xcb_get_keyboard_mapping_reply_t *keyboard =
            xcb_get_keyboard_mapping_reply(m_connection, keyboardCookie, nullptr)) {
        const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(keyboard);
        const int perKey = keyboard->keysyms_per_keycode;
        const int count = perKey ? xcb_get_keyboard_mapping_keysyms_length(keyboard) / perKey : 0;
        for (int i = 0; i < count; ++i) {
            const xcb_keycode_t keycode = setup->min_keycode + i;
            for (int level = 0; level < perKey; ++level) {
                // The table holds perKey keysyms for each keycode in turn: with 7 per key, level 1
                // of the key at i = 33 is entry 232.
                const xcb_keysym_t keysym = keysyms[i * perKey + level];
                // Levels 0 and 1 are the key plain and with Shift; F on a higher level does not
                // count. Num Lock is accepted on any level.
                if (level < 2 && (keysym == KeysymLowerF || keysym == KeysymUpperF)
                    && !m_keycodes.contains(keycode))
                    m_keycodes.append(keycode);
                if (keysym == KeysymNumLock)
                    numLockKeys.append(keycode);
            }
        }
        std::free(keyboard);
    }
    quint16 numLock = 0;
    if (xcb_get_modifier_mapping_reply_t *modifiers =
            xcb_get_modifier_mapping_reply(m_connection, modifierCookie, nullptr)) {
        const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(modifiers);
        const int perModifier = modifiers->keycodes_per_modifier;
        // The mapping has one row for each of the eight modifiers, and the row number is the bit:
        // Num Lock in row 4 gives 1 << 4 = 0x10. Without such a key numLock stays 0.
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int k = 0; k < perModifier; ++k)
                if (numLockKeys.contains(keycodes[modifier * perModifier + k]))
                    numLock = quint16(1u << modifier);
        std::free(modifiers);
    }
    m_ignoredModifiers = XCB_MOD_MASK_LOCK | numLock;
    // A grab matches its modifiers exactly, so each state of the locks needs its own. With Num
    // Lock at 0x10 the sets are 0x04, 0x06, 0x14 and 0x16.
    m_modifierSets = {XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK};
    if (numLock)
        m_modifierSets += {quint16(XCB_MOD_MASK_CONTROL | numLock),
                           quint16(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK | numLock)};
    for (auto roots = xcb_setup_roots_iterator(setup); roots.rem; xcb_screen_next(&roots))
        m_roots.append(roots.data->root);

    // Key events go to the root window, never to a window of ours, so that
    // the window's own handling of keys does not see them.
    QList<xcb_void_cookie_t> cookies;
    for (const quint32 root : std::as_const(m_roots))
        for (const quint8 keycode : std::as_const(m_keycodes))
            for (const quint16 modifierSet : std::as_const(m_modifierSets))
                cookies.append(xcb_grab_key_checked(m_connection, 0, root, modifierSet, keycode,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // Without a key for F there are no requests and so no errors; that must still count as
    // failure.
    bool grabbed = !m_keycodes.isEmpty();
    // Goes on after a refusal, so that each reply is collected and each error freed.
    for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            grabbed = false;
            std::free(error);
        }
    }
    // All or nothing: a partial grab would work only in some states of the locks.
    if (!grabbed)
        ungrab();
    return grabbed;
}

void X11HotKey::ungrab()
{
    for (const quint32 root : std::as_const(m_roots))
        for (const quint8 keycode : std::as_const(m_keycodes))
            for (const quint16 modifierSet : std::as_const(m_modifierSets))
                xcb_ungrab_key(m_connection, keycode, root, modifierSet);
    // Makes a second call, as from the destructor after a failed grab(), release nothing more.
    m_roots.clear();
    // xcb buffers requests; without a flush the keys could stay taken until something else is
    // sent.
    xcb_flush(m_connection);
}

bool X11HotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit is a flag and not part of the event's type.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    // Ctrl with Num Lock gives state 0x14, which is 0x04 once the ignored 0x10 is taken out, and
    // matches. With Shift as well it is 0x05 and does not.
    if (!m_roots.contains(key->event) || !m_keycodes.contains(key->detail)
        || (key->state & ModifierBits & ~m_ignoredModifiers) != XCB_MOD_MASK_CONTROL)
        return false;
    if (type == XCB_KEY_PRESS)
        m_pressed();
    // The release is swallowed too, though only the press calls back.
    return true;
}

#else

std::unique_ptr<X11HotKey> X11HotKey::grabCtrlF(std::function<void()>)
{
    return nullptr;
}

X11HotKey::~X11HotKey() = default;

bool X11HotKey::nativeEventFilter(const QByteArray &, void *, qintptr *)
{
    return false;
}

#endif
