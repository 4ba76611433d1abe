// Plain UDP sockets for test fixtures, beside the network layer (one file per platform:
// test_socket_posix.cpp, test_socket_win.cpp). Addresses cross as the engine's NetAddress
// (the IPv4 socket-address layout, port and address in network order), so that no test
// needs the system's socket headers.
#pragma once
#include <cstdint>
#include <string>

#include "quola/net.h"

// A UDP socket, the socket library started first where it needs that; -1 on failure.
int TestUdpSocket();
void TestCloseSocket(int socket);
// Reads and writes return at once instead of waiting.
void TestNonBlocking(int socket);
// Receives give up after milliseconds.
void TestReceiveTimeout(int socket, int milliseconds);
// True when a datagram is waiting within milliseconds.
bool TestWaitReadable(int socket, int milliseconds);
// Whether the system's own resolver knows the name (a bare container may have no /etc/hosts).
bool TestResolves(const char* name);

// The IPv4 address ip (host order, e.g. 0x7F000001 for 127.0.0.1) with port (host order);
// the family is AF_INET, 2 in both socket libraries.
inline NetAddress TestAddress(uint32_t ip, uint16_t port) {
    NetAddress address{};
    address.family = 2;
    auto* port_bytes = reinterpret_cast<uint8_t*>(&address.port);
    port_bytes[0] = static_cast<uint8_t>(port >> 8);
    port_bytes[1] = static_cast<uint8_t>(port);
    for (int i = 0; i < 4; ++i) address.addr[i] = static_cast<uint8_t>(ip >> (24 - 8 * i));
    return address;
}
// The port of an address, in host order.
inline uint16_t TestAddressPort(const NetAddress& address) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address.port);
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}
// The address as dotted text ("127.0.0.1").
inline std::string TestDottedAddress(const NetAddress& address) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += (i ? "." : "") + std::to_string(address.addr[i]);
    return text;
}

// Binds the socket to an address (port 0: one the system chooses); false on failure.
bool TestBind(int socket, const NetAddress& at);
// The port the socket is bound to, in host order; 0 on failure.
uint16_t TestLocalPort(int socket);
// Bytes sent, or -1 on failure.
int TestSendTo(int socket, const void* data, int size, const NetAddress& to);
// One datagram into buffer: its size, or -1 when none came (within the receive limit,
// or at once on a non-blocking socket) or the call failed. from, when given, receives
// the sender.
int TestReceiveFrom(int socket, void* buffer, int capacity, NetAddress* from = nullptr);
