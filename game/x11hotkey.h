#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>

#include <functional>
#include <memory>

struct xcb_connection_t;

// Ctrl+F as a system-wide hot key under X11: a passive grab of the key on
// every root window, also with Caps Lock or Num Lock on, so the key reaches
// no window of any program while it is held.
class X11HotKey : public QAbstractNativeEventFilter
{
public:
    // Nothing when the application does not run on X11 or another client
    // already holds the key.
    static std::unique_ptr<X11HotKey> grabCtrlF(std::function<void()> pressed);
    ~X11HotKey() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11HotKey(xcb_connection_t *connection, std::function<void()> pressed);
    bool grab();
    void ungrab();

    xcb_connection_t *m_connection;
    std::function<void()> m_pressed;
    QList<quint32> m_roots;
    QList<quint8> m_keycodes;
    QList<quint16> m_modifierSets;
    quint16 m_ignoredModifiers = 0;
};
