#pragma once

#include "ircserverprocess.h"

// ngIRCd, set up for tests: no flood penalty, no DNS, ident or PAM look-ups,
// any number of connections from loopback, nicknames of up to 30 letters.
class NgircdServer : public IrcServerProcess {
protected:
    QString program() const override;
    QStringList prepare(const QString &dir, quint16 port) override;
};
