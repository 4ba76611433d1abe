// quofeedbackd: a small feedback server for game makers. It listens for the feedback
// form's UDP reports, appends each well-formed one as a JSON line to a file and answers
// "A" (accepted), or a refusal text for anything it cannot take.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "feedback_report.h"

namespace {

// Runs a single-threaded loop over one UDP socket: wait, receive, parse with ParseFeedbackReport,
// append the JSON line to the output file, answer the sender. The answer "A" is sent only after
// the append has succeeded; any failure is reported on stdout and answered with a refusal, and the
// loop goes on. It ends when a signal sets stop_requested or when enough reports are stored. The
// exit code is 2 for bad arguments, 1 when the socket cannot be set up, and 0 otherwise.
constexpr const char* kUsage =
    "usage: quofeedbackd [--address IPV4] [--port N] [--output FILE] [--max-reports N]\n"
    "\n"
    "Receives the reports of the Quola feedback form (UDP) and appends each one as a\n"
    "line of JSON to FILE. Answers \"A\" for a stored report and a refusal text\n"
    "otherwise. Set feedback_server in the game's quola.ini to ADDRESS:PORT.\n"
    "\n"
    "  --address IPV4     address to listen on (default 127.0.0.1; 0.0.0.0 for all)\n"
    "  --port N           UDP port (default 53000; 0 picks a free one)\n"
    "  --output FILE      where reports go (default feedback.jsonl)\n"
    "  --max-reports N    stop after N stored reports (default: run until stopped)\n"
    "  --help             this text\n";

struct Options {
    std::string address = "127.0.0.1";
    long port = 53000;
    std::string output = "feedback.jsonl";
    // Zero means no limit.
    long max_reports = 0;
};

// The only state the signal handler touches. This type can be written safely from a handler, and
// volatile makes the loop read it afresh on each pass.
volatile sig_atomic_t stop_requested = 0;
void OnSignal(int) { stop_requested = 1; }

// Accepts the text only as a whole: "12x" fails because end stops at the x, and an empty string
// because end never moves. errno is cleared first, since strtol sets it on overflow but does not
// reset it on success. On failure out keeps its old value.
bool ParseNumber(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || v < min || v > max) return false;
    out = v;
    return true;
}

// 0: run; 1: --help shown; 2: bad arguments (reported).
int ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 1;
        }
        // Every option except help takes a value, so a last argument standing alone ends here,
        // even when its name is unknown.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "quofeedbackd: %s needs a value (see --help)\n", a.c_str());
            return 2;
        }
        const char* v = argv[++i];
        bool ok = true;
        if (a == "--address") o.address = v;
        else if (a == "--port") ok = ParseNumber(v, 0, 65535, o.port);
        else if (a == "--output") o.output = v;
        else if (a == "--max-reports") ok = ParseNumber(v, 0, 1000000000L, o.max_reports);
        else {
            std::fprintf(stderr, "quofeedbackd: unknown option '%s' (see --help)\n", a.c_str());
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "quofeedbackd: bad value '%s' for %s\n", v, a.c_str());
            return 2;
        }
    }
    return 0;
}

std::string Now() {
    char buf[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // Uses UTC, as the trailing Z in the format promises.
    gmtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string AddressText(const sockaddr_in& a) {
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

// The whole line in one append, so that lines of concurrent writers never interleave.
bool AppendLine(const std::string& path, const std::string& line) {
    // The file is opened anew for each line, so if it is moved away while the server runs, the
    // next report creates a new one.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    // write may take only part of the data, so the loop continues from done. An interrupted call
    // is repeated; any other error leaves done short, which makes the result false.
    while (done < line.size()) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // close comes first in the condition so that the descriptor is released even after a short
    // write. An error from close also counts as a failed append.
    const bool ok = close(fd) == 0 && done == line.size();
    return ok;
}

// The result of sendto is ignored: an answer that cannot be sent does not undo a stored report.
void Reply(int fd, const sockaddr_in& to, const std::string& text) {
    sendto(fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int rc = ParseArgs(argc, argv, o); rc != 0) return rc == 1 ? 0 : 2;
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(static_cast<uint16_t>(o.port));
    if (inet_pton(AF_INET, o.address.c_str(), &bound.sin_addr) != 1) {
        std::fprintf(stderr, "quofeedbackd: '%s' is not an IPv4 address\n", o.address.c_str());
        return 2;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) {
        std::fprintf(stderr, "quofeedbackd: cannot listen on %s:%ld: %s\n", o.address.c_str(), o.port, std::strerror(errno));
        return 1;
    }
    socklen_t len = sizeof bound;
    // Reads the address back after bind, so that with --port 0 the line printed below shows the
    // port the system picked.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    struct sigaction sa {};
    // sa_flags stays 0. A signal makes poll return early with an error, and the loop then sees
    // stop_requested.
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::printf("quofeedbackd: listening on %s, writing %s\n", AddressText(bound).c_str(), o.output.c_str());
    // stdout is buffered when it goes to a pipe or file; without the flush, a program waiting for
    // this line to learn the port would not see it.
    std::fflush(stdout);

    // One byte more than the limit, so the clamped size passed to the parser for an oversized
    // datagram still describes bytes that exist.
    static uint8_t buffer[kMaxReportBytes + 1];
    long stored = 0;
    while (!stop_requested && (o.max_reports == 0 || stored < o.max_reports)) {
        pollfd p{fd, POLLIN, 0};
        // The 200 ms timeout bounds the delay when a signal arrives between the loop's test and
        // this call. Timeouts and errors both lead back to the test.
        if (poll(&p, 1, 200) <= 0) continue;
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        // MSG_TRUNC gives the datagram's real length, so an oversized one is seen as such.
        const ssize_t n = recvfrom(fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) continue;
        FeedbackReport report;
        std::string reason;
        const size_t size = static_cast<size_t>(n);
        // With MSG_TRUNC, size can exceed the buffer. A datagram of 20000 bytes is passed on as
        // 8193, which is over the limit and therefore refused, while the message below still
        // prints 20000.
        if (!ParseFeedbackReport(buffer, size > sizeof buffer ? kMaxReportBytes + 1 : size, report, reason)) {
            std::printf("quofeedbackd: refused %zu bytes from %s: %s\n", size, AddressText(from).c_str(), reason.c_str());
            std::fflush(stdout);
            Reply(fd, from, "Refused: " + reason);
            continue;
        }
        if (!AppendLine(o.output, ReportJsonLine(report, Now(), AddressText(from)))) {
            std::printf("quofeedbackd: cannot write %s: %s\n", o.output.c_str(), std::strerror(errno));
            std::fflush(stdout);
            Reply(fd, from, "Refused: the report could not be stored");
            continue;
        }
        // Refused or unwritten reports do not count towards --max-reports.
        ++stored;
        std::printf("quofeedbackd: stored a report from %s\n", AddressText(from).c_str());
        std::fflush(stdout);
        Reply(fd, from, "A");
    }
    close(fd);
    return 0;
}
