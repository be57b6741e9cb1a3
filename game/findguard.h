#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;
class X11HotKey;

// Holds Ctrl+F for the game window, ahead of every other use of the keys.
// Under X11 it is a system-wide hot key, a key grab on the root window that
// takes Ctrl+F from every program; where the desktop offers none (Wayland,
// the offscreen platform), or another program already holds the key, Ctrl+F
// is taken wherever the focus is inside the window, ahead of the window's own
// shortcuts and of the web view.
class FindGuard : public QObject
{
    Q_OBJECT

public:
    // The answer runs from the event loop, after the key press is done with,
    // once per Ctrl+F.
    FindGuard(QWidget *window, std::function<void()> answer);
    ~FindGuard() override;

    void hold();
    void release();
    bool isHeld() const;
    bool isSystemWide() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answerLater();

    QPointer<QWidget> m_window;
    std::function<void()> m_answer;
    std::unique_ptr<X11HotKey> m_hotKey;
    bool m_inWindow = false;
};
