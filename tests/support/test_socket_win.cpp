// Plain UDP sockets for test fixtures on Winsock 2: started once for the test program;
// the receive limit is a DWORD of milliseconds there, and buffers pass as char pointers.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "net/net_sockaddr.h"
#include "support/test_socket.h"

// Does the socket work through Winsock, whose handles are a type of their own: they are narrowed
// to int on creation and widened back at each call. Winsock has to be started before its other
// calls work, and here only TestUdpSocket does that, so a test creates its socket first. Addresses
// pass through the same conversion helpers as the network layer's.
static_assert(AF_INET == 2, "TestAddress writes the IPv4 family as 2");

int TestUdpSocket() {
    // A static local is initialised once, even with several threads, and keeps the outcome: after
    // a failed start each later call returns -1 without trying again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return -1;
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // INVALID_SOCKET is the all-ones value of an unsigned type, so it is turned into the -1 that
    // callers test for.
    return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}

void TestCloseSocket(int socket) {
    if (socket >= 0) ::closesocket(static_cast<SOCKET>(socket));
}

void TestNonBlocking(int socket) {
    u_long on = 1;
    ::ioctlsocket(static_cast<SOCKET>(socket), FIONBIO, &on);
}

void TestReceiveTimeout(int socket, int milliseconds) {
    // The count goes in unconverted, 1500 as 1500; 0 means no limit.
    const DWORD limit = static_cast<DWORD>(milliseconds);
    ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
                 sizeof limit);
}

bool TestWaitReadable(int socket, int milliseconds) {
    WSAPOLLFD p{static_cast<SOCKET>(socket), POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, milliseconds) > 0;
}

bool TestBind(int socket, const NetAddress& at) {
    const sockaddr_in a = NetToSockaddrIn<sockaddr_in>(at);
    return ::bind(static_cast<SOCKET>(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

uint16_t TestLocalPort(int socket) {
    sockaddr_in a{};
    int length = sizeof a;
    if (::getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

int TestSendTo(int socket, const void* data, int size, const NetAddress& to) {
    const sockaddr_in a = NetToSockaddrIn<sockaddr_in>(to);
    return ::sendto(static_cast<SOCKET>(socket), static_cast<const char*>(data), size, 0,
                    reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

int TestReceiveFrom(int socket, void* buffer, int capacity, NetAddress* from) {
    sockaddr_in a{};
    int length = sizeof a;
    const int n = ::recvfrom(static_cast<SOCKET>(socket), static_cast<char*>(buffer), capacity, 0,
                             reinterpret_cast<sockaddr*>(&a), &length);
    // A size of 0 is an empty datagram and counts as received.
    if (n == SOCKET_ERROR) return -1;
    if (from) *from = NetFromSockaddrIn(a);
    return n;
}

bool TestResolves(const char* name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0) return false;
    freeaddrinfo(found);
    return true;
}
