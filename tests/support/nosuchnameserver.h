#pragma once

#include <QString>

#include <atomic>
#include <thread>

// A name server for a test's IRC server that looks up every client with a
// resolver of its own: it listens on a loopback address of its own and
// answers every question at once with "no such name", on a thread of its
// own so that an answer never waits for the test's event loop. No look-up
// leaves the machine and none holds up a registration. Port 53 needs root.
class NoSuchNameServer
{
public:
    NoSuchNameServer();
    ~NoSuchNameServer();
    NoSuchNameServer(const NoSuchNameServer &) = delete;
    NoSuchNameServer &operator=(const NoSuchNameServer &) = delete;

    // Where it answers, for a "nameserver" line; empty if it found no
    // address to listen on.
    const QString &address() const { return m_address; }

private:
    void serve();

    int m_socket = -1;
    QString m_address;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};
