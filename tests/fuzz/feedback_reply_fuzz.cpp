// Fuzz target: the feedback form's reading of the server's reply. Datagrams from the
// server's own address and from a stranger reach the form's raw endpoint; the form
// takes the server's first one as the reply and decides whether the report arrived.
// Input: records of [sender][length low][length high][length bytes]; sender bit 0 set:
// the stranger.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"
#include "core/feedback.h"
#include "net/net_services.h"
#include "net/net_state.h"
#include "support/test_socket.h"

namespace {

struct FuzzRig {
    int server = -1;    // the feedback server the endpoint is aimed at
    int stranger = -1;  // another address
    NetHost* endpoint = nullptr;
};

int BoundSocket(uint32_t address) {
    const int fd = TestUdpSocket();
    TestNonBlocking(fd);
    TestBind(fd, TestAddress(address, 0));
    return fd;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

FuzzRig& Rig() {
    static FuzzRig rig = [] {
        FuzzRig r;
        AllocateConsoleRing();
        NET_Init();
        r.server = BoundSocket(0x7F000001u);
        r.stranger = BoundSocket(0x7F000003u);
        r.endpoint = NET_ConnectServer("127.0.0.1", TestLocalPort(r.server), 0, NET_RAW);
        if (!r.endpoint) std::abort();
        return r;
    }();
    return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRig& rig = Rig();
    const NetAddress to = TestAddress(0x7F000001u, TestLocalPort(rig.endpoint->socket));
    int from_server = 0;
    size_t at = 0;
    while (at + 3 <= size) {
        const bool stranger = data[at] & 1;
        size_t length = static_cast<size_t>(data[at + 1]) | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        if (length > size - at) length = size - at;
        if (TestSendTo(stranger ? rig.stranger : rig.server, data + at, static_cast<int>(length), to) >= 0 &&
            !stranger)
            ++from_server;
        at += length;
    }
    std::string reply;
    int replies = 0;
    while (TakeFeedbackReply(rig.endpoint, &reply)) {
        ++replies;
        Check(reply.size() <= static_cast<size_t>(kNetBufferBytes));
        Check(std::memchr(reply.data(), 0, reply.size()) == nullptr);
        Check(FeedbackReplyAccepted(reply) == (!reply.empty() && reply[0] == 'A'));
    }
    Check(replies == from_server);  // every server datagram is a reply, no stranger's is
    AllocateConsoleRing();
    return 0;
}
