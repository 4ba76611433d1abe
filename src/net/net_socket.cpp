// The UDP socket layer on BSD sockets: start and stop, the 64-record table, opening
// server and client endpoints, address resolution, the local address, closing, and
// the raw datagram paths.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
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

// Socket steps shared by both open operations; -1 after a logged failure.
int OpenSocket(const char* operation) {
    // SOCK_CLOEXEC keeps the descriptor from leaking into programs started through exec.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        Log("WARNING: %s: socket %s\n", operation, NetLastErrnoName());
        return -1;
    }
    // Non-blocking mode lets recvfrom return -1 at once when nothing waits; without it a poll
    // through NetReceiveDatagram would stall the caller.
    int on = 1;
    if (::ioctl(fd, FIONBIO, &on) != 0) {
        // The error name is taken before close, which may overwrite errno.
        Log("WARNING: %s: ioctlsocket FIONBIO %s\n", operation, NetLastErrnoName());
        ::close(fd);
        return -1;
    }
    // Without this option the system refuses a sendto to a broadcast address.
    int32_t broadcast = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &broadcast, sizeof broadcast) != 0) {
        Log("WARNING: %s: setsockopt SO_BROADCAST: %s\n", operation, NetLastErrnoName());
        ::close(fd);
        return -1;
    }
    return fd;
}

// strtoul stops at the first character that is no digit, so "80:90" reads as 80 and text without
// digits as 0. The cast keeps the low 16 bits: "70000" becomes 4464.
uint16_t ParsePort(const char* text) {
    return static_cast<uint16_t>(std::strtoul(text, nullptr, 10));
}

// The address text as host part and port: each ':' ends the host part and sets the
// port (the last one wins). A host part starting with a digit is a dotted address.
bool ResolveAddress(const char* text, sockaddr_in& out) {
    char copy[kAddressTextChars + 1];
    std::snprintf(copy, sizeof copy, "%s", text);
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    for (char* p = copy; *p; ++p) {
        if (*p != ':') continue;
        *p = 0;
        out.sin_port = htons(ParsePort(p + 1));
    }
    if (copy[0] >= '0' && copy[0] <= '9') {
        // inet_addr's own reading, unparsable text included (it then gives the
        // all-ones address), as the dotted form has always been read.
        out.sin_addr.s_addr = ::inet_addr(copy);
        return true;
    }
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast of ai_addr to sockaddr_in valid below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(copy, nullptr, &hints, &list);
    if (rc != 0 || !list) {
        // An empty list with rc 0 has no resolver result to translate, so a fixed code is stored
        // for the caller's log line.
        net.last_error = rc != 0 ? NetErrorFromResolver(rc) : 11001;
        return false;
    }
    // Only the first result is used, and it is copied out before the list is freed.
    out.sin_addr = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
    ::freeaddrinfo(list);
    return true;
}

// The machine's addresses by its host name; the last one listed is kept in ip.
void GetLocalIP(NetHost* record) {
    char name[128];
    if (::gethostname(name, sizeof name) != 0) {
        Log("GetLocalIP: '%s'\n", NetLastErrnoName());
        return;
    }
    // gethostname may leave a name that was cut short without a terminator.
    name[sizeof name - 1] = 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(name, nullptr, &hints, &list);
    if (rc != 0 || !list) {
        net.last_error = rc != 0 ? NetErrorFromResolver(rc) : 11001;
        Log("GetLocalIP: '%s'\n", NetErrorName(net.last_error));
        return;
    }
    Log("Local Host name: '%s'\n", name);
    int count = 0;
    for (addrinfo* a = list; a && count < kLocalAddresses; a = a->ai_next, ++count) {
        const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        uint8_t ip[4];
        // s_addr is in network order, so its bytes in memory already are the dotted form from left
        // to right.
        std::memcpy(ip, &sin->sin_addr.s_addr, 4);
        Log("IP: %d.%d.%d.%d\n", ip[0], ip[1], ip[2], ip[3]);
        std::memcpy(record->ip, ip, 4);
    }
    ::freeaddrinfo(list);
}

void CloseSocket(int fd) {
    if (fd > 0) ::close(fd);  // 0 marks an accepted connection, which has no socket
}

}  // namespace

// Port and address are copied as raw bytes, so a NetAddress holds them in network order: port 4000
// (0x0FA0) is stored as 0F A0. Applying htons here would swap it wrongly.
void NetToSockaddr(const NetAddress& from, sockaddr_in& to) {
    std::memset(&to, 0, sizeof to);
    to.sin_family = from.family;
    std::memcpy(&to.sin_port, &from.port, 2);
    std::memcpy(&to.sin_addr.s_addr, from.addr, 4);
}

