#pragma once

#include "tests/support/ircserverprocess.h"

#include <memory>

class NoSuchNameServer;

// ircd-hybrid with the limits of Debian's own configuration, which are those
// of the old large networks: a client whose unhandled input passes 2,560
// bytes is closed with "Excess Flood" (the server handles a burst of five
// lines at once, then two every two seconds), nicknames of up to 15
// letters, every user invisible. Only the limits that would turn away a
// test's many clients from one address are raised. Plain text only.
//
// Debian's package cannot be installed beside ngircd, so the server runs from
// the package as tools/packages.sh unpacks it (unpack_ircd_hybrid), found
// through QUORVANE_IRCD_HYBRID_DIR. It refuses to run as root, and loads its
// modules from a fixed path under /usr/lib: so it runs as user irc, in a
// mount namespace of its own where /usr/lib shows the unpacked modules and
// /etc/resolv.conf names a NoSuchNameServer, as its own resolver looks up
// every client. That needs root; the process that the base class pauses and
// kills is the server itself.
class HybridServer : public IrcServerProcess
{
public:
    HybridServer();
    ~HybridServer() override;

    // Why this machine cannot run it, or empty.
    static QString unavailable();
    // The server's own log, for a failure message.
    QString log() const;

protected:
    QString program() const override;
    QStringList prepare(const QString &dir, quint16 port) override;

private:
    std::unique_ptr<NoSuchNameServer> m_nameServer;
    QString m_logFile;
};
