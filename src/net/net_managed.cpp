// The managed connection protocol: the 8-byte header, the three-packet handshake,
// mport assignment, routing of received datagrams and the loopback queue.
#include <cstring>

#include "base/host.h"
#include "base/log.h"
#include "net/net_log_limit.h"
#include "net/net_services.h"
#include "net/net_state.h"

namespace {

// Carries packets between a server and its clients behind a header of mport, type and size. A
// client opens with NetSendIntro; ConnectionRequest lets the program accept or refuse, then sends
// back an mport, which ClientReceive stores and acknowledges with an empty packet. From then on
// ServerReceive recognises the client by mport and address together. Packets a server sends to its
// own mport skip the socket and wait in the loopback queue, which ReceivePacket empties first.
// Received packets share one record in net and point into its buffers, so the caller must use them
// before receiving again.
struct Header {
    uint16_t mport;
    uint16_t type;
    int32_t size;
};

// Least significant byte first whatever the host's byte order: 0x1234 is written as 34 12.
void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened to unsigned before shifting, since a top byte of 0x80 or more shifted by 24
// would not fit a signed int.
uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Fields go out one by one rather than as a copied struct, so padding and byte order cannot alter
// the wire layout. Mport 5, type 0, size 2 becomes 05 00 00 00 02 00 00 00.
void WriteHeader(uint8_t* p, const Header& h) {
    PutU16(p, h.mport);
    PutU16(p + 2, h.type);
    PutU32(p + 4, static_cast<uint32_t>(h.size));
}

Header ReadHeader(const uint8_t* p) {
    return Header{GetU16(p), GetU16(p + 2), static_cast<int32_t>(GetU32(p + 4))};
}

bool SameAddress(const NetAddress& a, const NetAddress& b) {
    return a.port == b.port && std::memcmp(a.addr, b.addr, 4) == 0;
}

// The caller still gets a packet, but with a null peer: something arrived and was consumed. A null
// packet instead means nothing was received.
NetPacket* Discarded(NetPacket* p) {
    p->peer = nullptr;
    return p;
}

// Looks at every record's mport whether or not in_use is set, and counts the two reserved values
// as taken.
bool MportInUse(uint16_t value) {
    if (value == NET_MPORT_UNASSIGNED || value == kMportNever) return true;
    for (const NetHost& h : net.hosts)
        if (h.mport == value) return true;
    return false;
}

// Expects unread data in the queue. The packet's data points into the queue itself, so a later
// send can overwrite it once the queue has been emptied.
NetPacket* TakeLoopback(NetHost* endpoint) {
    NetPacket* p = &net.managed_packet;
    int at = net.loopback_read;
    Header h = ReadHeader(net.loopback + at);
    int room = net.loopback_length - at - kNetHeaderBytes;
    // The queue holds only whole datagrams SendPacket appended; the bound keeps a
    // read inside the queue whatever happens.
    if (room < 0) room = 0;
    if (h.size < 0 || h.size > room) h.size = room;
    p->peer = endpoint;
    p->type = h.type;
    p->size = h.size;
    p->data = net.loopback + at + kNetHeaderBytes;
    // With 20 bytes queued, a read at 0 and a size of 2, the next read starts at 10. Only reaching
    // the end rewinds both offsets, which makes the whole buffer available again.
    net.loopback_read = at + kNetHeaderBytes + h.size;
    if (net.loopback_read >= net.loopback_length) net.loopback_read = net.loopback_length = 0;
    return p;
}

NetPacket* ClientReceive(NetHost* endpoint, NetPacket* p, const Header& h,
                         const NetAddress& from) {
    // Once connected, only the address that answered the intro speaks as the server.
    const bool connected = endpoint->mport != NET_MPORT_UNASSIGNED;
    if (h.mport != NET_MPORT_SERVER || (connected && !SameAddress(endpoint->address, from))) {
        NetLogLimited(kNetLogNotFromServer, "NET packet not from the server! Discarding..\n");
        return Discarded(p);
    }
    if (connected) {
        p->peer = endpoint;
        return p;
    }
    if (p->size < 2) {
        NetLogLimited(kNetLogAcceptTooShort, "NET port accept too short (%d bytes)! Discarding..\n", p->size);
        return Discarded(p);
    }
    // Deliberate: docs/deliberate-behaviours.md#accept-from-any-address
    // The port accept may come from another address than the one the intro went to
    // (a broadcast, an alias of the server, a second interface): the address that
    // answered becomes the client's server.
    endpoint->address = from;
    endpoint->port = NetGetPort(from);
    endpoint->mport = GetU16(p->data);
    ++net.mport_assignments;
    Log("NET server assigned mport (%d) to this client. (seq %d)\n", endpoint->mport,
        static_cast<int>(net.mport_assignments));
    // Deliberate: docs/deliberate-behaviours.md#handshake-type-0
    NetPacket ack{endpoint, 0, 0, nullptr};
    SendPacket(endpoint, &ack, 0);
    return Discarded(p);
}

// An accepted connection of this server that has sent nothing since its port accept.
bool IsSilent(int index, int server_index) {
    const NetHost& h = net.hosts[index];
    return h.in_use && h.role == NET_ROLE_CLIENT && net.owner[index] == server_index && !net.heard[index];
}

// The oldest silent connection of the server, from the given address only when
// ip is not null; -1 when there is none. count receives how many there are.
int OldestSilent(int server_index, const uint8_t* ip, int* count) {
    int oldest = -1;
    *count = 0;
    for (int i = 0; i < kNetHosts; ++i) {
        if (!IsSilent(i, server_index) || (ip && std::memcmp(net.hosts[i].ip, ip, 4) != 0)) continue;
        ++*count;
        if (oldest < 0 || net.accepted_order[i] - net.accepted_order[oldest] > 0x80000000u) oldest = i;
    }
    return oldest;
}

// The game accepted this record and may keep per-player state by its address: it is
// told the connection is gone before the record can serve another client.
void RecycleSilent(int index) {
    NetHost& h = net.hosts[index];
    NetLogLimited(kNetLogRecycling, "NET recycling silent connection (mport %d, ip %X): nothing heard since its port accept\n", h.mport,
        GetU32(h.ip));
    ProgEvent event{};
    event.type = QUO_EV_CONNECTION_DROPPED;
    event.param = reinterpret_cast<intptr_t>(&h);
    const int owner = net.owner[index];
    const uint16_t mport = h.mport;
    SendProgEvent(event);
    // Unless the game closed it during the event (and the slot may serve something new).
    if (h.in_use && net.owner[index] == owner && h.mport == mport) NetReleaseRecord(&h);
}

// Makes room for an intro from ip: recycles the oldest silent connection from that
// address when it has its share, and the oldest silent one of any address when no
// record is free.
// Deliberate: docs/deliberate-behaviours.md#silent-recycled
void MakeRoomForIntro(const NetHost* server, const uint8_t* ip) {
    const int self = NetRecordIndex(server);
    int count = 0;
    int oldest = OldestSilent(self, ip, &count);
    if (count >= kNetSilentPerAddress) RecycleSilent(oldest);
    if (NetFindFreeRecord() >= 0) return;
    oldest = OldestSilent(self, nullptr, &count);
    if (oldest >= 0) RecycleSilent(oldest);
}

NetPacket* ConnectionRequest(NetHost* server, NetPacket* p, const NetAddress& from) {
    MakeRoomForIntro(server, from.addr);
    int index = NetFindFreeRecord();
    if (index < 0 || !NetTakeRecord(&net.hosts[index])) {
        NetLogLimited(kNetLogOutOfSlots, "WARNING: NET out of free connection slots.\n");
        return Discarded(p);
    }
    NetHost* c = &net.hosts[index];
    c->address = from;
    std::memcpy(c->ip, from.addr, 4);
    c->mport = static_cast<uint16_t>(net.mport_counter);
    // A short intro carries its missing bytes as zeros.
    uint16_t intro = 0;
    if (p->size >= 2) intro = GetU16(p->data);
    else if (p->size == 1) intro = p->data[0];
    ProgEvent event{};
    event.type = QUO_EV_CONNECT_REQUEST;
    event.param = reinterpret_cast<intptr_t>(c);
    event.x = intro;
    net.pending = index;
    int32_t accepted = SendProgEvent(event, 1);
    net.pending = -1;
    // Deliberate: docs/deliberate-behaviours.md#refused-client-silent
    if (!accepted) {
        NetReleaseRecord(c);
        return Discarded(p);
    }
    do {
        ++net.mport_counter;
    } while (MportInUse(static_cast<uint16_t>(net.mport_counter)));
    c->in_use = 1;
    c->role = NET_ROLE_CLIENT;
    c->accepted = 1;
    net.owner[index] = NetRecordIndex(server);
    net.heard[index] = 0;
    net.accepted_order[index] = ++net.accept_count;
    NetLogLimited(kNetLogPortAccept, "Sending port accept (mport: %d)\n", c->mport);
    uint8_t data[2];
    PutU16(data, c->mport);
    NetPacket accept{c, 0, 2, data};
    SendPacket(server, &accept, 0);
    return Discarded(p);
}

NetPacket* ServerReceive(NetHost* server, NetPacket* p, const Header& h,
                         const NetAddress& from) {
    if (h.mport == NET_MPORT_UNASSIGNED && h.type == 0) return ConnectionRequest(server, p, from);
    int self = NetRecordIndex(server);
    for (int i = 0; i < kNetHosts; ++i) {
        NetHost& c = net.hosts[i];
        // Deliberate: docs/deliberate-behaviours.md#address-and-port
        // A connection of this server, by its mport and the sender's full address.
        if (c.in_use && net.owner[i] == self && c.mport == h.mport &&
            SameAddress(c.address, from)) {
            net.heard[i] = 1;
            p->peer = &c;
            return p;
        }
    }
    NetLogLimited(kNetLogBadAttempt, "NET: Bad connection attempt from ip %X\n", GetU32(from.addr));
    return Discarded(p);
}

}  // namespace

