// Plain UDP sockets for test fixtures, beside the network layer (one file per platform:
// test_socket.cpp, test_socket_win.cpp). The address calls (bind, sendto, recvfrom,
// getsockname) are the system's own; buffers are passed as char pointers, which both
// socket libraries take.
#pragma once

// A UDP socket, the socket library started first where it needs that; -1 on failure.
int TestUdpSocket();
void TestCloseSocket(int socket);
// Reads and writes return at once instead of waiting.
void TestNonBlocking(int socket);
// Receives give up after milliseconds.
void TestReceiveTimeout(int socket, int milliseconds);
// True when a datagram is waiting within milliseconds.
bool TestWaitReadable(int socket, int milliseconds);
