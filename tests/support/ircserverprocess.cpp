/*
 * Runs an IRC server as a child process and finds out when it is ready. start() picks the ports
 * once, then launch() lets the subclass write its configuration for them, starts the program and
 * probes until it accepts connections. restart() goes through stop() and launch() alone, so the
 * ports stay the same.
 */
#include "tests/support/ircserverprocess.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>

namespace {

constexpr int StartTimeoutMs = 10000;
constexpr int ProbeIntervalMs = 20;

// Two ports that differ: the first is held while the second is found.
bool freeLoopbackPorts(quint16 &first, quint16 &second)
{
    // Port 0 lets the system choose. Both listeners close on return, which frees the ports for the
    // server.
    QTcpServer one, two;
    if (!one.listen(QHostAddress::LocalHost, 0) || !two.listen(QHostAddress::LocalHost, 0))
        return false;
    first = one.serverPort();
    second = two.serverPort();
    return true;
}

bool accepts(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = probe.waitForConnected(ProbeIntervalMs);
    probe.abort();
    return connected;
}

} // namespace

// stop() calls no virtual method, so it works here, where the subclass is already gone.
IrcServerProcess::~IrcServerProcess()
{
    stop();
}

void IrcServerProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        resume();
        m_process.kill();
        // Waits for the end, so that restart() can use the same QProcess and port again.
        m_process.waitForFinished();
    }
}

void IrcServerProcess::enableTls(const TestCertificates &certificates,
                                 TestCertificates::Server server)
{
    m_tls = {certificates.certificateFile(server), certificates.keyFile(server),
             certificates.dhFile()};
}

bool IrcServerProcess::start()
{
    if (!freeLoopbackPorts(m_port, m_tlsPort))
        return false;
    return launch();
}

bool IrcServerProcess::restart()
{
    stop();
    return launch();
}

void IrcServerProcess::pause()
{
    // Without a running process the id is 0, and kill() with 0 would signal the test's own process
    // group.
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
    // The port is 0 until start() has chosen one, so restart() fails before that.
    if (!m_dir.isValid() || m_port == 0)
        return false;
    // Without certificate files the second port is given up; 0 also tells the loop below not to
    // probe it.
    if (!hasTls())
        m_tlsPort = 0;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program(), prepare(m_dir.path(), m_port));
    if (!m_process.waitForStarted())
        return false;

    // Ready once it accepts a connection; a server gives no other sign that
    // every one of them shares.
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (accepts(m_port) && (m_tlsPort == 0 || accepts(m_tlsPort)))
            return true;
        // Serves as the pause between probes and notices a server that exits, which ends the loop
        // before the deadline.
        m_process.waitForFinished(ProbeIntervalMs);
    }
    return false;
}

QString IrcServerProcess::output()
{
    // Reading empties the buffer: a second call gives only what came since. Standard error is
    // included, as the channels are merged.
    return QString::fromLocal8Bit(m_process.readAll());
}
