// The managed protocol over real sockets on 127.0.0.1: the handshake, mport
// assignment and refusal, game packets, the loopback queue and the size rules.
#include "net_test_util.h"

namespace nettest {
namespace {

using NetManaged = NetFixture;

// The fixture leaves Event null, so the server accepts without asking anyone. The three datagrams
// are received one at a time here, instead of through Connect, so that the state of both ends can
// be checked between them.
TEST_F(NetManaged, HandshakeWithoutEventCallback) {
    NetHost* s = Server();
    NetHost* c = Client(s, 1234);
    ASSERT_TRUE(s && c);
    // Opening the client already sent the intro, before either side received anything.
    EXPECT_TRUE(LogHas("Sending the intro packet.."));
    EXPECT_TRUE(LogHas("NET_OpenNetConnect ok (socket " + std::to_string(c->socket) + ")"));

    NetPacket* p = Receive(s);  // datagram 1: the intro
    ASSERT_NE(p, nullptr);
    // A handshake packet is handed to the caller with a null peer, which is how Connect tells it
    // from game traffic.
    EXPECT_EQ(p->peer, nullptr);
    EXPECT_TRUE(LogHas("Sending port accept (mport: 1)"));
    NetHost* conn = nullptr;
    // The accepted flag picks out the connection. Its role would not do, because the client's own
    // endpoint is in the same table with the same role.
    for (NetHost& h : net.hosts)
        if (h.accepted) conn = &h;
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->in_use, 1);
    EXPECT_EQ(conn->role, NET_ROLE_CLIENT);
    EXPECT_EQ(conn->mport, 1);
    // The connection has no socket of its own: its packets travel through the server's, and 0
    // marks that.
    EXPECT_EQ(conn->socket, 0);
    // The record's address holds the port the datagram came from, which the system chose for the
    // client, so it is compared with the port read back from the client's socket.
    EXPECT_EQ(TestAddressPort(conn->address), LocalPort(c));
    const uint8_t loop_ip[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(conn->ip, loop_ip, 4), 0);

    p = Receive(c);  // datagram 2: the port accept
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, nullptr);
    EXPECT_EQ(c->mport, 1);
    EXPECT_TRUE(LogHas("NET server assigned mport (1) to this client."));

    p = Receive(s);  // datagram 3: the acknowledgement, the game's first packet
    ASSERT_NE(p, nullptr);
    // From here on the server names the sender by its connection record. The acknowledgement
    // reaches the game as an empty packet of type 0, so a game has to expect one before any real
    // data.
    EXPECT_EQ(p->peer, conn);
    EXPECT_EQ(p->type, 0);
    EXPECT_EQ(p->size, 0);
    EXPECT_TRUE(NothingWaiting(s));
    EXPECT_TRUE(NothingWaiting(c));

    // Game packets both ways, with their types and sizes.
    uint8_t hello[5] = {'h', 'e', 'l', 'l', 'o'};
    // A client addresses the server through its own endpoint record, while the server addresses a
    // client through the connection record. Received packets name their peer the same way, so a
    // reply can go straight to p->peer.
    NetPacket up{c, 77, 5, hello};
    ASSERT_TRUE(SendPacket(c, &up, 0));
    p = Receive(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, conn);
    EXPECT_EQ(p->type, 77);
    ASSERT_EQ(p->size, 5);
    EXPECT_EQ(std::memcmp(p->data, hello, 5), 0);
    // 0xFFFF is the largest 16-bit type and has to arrive unchanged. Size 2 sends just the first
    // two bytes of the five in hello.
    NetPacket down{conn, 0xFFFF, 2, hello};
    ASSERT_TRUE(SendPacket(s, &down, 0));
    p = Receive(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, c);
    EXPECT_EQ(p->type, 0xFFFF);
    EXPECT_EQ(p->size, 2);
}

