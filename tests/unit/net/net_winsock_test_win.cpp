// The network layer on Winsock 2: a failure is named by the code WSAGetLastError gives,
// which are the codes the engine's names were made for.
#include <winsock2.h>

#include <utility>

#include "net_test_util.h"

namespace nettest {
namespace {

TEST(NetErrorsWin, WinsocksOwnCodesHaveTheirNames) {
    const std::pair<int, const char*> codes[] = {
        {WSAEWOULDBLOCK, "WSAEWOULDBLOCK"}, {WSAECONNREFUSED, "WSAECONNREFUSED"},
        {WSAEADDRINUSE, "WSAEADDRINUSE"},   {WSAEACCES, "WSAEACCES"},
        {WSAEMSGSIZE, "WSAEMSGSIZE"},       {WSAECONNRESET, "WSAECONNRESET"},
        {WSAENOTSOCK, "WSAENOTSOCK"},       {WSANOTINITIALISED, "WSANOTINITIALISED"},
        {WSAHOST_NOT_FOUND, "WSAHOST_NOT_FOUND"}, {0, "NO ERROR"},
        {WSAEHOSTUNREACH, "NO ERROR"},      // 10065 is outside the named set
    };
    for (const auto& [code, name] : codes) EXPECT_STREQ(NetErrorName(code), name) << code;
}

}  // namespace
}  // namespace nettest
