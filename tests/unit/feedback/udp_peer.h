// A UDP socket on 127.0.0.1 for the feedback tests: stands in for the feedback server
// (receives the report, answers from its own port or from another one).
#pragma once
#include <string>

#include "support/test_socket.h"

namespace feedbacktest {

class UdpPeer {
public:
    UdpPeer() {
        fd_ = TestUdpSocket();
        TestBind(fd_, TestAddress(0x7F000001u, 0));
        port_ = TestLocalPort(fd_);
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
        const int n = TestReceiveFrom(fd_, buf, static_cast<int>(sizeof buf), &last_);
        if (n < 0) return false;
        out.assign(buf, static_cast<size_t>(n));
        return true;
    }
    void Reply(const std::string& text) { SendTo(last_, text); }
    void SendTo(const NetAddress& to, const std::string& text) {
        TestSendTo(fd_, text.data(), static_cast<int>(text.size()), to);
    }
    const NetAddress& last_sender() const { return last_; }

private:
    int fd_ = -1;
    int port_ = 0;
    NetAddress last_{};
};

}  // namespace feedbacktest