// RecordingEvent gives the answers in the order the requests arrive, so the second client is the
// one refused. The number it was offered must not be used up.
TEST_F(NetManaged, EventDecidesAndRefusalKeepsTheNumber) {
    UseEvent();
    event_log.answers = {1, 0, 1};  // accept, refuse, accept
    NetHost* s = Server();
    ASSERT_NE(s, nullptr);
    NetHost* a = Client(s, 11);
    NetHost* conn_a = Connect(s, a);
    ASSERT_NE(conn_a, nullptr);
    EXPECT_EQ(a->mport, 1);

    NetHost* b = Client(s, 0xBEEF);
    // Counted after b was opened, so b's own endpoint is included, and before the server reads the
    // intro, so the record taken for the request is not.
    int taken = TakenRecords();
    NetPacket* p = Receive(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, nullptr);
    EXPECT_EQ(TakenRecords(), taken);  // the refused record is free again
    EXPECT_TRUE(NothingWaiting(b));    // a refused client is not answered
    EXPECT_EQ(b->mport, NET_MPORT_UNASSIGNED);

    NetHost* c = Client(s, 13);
    NetHost* conn_c = Connect(s, c);
    ASSERT_NE(conn_c, nullptr);
    EXPECT_EQ(c->mport, 2);
    EXPECT_EQ(conn_c->mport, 2);

    // 1 went to a, 2 was offered to b and refused, and the same 2 was offered again to c.
    EXPECT_EQ(event_log.offered_mports, (std::vector<uint16_t>{1, 2, 2}));
    ASSERT_EQ(event_log.events.size(), 3u);
    const ProgEvent& e = event_log.events[1];
    EXPECT_EQ(e.type, QUO_EV_CONNECT_REQUEST);
    // The intro value has its top bit set on purpose: widened as a signed number it would read
    // -16657 instead of 48879.
    EXPECT_EQ(e.x, 0xBEEF);  // zero-extended
    EXPECT_EQ(e.y, 0);
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(event_log.events[2].x, 13);
    // The record shown to Event is the one that becomes the connection, so a game may keep that
    // pointer once it accepts.
    EXPECT_EQ(reinterpret_cast<NetHost*>(event_log.events[2].param), conn_c);
}

// The counter is set by hand before each of three handshakes, to bring it next to numbers that
// records already hold. Every case checks the number given out and where the counter stops
// afterwards.
TEST_F(NetManaged, CounterSkipsNumbersInUse) {
    NetHost* s = Server();
    ASSERT_NE(s, nullptr);
    net.mport_counter = 0xDEAB;  // next: 0xDEAB, then 0xDEAC and 0xDEAD are skipped
    NetHost* a = Client(s);      // this client endpoint itself holds 0xDEAD meanwhile
    ASSERT_NE(Connect(s, a), nullptr);
    EXPECT_EQ(a->mport, 0xDEAB);
    EXPECT_EQ(net.mport_counter, 0xDEAEu);
    net.mport_counter = 0xDEAE;  // 0xDEAF is the server endpoint's own
    NetHost* b = Client(s);
    ASSERT_NE(Connect(s, b), nullptr);
    EXPECT_EQ(b->mport, 0xDEAE);
    EXPECT_EQ(net.mport_counter, 0xDEB0u);
    // 0x1FFFF is cut to 0xFFFF for the record. The counter itself is wider and moves on to
    // 0x20000, whose low half is 0, and so it ends at 0x20001.
    net.mport_counter = 0x1FFFF;  // the record keeps the low 16 bits; 0 is skipped (free records)
    NetHost* c = Client(s);
    ASSERT_NE(Connect(s, c), nullptr);
    EXPECT_EQ(c->mport, 0xFFFF);
    EXPECT_EQ(net.mport_counter, 0x20001u);
}

