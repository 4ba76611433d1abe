// The network layer in a browser page: a page cannot send or receive UDP datagrams
// (Emscripten's sockets would tunnel them through a WebSocket to a relay that does not
// exist, so nothing would ever arrive). Every socket call fails at once with one clear
// line, and the engine takes its usual failure path.
#include "base/log.h"
#include "net/net_os.h"
#include "net/net_state.h"

namespace {

constexpr int kNetworkDown = 10050;  // WSAENETDOWN
constexpr char kNoUdp[] = "NET: no UDP networking in a browser";

}  // namespace

int NetErrorFromErrno(int) { return kNetworkDown; }
int NetErrorFromResolver(int) { return kNetworkDown; }

const char* NetLastErrorName() {
    net.last_error = kNetworkDown;
    return NetErrorName(net.last_error);
}

bool NetOsStartup() {
    net.last_error = kNetworkDown;
    Log("%s\n", kNoUdp);
    return false;
}
void NetOsCleanup() {}

int NetOsOpenUdp(const char* operation) {
    net.last_error = kNetworkDown;
    Log("WARNING: %s: %s\n", operation, kNoUdp);
    return -1;
}

void NetOsClose(int) {}
bool NetOsBind(int, uint16_t, NetAddress&) { return false; }
int NetOsSendTo(int, const uint8_t*, int, const NetAddress&) { return -1; }
int NetOsReceiveFrom(int, uint8_t*, int, NetAddress*) { return -1; }
uint32_t NetOsDottedAddress(const char*) { return 0xFFFFFFFFu; }
int NetOsResolve(const char*, uint8_t (*)[4], int) { return -1; }
bool NetOsHostName(char* name, size_t size) {
    if (size == 0) return false;
    name[0] = 0;
    return false;
}