void NetFromSockaddr(const sockaddr_in& from, NetAddress& to) {
    std::memset(&to, 0, sizeof to);
    to.family = from.sin_family;
    std::memcpy(&to.port, &from.sin_port, 2);
    std::memcpy(to.addr, &from.sin_addr.s_addr, 4);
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

// Records are wiped without closing sockets or freeing buffers, so endpoints still open must go
// through NET_Shutdown first.
uint8_t NET_Init() {
    // No version to negotiate with BSD sockets: the check always passes.
    for (NetHost& h : net.hosts) std::memset(&h, 0, sizeof h);
    // Zero would not do as the empty value, since 0 is the index of a real record.
    for (int& o : net.owner) o = -1;
    net.pending = -1;
    NetClearLoopback();
    Log("NET_Init ok\n");
    return 1;
}

void NET_Shutdown() {
    Log("NET_Shutdown\n");
    // Ending the socket library closes every socket; here that is done by hand.
    for (NetHost& h : net.hosts) {
        if (!h.in_use) continue;
        // Accepted connections carry socket 0, which CloseSocket skips, while their buffers are
        // still freed.
        CloseSocket(h.socket);
        NetReleaseRecord(&h);
    }
}

extern "C" NetHost* NET_StartServer(uint32_t port, uint32_t flags) {
    int fd = OpenSocket("NET_StartServer");
    if (fd < 0) return nullptr;
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_ANY);
    bound.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0) {
        Log("WARNING: NET_StartServer: bind: %s\n", NetLastErrnoName());
        ::close(fd);
        return nullptr;
    }
    // Port 0 binds a port of the system's choice: the record names the bound one.
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    // From here on bound holds the port really in use, which both address and port below are taken
    // from.
    int index = NetFindFreeRecord();
    if (index < 0 || !NetTakeRecord(&net.hosts[index])) {
        Log("WARNING: NET_StartServer: no free connection record\n");
        ::close(fd);
        return nullptr;
    }
    NetHost* h = &net.hosts[index];
    NetFromSockaddr(bound, h->address);
    h->in_use = 1;
    h->socket = fd;
    h->role = NET_ROLE_SERVER;
    h->mport = NET_MPORT_SERVER;
    // Kept in host order, unlike the port inside h->address.
    h->port = ntohs(bound.sin_port);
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
    // A null address is read as empty text, so strchr and snprintf get a valid pointer.
    const char* text = address ? address : "";
    uint8_t managed = (flags & NET_RAW) ? 0 : 1;
    char target[kAddressTextChars + 1];
    const char* colon = std::strchr(text, ':');
    uint16_t target_port = static_cast<uint16_t>(port);
    if (!colon) {
        // ResolveAddress takes the port from the text alone, so the port argument is appended:
        // "example" with 4000 becomes "example:4000". Text that has a colon keeps its own port and
        // the argument is ignored.
        std::snprintf(target, sizeof target, "%s:%d", text, static_cast<int>(target_port));
    } else {
        std::snprintf(target, sizeof target, "%s", text);
        target_port = ParsePort(colon + 1);
    }
    Log("NET_ConnectServer connecting to '%s' managed:%d\n", target, managed);
    int fd = OpenSocket("NET_ConnectServer");
    if (fd < 0) return nullptr;
    sockaddr_in server{};
    if (!ResolveAddress(target, server)) {
        Log("WARNING: NET_ConnectServer: gethostbyname %s\n", NetErrorName(net.last_error));
        ::close(fd);
        return nullptr;
    }
    int index = NetFindFreeRecord();
    if (index < 0 || !NetTakeRecord(&net.hosts[index])) {
        Log("WARNING: NET_ConnectServer: no free connection record\n");
        ::close(fd);
        return nullptr;
    }
    NetHost* h = &net.hosts[index];
    // For a client the address is the remote server's, while a server record holds its own bound
    // address.
    NetFromSockaddr(server, h->address);
    h->port = target_port;
    h->socket = fd;
    h->role = NET_ROLE_CLIENT;
    h->in_use = 1;
    net.owner[index] = -1;
    GetLocalIP(h);
    h->mport = NET_MPORT_UNASSIGNED;
    h->managed = managed;
    if (managed) {
        // NetSendIntro is given only the record and the intro value, so the socket, address and
        // mport have to be set before this call. The intro value is cut to 16 bits.
        NetSendIntro(h, static_cast<uint16_t>(intro));
        h->spare_word_1 = 0;
        h->spare_word_2 = 0;
    }
    // Raw clients empty the loopback queue too, not just managed ones.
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
        // The server's connections stay taken, but no longer route to a socket.
        for (int& o : net.owner)
            if (o == index) o = -1;
    }
    CloseSocket(record->socket);
    NetReleaseRecord(record);
}

// The endpoint lends its socket and the peer only its address, so a peer record without a socket
// of its own works.
bool NetRawSend(const NetHost* endpoint, const NetHost* peer, const uint8_t* data, int size) {
    sockaddr_in to;
    NetToSockaddr(peer->address, to);
    ssize_t sent = ::sendto(endpoint->socket, data, static_cast<size_t>(size), 0,
                            reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < size) {
        // Only a failed call sets errno; a short count leaves it stale, so last_error is not
        // touched then.
        if (sent < 0) net.last_error = NetErrorFromErrno(errno);
        Log("NET warning: sent only %d bytes send, should have sent %d bytes.\n",
            static_cast<int>(sent), size);
        return false;
    }
    return true;
}

int NetReceiveDatagram(const NetHost* endpoint, sockaddr_in* from) {
    sockaddr_in source{};
    socklen_t len = sizeof source;
    // The buffer's 65536 bytes exceed the largest UDP payload over IPv4 (65507), so no datagram is
    // cut.
    ssize_t n = ::recvfrom(endpoint->socket, net.receive_buffer, sizeof net.receive_buffer, 0,
                           reinterpret_cast<sockaddr*>(&source), &len);
    if (n < 0) return -1;  // nothing waiting, or a failed call: both read as nothing
    if (from) *from = source;
    // 0 is a real result, an empty datagram, so callers must test for a negative value.
    return static_cast<int>(n);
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
