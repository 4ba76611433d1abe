// Packets per second over 127.0.0.1: a managed client sending game packets to a
// managed server (SendPacket + ReceivePacket), against plain sendto/recvfrom of
// the same data sizes between two non-blocking sockets.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "net/net_services.h"

namespace {

// A round of each benchmark sends one packet over loopback and spins until the other end has it,
// so a single packet is in flight at a time. The managed run first completes the connection
// handshake, then times SendPacket and ReceivePacket. The raw run does the same with two plain UDP
// sockets and gives the baseline for equal payload sizes.
NetPacket* WaitFor(NetHost* endpoint) {
    for (;;)
        if (NetPacket* p = ReceivePacket(endpoint)) return p;
}

void BM_ManagedClientToServer(benchmark::State& state) {
    NET_Init();
    NetHost* server = NET_StartServer(0, 0);
    NetHost* client = server ? NET_ConnectServer("127.0.0.1", server->port, 0, 0) : nullptr;
    if (!client) {
        state.SkipWithError("no endpoints");
        return;
    }
    // The three waits follow the handshake in order and empty both queues, so the first packet
    // seen in the timed loop is a game packet. The last one also supplies the server's own record
    // of the client.
    WaitFor(server);               // intro
    WaitFor(client);               // port accept
    NetHost* conn = WaitFor(server)->peer;  // acknowledgement
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x42);
    // The packet points at the vector's bytes, so data must outlive the loop.
    NetPacket out{client, 3, static_cast<int32_t>(data.size()), data.data()};
    for (auto _ : state) {
        if (!SendPacket(client, &out, 0)) state.SkipWithError("send failed");
        NetPacket* in = WaitFor(server);
        // Pointer comparison confirms that the packet came through the connection set up above.
        if (in->peer != conn) state.SkipWithError("wrong peer");
        benchmark::DoNotOptimize(in->data);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
    NET_Shutdown();
}

int BoundSocket() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    // The zeroed address leaves the port at 0, which lets the system pick a free one; the caller
    // reads it back with getsockname.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

void BM_RawSendtoRecvfrom(benchmark::State& state) {
    int tx = BoundSocket(), rx = BoundSocket();
    sockaddr_in to{};
    socklen_t len = sizeof to;
    ::getsockname(rx, reinterpret_cast<sockaddr*>(&to), &len);
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x42);
    // Larger than any UDP datagram, so nothing is cut off.
    std::vector<uint8_t> buffer(65536);
    for (auto _ : state) {
        ::sendto(tx, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        // The socket is non-blocking, so an empty queue returns -1 at once and the loop polls, as
        // WaitFor does.
        while (::recvfrom(rx, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                          &from_len) < 0) {
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
    ::close(tx);
    ::close(rx);
}

}  // namespace

BENCHMARK(BM_ManagedClientToServer)->Arg(64)->Arg(1200);
BENCHMARK(BM_RawSendtoRecvfrom)->Arg(64)->Arg(1200);
BENCHMARK_MAIN();
