#include "ircserverprocess.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>

namespace {

constexpr int StartTimeoutMs = 10000;
constexpr int ProbeIntervalMs = 20;

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

IrcServerProcess::~IrcServerProcess()
{
    stop();
}

void IrcServerProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        resume();
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool IrcServerProcess::start()
{
    m_port = freeLoopbackPort();
    return launch();
}

bool IrcServerProcess::restart()
{
    stop();
    return launch();
}

void IrcServerProcess::pause()
{
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void IrcServerProcess::resume()
{
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

bool IrcServerProcess::launch()
{
    if (!m_dir.isValid() || m_port == 0)
        return false;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program(), prepare(m_dir.path(), m_port));
    if (!m_process.waitForStarted())
        return false;

    // Ready once it accepts a connection; a server gives no other sign that
    // every one of them shares.
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(ProbeIntervalMs)) {
            probe.abort();
            return true;
        }
        probe.abort();
        m_process.waitForFinished(ProbeIntervalMs);
    }
    return false;
}

QString IrcServerProcess::output()
{
    return QString::fromLocal8Bit(m_process.readAll());
}
