// Error names in log lines: each failure is reported by the Winsock symbolic name
// of the same condition, so logs read the same on every platform.

#include "net/net_state.h"

namespace {

// One row of the lookup below. The names are string literals, so a pointer handed to a caller
// stays valid for the whole run and must not be freed.
struct ErrorName {
    int code;
    const char* name;
};

// Rows stand in ascending order of code for the reader only: the lookup scans from the top and
// takes the first match, so a new row may go anywhere as long as its code is not listed already.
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

}  // namespace

// Linear search by exact code: 10035 gives "WSAEWOULDBLOCK", 11001 gives "WSAHOST_NOT_FOUND". The
// result is never null, so it can go straight to a %s.
const char* NetErrorName(int code) {
    for (const ErrorName& e : kNames)
        if (e.code == code) return e.name;
    // Reached for 0 and also for any code without a row, so this text alone does not prove that a
    // call succeeded.
    return "NO ERROR";
}
