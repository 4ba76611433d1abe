// quofeedbackd's system calls on POSIX: a BSD UDP socket polled with a limit, the
// signals SIGINT and SIGTERM, O_APPEND writes, gmtime_r.
#include "server_os.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// Keeps one UDP socket and one stop flag for the whole process and wraps the system calls that use
// them. ServerOpen sets server_fd, the receive and reply functions use it, and ServerClose resets
// it to -1. The signal handler only sets the flag, which the caller polls between receives.
// Appending a line needs no socket: the file is opened and closed again for each line.
int server_fd = -1;
volatile sig_atomic_t stop_requested = 0;
void OnSignal(int) { stop_requested = 1; }

}  // namespace

ServerOpenResult ServerOpen(const std::string& address, long port, std::string& bound_text, std::string& error) {
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(static_cast<uint16_t>(port));
    // The text is checked before a socket is made, so a bad address leaves server_fd as it was.
    if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1) return ServerOpenResult::kBadAddress;
    server_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (server_fd < 0 || bind(server_fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) {
        error = std::strerror(errno);
        return ServerOpenResult::kCannotListen;
    }
    socklen_t len = sizeof bound;
    // Reads back the address in use: with port 0 the system picks the port, and only this call
    // tells which.
    getsockname(server_fd, reinterpret_cast<sockaddr*>(&bound), &len);
    ServerPeer peer;
    std::memcpy(peer.address, &bound, sizeof bound);
    bound_text = ServerPeerText(peer);
    return ServerOpenResult::kOk;
}

void ServerClose() {
    if (server_fd >= 0) close(server_fd);
    server_fd = -1;
}

long ServerReceive(uint8_t* buffer, size_t capacity, int timeout_ms, ServerPeer& from) {
    pollfd p{server_fd, POLLIN, 0};
    // Covers a timeout (0) and a failure (-1). A signal interrupts poll, so a stop request ends
    // the wait early.
    if (poll(&p, 1, timeout_ms) <= 0) return -1;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // MSG_TRUNC gives the datagram's real length, so an oversized one is seen as such.
    const ssize_t n = recvfrom(server_fd, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &len);
    if (n < 0) return -1;
    std::memcpy(from.address, &a, sizeof a);
    return static_cast<long>(n);
}

void ServerReply(const ServerPeer& to, const std::string& text) {
    sendto(server_fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(to.address), sizeof(sockaddr_in));
}

std::string ServerPeerText(const ServerPeer& peer) {
    sockaddr_in a{};
    std::memcpy(&a, peer.address, sizeof a);
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    // The port is kept in network byte order: 53000 is the bytes CF 08, which a little-endian
    // machine would read as 2255 without ntohs.
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

void ServerWatchStop() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool ServerStopRequested() { return stop_requested != 0; }

// O_APPEND puts each write at the file's current end, whatever other writers have added. The loop
// goes on after a partial write and retries one that a signal interrupted before it wrote
// anything.
bool ServerAppendLine(const std::string& path, const std::string& line) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // close stands first so that it runs even when the line is incomplete; its own failure also
    // makes the append fail.
    const bool ok = close(fd) == 0 && done == line.size();
    return ok;
}

std::string ServerLastError() { return std::strerror(errno); }

std::string ServerNowUtc() {
    char buf[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}