// A packet whose peer is the sending endpoint itself goes into a queue in memory. It is there at
// once, so the test calls ReceivePacket directly instead of polling with Receive.
TEST_F(NetManaged, LoopbackComesBackFirstAndInOrder) {
    NetHost* s = Server();
    ASSERT_NE(s, nullptr);
    uint8_t one[3] = {1, 2, 3}, two[1] = {9};
    NetPacket p1{s, 4, 3, one}, p2{s, 5, 1, two};
    ASSERT_TRUE(SendPacket(s, &p1, 0));
    ASSERT_TRUE(SendPacket(s, &p2, 0));
    NetPacket* p = ReceivePacket(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, s);
    EXPECT_EQ(p->type, 4);
    ASSERT_EQ(p->size, 3);
    EXPECT_EQ(std::memcmp(p->data, one, 3), 0);
    p = ReceivePacket(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, 5);
    ASSERT_EQ(p->size, 1);
    EXPECT_EQ(p->data[0], 9);
    EXPECT_EQ(ReceivePacket(s), nullptr);
    // Checked after a receive that found nothing: by then the drained queue must have given back
    // all its space.
    EXPECT_EQ(net.loopback_length, 0);

    // A received loopback packet can be sent to itself again as it stands.
    ASSERT_TRUE(SendPacket(s, &p1, 0));
    p = ReceivePacket(s);
    ASSERT_NE(p, nullptr);
    // The data pointer is the one ReceivePacket handed out, so the layer gets its own memory back
    // as the source of a send. The bytes must survive being queued from there.
    NetPacket echo{s, p->type, p->size, p->data};
    ASSERT_TRUE(SendPacket(s, &echo, 0));
    p = ReceivePacket(s);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->size, 3);
    EXPECT_EQ(std::memcmp(p->data, one, 3), 0);
}

// The managed limit is 65499 bytes: a UDP datagram over IPv4 carries at most 65507, and the
// managed header takes 8 of them (mport 2, type 2, size 4).
TEST_F(NetManaged, LoopbackQueueAndSendBufferLimits) {
    NetHost* s = Server();
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> data(kNetMaxManagedData + 1, 0x5A);
    NetPacket too_big{s, 1, kNetMaxManagedData + 1, data.data()};
    EXPECT_FALSE(SendPacket(s, &too_big, 0));
    EXPECT_TRUE(LogHas("SendPacket: Warning, packet too large (65500 bytes, at most 65499)."));

    NetPacket big{s, 1, kNetMaxManagedData, data.data()};
    ASSERT_TRUE(SendPacket(s, &big, 0));
    // After the first packet at most 65536 - 65499 = 37 bytes are left. The refused packet must
    // leave nothing behind, which the single receive followed by null confirms below.
    EXPECT_FALSE(SendPacket(s, &big, 0));  // a second one does not fit the 65536-byte queue
    EXPECT_TRUE(LogHas("NET loopback queue full"));
    NetPacket* p = ReceivePacket(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size, kNetMaxManagedData);
    EXPECT_EQ(p->data[kNetMaxManagedData - 1], 0x5A);
    EXPECT_EQ(ReceivePacket(s), nullptr);
    // Null data is valid as long as the size is 0.
    NetPacket tiny{s, 2, 0, nullptr};
    EXPECT_TRUE(SendPacket(s, &tiny, 0));  // room again once drained

    NetPacket negative{s, 1, -4, data.data()};
    EXPECT_FALSE(SendPacket(s, &negative, 0));
    NetPacket no_peer{nullptr, 1, 0, nullptr};
    EXPECT_FALSE(SendPacket(s, &no_peer, 0));
    EXPECT_TRUE(LogHas("SendPacket: Warning, packet destination has no role."));
    // A zeroed record stands for an endpoint that is not open. Sending to it fails and receiving
    // on it gives null, and neither needs a socket.
    NetHost closed{};
    NetPacket to_closed{&closed, 1, 0, nullptr};
    EXPECT_FALSE(SendPacket(s, &to_closed, 0));
    EXPECT_EQ(ReceivePacket(&closed), nullptr);
}

