/*
 * Starts Xvfb in a child process and reads the display number it picks from a pipe; the destructor
 * ends and reaps that process.
 */
#include "tests/game/xvfbdisplay.h"

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

XvfbDisplay::XvfbDisplay()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-nolisten", "tcp", "-screen", "0",
               "1024x768x24", static_cast<char *>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, a child that exits early gives read an end of file
    // instead of a wait for the timeout.
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    QByteArray number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (m_pid > 0 && poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (c == '\n' && !number.isEmpty())
        m_name = ':' + number;
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}
