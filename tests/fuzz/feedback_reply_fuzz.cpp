// Fuzz target: the feedback form's reading of the server's reply. Datagrams from the
// server's own address and from a stranger reach the form's raw endpoint; the form
// takes the server's first one as the reply and decides whether the report arrived.
// Input: records of [sender][length low][length high][length bytes]; sender bit 0 set:
// the stranger.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/feedback.h"
#include "core/log.h"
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
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

uint16_t PortOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

void Check(bool ok) {
    if (!ok) std::abort();
}

FuzzRig& Rig() {
    static FuzzRig rig = [] {
        FuzzRig r;
        AllocateConsoleRing();
        NET_Init();
        r.server = BoundSocket(INADDR_LOOPBACK);
        r.stranger = BoundSocket(0x7F000003u);
        r.endpoint = NET_ConnectServer("127.0.0.1", PortOf(r.server), 0, NET_RAW);
        if (!r.endpoint) std::abort();
        return r;
    }();
    return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRig& rig = Rig();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(PortOf(rig.endpoint->socket));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int from_server = 0;
    size_t at = 0;
    while (at + 3 <= size) {
        const bool stranger = data[at] & 1;
        size_t length = static_cast<size_t>(data[at + 1]) | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        if (length > size - at) length = size - at;
        if (::sendto(stranger ? rig.stranger : rig.server, reinterpret_cast<const char*>(data + at), static_cast<int>(length), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to) >= 0 &&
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
