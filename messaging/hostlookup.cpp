/*
 * Resolves a name with the blocking getaddrinfo on a detached thread and returns the addresses to
 * the object as a queued call. Each look-up has its own Pending, held by both the object and the
 * thread. Abandoning clears the receiver in it, so a late result finds nobody; a new look-up and
 * the destructor both abandon first.
 */
#include "messaging/hostlookup.h"

#include "messaging/irclog.h"

#include <QUrl>

#include <mutex>
#include <system_error>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

// What a look-up thread shares with the lookup that started it; the thread
// may outlive it.
struct HostLookup::Pending
{
    std::mutex mutex;
    HostLookup *receiver;
};

namespace {

QList<QHostAddress> resolve(const QByteArray &name)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    // With one socket type, getaddrinfo doesn't repeat each address for every type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *result = nullptr;
    QList<QHostAddress> addresses;
    if (getaddrinfo(name.constData(), nullptr, &hints, &result) != 0)
        return addresses;
    for (const addrinfo *info = result; info; info = info->ai_next) {
        const QHostAddress address(info->ai_addr);
        if (!address.isNull() && !addresses.contains(address))
            addresses.append(address);
    }
    freeaddrinfo(result);
    return addresses;
}

} // namespace

HostLookup::HostLookup(QObject *parent)
    : QObject(parent)
{}

HostLookup::~HostLookup()
{
    abandon();
}

void HostLookup::lookUp(const QString &hostName)
{
    abandon();
    auto pending = std::make_shared<Pending>();
    pending->receiver = this;
    m_pending = pending;

    const auto deliver = [pending](const QList<QHostAddress> &addresses) {
        // Held until the call is posted: the destructor waits for this mutex in abandon, so the
        // receiver cannot vanish between the check and the post.
        const std::lock_guard lock(pending->mutex);
        if (!pending->receiver)
            return;
        // Posted to the receiver, so it goes with it; a look-up started
        // since has made this one stale by then.
        QMetaObject::invokeMethod(
            pending->receiver,
            [receiver = pending->receiver, pending, addresses] {
                if (receiver->m_pending == pending)
                    emit receiver->found(addresses);
            },
            Qt::QueuedConnection);
    };
    const QByteArray name = QUrl::toAce(hostName);
    try {
        std::thread([deliver, name] { deliver(resolve(name)); }).detach();
    } catch (const std::system_error &e) {
        qCWarning(lcIrc) << "Cannot start a name look-up:" << e.what();
        // A failed start is reported like an unknown name, still through the event loop.
        deliver({});
    }
}

void HostLookup::abandon()
{
    // Moving leaves m_pending null, so a result already posted no longer matches it.
    const std::shared_ptr<Pending> pending = std::move(m_pending);
    if (!pending)
        return;
    const std::lock_guard lock(pending->mutex);
    pending->receiver = nullptr;
}
