#include "game/findguard.h"

#include "game/x11hotkey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace {

bool isCtrlF(const QKeyEvent *key)
{
    return key->key() == Qt::Key_F
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

FindGuard::FindGuard(QWidget *window, std::function<void()> answer)
    : QObject(window)
    , m_window(window)
    , m_answer(std::move(answer))
{}

FindGuard::~FindGuard()
{
    release();
}

void FindGuard::hold()
{
    if (isHeld())
        return;
    m_hotKey = X11HotKey::grabCtrlF([this] { answerLater(); });
    if (!m_hotKey) {
        m_inWindow = true;
        qApp->installEventFilter(this);
    }
}

void FindGuard::release()
{
    m_hotKey.reset();
    if (m_inWindow) {
        qApp->removeEventFilter(this);
        m_inWindow = false;
    }
}

bool FindGuard::isHeld() const
{
    return m_hotKey || m_inWindow;
}

bool FindGuard::isSystemWide() const
{
    return m_hotKey != nullptr;
}

bool FindGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_window || widget->window() != m_window
        || !isCtrlF(static_cast<QKeyEvent *>(event)))
        return false;
    // Taking the shortcut override keeps the window's shortcuts from seeing
    // the key; the key press that follows is answered and goes no further.
    event->accept();
    if (event->type() == QEvent::KeyPress)
        answerLater();
    return true;
}

void FindGuard::answerLater()
{
    // The answer may open a modal box; it must not run nested inside the
    // delivery of a key event.
    QTimer::singleShot(0, this, [this] { m_answer(); });
}
