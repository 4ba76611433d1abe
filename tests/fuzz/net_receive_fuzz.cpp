// Fuzz target: arbitrary datagrams from a plain socket into the managed receive
// path of a server endpoint and of a client endpoint (before or after its mport).
// Input: byte 0 picks the endpoint (bit 0: client) and the client's state (bit 1:
// still waiting for its mport); the rest is the datagram.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "core/log.h"
#include "net/net_services.h"
#include "net/net_state.h"
#include "support/test_socket.h"

namespace {

struct FuzzRig {
    NetHost* server = nullptr;
    NetHost* client = nullptr;
    int sender = -1;  // the datagrams' source; the client's server address
    uint16_t sender_port = 0;
};

uint16_t PortOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

FuzzRig& Rig() {
    static FuzzRig rig = [] {
        FuzzRig r;
        AllocateConsoleRing();
        NET_Init();
        r.sender = TestUdpSocket();
        TestNonBlocking(r.sender);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(r.sender, reinterpret_cast<sockaddr*>(&a), sizeof a);
        r.sender_port = PortOf(r.sender);
        r.server = NET_StartServer(0, 0);
        r.client = NET_ConnectServer("127.0.0.1", r.sender_port, 0, 0);
        if (!r.server || !r.client) std::abort();
        return r;
    }();
    return rig;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRig& rig = Rig();
    if (size == 0) return 0;
    bool to_client = data[0] & 1;
    NetHost* target = to_client ? rig.client : rig.server;
    rig.client->mport = (data[0] & 2) ? NET_MPORT_UNASSIGNED : 7;
    uint16_t port = to_client ? PortOf(rig.client->socket) : rig.server->port;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(rig.sender, reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);

    // Loopback delivery is synchronous: the datagram is waiting now.
    for (int i = 0; i < 4; ++i) {
        NetPacket* p = ReceivePacket(target);
        if (!p) break;
        Check(p->size >= 0 && p->size <= kNetMaxManagedData);
        const uint8_t* begin = net.receive_buffer;
        Check(p->data >= begin && p->data + p->size <= begin + kNetBufferBytes);
        Check(!p->peer || NetRecordIndex(p->peer) >= 0);
    }
    // Forget connections the input opened and answers it caused.
    for (NetHost& h : net.hosts)
        if (h.accepted) NET_CloseNet(&h);
    char sink[65536];
    while (::recv(rig.sender, sink, sizeof sink, 0) >= 0) {
    }
    AllocateConsoleRing();  // keep the ring from filling with one run's lines
    return 0;
}