void NetClearLoopback() { net.loopback_length = net.loopback_read = 0; }

// The two-byte size is required: it is the only one SendPacket lets through before an mport is
// assigned.
void NetSendIntro(NetHost* endpoint, uint16_t intro) {
    uint8_t data[2];
    PutU16(data, intro);
    NetPacket packet{endpoint, 0, 2, data};
    SendPacket(endpoint, &packet, 0);
}

extern "C" uint8_t SendPacket(NetHost* endpoint, NetPacket* packet, uint32_t flags) {
    if (!endpoint || !packet) {
        Log("SendPacket: Warning, no endpoint or packet.\n");
        return 0;
    }
    NetHost* peer = packet->peer;
    if (!peer || peer->role == NET_ROLE_NONE) {
        Log("SendPacket: Warning, packet destination has no role.\n");
        return 0;
    }
    int size = packet->size;
    if (size < 0 || (size > 0 && !packet->data)) {
        Log("SendPacket: Warning, bad packet (size %d).\n", size);
        return 0;
    }
    const bool raw = !endpoint->managed || (flags & NET_RAW);
    // Larger packets would pass here and then fail in the system ("sent only -1 bytes").
    const int limit = raw ? kNetMaxDatagram : kNetMaxManagedData;
    if (size > limit) {
        Log("SendPacket: Warning, packet too large (%d bytes, at most %d).\n", size, limit);
        return 0;
    }
    if (raw) return NetRawSend(endpoint, peer, packet->data, size);
    if (endpoint->mport == NET_MPORT_UNASSIGNED) {
        if (size != 2) {
            Log("Can't send real packets (size %d != sizeof (uint16)), no port assigned yet..\n",
                size);
            return 0;
        }
        // Deliberate: docs/deliberate-behaviours.md#waiting-client-intros
        Log("Sending the intro packet..\n");
    }
    uint8_t* out = net.send_buffer;
    WriteHeader(out, Header{endpoint->mport, packet->type, size});
    if (size > 0) std::memmove(out + kNetHeaderBytes, packet->data, static_cast<size_t>(size));
    int total = size + kNetHeaderBytes;
    if (endpoint->role == NET_ROLE_SERVER && peer->mport == endpoint->mport) {
        if (total > kNetBufferBytes - net.loopback_length) {
            Log("NET loopback queue full (%d bytes waiting)! Dropping packet..\n",
                net.loopback_length - net.loopback_read);
            return 0;
        }
        std::memcpy(net.loopback + net.loopback_length, out, static_cast<size_t>(total));
        net.loopback_length += total;
        return 1;
    }
    return NetRawSend(endpoint, peer, out, total);
}

