#pragma once

#include "tests/support/ircserverprocess.h"

// InspIRCd, set up for tests: in the foreground, no pid file, no fake lag,
// any number of connections from loopback. It completes a registration on
// its next one-second tick.
class InspircdServer : public IrcServerProcess
{
protected:
    QString program() const override;
    QStringList prepare(const QString &dir, quint16 port) override;

private:
    QString tlsConfig() const;
};
