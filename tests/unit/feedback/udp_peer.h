// A UDP socket on 127.0.0.1 for the feedback tests: stands in for the feedback server
// (receives the report, answers from its own port or from another one).
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "support/test_socket.h"

namespace feedbacktest {

class UdpPeer {
public:
    UdpPeer() {
        fd_ = TestUdpSocket();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~UdpPeer() { TestCloseSocket(fd_); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    int port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // One datagram within timeout_ms (its sender remembered for Reply); false when none.
    bool Receive(std::string& out, int timeout_ms) {
        if (!TestWaitReadable(fd_, timeout_ms)) return false;
        char buf[65536];
        socklen_t len = sizeof last_;
        const auto n = recvfrom(fd_, buf, static_cast<int>(sizeof buf), 0, reinterpret_cast<sockaddr*>(&last_), &len);
        if (n < 0) return false;
        out.assign(buf, static_cast<size_t>(n));
        return true;
    }
    void Reply(const std::string& text) { SendTo(last_, text); }
    void SendTo(const sockaddr_in& to, const std::string& text) {
        sendto(fd_, text.data(), static_cast<int>(text.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    const sockaddr_in& last_sender() const { return last_; }

private:
    int fd_ = -1;
    int port_ = 0;
    sockaddr_in last_{};
};

}  // namespace feedbacktest
