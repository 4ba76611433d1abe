// Plain UDP sockets for test fixtures on BSD sockets.
#include "support/test_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/net_sockaddr.h"

// Backs the test socket functions with BSD sockets, where a descriptor is already the int that
// tests hold. The network layer's own helpers convert addresses on the way in and out, so callers
// handle only NetAddress. The caller owns what TestUdpSocket returns and closes it.
static_assert(AF_INET == 2, "TestAddress writes the IPv4 family as 2");

int TestUdpSocket() { return ::socket(AF_INET, SOCK_DGRAM, 0); }

void TestCloseSocket(int socket) {
    if (socket >= 0) ::close(socket);
}

// The current flags are read first because F_SETFL replaces the whole set.
void TestNonBlocking(int socket) { ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK); }

void TestReceiveTimeout(int socket, int milliseconds) {
    // 1500 ms becomes 1 s and 500000 microseconds; 0 ms means no limit to the system.
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

bool TestWaitReadable(int socket, int milliseconds) {
    pollfd p{socket, POLLIN, 0};
    return ::poll(&p, 1, milliseconds) > 0;
}

bool TestBind(int socket, const NetAddress& at) {
    const sockaddr_in a = NetToSockaddrIn<sockaddr_in>(at);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

uint16_t TestLocalPort(int socket) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

int TestSendTo(int socket, const void* data, int size, const NetAddress& to) {
    const sockaddr_in a = NetToSockaddrIn<sockaddr_in>(to);
    return static_cast<int>(::sendto(socket, data, static_cast<size_t>(size), 0,
                                     reinterpret_cast<const sockaddr*>(&a), sizeof a));
}

int TestReceiveFrom(int socket, void* buffer, int capacity, NetAddress* from) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    const ssize_t n = ::recvfrom(socket, buffer, static_cast<size_t>(capacity), 0,
                                 reinterpret_cast<sockaddr*>(&a), &length);
    // An empty datagram gives 0, which is a success; only a negative result is a failure.
    if (n < 0) return -1;
    if (from) *from = NetFromSockaddrIn(a);
    return static_cast<int>(n);
}

bool TestResolves(const char* name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // On failure no list was handed out, so only the success path frees one.
    if (getaddrinfo(name, nullptr, &hints, &found) != 0) return false;
    freeaddrinfo(found);
    return true;
}
