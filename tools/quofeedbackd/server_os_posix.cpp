// quofeedbackd's system calls on POSIX: a BSD UDP socket polled with a limit, the
// signals SIGINT and SIGTERM, O_APPEND writes of regular files only, gmtime_r.
#include "server_os.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// Holds the process's single UDP socket, its stop flag and the reason of the last failed append,
// and wraps the system calls around them. ServerOpen must succeed before ServerReceive or
// ServerReply is used, and ServerClose ends that use. A signal only sets the flag, which the
// caller polls between receives. The output path is checked once by name and again on the open
// descriptor at each append, because what the path names can change while the server runs.
int server_fd = -1;
volatile sig_atomic_t stop_requested = 0;
void OnSignal(int) { stop_requested = 1; }

}  // namespace

ServerOpenResult ServerOpen(const std::string& address, long port, std::string& bound_text, std::string& error) {
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(static_cast<uint16_t>(port));
    // inet_pton returns 1 only for a valid dotted address; testing it first means a bad one
    // creates no socket.
    if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1) return ServerOpenResult::kBadAddress;
    server_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (server_fd < 0 || bind(server_fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) {
        error = std::strerror(errno);
        return ServerOpenResult::kCannotListen;
    }
    socklen_t len = sizeof bound;
    // With port 0 the system chooses the port, so the address is read back before it is turned
    // into text.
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
    // A timeout gives 0 and an interrupted wait gives -1; both become -1 here, which lets the
    // caller test the stop flag soon after a signal.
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
    // ntohs turns the port from network byte order into the machine's own before it is printed.
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

void ServerWatchStop() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool ServerStopRequested() { return stop_requested != 0; }

namespace {

std::string last_error;  // the reason of the last failed append

const char* KindName(mode_t mode) {
    if (S_ISDIR(mode)) return "directory";
    if (S_ISFIFO(mode)) return "FIFO";
    if (S_ISSOCK(mode)) return "socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "device";
    return "unknown kind";
}

// Stores the reason and returns false, so a failing append can do both in one return statement.
bool Fail(const std::string& reason) {
    last_error = reason;
    return false;
}

}  // namespace

bool ServerCheckOutput(const std::string& path, std::string& error) {
    struct stat info{};
    if (stat(path.c_str(), &info) != 0) {
        // A missing file passes because ServerAppendLine creates it with O_CREAT.
        if (errno == ENOENT) return true;
        error = std::strerror(errno);
        return false;
    }
    if (S_ISREG(info.st_mode)) return true;
    error = std::string("not a regular file (") + KindName(info.st_mode) + ")";
    return false;
}

bool ServerAppendLine(const std::string& path, const std::string& line) {
    // Non-blocking: a FIFO put there since the start is refused, never waited on.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return Fail(std::strerror(errno));
    struct stat info{};
    std::string refused;
    // Asks about the open descriptor, not the path, so the answer holds for the very file that
    // will be written. A FIFO that has a reader does open in non-blocking mode and is caught here.
    if (fstat(fd, &info) != 0) refused = std::strerror(errno);
    else if (!S_ISREG(info.st_mode)) refused = std::string("not a regular file (") + KindName(info.st_mode) + ")";
    if (!refused.empty()) {
        close(fd);
        return Fail(refused);
    }
    size_t done = 0;
    off_t start = -1;  // where the line began, once a part of it is written
    int errnum = 0;
    while (done < line.size()) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in as the reason.
            errnum = n < 0 ? errno : EIO;
            break;
        }
        // Set by the first successful write only. If that write puts 30 bytes of a 50-byte line
        // after 100 existing ones, the position is 130 and start becomes 100.
        if (start < 0) start = lseek(fd, 0, SEEK_CUR) - n;
        done += static_cast<size_t>(n);
    }
    // In that example a failed second write cuts the file back to 100 bytes. If no byte was
    // written, start is still -1 and the file is left alone. The write's own error is kept even
    // when the cut fails.
    if (done < line.size() && start >= 0 && ftruncate(fd, start) != 0 && errnum == 0) errnum = errno;
    if (close(fd) != 0 && errnum == 0) errnum = errno;
    if (done < line.size() || errnum != 0) return Fail(std::strerror(errnum != 0 ? errnum : EIO));
    return true;
}

// A successful append does not clear the text, so it describes the latest call only right after
// that call returned false.
std::string ServerLastError() { return last_error; }

std::string ServerNowUtc() {
    char buf[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}
