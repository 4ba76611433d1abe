// Fuzz target: arbitrary datagrams from a plain socket into the managed receive
// path of a server endpoint and of a client endpoint (before or after its mport).
// Input: byte 0 picks the endpoint (bit 0: client) and the client's state (bit 1:
// still waiting for its mport); the rest is the datagram.
#include <cstdint>
#include <cstdlib>

#include "base/log.h"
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

FuzzRig& Rig() {
    static FuzzRig rig = [] {
        FuzzRig r;
        AllocateConsoleRing();
        NET_Init();
        r.sender = TestUdpSocket();
        TestNonBlocking(r.sender);
        TestBind(r.sender, TestAddress(0x7F000001u, 0));
        r.sender_port = TestLocalPort(r.sender);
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
    uint16_t port = to_client ? TestLocalPort(rig.client->socket) : rig.server->port;
    TestSendTo(rig.sender, data + 1, static_cast<int>(size - 1), TestAddress(0x7F000001u, port));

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
    while (TestReceiveFrom(rig.sender, sink, sizeof sink) >= 0) {
    }
    AllocateConsoleRing();  // keep the ring from filling with one run's lines
    return 0;
}
