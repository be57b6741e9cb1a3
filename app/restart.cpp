#include "app/restart.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <QProcess>
#endif

#ifdef Q_OS_UNIX
namespace {

// Between fork and exec only async-signal-safe calls may run: the program has
// other threads, whose locks may be held at the moment of the fork.
void closeInheritedDescriptorsOnExec()
{
#ifdef CLOSE_RANGE_CLOEXEC
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    const long last = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < last && fd < 65536; ++fd)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
}

} // namespace

// Started from a grandchild in a session of its own, so that it outlives this
// process. The web engine's helper processes end only when every copy of
// their sockets is closed: a fresh copy of the game that inherited them would
// keep the old copy's helpers alive for as long as it runs, so nothing but
// the standard streams is handed on. (QProcess::startDetached hands on every
// descriptor that is not marked close-on-exec.)
bool startDetachedProcess(const QString &program)
{
    const QByteArray path = QFile::encodeName(program);
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (fork() == 0) {
            setsid();
            closeInheritedDescriptorsOnExec();
            execv(argv[0], argv);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}
#else
bool startDetachedProcess(const QString &program)
{
    return QProcess::startDetached(program, QStringList());
}
#endif

void RestartApplication(const ProcessStarter &start)
{
    start(QCoreApplication::applicationFilePath());
    QCoreApplication::exit(0);
}
