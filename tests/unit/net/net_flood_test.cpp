// A flood of forged intros at a server whose game accepts every client: the forgers
// never answer their port accepts, so their records are recycled and real players
// still get in, whether the flood comes from one address or from many.
#include "net_test_util.h"

#include "net/net_log_limit.h"

#include <algorithm>
#include <memory>

namespace nettest {
namespace {

// A forger's socket bound to a chosen loopback address (all of 127/8 reaches lo).
struct ForgerSocket {
    int fd = -1;
    explicit ForgerSocket(uint32_t address) {
        fd = TestUdpSocket();
        TestBind(fd, TestAddress(address, 0));
    }
    ~ForgerSocket() { TestCloseSocket(fd); }
    ForgerSocket(const ForgerSocket&) = delete;
    void Intro(uint16_t to_port) const {
        const std::vector<uint8_t> bytes = Datagram(NET_MPORT_UNASSIGNED, 0, 2, {7, 0});
        TestSendTo(fd, bytes.data(), static_cast<int>(bytes.size()), Loopback(to_port));
    }
};

uint32_t Address(int a, int b, int c) { return (127u << 24) | (static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(b) << 8) | static_cast<uint32_t>(c); }

// Receives on the server until nothing more comes for 50 ms.
int Drain(NetHost* server) {
    int n = 0;
    for (int idle = 0; idle < 50;) {
        if (ReceivePacket(server)) {
            ++n;
            idle = 0;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++idle;
        }
    }
    return n;
}

int SilentConnections(const NetHost* server) {
    int n = 0;
    for (int i = 0; i < kNetHosts; ++i)
        if (net.hosts[i].in_use && net.hosts[i].role == NET_ROLE_CLIENT && net.owner[i] == NetRecordIndex(server) &&
            !net.heard[i])
            ++n;
    return n;
}

using NetFlood = NetFixture;

TEST_F(NetFlood, ForgedIntrosFromManyAddressesNeverLockARealPlayerOut) {
    UseEvent();  // the game accepts every client
    NetHost* s = Server();
    std::vector<std::unique_ptr<ForgerSocket>> forgers;
    for (int k = 0; k < 62; ++k) forgers.push_back(std::make_unique<ForgerSocket>(Address(1 + k / 200, 1, 1 + k % 200)));
    for (const auto& f : forgers) f->Intro(s->port);
    EXPECT_EQ(Drain(s), 62);
    EXPECT_EQ(TakenRecords(), 63);  // the server endpoint and 62 forged connections
    EXPECT_EQ(SilentConnections(s), 62);

    NetHost* c = Client(s);  // takes the last free record
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(TakenRecords(), 64);
    NetHost* conn = Connect(s, c);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(CountLog("NET recycling silent connection"), 1);
    EXPECT_TRUE(LogHas("NET recycling silent connection (mport 1, ip 101017F)"));  // the oldest, 127.1.1.1
    // The game was told, with the record it accepted, before that record served anyone else.
    const auto dropped = std::find_if(event_log.events.begin(), event_log.events.end(),
                                      [](const ProgEvent& e) { return e.type == QUO_EV_CONNECTION_DROPPED; });
    ASSERT_NE(dropped, event_log.events.end());
    const auto offered_after = std::find_if(dropped, event_log.events.end(),
                                            [](const ProgEvent& e) { return e.type == QUO_EV_CONNECT_REQUEST; });
    ASSERT_NE(offered_after, event_log.events.end()) << "the player's intro comes after the drop";
    EXPECT_EQ(offered_after->param, dropped->param) << "the freed record is the one offered next";
    EXPECT_EQ(std::count_if(event_log.events.begin(), event_log.events.end(),
                            [](const ProgEvent& e) { return e.type == QUO_EV_CONNECTION_DROPPED; }),
              1);
    EXPECT_FALSE(LogHas("WARNING: NET out of free connection slots."));

    // The flood goes on from new source ports: it recycles its own records, never the player's.
    std::vector<std::unique_ptr<ForgerSocket>> second;
    for (int k = 0; k < 100; ++k) second.push_back(std::make_unique<ForgerSocket>(Address(2, 1 + k / 200, 1 + k % 200)));
    for (const auto& f : second) f->Intro(s->port);
    EXPECT_EQ(Drain(s), 100);
    EXPECT_EQ(conn->role, NET_ROLE_CLIENT);
    uint8_t byte = 42;
    NetPacket game{c, 3, 1, &byte};
    ASSERT_TRUE(SendPacket(c, &game, 0));
    NetPacket* p = Receive(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, conn);
    EXPECT_EQ(p->type, 3);
    EXPECT_FALSE(LogHas("WARNING: NET out of free connection slots."));
}

TEST_F(NetFlood, OneAddressKeepsOnlyAFewSilentConnections) {
    UseEvent();
    NetHost* s = Server();
    std::vector<std::unique_ptr<ForgerSocket>> ports;  // one address, many source ports
    for (int k = 0; k < 63; ++k) ports.push_back(std::make_unique<ForgerSocket>(Address(0, 0, 1)));
    for (const auto& f : ports) f->Intro(s->port);
    EXPECT_EQ(Drain(s), 63);
    EXPECT_EQ(SilentConnections(s), kNetSilentPerAddress);
    EXPECT_EQ(TakenRecords(), 1 + kNetSilentPerAddress);
    // Every forged record was recycled, the game told each time; the log holds a few lines a second.
    EXPECT_EQ(std::count_if(event_log.events.begin(), event_log.events.end(),
                            [](const ProgEvent& e) { return e.type == QUO_EV_CONNECTION_DROPPED; }),
              63 - kNetSilentPerAddress);
    EXPECT_EQ(CountLog("NET recycling silent connection"), kNetLogLinesPerSecond);
    EXPECT_EQ(CountLog("Sending port accept"), kNetLogLinesPerSecond);
    NetFlushHeldBackLines(true);
    EXPECT_TRUE(LogHas("NET " + std::to_string(63 - kNetSilentPerAddress - kNetLogLinesPerSecond) +
                       " more lines like \"NET recycling silent connection (mport %d, ip %X): nothing heard since "
                       "its port accept\" suppressed"));
    EXPECT_TRUE(LogHas("NET " + std::to_string(63 - kNetLogLinesPerSecond) +
                       " more lines like \"Sending port accept (mport: %d)\" suppressed"));
    // Real players from that same address still connect, and stay once heard from.
    NetHost* a = Client(s);
    ASSERT_NE(Connect(s, a), nullptr);
    NetHost* b = Client(s);
    ASSERT_NE(Connect(s, b), nullptr);
    for (const auto& f : ports) f->Intro(s->port);
    EXPECT_EQ(Drain(s), 63);
    EXPECT_EQ(SilentConnections(s), kNetSilentPerAddress);
    int heard = 0;
    for (int i = 0; i < kNetHosts; ++i) heard += net.hosts[i].in_use && net.owner[i] == NetRecordIndex(s) && net.heard[i];
    EXPECT_EQ(heard, 2);
}

TEST_F(NetFlood, ARefusingGameKeepsNothingAndARealTableFullIsStillReported) {
    // Refused intros take no record; endpoints are never recycled.
    event_log.answers = std::vector<int32_t>(10, 0);
    UseEvent();
    NetHost* s = Server();
    ForgerSocket forger(Address(0, 0, 9));
    for (int k = 0; k < 10; ++k) forger.Intro(s->port);
    EXPECT_EQ(Drain(s), 10);
    EXPECT_EQ(TakenRecords(), 1);
    EXPECT_TRUE(std::none_of(event_log.events.begin(), event_log.events.end(),
                             [](const ProgEvent& e) { return e.type == QUO_EV_CONNECTION_DROPPED; }))
        << "a refused intro was never the game's";
    std::vector<NetHost*> fill;
    while (NetHost* h = NET_ConnectServer("127.0.0.1", 9, 0, NET_RAW)) fill.push_back(h);
    forger.Intro(s->port);
    EXPECT_EQ(Drain(s), 1);
    EXPECT_TRUE(LogHas("WARNING: NET out of free connection slots."));
    EXPECT_FALSE(LogHas("NET recycling silent connection"));
}

}  // namespace
}  // namespace nettest