// A client aimed at another address of the server's machine (as a broadcast or an alias
// would be) completes the handshake with the address that answers.
TEST_F(NetManaged, ConnectingThroughAnotherAddressOfTheServer) {
    NetHost* s = Server();
    NetHost* c = NET_ConnectServer("127.0.0.2", s->port, 3, 0);
    ASSERT_NE(c, nullptr);
    NetHost* conn = Connect(s, c);
    ASSERT_NE(conn, nullptr);
    EXPECT_NE(c->mport, NET_MPORT_UNASSIGNED);
    uint8_t d[3] = {9, 8, 7};
    // Traffic in both directions after the handshake shows that the client now takes the answering
    // address as its server and does not drop its packets as a stranger's.
    NetPacket down{conn, 5, 3, d};
    ASSERT_TRUE(SendPacket(s, &down, 0));
    NetPacket* p = Receive(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, c);
    EXPECT_EQ(p->size, 3);
    NetPacket up{c, 6, 3, d};
    ASSERT_TRUE(SendPacket(c, &up, 0));
    p = Receive(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, conn);
    EXPECT_FALSE(LogHas("not from the server"));
}

// The largest packets one UDP datagram carries go out whole; one byte more is refused
// before the system is asked, raw and managed alike.
TEST_F(NetManaged, PacketsUpToOneDatagramAreSentLargerOnesRefused) {
    NetHost* s = Server();
    NetHost* c = Client(s);
    // The handshake has to be complete first, since a client without an mport can send nothing but
    // intros.
    ASSERT_NE(Connect(s, c), nullptr);
    PlainSocket sink;
    // A copy of the client's record with another address: it keeps the role a destination needs,
    // but leads to the plain socket, which takes raw bytes without reading them as managed
    // packets.
    NetHost to_sink = *c;
    to_sink.address = Loopback(sink.port);
    std::vector<uint8_t> data(kNetMaxDatagram + 1, 0x33);
    struct Case {
        int size;
        uint32_t flags;
        bool sent;
    };
    // Both limits describe the same full datagram: 65499 bytes of data plus the 8-byte header make
    // 65507, and a raw packet has no header to add.
    const Case cases[] = {{65499, 0, true}, {65500, 0, false}, {65507, NET_RAW, true}, {65508, NET_RAW, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        NetPacket packet{k.flags ? &to_sink : c, 4, k.size, data.data()};
        EXPECT_EQ(SendPacket(c, &packet, k.flags) != 0, k.sent);
        if (!k.sent) {
            EXPECT_TRUE(LogHas("SendPacket: Warning, packet too large (" + std::to_string(k.size) + " bytes, at most " +
                               std::to_string(k.flags ? 65507 : 65499) + ")."));
            // Nothing was sent, so waiting for it would just use up the full second of the
            // timeout.
            continue;
        }
        if (k.flags) {
            EXPECT_EQ(sink.Receive().size(), static_cast<size_t>(k.size));
        } else {
            NetPacket* p = Receive(s);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->size, k.size);
        }
    }
    EXPECT_FALSE(LogHas("sent only"));
}

TEST_F(NetManaged, SizeMismatchTheDatagramWins) {
    NetHost* s = Server();
    NetHost* c = Client(s);
    ASSERT_NE(Connect(s, c), nullptr);
    // The header claims 100 bytes of data but 50 follow, so the whole datagram is 58 bytes long.
    // The receiver must go by what arrived, or the game would read past the data.
    std::vector<uint8_t> bytes = Datagram(NET_MPORT_SERVER, 3, 100, std::vector<uint8_t>(50, 7));
    NetPacket raw{c, 0, static_cast<int32_t>(bytes.size()), bytes.data()};
    // Sent raw from the server's own socket, so it passes as the server's.
    NetHost* conn = nullptr;
    for (NetHost& h : net.hosts)
        if (h.accepted) conn = &h;
    // The connection record holds the client's address, so the forged bytes go from the server's
    // socket to the client.
    raw.peer = conn;
    ASSERT_TRUE(SendPacket(s, &raw, NET_RAW));
    NetPacket* p = Receive(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, c);
    EXPECT_EQ(p->type, 3);
    EXPECT_EQ(p->size, 50);
    EXPECT_TRUE(LogHas("NET internal packet size mismatch! 100 (real) != 50 (recv)"));
}