extern "C" NetPacket* ReceivePacket(NetHost* endpoint) {
    if (!endpoint || endpoint->role == NET_ROLE_NONE) return nullptr;
    // Deliberate: docs/deliberate-behaviours.md#loopback-first
    if (net.loopback_length > 0) return TakeLoopback(endpoint);
    if (!endpoint->managed) return NetRawReceive(endpoint);
    NetAddress from{};
    int n = NetReceiveDatagram(endpoint, &from);
    if (n < 0) {
        NetFlushHeldBackLines(false);  // a flood that stopped gets its summary line
        return nullptr;
    }
    NetPacket* p = &net.managed_packet;
    p->data = net.receive_buffer + kNetHeaderBytes;
    if (n < kNetHeaderBytes) {
        NetLogLimited(kNetLogShortHeader, "NET packet shorter than its header (%d bytes)! Discarding..\n", n);
        p->type = 0;
        p->size = 0;
        return Discarded(p);
    }
    Header h = ReadHeader(net.receive_buffer);
    p->type = h.type;
    p->size = n - kNetHeaderBytes;
    if (h.size != p->size)
        NetLogLimited(kNetLogSizeMismatch, "NET internal packet size mismatch! %d (real) != %d (recv)\n", h.size, p->size);
    if (endpoint->role == NET_ROLE_CLIENT) return ClientReceive(endpoint, p, h, from);
    return ServerReceive(endpoint, p, h, from);
}
