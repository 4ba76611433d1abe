// Plain UDP sockets for test fixtures on Winsock 2: started once for the test program;
// the receive limit is a DWORD of milliseconds there.
#include "support/win_posix/winsock_win.h"

#include "support/test_socket.h"

int TestUdpSocket() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return -1;
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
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
    const DWORD limit = static_cast<DWORD>(milliseconds);
    ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
                 sizeof limit);
}

bool TestWaitReadable(int socket, int milliseconds) {
    WSAPOLLFD p{static_cast<SOCKET>(socket), POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, milliseconds) > 0;
}
