// The system's socket calls under the network layer: BSD sockets, or Winsock 2 on Windows.
// Addresses cross as NetAddress (the IPv4 socket-address layout: family, port and address
// in network order). A failing call records the Winsock code of its condition in
// net.last_error.
#pragma once
#include <cstddef>
#include <cstdint>

#include "quola/net.h"

// The socket library's start and end with the engine (WSAStartup asking for 1.1, and
// WSACleanup, on Windows; nothing to do with BSD sockets). False, after a logged
// failure, when the library cannot start or reports another version.
bool NetOsStartup();
void NetOsCleanup();
// A non-blocking UDP socket that may broadcast; -1 after a logged failure (operation
// names the service in the log line).
int NetOsOpenUdp(const char* operation);
void NetOsClose(int socket);
// Binds to port on every local address; bound receives the address the system bound.
bool NetOsBind(int socket, uint16_t port, NetAddress& bound);
// Bytes sent, or -1 on failure.
int NetOsSendTo(int socket, const uint8_t* data, int size, const NetAddress& to);
// One waiting datagram's size, or -1 when none waits or the call failed.
int NetOsReceiveFrom(int socket, uint8_t* buffer, int capacity, NetAddress* from);
// inet_addr's reading of a dotted address (all ones for unparsable text), network order.
uint32_t NetOsDottedAddress(const char* text);
// The IPv4 addresses of a host name, at most capacity of them; -1 on failure.
int NetOsResolve(const char* name, uint8_t (*addresses)[4], int capacity);
// The machine's host name; false on failure.
bool NetOsHostName(char* name, size_t size);
// Records the last socket failure in net.last_error and returns its name.
const char* NetLastErrorName();
