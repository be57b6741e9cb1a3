#pragma once

#include <QByteArray>

#include <sys/types.h>

// A private X server for one test program, on a display number of its own
// choosing, so that tests running side by side never meet. Started before
// the application is made; stopped when this goes.
class XvfbDisplay
{
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // ":<number>", empty when the server did not start.
    QByteArray name() const { return m_name; }

private:
    pid_t m_pid = -1;
    QByteArray m_name;
};
