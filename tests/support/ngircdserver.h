#pragma once

#include "tests/support/ircserverprocess.h"

// ngIRCd, set up for tests: no flood penalty, no DNS, ident or PAM look-ups,
// any number of connections from loopback, nicknames of up to 30 letters
// unless the test sets another limit.
class NgircdServer : public IrcServerProcess
{
public:
    explicit NgircdServer(const QString &name = QStringLiteral("irc.test"));

    // Links this server with another of the test's, as the servers of a
    // public network are linked: the one started second connects to the one
    // started first, which waits for it. Call before starting either.
    void linkWith(NgircdServer &peer);
    // Linked servers know an IRC operator, who may cut a link (SQUIT) and
    // make it again (CONNECT).
    static constexpr const char *OperatorName = "splitter";
    static constexpr const char *OperatorPassword = "quorvane-oper";
    const QString &name() const { return m_name; }
    // The longest nickname that the server takes; call before starting it.
    void setMaxNickLength(int length) { m_maxNickLength = length; }

protected:
    QString program() const override;
    QStringList prepare(const QString &dir, quint16 port) override;

private:
    QString m_name;
    const NgircdServer *m_peer = nullptr;
    int m_maxNickLength = 30;
};
