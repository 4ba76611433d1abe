// The UDP socket layer on BSD sockets: start and stop, the 64-record table, opening
// server and client endpoints, address resolution, the local address, closing, and
// the raw datagram paths.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "net/net_log_limit.h"
#include "net/net_os.h"
#include "net/net_services.h"
#include "net/net_state.h"

// Opens, uses and closes IPv4 UDP sockets for the endpoints held in the shared net table. Both
// open calls create a non-blocking socket, settle the address by binding or resolving, and only
// then take a record, so an earlier failure has just a descriptor to close. NET_Init has to run
// before them, since it puts the table into its empty state. Raw sends and receives work on a
// record's socket, and received bytes land in the single net.receive_buffer, where the next
// receive overwrites them.
NetState net;

namespace {

// Longest address text kept, without its terminator; snprintf cuts anything longer.
constexpr int kAddressTextChars = 127;
constexpr int kLocalAddresses = 10;

// strtoul stops at the first character that is no digit, so "80:90" reads as 80 and text without
// digits as 0. The cast keeps the low 16 bits: "70000" becomes 4464.
uint16_t ParsePort(const char* text) {
    return static_cast<uint16_t>(std::strtoul(text, nullptr, 10));
}

// The address text as host part and port: each ':' ends the host part and sets the
// port (the last one wins). A host part starting with a digit is a dotted address.
bool ResolveAddress(const char* text, NetAddress& out) {
    char copy[kAddressTextChars + 1];
    std::snprintf(copy, sizeof copy, "%s", text ? text : "");
    std::memset(&out, 0, sizeof out);
    out.family = kNetFamilyInet;
    for (char* p = copy; *p; ++p) {
        if (*p != ':') continue;
        *p = 0;
        NetSetPort(out, ParsePort(p + 1));
    }
    if (copy[0] == 0) {  // no name: no host (Winsock would answer with this machine)
        net.last_error = 11001;  // WSAHOST_NOT_FOUND
        return false;
    }
    // Deliberate: docs/deliberate-behaviours.md#address-texts
    if (copy[0] >= '0' && copy[0] <= '9') {
        // inet_addr's own reading, unparsable text included (it then gives the
        // all-ones address), as the dotted form has always been read.
        const uint32_t dotted = NetOsDottedAddress(copy);
        std::memcpy(out.addr, &dotted, 4);
        return true;
    }
    uint8_t found[1][4];
    if (NetOsResolve(copy, found, 1) < 1) return false;
    std::memcpy(out.addr, found[0], 4);
    return true;
}

// The machine's addresses by its host name; the last one listed is kept in ip.
void GetLocalIP(NetHost* record) {
    char name[128];
    if (!NetOsHostName(name, sizeof name)) {
        Log("GetLocalIP: '%s'\n", NetLastErrorName());
        return;
    }
    uint8_t addresses[kLocalAddresses][4];
    const int count = NetOsResolve(name, addresses, kLocalAddresses);
    if (count < 1) {
        if (count == 0) net.last_error = 11001;
        Log("GetLocalIP: '%s'\n", NetErrorName(net.last_error));
        return;
    }
    Log("Local Host name: '%s'\n", name);
    for (int i = 0; i < count; ++i) {
        const uint8_t* ip = addresses[i];
        Log("IP: %d.%d.%d.%d\n", ip[0], ip[1], ip[2], ip[3]);
        std::memcpy(record->ip, ip, 4);
    }
}

void CloseSocket(int fd) {
    if (fd > 0) NetOsClose(fd);  // 0 marks an accepted connection, which has no socket
}

}  // namespace

void NetSetPort(NetAddress& address, uint16_t port) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)};
    std::memcpy(&address.port, bytes, 2);
}

