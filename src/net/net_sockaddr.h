// NetAddress to and from the system's IPv4 socket address (sockaddr_in of either socket
// library: the same fields under the same names), field by field.
#pragma once
#include <cstring>

#include "quola/net.h"

template <class SockaddrIn>
SockaddrIn NetToSockaddrIn(const NetAddress& from) {
    SockaddrIn to{};
    to.sin_family = from.family;
    std::memcpy(&to.sin_port, &from.port, 2);
    std::memcpy(&to.sin_addr.s_addr, from.addr, 4);
    return to;
}

template <class SockaddrIn>
NetAddress NetFromSockaddrIn(const SockaddrIn& from) {
    NetAddress to{};
    to.family = from.sin_family;
    std::memcpy(&to.port, &from.sin_port, 2);
    std::memcpy(to.addr, &from.sin_addr.s_addr, 4);
    return to;
}
