#include "tests/support/nosuchnameserver.h"

#include <QRandomGenerator>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint16 DnsPort = 53;
constexpr int HeaderSize = 12;
constexpr int PollMs = 100;
// The loopback addresses 127.53.0.1 to 127.53.255.254 are tried from a
// random one on, so that servers of tests that run side by side each find
// one of their own.
constexpr quint32 FirstAddress = (127u << 24) | (53u << 16);
constexpr int Candidates = 256 * 254;
constexpr int Tries = 64;

quint32 candidate(int index)
{
    index %= Candidates;
    return FirstAddress | quint32(index / 254) << 8 | quint32(index % 254 + 1);
}

} // namespace

NoSuchNameServer::NoSuchNameServer()
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    const int start = int(QRandomGenerator::global()->bounded(Candidates));
    for (int i = 0; i < Tries; ++i) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(DnsPort);
        address.sin_addr.s_addr = htonl(candidate(start + i));
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            char text[INET_ADDRSTRLEN];
            ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
            m_address = QString::fromLatin1(text);
            break;
        }
    }
    if (m_address.isEmpty()) {
        ::close(m_socket);
        m_socket = -1;
        return;
    }
    m_thread = std::thread(&NoSuchNameServer::serve, this);
}

NoSuchNameServer::~NoSuchNameServer()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

void NoSuchNameServer::serve()
{
    while (!m_stopping) {
        pollfd ready{m_socket, POLLIN, 0};
        if (::poll(&ready, 1, PollMs) <= 0)
            continue;
        unsigned char message[512];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(m_socket, message, sizeof message, 0,
                                        reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (size < HeaderSize || (message[2] & 0x80))
            continue;
        // The question goes back as it came, marked as an answer (with the
        // asker's opcode and recursion wish kept) that says "no such name"
        // and carries no records.
        message[2] = 0x80 | (message[2] & 0x79);
        message[3] = 0x80 | 3;
        std::fill(message + 6, message + HeaderSize, 0);
        ::sendto(m_socket, message, size_t(size), 0, reinterpret_cast<sockaddr *>(&from), fromSize);
    }
}
