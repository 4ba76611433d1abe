// The socket layer: opening and closing endpoints, the record table, address
// texts, raw datagrams and the error names in log lines.

#include <cerrno>
#include <cstdio>
#include <string>

#include "net_test_util.h"

namespace nettest {
namespace {

using NetSocket = NetFixture;

TEST_F(NetSocket, ServerEndpointRecord) {
    NetHost* s = NET_StartServer(0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->in_use, 1);
    EXPECT_EQ(s->role, NET_ROLE_SERVER);
    EXPECT_EQ(s->mport, NET_MPORT_SERVER);
    EXPECT_EQ(s->managed, 1);
    EXPECT_GT(s->socket, 0);
    EXPECT_NE(s->port, 0);  // the bound port, chosen by the system for port 0
    EXPECT_EQ(TestAddressPort(s->address), s->port);
    EXPECT_EQ(s->address.family, TestAddress(0, 0).family);  // IPv4
    const uint8_t any[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(s->address.addr, any, 4), 0);
    EXPECT_NE(s->spare_buffer_1, nullptr);
    EXPECT_NE(s->spare_buffer_2, nullptr);
    EXPECT_TRUE(LogHas("NET_OpenNetHost ok (socket " + std::to_string(s->socket) + ")."));
    // Either the machine's addresses were listed or the failure was named.
    EXPECT_TRUE(LogHas("Local Host name: '") || LogHas("GetLocalIP: '"));

    int fd = s->socket;
    NetHost* raw = NET_StartServer(0, NET_RAW);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->managed, 0);
    NET_CloseNet(s);
    EXPECT_TRUE(LogHas("NET_CloseNet (" + std::to_string(fd) + ") ok."));
    EXPECT_EQ(s->in_use, 0);
    EXPECT_EQ(s->socket, 0);
    EXPECT_EQ(s->spare_buffer_1, nullptr);
}

TEST_F(NetSocket, BindFailureNamesTheError) {
    NetHost* s = Server();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(NET_StartServer(s->port, 0), nullptr);
    EXPECT_TRUE(LogHas("WARNING: NET_StartServer: bind: WSAEADDRINUSE"));
    EXPECT_EQ(TakenRecords(), 1);
}

TEST_F(NetSocket, SixtyFifthOpenFails) {
    std::vector<NetHost*> open;
    for (int i = 0; i < kNetHosts; ++i) {
        NetHost* h = NET_ConnectServer("127.0.0.1", 9, 0, NET_RAW);
        ASSERT_NE(h, nullptr) << "open " << i;
        open.push_back(h);
    }
    EXPECT_EQ(NET_ConnectServer("127.0.0.1", 9, 0, NET_RAW), nullptr);
    EXPECT_EQ(NET_StartServer(0, 0), nullptr);
    EXPECT_TRUE(LogHas("WARNING: NET_ConnectServer: no free connection record"));
    NET_CloseNet(open[10]);
    NetHost* again = NET_StartServer(0, 0);
    EXPECT_EQ(again, open[10]);  // the freed record is the first free one
}

struct AddressCase {
    const char* text;
    uint32_t port_argument;
    const char* logged_target;
    const char* ip;
    uint16_t port;
};

TEST_F(NetSocket, AddressTextRules) {
    const AddressCase cases[] = {
        {"127.0.0.1", 7000, "127.0.0.1:7000", "127.0.0.1", 7000},
        {"127.0.0.1:9000", 7000, "127.0.0.1:9000", "127.0.0.1", 9000},
        {"localhost", 7001, "localhost:7001", "127.0.0.1", 7001},
        // A name starting with a digit is read as a dotted address, not looked up:
        // "3dhost" is no address, so it reads as all ones.
        {"3dhost", 7002, "3dhost:7002", "255.255.255.255", 7002},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        if (std::string(c.text) == "localhost" && !TestResolves("localhost")) {
            std::printf("the system resolves no 'localhost' (no /etc/hosts?): that case is not tried\n");
            continue;
        }
        NetHost* h = NET_ConnectServer(c.text, c.port_argument, 0, NET_RAW);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(LogHas(std::string("NET_ConnectServer connecting to '") + c.logged_target +
                           "' managed:0"));
        EXPECT_EQ(TestDottedAddress(h->address), c.ip);
        EXPECT_EQ(TestAddressPort(h->address), c.port);
        EXPECT_EQ(h->port, c.port);
        EXPECT_EQ(h->role, NET_ROLE_CLIENT);
        EXPECT_EQ(h->mport, NET_MPORT_UNASSIGNED);
        NET_CloseNet(h);
    }
}

TEST_F(NetSocket, UnknownHostFailsAndKeepsNoSocket) {
    int taken = TakenRecords();
    EXPECT_EQ(NET_ConnectServer("no-such-host.invalid", 7000, 0, 0), nullptr);
    EXPECT_TRUE(LogHas("WARNING: NET_ConnectServer: gethostbyname WSAHOST_NOT_FOUND"));
    EXPECT_EQ(TakenRecords(), taken);
    EXPECT_EQ(NET_ConnectServer(nullptr, 7000, 0, 0), nullptr);  // no text: no host
}

TEST_F(NetSocket, RawDatagramsBothWays) {
    NetHost* s = Server(NET_RAW);
    NetHost* c = Client(s, 0, NET_RAW);
    ASSERT_TRUE(s && c);
    EXPECT_TRUE(NothingWaiting(s));  // a raw client sends no intro
    const uint8_t hello[] = {'h', 'e', 'y'};
    NetPacket out{c, 0, 3, const_cast<uint8_t*>(hello)};
    ASSERT_TRUE(SendPacket(c, &out, 0));
    NetPacket* in = Receive(s);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->peer, nullptr);
    EXPECT_EQ(in->type, 0);
    ASSERT_EQ(in->size, 3);
    EXPECT_EQ(std::memcmp(in->data, hello, 3), 0);

    // A managed endpoint sends raw with flag bit 0; the raw server takes the bytes as they are.
    NetHost* m = Client(s, 5);
    ASSERT_NE(m, nullptr);
    in = Receive(s);  // the intro, as plain bytes
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(in->data, in->data + in->size), Datagram(0xDEAD, 0, 2, {5, 0}));
    NetPacket flagged{m, 9, 3, const_cast<uint8_t*>(hello)};
    ASSERT_TRUE(SendPacket(m, &flagged, NET_RAW));
    in = Receive(s);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->size, 3);
}

TEST_F(NetSocket, ShortSendIsReported) {
    // The system refuses UDP port 0 as a destination.
    NetHost* c = NET_ConnectServer("127.0.0.1", 0, 0, NET_RAW);
    ASSERT_NE(c, nullptr);
    std::vector<uint8_t> bytes(10);
    NetPacket out{c, 0, static_cast<int32_t>(bytes.size()), bytes.data()};
    EXPECT_FALSE(SendPacket(c, &out, 0));
    EXPECT_TRUE(LogHas("NET warning: sent only -1 bytes send, should have sent 10 bytes."));
    // More than one datagram can carry is refused before the system is asked.
    std::vector<uint8_t> big(70000);
    NetPacket huge{c, 0, static_cast<int32_t>(big.size()), big.data()};
    EXPECT_FALSE(SendPacket(c, &huge, 0));
    EXPECT_TRUE(LogHas("SendPacket: Warning, packet too large (70000 bytes, at most 65507)."));
}

}  // namespace
}  // namespace nettest
