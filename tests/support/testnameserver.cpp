/*
 * Defines getaddrinfo() in the test program itself, where the dynamic linker finds it before the C
 * library's, and gives two names answers of its own. One blocks the calling thread, the other
 * yields two loopback addresses, and the rest goes to the next getaddrinfo() in line. The count of
 * held look-ups and the released flag are shared between the threads that look up and the test,
 * under one mutex.
 */
#include "tests/support/testnameserver.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <netdb.h>

namespace {

constexpr char HeldUp[] = "irc.held-up.test";
constexpr char TwoAddresses[] = "irc.two-addresses.test";
constexpr auto LongestHold = std::chrono::minutes(1);

std::mutex mutex;
std::condition_variable changed;
int begun = 0;
bool released = false;

using Lookup = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);

Lookup systemLookup()
{
    // RTLD_NEXT searches only what was loaded after this program; a plain look-up would find the
    // function below and call it without end.
    static const auto lookup = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return lookup;
}

int holdUp()
{
    std::unique_lock lock(mutex);
    ++begun;
    // Waiting gives up the mutex, so heldUpLookups() and release() can run meanwhile. After
    // release() the condition holds at once.
    changed.wait_for(lock, LongestHold, [] { return released; });
    return EAI_NONAME;
}

// The system's answers for the two addresses, chained: freeaddrinfo() frees
// a list one entry at a time.
int twoAddresses(const char *service, const struct addrinfo *hints, struct addrinfo **result)
{
    struct addrinfo *first = nullptr;
    int error = systemLookup()("127.0.0.2", service, hints, &first);
    if (error != 0)
        return error;
    struct addrinfo *second = nullptr;
    error = systemLookup()("127.0.0.1", service, hints, &second);
    if (error != 0) {
        freeaddrinfo(first);
        return error;
    }
    // The first answer can have several entries, such as one for each socket type, so the second
    // goes behind the last of them.
    struct addrinfo *last = first;
    while (last->ai_next)
        last = last->ai_next;
    last->ai_next = second;
    *result = first;
    return 0;
}

} // namespace

extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **result)
{
    if (node && std::strcmp(node, HeldUp) == 0)
        return holdUp();
    if (node && std::strcmp(node, TwoAddresses) == 0)
        return twoAddresses(service, hints, result);
    return systemLookup()(node, service, hints, result);
}

namespace TestNameServer {

QString heldUpHost()
{
    return QLatin1String(HeldUp);
}

int heldUpLookups()
{
    const std::lock_guard lock(mutex);
    return begun;
}

void release()
{
    const std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
}

QString twoAddressHost()
{
    return QLatin1String(TwoAddresses);
}

} // namespace TestNameServer
