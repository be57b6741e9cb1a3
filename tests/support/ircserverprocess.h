#pragma once

#include "tests/support/testcertificates.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real IRC server for one test: started on a free loopback port with a
// configuration written into a directory of its own, killed when the object
// goes. start() returns once the server accepts connections.
class IrcServerProcess
{
public:
    virtual ~IrcServerProcess();

    // Listens with TLS as well, on tlsPort(), presenting the given server
    // certificate. Before start().
    void enableTls(const TestCertificates &certificates, TestCertificates::Server server);
    bool start();
    // Kills the server, as a crash or a pulled cable would end it: no
    // farewell to its clients.
    void stop();
    // Starts the server again after stop(), on the same port.
    bool restart();
    // Freezes the server and lets it go on again: its connections stay open
    // but nothing comes through them, as when the network in between fails.
    void pause();
    void resume();
    QString host() const { return QStringLiteral("127.0.0.1"); }
    // Plain text; every server listens there, also one with TLS.
    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    // The server's output so far, for a failure message.
    QString output();

protected:
    struct TlsFiles
    {
        QString certificate;
        QString key;
        QString dhParameters;
    };

    bool hasTls() const { return !m_tls.certificate.isEmpty(); }
    const TlsFiles &tlsFiles() const { return m_tls; }
    virtual QString program() const = 0;
    // Writes the configuration into dir and gives the command line.
    virtual QStringList prepare(const QString &dir, quint16 port) = 0;

private:
    bool launch();

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    TlsFiles m_tls;
};
