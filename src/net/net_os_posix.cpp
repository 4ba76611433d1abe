// The network layer's socket calls on BSD sockets, errno mapped to the Winsock codes.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/log.h"
#include "net/net_os.h"
#include "net/net_sockaddr.h"
#include "net/net_state.h"

namespace {

// One row of the errno translation. Several errno values may share one code (EACCES and EPERM both
// become 10013), so the mapping cannot be reversed.
struct ErrnoCode {
    int err;
    int code;
};

// errno values with a Winsock counterpart; the rest name no error, like the
// Winsock codes outside the named set.
constexpr ErrnoCode kErrnoCodes[] = {
    {EINTR, 10004},           {EBADF, 10009},
    {EACCES, 10013},          {EPERM, 10013},
    {EFAULT, 10014},          {EINVAL, 10022},
    {EMFILE, 10024},          {ENFILE, 10024},
    {EWOULDBLOCK, 10035},     {EAGAIN, 10035},
    {EINPROGRESS, 10036},     {EALREADY, 10037},
    {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},     {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},        {ENETUNREACH, 10051},
    {ENETRESET, 10052},       {ECONNABORTED, 10053},
    {ECONNRESET, 10054},      {ENOBUFS, 10055},
    {ENOMEM, 10055},          {EISCONN, 10056},
    {ENOTCONN, 10057},        {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},
};

}  // namespace

// A table scan allows EWOULDBLOCK and EAGAIN to be the same number, as on Linux, where a switch
// would reject the duplicate case. An errno without a row gives 0, which NetErrorName prints as
// "NO ERROR".
int NetErrorFromErrno(int err) {
    for (const ErrnoCode& e : kErrnoCodes)
        if (e.err == err) return e.code;
    return 0;
}

// getaddrinfo returns its own EAI_ codes instead of setting errno, so its failures need this
// separate mapping.
int NetErrorFromResolver(int gai_result) {
    switch (gai_result) {
    case 0: return 0;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
#ifdef EAI_NODATA
    // Not every netdb.h defines this constant, hence the guard; without it, such a result falls to
    // the default, 11001.
    case EAI_NODATA: return 11004;
#endif
    case EAI_MEMORY: return 10055;
    // Here the real reason is in errno, so this must run before another call can change it.
    case EAI_SYSTEM: return NetErrorFromErrno(errno);
    default: return 11001;  // EAI_NONAME and the rest: the host is not known
    }
}

// Reads errno, so call it directly after the failing call, before anything else can overwrite the
// value.
const char* NetLastErrorName() {
    net.last_error = NetErrorFromErrno(errno);
    return NetErrorName(net.last_error);
}

// No version to negotiate with BSD sockets: the check always passes.
bool NetOsStartup() { return true; }
void NetOsCleanup() {}

int NetOsOpenUdp(const char* operation) {
    // SOCK_CLOEXEC keeps the descriptor from leaking into programs started through exec.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        Log("WARNING: %s: socket %s\n", operation, NetLastErrorName());
        return -1;
    }
    int on = 1;
    // Non-blocking mode makes a receive with nothing waiting return at once instead of stalling
    // the caller.
    if (::ioctl(fd, FIONBIO, &on) != 0) {
        // The name is taken before close, which could change errno; the descriptor is then
        // released so a failed open leaks nothing.
        Log("WARNING: %s: ioctlsocket FIONBIO %s\n", operation, NetLastErrorName());
        ::close(fd);
        return -1;
    }
    int32_t broadcast = 1;
    // Without this option the system refuses sends to a broadcast address.
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &broadcast, sizeof broadcast) != 0) {
        Log("WARNING: %s: setsockopt SO_BROADCAST: %s\n", operation, NetLastErrorName());
        ::close(fd);
        return -1;
    }
    return fd;
}

void NetOsClose(int socket) { ::close(socket); }

// Port 0 lets the system pick a free port, which is why the address is read back after binding. On
// failure bound is left untouched.
bool NetOsBind(int socket, uint16_t port, NetAddress& bound) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    // Goes in as the room available and comes back as the length written.
    socklen_t len = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &len);
    bound = NetFromSockaddrIn(address);
    return true;
}

int NetOsSendTo(int socket, const uint8_t* data, int size, const NetAddress& to) {
    const sockaddr_in address = NetToSockaddrIn<sockaddr_in>(to);
    const ssize_t sent = ::sendto(socket, data, static_cast<size_t>(size), 0,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Only a failure writes last_error; a successful send leaves the previous code in place.
    if (sent < 0) net.last_error = NetErrorFromErrno(errno);
    return static_cast<int>(sent);
}

int NetOsReceiveFrom(int socket, uint8_t* buffer, int capacity, NetAddress* from) {
    sockaddr_in source{};
    socklen_t len = sizeof source;
    const ssize_t n = ::recvfrom(socket, buffer, static_cast<size_t>(capacity), 0,
                                 reinterpret_cast<sockaddr*>(&source), &len);
    // Zero is a valid result, an empty datagram, so only negative values count as nothing
    // received. last_error is not touched here.
    if (n < 0) return -1;
    if (from) *from = NetFromSockaddrIn(source);
    return static_cast<int>(n);
}

uint32_t NetOsDottedAddress(const char* text) { return ::inet_addr(text); }

int NetOsResolve(const char* name, uint8_t (*addresses)[4], int capacity) {
    addrinfo hints{};
    // Restricting the family to IPv4 is what makes the sockaddr_in cast in the copy loop valid;
    // the socket type keeps an address from being listed once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(name, nullptr, &hints, &list);
    if (rc != 0 || !list) {
        // A lookup that succeeds with an empty list is reported as host not found.
        net.last_error = rc != 0 ? NetErrorFromResolver(rc) : 11001;
        return -1;
    }
    int count = 0;
    // Stops at capacity: five addresses with room for four give 4. The bytes are copied in network
    // order.
    for (addrinfo* a = list; a && count < capacity; a = a->ai_next, ++count)
        std::memcpy(addresses[count], &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr, 4);
    ::freeaddrinfo(list);
    return count;
}

bool NetOsHostName(char* name, size_t size) {
    if (::gethostname(name, size) != 0) return false;
    // A truncated name may come back without its terminator, so one is forced; size must be at
    // least 1.
    name[size - 1] = 0;
    return true;
}
