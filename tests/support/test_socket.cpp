// Plain UDP sockets for test fixtures on BSD sockets.
#include "support/test_socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

int TestUdpSocket() { return ::socket(AF_INET, SOCK_DGRAM, 0); }

void TestCloseSocket(int socket) {
    if (socket >= 0) ::close(socket);
}

// The current flags are read first so that adding O_NONBLOCK keeps the others.
void TestNonBlocking(int socket) { ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK); }

void TestReceiveTimeout(int socket, int milliseconds) {
    // 1500 ms becomes 1 s and 500000 us; 0 means no timeout, so a receive waits indefinitely.
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

bool TestWaitReadable(int socket, int milliseconds) {
    pollfd p{socket, POLLIN, 0};
    // poll gives 0 on timeout and -1 on failure; both count as not readable.
    return ::poll(&p, 1, milliseconds) > 0;
}
