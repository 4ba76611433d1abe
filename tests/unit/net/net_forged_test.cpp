// Forged and malformed traffic from a socket outside the network layer: nothing
// speaks as the server but the server, nothing speaks as a client but that client,
// and no datagram is read past its end.
#include "net_test_util.h"

namespace nettest {
namespace {

using NetForged = NetFixture;

TEST_F(NetForged, ServerMarkFromAnotherPortIsDiscarded) {
    NetHost* s = Server();
    NetHost* c = Client(s);
    ASSERT_NE(Connect(s, c), nullptr);
    PlainSocket forger;
    forger.SendTo(LocalPort(c), Datagram(NET_MPORT_SERVER, 5, 3, {1, 2, 3}));
    NetPacket* p = Receive(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, nullptr);
    EXPECT_TRUE(LogHas("NET packet not from the server! Discarding.."));
}

// A waiting client takes the port accept from whichever address answers (a broadcast
// intro, a server's alias or second interface) and from then on hears only that one.
TEST_F(NetForged, PortAcceptFromAnyAddressThenOnlyFromTheAddressThatAnswered) {
    PlainSocket asked(2);    // the address the intro goes to, 127.0.0.2
    PlainSocket answers(1);  // the server's other address, 127.0.0.1
    NetHost* c = NET_ConnectServer("127.0.0.2", asked.port, 21, 0);
    ASSERT_NE(c, nullptr);
    uint16_t client_port = 0;
    EXPECT_EQ(asked.Receive(&client_port), Datagram(0xDEAD, 0, 2, {21, 0}));
    ASSERT_EQ(client_port, LocalPort(c));

    answers.SendTo(client_port, Datagram(NET_MPORT_SERVER, 0, 1, {4}));  // one byte short
    NetPacket* p = Receive(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, nullptr);
    EXPECT_EQ(c->mport, NET_MPORT_UNASSIGNED);
    EXPECT_TRUE(LogHas("NET port accept too short (1 bytes)! Discarding.."));

    answers.SendTo(client_port, Datagram(NET_MPORT_SERVER, 0, 2, {0x34, 0x12}));
    p = Receive(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, nullptr);
    EXPECT_EQ(c->mport, 0x1234);
    EXPECT_EQ(c->address.addr[3], 1);  // the answering address is the server now
    EXPECT_EQ(c->port, answers.port);
    EXPECT_EQ(answers.Receive(), Datagram(0x1234, 0, 0));  // the acknowledgement goes there

    // The address first asked is a stranger from now on; the one that answered is heard.
    asked.SendTo(client_port, Datagram(NET_MPORT_SERVER, 5, 1, {7}));
    p = Receive(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, nullptr);
    EXPECT_TRUE(LogHas("NET packet not from the server! Discarding.."));
    answers.SendTo(client_port, Datagram(NET_MPORT_SERVER, 5, 1, {8}));
    p = Receive(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, c);
    uint8_t up[2] = {1, 2};
    NetPacket game{c, 6, 2, up};
    ASSERT_TRUE(SendPacket(c, &game, 0));
    EXPECT_EQ(answers.Receive(), Datagram(0x1234, 6, 2, {1, 2}));
}

TEST_F(NetForged, AcceptedMportFromAnotherPortIsABadAttempt) {
    NetHost* s = Server();
    NetHost* c = Client(s);
    NetHost* conn = Connect(s, c);
    ASSERT_NE(conn, nullptr);
    PlainSocket forger;  // same address, another port
    forger.SendTo(s->port, Datagram(c->mport, 5, 2, {1, 2}));
    NetPacket* p = Receive(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, nullptr);
    EXPECT_TRUE(LogHas("NET: Bad connection attempt from ip 100007F"));
    // A second server in the process does not take the first one's connections,
    // even from the client's own address with its own mport.
    NetHost* other = Server();
    ASSERT_NE(other, nullptr);
    NetHost aim = *other;
    aim.address.addr[0] = 127;
    aim.address.addr[3] = 1;
    std::vector<uint8_t> bytes = Datagram(c->mport, 5, 1, {0});
    NetPacket raw{&aim, 0, static_cast<int32_t>(bytes.size()), bytes.data()};
    ASSERT_TRUE(SendPacket(c, &raw, NET_RAW));
    p = Receive(other);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, nullptr);
    EXPECT_EQ(CountLog("NET: Bad connection attempt from ip 100007F"), 2);
}

TEST_F(NetForged, MalformedDatagramsNeverOverread) {
    NetHost* s = Server();
    NetHost* c = Client(s);
    NetHost* conn = Connect(s, c);
    ASSERT_NE(conn, nullptr);
    PlainSocket forger;
    const std::vector<std::vector<uint8_t>> cases = {
        {},                                    // empty datagram
        {0xAF},                                // shorter than the header
        {0xAF, 0xDE, 0, 0, 0, 0, 0},           // one byte short of it
        Datagram(0xDEAD, 0, 2),                // intro without its data
        Datagram(0xDEAD, 0, 0x7FFFFFFF, {1}),  // header claims far more
        Datagram(0xDEAF, 1, -1, {1, 2}),       // negative size
        Datagram(c->mport, 1, 65535),          // accepted mport, foreign port, lying size
    };
    UseEvent();
    for (const auto& bytes : cases) {
        forger.SendTo(s->port, bytes);
        NetPacket* p = Receive(s);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->peer, nullptr);
        EXPECT_EQ(p->size, bytes.size() < 8 ? 0 : static_cast<int>(bytes.size()) - 8);
    }
    EXPECT_EQ(CountLog("NET packet shorter than its header"), 3);
    // The two short intros were connection requests; missing intro bytes read as 0.
    ASSERT_EQ(event_log.events.size(), 2u);
    EXPECT_EQ(event_log.events[0].x, 0);
    EXPECT_EQ(event_log.events[1].x, 1);
    // A client fed a lying header from a foreign port discards it.
    forger.SendTo(LocalPort(c), Datagram(0xDEAF, 1, 8, {1}));
    NetPacket* p = Receive(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, nullptr);
    // The real connection still works afterwards.
    uint8_t d[4] = {1, 2, 3, 4};
    NetPacket up{c, 2, 4, d};
    ASSERT_TRUE(SendPacket(c, &up, 0));
    p = Receive(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, conn);
    EXPECT_EQ(p->size, 4);
}

}  // namespace
}  // namespace nettest
