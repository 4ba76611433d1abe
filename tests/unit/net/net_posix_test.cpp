// The network layer on BSD sockets: descriptors it must leave alone, and the errno
// values its failures are named by (Winsock's names, as the engine reports them).
#include <fcntl.h>

#include <cerrno>

#include "net_test_util.h"

namespace nettest {
namespace {

using NetSocket = NetFixture;

TEST_F(NetSocket, ClosingAServerKeepsItsConnections) {
    NetHost* s = Server();
    NetHost* c = Client(s);
    NetHost* conn = Connect(s, c);
    ASSERT_NE(conn, nullptr);
    bool stdin_open = ::fcntl(0, F_GETFD) != -1;
    NET_CloseNet(s);
    EXPECT_EQ(conn->in_use, 1);
    NET_CloseNet(conn);  // an accepted connection has no socket of its own to close
    EXPECT_TRUE(LogHas("NET_CloseNet (0) ok."));
    EXPECT_EQ(conn->in_use, 0);
    EXPECT_EQ(::fcntl(0, F_GETFD) != -1, stdin_open);  // descriptor 0 was left alone
}

TEST(NetErrors, WinsockNames) {
    const std::pair<int, const char*> by_errno[] = {
        {EWOULDBLOCK, "WSAEWOULDBLOCK"}, {EAGAIN, "WSAEWOULDBLOCK"},
        {ECONNREFUSED, "WSAECONNREFUSED"}, {EADDRINUSE, "WSAEADDRINUSE"},
        {EACCES, "WSAEACCES"},          {EMSGSIZE, "WSAEMSGSIZE"},
        {EHOSTDOWN, "WSAEHOSTDOWN"},    {0, "NO ERROR"},
        {EHOSTUNREACH, "NO ERROR"},     // 10065 is outside the named set
    };
    for (const auto& [err, name] : by_errno)
        EXPECT_STREQ(NetErrorName(NetErrorFromErrno(err)), name) << err;
    EXPECT_STREQ(NetErrorName(10093), "WSANOTINITIALISED");
    EXPECT_STREQ(NetErrorName(10101), "WSAEDISCON");
    EXPECT_STREQ(NetErrorName(11001), "WSAHOST_NOT_FOUND");
    EXPECT_STREQ(NetErrorName(11004), "WSANO_DATA");
    EXPECT_STREQ(NetErrorName(10065), "NO ERROR");
    EXPECT_STREQ(NetErrorName(10090), "NO ERROR");
}

}  // namespace
}  // namespace nettest
