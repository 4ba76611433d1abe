// The network layer's one state record and the helpers its two halves share:
// the socket layer (net_socket.cpp) and the managed protocol (net_managed.cpp).
#pragma once
#include <cstdint>

#include "quola/net.h"

inline constexpr int kNetHosts = 64;
inline constexpr int kNetBufferBytes = 65536;
inline constexpr int kNetHeaderBytes = 8;
// One UDP datagram over IPv4 carries at most 65535 - 20 (IP header) - 8 (UDP header)
// bytes: the limit of a raw packet, and of a managed packet's header and data.
inline constexpr int kNetMaxDatagram = 65507;
inline constexpr int kNetMaxManagedData = kNetMaxDatagram - kNetHeaderBytes;
inline constexpr uint16_t kMportNever = 0xDEAC;
// Accepted connections that have sent nothing since their port accept, kept per source
// address; a further intro from that address recycles the oldest of them. Forged
// intros cannot answer a port accept, so they stay silent and make room again.
inline constexpr int kNetSilentPerAddress = 4;

struct NetState {
    NetHost hosts[kNetHosts];
    // Index of the server endpoint that accepted each connection record, -1 for
    // endpoints and free records: a server only routes to its own connections.
    int owner[kNetHosts];
    // A record taken for a connection request while the game's Event decides; the
    // free-record search skips it so an endpoint opened from inside Event cannot take it.
    int pending = -1;
    // Per record: a datagram came from this connection since its port accept, and the
    // order of its acceptance (oldest first when a silent one is recycled).
    uint8_t heard[kNetHosts];
    uint32_t accepted_order[kNetHosts];
    uint32_t accept_count = 0;
    // Deliberate: docs/deliberate-behaviours.md#received-overwritten
    uint8_t receive_buffer[kNetBufferBytes];
    uint8_t send_buffer[kNetBufferBytes];
    uint8_t loopback[kNetBufferBytes];
    int loopback_length = 0;
    int loopback_read = 0;
    NetPacket managed_packet;
    NetPacket raw_packet;
    uint32_t mport_counter = 1;  // starts at 1 with the program, not with NET_Init
    uint32_t mport_assignments = 0;  // port accepts taken by client endpoints so far
    int last_error = 0;          // the last failure as a Winsock error code
};
extern NetState net;

// The Winsock symbolic name of a Winsock error code, "NO ERROR" for any other.
const char* NetErrorName(int code);
// The Winsock code of the same condition as an errno value (0 when none matches), and of
// a name-resolution failure (a getaddrinfo result): the BSD-socket build's mapping.
int NetErrorFromErrno(int err);
int NetErrorFromResolver(int gai_result);

// Index of the first free record (skipping a pending one), or -1.
int NetFindFreeRecord();
// Clears the record, allocates its two spare buffers; false when memory runs out.
bool NetTakeRecord(NetHost* record);
// Frees the spare buffers and clears the record whole.
void NetReleaseRecord(NetHost* record);
int NetRecordIndex(const NetHost* record);

inline constexpr uint16_t kNetFamilyInet = 2;  // AF_INET on every system this runs on
// The port of an address, kept in network order inside the record.
void NetSetPort(NetAddress& address, uint16_t port);
uint16_t NetGetPort(const NetAddress& address);

// Raw datagram paths on an endpoint's socket.
bool NetRawSend(const NetHost* endpoint, const NetHost* peer, const uint8_t* data, int size);
// One waiting datagram into the receive buffer; -1 when none (or the call failed).
int NetReceiveDatagram(const NetHost* endpoint, NetAddress* from);
NetPacket* NetRawReceive(const NetHost* endpoint);

// Empties the loopback queue.
void NetClearLoopback();
// Sends the intro of a freshly opened managed client endpoint.
void NetSendIntro(NetHost* endpoint, uint16_t intro);
