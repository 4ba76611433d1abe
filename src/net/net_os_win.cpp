// The network layer's socket calls on Winsock: WSAStartup and WSACleanup with the
// engine, ioctlsocket for non-blocking sockets, and WSAGetLastError, whose codes are the
// engine's error codes themselves.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "base/log.h"
#include "net/net_os.h"
#include "net/net_sockaddr.h"
#include "net/net_state.h"

namespace {

// The engine keeps socket handles in 32-bit fields; Winsock's handles are small
// kernel handle values that fit.
SOCKET ToSocket(int socket) { return static_cast<SOCKET>(static_cast<unsigned int>(socket)); }

}  // namespace

const char* NetLastErrorName() {
    net.last_error = WSAGetLastError();
    return NetErrorName(net.last_error);
}

bool NetOsStartup() {
    WSADATA data{};
    const int rc = WSAStartup(MAKEWORD(1, 1), &data);
    if (rc != 0) {
        net.last_error = rc;
        Log("ERROR: WSAStartup %s\n", NetErrorName(rc));
        return false;
    }
    if (data.wVersion != MAKEWORD(1, 1)) {
        Log("ERROR: wrong winsock version.\n");
        WSACleanup();
        return false;
    }
    return true;
}

void NetOsCleanup() { WSACleanup(); }

int NetOsOpenUdp(const char* operation) {
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        Log("WARNING: %s: socket %s\n", operation, NetLastErrorName());
        return -1;
    }
    u_long on = 1;
    if (::ioctlsocket(s, FIONBIO, &on) != 0) {
        Log("WARNING: %s: ioctlsocket FIONBIO %s\n", operation, NetLastErrorName());
        ::closesocket(s);
        return -1;
    }
    int32_t broadcast = 1;
    if (::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&broadcast), sizeof broadcast) != 0) {
        Log("WARNING: %s: setsockopt SO_BROADCAST: %s\n", operation, NetLastErrorName());
        ::closesocket(s);
        return -1;
    }
    // A socket handle is never inherited by the programs the engine starts.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<int>(s);
}

void NetOsClose(int socket) { ::closesocket(ToSocket(socket)); }

bool NetOsBind(int socket, uint16_t port, NetAddress& bound) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(ToSocket(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    int len = sizeof address;
    ::getsockname(ToSocket(socket), reinterpret_cast<sockaddr*>(&address), &len);
    bound = NetFromSockaddrIn(address);
    return true;
}

int NetOsSendTo(int socket, const uint8_t* data, int size, const NetAddress& to) {
    const sockaddr_in address = NetToSockaddrIn<sockaddr_in>(to);
    const int sent = ::sendto(ToSocket(socket), reinterpret_cast<const char*>(data), size, 0,
                              reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent == SOCKET_ERROR) {
        net.last_error = WSAGetLastError();
        return -1;
    }
    return sent;
}

int NetOsReceiveFrom(int socket, uint8_t* buffer, int capacity, NetAddress* from) {
    sockaddr_in source{};
    int len = sizeof source;
    const int n = ::recvfrom(ToSocket(socket), reinterpret_cast<char*>(buffer), capacity, 0,
                             reinterpret_cast<sockaddr*>(&source), &len);
    // WSAEMSGSIZE: a datagram longer than the buffer arrives cut, like recvfrom does on
    // POSIX. WSAECONNRESET: an earlier send met a closed port; nothing to read.
    if (n == SOCKET_ERROR) {
        if (WSAGetLastError() != WSAEMSGSIZE) return -1;
        if (from) *from = NetFromSockaddrIn(source);
        return capacity;
    }
    if (from) *from = NetFromSockaddrIn(source);
    return n;
}

uint32_t NetOsDottedAddress(const char* text) { return ::inet_addr(text); }

int NetOsResolve(const char* name, uint8_t (*addresses)[4], int capacity) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(name, nullptr, &hints, &list);
    if (rc != 0 || !list) {
        net.last_error = rc != 0 ? rc : WSAHOST_NOT_FOUND;  // getaddrinfo returns Winsock codes here
        return -1;
    }
    int count = 0;
    for (addrinfo* a = list; a && count < capacity; a = a->ai_next, ++count)
        std::memcpy(addresses[count], &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr, 4);
    ::freeaddrinfo(list);
    return count;
}

bool NetOsHostName(char* name, size_t size) {
    if (::gethostname(name, static_cast<int>(size)) != 0) return false;
    name[size - 1] = 0;
    return true;
}
