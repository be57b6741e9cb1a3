#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <memory>

// Looks up the addresses of a host name on a thread of its own that nothing
// waits for. Qt's own look-ups run on a pool that the application waits for
// as it ends, so a name server that never answers would hold up quitting for
// as long as the system takes to give up on it.
class HostLookup : public QObject
{
    Q_OBJECT

public:
    explicit HostLookup(QObject *parent = nullptr);
    ~HostLookup() override;

    // Starts a look-up; one still under way is abandoned. The result comes
    // through the event loop, never inside this call.
    void lookUp(const QString &hostName);
    // Whatever the look-up under way finds goes nowhere.
    void abandon();

signals:
    // In the order the system gives them; none when the name is unknown.
    void found(const QList<QHostAddress> &addresses);

private:
    struct Pending;
    std::shared_ptr<Pending> m_pending;
};
