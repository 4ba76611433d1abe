// Shared fixture of the network tests: a fresh layer and console ring per test,
// a module record whose Event the test chooses, log searches and polling helpers.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/host.h"
#include "base/log.h"
#include "net/net_services.h"
#include "net/net_state.h"
#include "support/test_socket.h"

namespace nettest {

// Every Event the module saw, and the answer it gives to connection requests.
struct EventLog {
    std::vector<ProgEvent> events;
    std::vector<uint16_t> offered_mports;
    std::vector<int32_t> answers;  // consumed in order; 1 once exhausted
};
inline EventLog event_log;

inline int32_t RecordingEvent(ProgEvent e) {
    event_log.events.push_back(e);
    if (e.type == QUO_EV_CONNECT_REQUEST)
        event_log.offered_mports.push_back(reinterpret_cast<NetHost*>(e.param)->mport);
    size_t n = event_log.offered_mports.size();
    return n <= event_log.answers.size() ? event_log.answers[n - 1] : 1;
}

inline std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    for (int i = 0; i <= ConsoleCurrentLine(); ++i) lines.emplace_back(ConsoleRingLine(i));
    return lines;
}

inline int CountLog(const std::string& text) {
    int n = 0;
    for (const std::string& l : LogLines())
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

inline bool LogHas(const std::string& text) { return CountLog(text) > 0; }

// Waits up to a second for a datagram (loopback delivery is immediate in practice).
inline NetPacket* Receive(NetHost* endpoint) {
    for (int i = 0; i < 1000; ++i) {
        if (NetPacket* p = ReceivePacket(endpoint)) return p;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

// A short pause, then ReceivePacket must have nothing.
inline bool NothingWaiting(NetHost* endpoint) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ReceivePacket(endpoint) == nullptr;
}

// An address of the loopback range: 127.0.0.1 unless another host byte is given.
inline NetAddress Loopback(uint16_t port, uint8_t host_byte = 1) {
    return TestAddress(0x7F000000u | host_byte, port);
}

// A plain UDP socket outside the network layer: the forger, or a fake server; bound
// to 127.0.0.host_byte.
struct PlainSocket {
    int fd = -1;
    uint16_t port = 0;
    explicit PlainSocket(uint8_t host_byte = 1) {
        fd = TestUdpSocket();
        TestBind(fd, Loopback(0, host_byte));
        port = TestLocalPort(fd);
        TestReceiveTimeout(fd, 1000);
    }
    ~PlainSocket() { TestCloseSocket(fd); }
    void SendTo(uint16_t to_port, const std::vector<uint8_t>& bytes) const {
        TestSendTo(fd, bytes.data(), static_cast<int>(bytes.size()), Loopback(to_port));
    }
    // One datagram (waits up to a second); empty with from_port 0 when none came.
    std::vector<uint8_t> Receive(uint16_t* from_port = nullptr) const {
        std::vector<uint8_t> buf(65536);
        NetAddress from{};
        const int n = TestReceiveFrom(fd, buf.data(), static_cast<int>(buf.size()), &from);
        buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (from_port) *from_port = n >= 0 ? TestAddressPort(from) : 0;
        return buf;
    }
};

// A managed datagram built byte by byte.
inline std::vector<uint8_t> Datagram(uint16_t mport, uint16_t type, int32_t size,
                                     const std::vector<uint8_t>& data = {}) {
    std::vector<uint8_t> d = {static_cast<uint8_t>(mport), static_cast<uint8_t>(mport >> 8),
                              static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8)};
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * i)));
    d.insert(d.end(), data.begin(), data.end());
    return d;
}

inline uint16_t LocalPort(const NetHost* endpoint) { return TestLocalPort(endpoint->socket); }

inline int TakenRecords() {
    int n = 0;
    for (const NetHost& h : net.hosts) n += h.in_use;
    return n;
}

class NetFixture : public ::testing::Test {
protected:
    ProgInterface prog{};
    void SetUp() override {
        AllocateConsoleRing();
        NET_Init();
        net.mport_counter = 1;  // as at program start
        event_log = EventLog{};
        prog.Event = nullptr;
        host.prog = &prog;
    }
    void TearDown() override {
        NET_Shutdown();
        host.prog = nullptr;
        FreeConsoleRing();
    }
    void UseEvent() { prog.Event = RecordingEvent; }
    // A managed server on a port of the system's choice and a client aimed at it.
    NetHost* Server(uint32_t flags = 0) {
        NetHost* s = NET_StartServer(0, flags);
        EXPECT_NE(s, nullptr);
        return s;
    }
    NetHost* Client(const NetHost* server, uint16_t intro = 0, uint32_t flags = 0) {
        NetHost* c = NET_ConnectServer("127.0.0.1", server->port, intro, flags);
        EXPECT_NE(c, nullptr);
        return c;
    }
    // Runs the three-packet handshake; returns the server's connection record.
    NetHost* Connect(NetHost* server, NetHost* client) {
        NetPacket* p = Receive(server);  // the intro
        EXPECT_TRUE(p && !p->peer);
        p = Receive(client);  // the port accept
        EXPECT_TRUE(p && !p->peer);
        p = Receive(server);  // the acknowledgement
        EXPECT_TRUE(p && p->peer);
        return p ? p->peer : nullptr;
    }
};

}  // namespace nettest