// A refusal is not answered, so the client stays without an mport. In that state a send passes
// only if its data has the size of an intro value, two bytes.
TEST_F(NetManaged, WaitingClientSendsOnlyIntros) {
    UseEvent();
    event_log.answers = {0};  // refuse, so the client keeps waiting
    NetHost* s = Server();
    NetHost* c = Client(s, 3);
    ASSERT_TRUE(s && c);
    ASSERT_NE(Receive(s), nullptr);  // the intro, refused
    uint8_t bytes[3] = {1, 2, 3};
    NetPacket three{c, 7, 3, bytes};
    EXPECT_FALSE(SendPacket(c, &three, 0));
    EXPECT_TRUE(LogHas("Can't send real packets (size 3 != sizeof (uint16)), no port assigned yet.."));
    EXPECT_TRUE(NothingWaiting(s));

    NetPacket two{c, 7, 2, bytes};
    ASSERT_TRUE(SendPacket(c, &two, 0));
    // One intro came from opening the client and one from this send. The refused three-byte packet
    // added none.
    EXPECT_EQ(CountLog("Sending the intro packet.."), 2);
    NetPacket* p = Receive(s);  // an intro with type 7 is no connection request
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, nullptr);
    EXPECT_EQ(p->type, 7);
    // The address is logged as one hexadecimal number: the bytes 7F 00 00 01 read as a
    // little-endian word are 0x0100007F, printed without the leading zero.
    EXPECT_TRUE(LogHas("NET: Bad connection attempt from ip 100007F"));
    // The Event count is still 1, so the game was not asked about the second intro.
    EXPECT_EQ(event_log.events.size(), 1u);
}

// The client's intro is already waiting in the server's socket when the table is filled, so the
// request is handled with no record left. Both endpoints must be opened first, as they need
// records themselves.
TEST_F(NetManaged, OutOfConnectionSlots) {
    NetHost* s = Server();
    NetHost* c = Client(s);
    ASSERT_TRUE(s && c);
    std::vector<NetHost*> fill;
    while (NetHost* h = NET_ConnectServer("127.0.0.1", 9, 0, NET_RAW)) fill.push_back(h);
    // The caller still gets the packet, with a null peer, although no connection could be made for
    // it.
    NetPacket* p = Receive(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer, nullptr);
    EXPECT_TRUE(LogHas("WARNING: NET out of free connection slots."));
    EXPECT_TRUE(NothingWaiting(c));
}

// The record offered to Event must already count as taken while Event runs. Otherwise the endpoint
// opened inside it would get the same record, the handler would return 0, and the handshake would
// end in a refusal.
TEST_F(NetManaged, EndpointOpenedInsideEventGetsAnotherRecord) {
    // Static because a lambda converts to the plain function pointer Event only if it captures
    // nothing.
    static NetHost* opened = nullptr;
    prog.Event = [](ProgEvent e) -> int32_t {
        opened = NET_ConnectServer("127.0.0.1", 9, 0, NET_RAW);
        return opened != reinterpret_cast<NetHost*>(e.param);
    };
    NetHost* s = Server();
    NetHost* c = Client(s);
    ASSERT_NE(Connect(s, c), nullptr);
    // A failed open would also differ from the offered record and be accepted, so the pointer is
    // checked separately.
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->role, NET_ROLE_CLIENT);
}

}  // namespace
}  // namespace nettest
