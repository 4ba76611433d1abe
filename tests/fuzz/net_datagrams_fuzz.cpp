// Fuzz target: a run of datagrams from several loopback senders (127.0.0.1 to 127.0.0.8)
// into a raw server, a managed server, a raw client and a managed client, received
// through ReceivePacket: the raw receive path and the managed one with its state across
// datagrams (connections accepted or refused by the game, silent ones recycled).
// Input: records of [selector][length][length bytes]. Selector bits 0-1: the
// destination; bits 2-4: the sender; bit 5: the game refuses connection requests.
#include <cstdint>
#include <cstdlib>

#include "base/host.h"
#include "base/log.h"
#include "net/net_services.h"
#include "net/net_state.h"
#include "support/test_socket.h"

namespace {

constexpr int kSenders = 8;

struct FuzzRig {
    NetHost* endpoints[4] = {};  // raw server, managed server, raw client, managed client
    int senders[kSenders] = {};
    ProgInterface prog{};
};

bool refuse = false;

int32_t GameEvent(ProgEvent e) { return e.type == QUO_EV_CONNECT_REQUEST && refuse ? 0 : 1; }

void Check(bool ok) {
    if (!ok) std::abort();
}

FuzzRig& Rig() {
    static FuzzRig rig = [] {
        FuzzRig r;
        AllocateConsoleRing();
        NET_Init();
        r.prog.Event = GameEvent;
        host.prog = &r.prog;
        for (int i = 0; i < kSenders; ++i) {
            r.senders[i] = TestUdpSocket();
            TestNonBlocking(r.senders[i]);
            TestBind(r.senders[i], TestAddress(0x7F000001u + static_cast<uint32_t>(i), 0));
        }
        const uint16_t server_port = TestLocalPort(r.senders[0]);  // the clients' server is sender 0
        r.endpoints[0] = NET_StartServer(0, NET_RAW);
        r.endpoints[1] = NET_StartServer(0, 0);
        r.endpoints[2] = NET_ConnectServer("127.0.0.1", server_port, 0, NET_RAW);
        r.endpoints[3] = NET_ConnectServer("127.0.0.1", server_port, 0, 0);
        for (NetHost* e : r.endpoints)
            if (!e) std::abort();
        return r;
    }();
    return rig;
}

uint16_t DestinationPort(const NetHost* endpoint) {
    return endpoint->role == NET_ROLE_SERVER ? endpoint->port : TestLocalPort(endpoint->socket);
}

void CheckPacket(const NetPacket* p) {
    Check(p->size >= 0 && p->size <= kNetBufferBytes);
    const uint8_t* data = p->data;
    const bool in_receive = data >= net.receive_buffer && data + p->size <= net.receive_buffer + kNetBufferBytes;
    const bool in_loopback = data >= net.loopback && data + p->size <= net.loopback + kNetBufferBytes;
    Check(p->size == 0 || in_receive || in_loopback);
    Check(!p->peer || NetRecordIndex(p->peer) >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRig& rig = Rig();
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t selector = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        NetHost* target = rig.endpoints[selector & 3];
        refuse = (selector & 0x20) != 0;
        TestSendTo(rig.senders[(selector >> 2) & 7], data + at, static_cast<int>(length),
                   TestAddress(0x7F000001u, DestinationPort(target)));
        at += length;
        // Loopback delivery is synchronous: the datagram is waiting now.
        for (int i = 0; i < 4; ++i) {
            NetPacket* p = ReceivePacket(target);
            if (!p) break;
            CheckPacket(p);
        }
    }
    // Forget the connections this input opened, the client's mport and every answer.
    for (NetHost& h : net.hosts)
        if (h.accepted) NET_CloseNet(&h);
    rig.endpoints[3]->mport = NET_MPORT_UNASSIGNED;
    NetClearLoopback();
    char sink[65536];
    for (int fd : rig.senders)
        while (TestReceiveFrom(fd, sink, sizeof sink) >= 0) {
        }
    AllocateConsoleRing();  // keep the ring from filling with one run's lines
    return 0;
}
