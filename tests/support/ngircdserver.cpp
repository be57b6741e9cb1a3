/*
 * Writes an ngIRCd configuration and gives the command line that uses it. prepare() runs at every
 * launch, so a restart writes the file anew from the values of that moment, the peer's port among
 * them. Linked servers point at each other, and whether the peer already has a port decides which
 * one makes the connection.
 */
#include "tests/support/ngircdserver.h"

#include <QFile>

NgircdServer::NgircdServer(const QString &name)
    : m_name(name)
{}

// Neither server owns the other, yet prepare() reads the peer's name and port, so both must exist
// whenever one of them is launched.
void NgircdServer::linkWith(NgircdServer &peer)
{
    m_peer = &peer;
    peer.m_peer = this;
}

QString NgircdServer::program() const
{
    return QStringLiteral("ngircd");
}

QStringList NgircdServer::prepare(const QString &dir, quint16 port)
{
    // No pid file: started as root the server runs as nobody, who could not
    // write one here.
    const QString path = dir + QStringLiteral("/ngircd.conf");
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly))
        return {};
    // arg() fills the lowest number left, not the first place in the text: the port goes to %1
    // although %2 stands above it, then the name to %2 and the nickname length to %3.
    config.write(QStringLiteral("[Global]\n"
                                "Name = %2\n"
                                "ConnectRetry = 5\n"
                                "Info = Quorvane test server\n"
                                "Listen = 127.0.0.1\n"
                                "Ports = %1\n"
                                "MotdPhrase = Welcome to the test server\n"
                                "[Limits]\n"
                                "MaxPenaltyTime = 0\n"
                                "MaxConnectionsIP = 0\n"
                                "MaxNickLength = %3\n"
                                "[Options]\n"
                                "DNS = no\n"
                                "Ident = no\n"
                                "PAM = no\n")
                     .arg(port)
                     .arg(m_name)
                     .arg(m_maxNickLength)
                     .toUtf8());
    // TLS gets a port of its own; the plain one above stays open beside it.
    if (hasTls()) {
        config.write(QStringLiteral("[SSL]\n"
                                    "CertFile = %1\n"
                                    "KeyFile = %2\n"
                                    "DHFile = %3\n"
                                    "Ports = %4\n")
                         .arg(tlsFiles().certificate, tlsFiles().key, tlsFiles().dhParameters)
                         .arg(tlsPort())
                         .toUtf8());
    }
    if (m_peer) {
        // The same password both ways: these servers are the test's own.
        config.write(QStringLiteral("[Server]\n"
                                    "Name = %1\n"
                                    "Host = 127.0.0.1\n"
                                    "MyPassword = quorvane-link\n"
                                    "PeerPassword = quorvane-link\n")
                         .arg(m_peer->name())
                         .toUtf8());
        // With A started first, B's port is still 0, so A is passive and waits. B then finds A's
        // port, say 41000, writes "Port = 41000" and connects. If A is restarted later, B has a
        // port by then, so A's new configuration names it too.
        if (m_peer->port() != 0)
            config.write(QStringLiteral("Port = %1\n").arg(m_peer->port()).toUtf8());
        else
            config.write("Passive = yes\n");
        config.write(QStringLiteral("[Operator]\n"
                                    "Name = %1\n"
                                    "Password = %2\n")
                         .arg(QLatin1String(OperatorName), QLatin1String(OperatorPassword))
                         .toUtf8());
    }
    // "-n" keeps the server in the foreground, so that the QProcess holds the server itself and
    // stop() and pause() reach it.
    return {QStringLiteral("-n"), QStringLiteral("-f"), path};
}