uint16_t NetGetPort(const NetAddress& address) {
    uint8_t bytes[2];
    std::memcpy(bytes, &address.port, 2);
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// The result is -1 for a pointer outside the table, which callers test before indexing net.owner.
int NetRecordIndex(const NetHost* record) {
    if (record < net.hosts || record >= net.hosts + kNetHosts) return -1;
    return static_cast<int>(record - net.hosts);
}

// The lowest free index wins. Finding a record does not reserve it: it stays free until the caller
// sets in_use.
int NetFindFreeRecord() {
    for (int i = 0; i < kNetHosts; ++i)
        if (!net.hosts[i].in_use && i != net.pending) return i;
    return -1;
}

// The record must hold no buffers on entry, because the memset drops the old pointers without
// freeing them. On success in_use is still 0 and the caller fills in the rest.
bool NetTakeRecord(NetHost* record) {
    std::memset(record, 0, sizeof *record);
    record->spare_buffer_1 = std::calloc(1, kNetBufferBytes);
    record->spare_buffer_2 = std::calloc(1, kNetBufferBytes);
    if (record->spare_buffer_1 && record->spare_buffer_2) return true;
    // Either buffer may be null here; free ignores null, so the one that was allocated is still
    // returned.
    NetReleaseRecord(record);
    return false;
}

void NetReleaseRecord(NetHost* record) {
    std::free(record->spare_buffer_1);
    std::free(record->spare_buffer_2);
    int index = NetRecordIndex(record);
    // Clearing the owner keeps a later user of this slot from being routed to the former server.
    if (index >= 0) net.owner[index] = -1;
    std::memset(record, 0, sizeof *record);
}

uint8_t NET_Init() {
    if (!NetOsStartup()) return 0;  // logged by the socket layer
    for (NetHost& h : net.hosts) std::memset(&h, 0, sizeof h);
    for (int& o : net.owner) o = -1;
    net.pending = -1;
    NetClearLoopback();
    Log("NET_Init ok\n");
    return 1;
}

void NET_Shutdown() {
    NetEndLineBudgets();
    Log("NET_Shutdown\n");
    // Ending the socket library closes every socket; here that is done by hand.
    for (NetHost& h : net.hosts) {
        if (!h.in_use) continue;
        CloseSocket(h.socket);
        NetReleaseRecord(&h);
    }
    NetOsCleanup();
}

extern "C" NetHost* NET_StartServer(uint32_t port, uint32_t flags) {
    int fd = NetOsOpenUdp("NET_StartServer");
    if (fd < 0) return nullptr;
    // Port 0 binds a port of the system's choice: the record names the bound one.
    NetAddress bound{};
    if (!NetOsBind(fd, static_cast<uint16_t>(port), bound)) {
        Log("WARNING: NET_StartServer: bind: %s\n", NetLastErrorName());
        NetOsClose(fd);
        return nullptr;
    }
    int index = NetFindFreeRecord();
    if (index < 0 || !NetTakeRecord(&net.hosts[index])) {
        Log("WARNING: NET_StartServer: no free connection record\n");
        NetOsClose(fd);
        return nullptr;
    }
    NetHost* h = &net.hosts[index];
    h->address = bound;
    h->in_use = 1;
    h->socket = fd;
    h->role = NET_ROLE_SERVER;
    h->mport = NET_MPORT_SERVER;
    h->port = NetGetPort(bound);
    h->spare_word_1 = 0;
    h->spare_word_2 = 0;
    net.owner[index] = -1;
    GetLocalIP(h);
    h->managed = (flags & NET_RAW) ? 0 : 1;
    Log("NET_OpenNetHost ok (socket %d).\n", fd);
    return h;
}

extern "C" NetHost* NET_ConnectServer(const char* address, uint32_t port, uint32_t intro,
                                      uint32_t flags) {
    const char* text = address ? address : "";
    uint8_t managed = (flags & NET_RAW) ? 0 : 1;
    char target[kAddressTextChars + 1];
    const char* colon = std::strchr(text, ':');
    uint16_t target_port = static_cast<uint16_t>(port);
    if (!colon) {
        std::snprintf(target, sizeof target, "%s:%d", text, static_cast<int>(target_port));
    } else {
        std::snprintf(target, sizeof target, "%s", text);
        target_port = ParsePort(colon + 1);
    }
    Log("NET_ConnectServer connecting to '%s' managed:%d\n", target, managed);
    int fd = NetOsOpenUdp("NET_ConnectServer");
    if (fd < 0) return nullptr;
    NetAddress server{};
    if (!ResolveAddress(target, server)) {
        Log("WARNING: NET_ConnectServer: gethostbyname %s\n", NetErrorName(net.last_error));
        NetOsClose(fd);
        return nullptr;
    }
    int index = NetFindFreeRecord();
    if (index < 0 || !NetTakeRecord(&net.hosts[index])) {
        Log("WARNING: NET_ConnectServer: no free connection record\n");
        NetOsClose(fd);
        return nullptr;
    }
    NetHost* h = &net.hosts[index];
    h->address = server;
    h->port = target_port;
    h->socket = fd;
    h->role = NET_ROLE_CLIENT;
    h->in_use = 1;
    net.owner[index] = -1;
    GetLocalIP(h);
    h->mport = NET_MPORT_UNASSIGNED;
    h->managed = managed;
    if (managed) {
        NetSendIntro(h, static_cast<uint16_t>(intro));
        h->spare_word_1 = 0;
        h->spare_word_2 = 0;
    }
    NetClearLoopback();
    Log("NET_OpenNetConnect ok (socket %d)\n", fd);
    return h;
}

extern "C" void NET_CloseNet(NetHost* record) {
    if (!record) return;
    Log("NET_CloseNet (%d) ok.\n", record->socket);
    int index = NetRecordIndex(record);
    // This has to happen before NetReleaseRecord, which wipes the role. Closing the server at
    // index 3 turns every owner entry of 3 into -1.
    if (index >= 0 && record->role == NET_ROLE_SERVER) {
        // Deliberate: docs/deliberate-behaviours.md#closed-server-connections
        // The server's connections stay taken, but no longer route to a socket.
        for (int& o : net.owner)
            if (o == index) o = -1;
    }
    CloseSocket(record->socket);
    NetReleaseRecord(record);
}

bool NetRawSend(const NetHost* endpoint, const NetHost* peer, const uint8_t* data, int size) {
    const int sent = NetOsSendTo(endpoint->socket, data, size, peer->address);
    if (sent < size) {
        Log("NET warning: sent only %d bytes send, should have sent %d bytes.\n", sent, size);
        return false;
    }
    return true;
}

int NetReceiveDatagram(const NetHost* endpoint, NetAddress* from) {
    // Nothing waiting and a failed call both read as nothing.
    return NetOsReceiveFrom(endpoint->socket, net.receive_buffer, sizeof net.receive_buffer, from);
}

// The packet and its data are shared storage: the caller must not free them, and the next receive
// overwrites them. An empty datagram gives a packet of size 0, not null.
NetPacket* NetRawReceive(const NetHost* endpoint) {
    int n = NetReceiveDatagram(endpoint, nullptr);
    if (n < 0) return nullptr;
    NetPacket& p = net.raw_packet;
    p.peer = nullptr;
    p.type = 0;
    p.size = n;
    p.data = net.receive_buffer;
    return &p;
}
