// Error names in log lines: each failure is reported by the Winsock symbolic name
// of the same condition, so logs read the same on every platform.
#include <netdb.h>

#include <cerrno>

#include "net/net_state.h"

namespace {

// Translates errno values and resolver results into Winsock numbers, and those numbers into the
// names that log lines print. Both directions are linear searches through constant tables, so the
// number is the only link between an error's source and its name. NetLastErrnoName chains the two
// steps for the current errno and leaves the number in net.last_error. Since errno is overwritten
// by later calls, it has to be translated straight after the call that failed.
struct ErrorName {
    int code;
    const char* name;
};

// A number that the translations below can return needs an entry here, otherwise its failure is
// logged as NO ERROR.
constexpr ErrorName kNames[] = {
    {10004, "WSAEINTR"},           {10009, "WSAEBADF"},
    {10013, "WSAEACCES"},          {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},          {10024, "WSAEMFILE"},
    {10035, "WSAEWOULDBLOCK"},     {10036, "WSAEINPROGRESS"},
    {10037, "WSAEALREADY"},        {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDRREQ"},    {10040, "WSAEMSGSIZE"},
    {10041, "WSAEPROTOTYPE"},      {10042, "WSAENOPROTOOPT"},
    {10043, "WSAEPROTONOSUPPORT"}, {10044, "WSAESOCKTNOSUPPORT"},
    {10045, "WSAEOPNOTSUPP"},      {10046, "WSAEPFNOSUPPORT"},
    {10047, "WSAEAFNOSUPPORT"},    {10048, "WSAEADDRINUSE"},
    {10049, "WSAEADDRNOTAVAIL"},   {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"},     {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},    {10054, "WSAECONNRESET"},
    {10055, "WSAENOBUFS"},         {10056, "WSAEISCONN"},
    {10057, "WSAENOTCONN"},        {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},    {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED"},    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},    {10064, "WSAEHOSTDOWN"},
    {10091, "WSASYSNOTREADY"},     {10092, "WSAVERNOTSUPPORTED"},
    {10093, "WSANOTINITIALISED"},  {10101, "WSAEDISCON"},
    {11001, "WSAHOST_NOT_FOUND"},  {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY"},     {11004, "WSANO_DATA"},
};

// One errno value and the Winsock number it becomes. Several errno values may share a number:
// EPERM and EACCES both give 10013. A table also tolerates EAGAIN and EWOULDBLOCK being equal,
// which duplicate case labels in a switch would not.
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

// Returns a string literal, so the caller must not free it. Zero and unlisted codes both fall
// through to the last line.
const char* NetErrorName(int code) {
    for (const ErrorName& e : kNames)
        if (e.code == code) return e.name;
    return "NO ERROR";
}

int NetErrorFromErrno(int err) {
    for (const ErrnoCode& e : kErrnoCodes)
        if (e.err == err) return e.code;
    // Zero means no counterpart was found, so an unmapped errno becomes indistinguishable from
    // success in the number.
    return 0;
}

// Takes the result of getaddrinfo, whose EAI codes are separate from errno values and must not go
// through NetErrorFromErrno directly.
int NetErrorFromResolver(int gai_result) {
    switch (gai_result) {
    case 0: return 0;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
#ifdef EAI_NODATA
    // Where the platform lacks this constant, the case disappears and such a result takes the
    // default, 11001.
    case EAI_NODATA: return 11004;
#endif
    case EAI_MEMORY: return 10055;
    // EAI_SYSTEM says the real reason is in errno, so nothing that can change errno may run
    // between the lookup and this call.
    case EAI_SYSTEM: return NetErrorFromErrno(errno);
    default: return 11001;  // EAI_NONAME and the rest: the host is not known
    }
}

const char* NetLastErrnoName() {
    // Overwrites the earlier error even when errno has no mapping, in which case 0 is stored.
    net.last_error = NetErrorFromErrno(errno);
    return NetErrorName(net.last_error);
}
