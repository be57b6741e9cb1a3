#pragma once

#include "tests/support/ircserverprocess.h"

// InspIRCd, set up for tests: in the foreground, no pid file, no fake lag,
// no look-up of a client's host name, any number of connections from
// loopback. It completes a registration on its next one-second tick.
class InspircdServer : public IrcServerProcess
{
public:
    // With the flood limits of InspIRCd's example configuration, as public
    // networks run it: a burst of about ten lines is handled at once, the
    // rest held back and handled one a second ("fake lag"); more than 10 kB
    // held back closes the client. Call before starting it.
    void setFakeLag(bool on) { m_fakeLag = on; }

protected:
    QString program() const override;
    QStringList prepare(const QString &dir, quint16 port) override;

private:
    QString tlsConfig() const;
    QString floodConfig() const;

    bool m_fakeLag = false;
};
