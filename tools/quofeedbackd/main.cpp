// quofeedbackd: a small feedback server for game makers. It listens for the feedback
// form's UDP reports, appends each well-formed one as a JSON line to a file and answers
// "A" (accepted), or a refusal text for anything it cannot take.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "feedback_report.h"
#include "server_os.h"

namespace {

// Runs a UDP server as one loop: ParseArgs fills Options, ServerOpen binds the socket, the output
// path is checked, and main then takes one datagram at a time until a stop is requested or the
// report limit is reached. A datagram passes through ParseFeedbackReport, ReportJsonLine and
// ServerAppendLine, and each outcome sends its own reply. The socket is held behind the Server
// functions, so ServerOpen has to succeed before the receive and reply calls. The exit code is 2
// for bad arguments, 1 when the socket or output cannot be used, and 0 otherwise.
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

// A max_reports of 0 means no limit; the loop in main tests for it separately.
struct Options {
    std::string address = "127.0.0.1";
    long port = 53000;
    std::string output = "feedback.jsonl";
    long max_reports = 0;
};

// strtol stops at the first character it cannot use, so end == text catches text without a number
// and *end != 0 catches a tail, as in 53000x. errno is cleared first because strtol does not reset
// it on success. out changes only when the result is true.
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
        // This comes before the name is looked at, so an unknown option given last is reported as
        // lacking a value.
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

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int rc = ParseArgs(argc, argv, o); rc != 0) return rc == 1 ? 0 : 2;
    std::string bound, error;
    switch (ServerOpen(o.address, o.port, bound, error)) {
    case ServerOpenResult::kBadAddress:
        std::fprintf(stderr, "quofeedbackd: '%s' is not an IPv4 address\n", o.address.c_str());
        return 2;
    case ServerOpenResult::kCannotListen:
        std::fprintf(stderr, "quofeedbackd: cannot listen on %s:%ld: %s\n", o.address.c_str(), o.port, error.c_str());
        return 1;
    case ServerOpenResult::kOk: break;
    }
    if (!ServerCheckOutput(o.output, error)) {
        std::fprintf(stderr, "quofeedbackd: cannot write %s: %s\n", o.output.c_str(), error.c_str());
        ServerClose();
        return 1;
    }
    ServerWatchStop();
    std::printf("quofeedbackd: listening on %s, writing %s\n", bound.c_str(), o.output.c_str());
    // Output to a pipe or file is buffered in blocks; without the flush a log reader would see
    // this line late.
    std::fflush(stdout);

    // One byte over the limit, so that a datagram of 8193 bytes fits and can still be told from
    // one of 8192.
    static uint8_t buffer[kMaxReportBytes + 1];
    long stored = 0;
    while (!ServerStopRequested() && (o.max_reports == 0 || stored < o.max_reports)) {
        ServerPeer from;
        const long n = ServerReceive(buffer, sizeof buffer, 200, from);
        // Nothing came within 200 ms, or the receive failed: going round again tests the stop
        // request. An empty datagram gives 0 and does go on to the parser.
        if (n < 0) continue;
        FeedbackReport report;
        std::string reason;
        const size_t size = static_cast<size_t>(n);
        // A size above the buffer's is more than the bytes held: for a datagram of 9000 the parser
        // is given 8193, which is over the limit but stays inside the buffer.
        if (!ParseFeedbackReport(buffer, size > sizeof buffer ? kMaxReportBytes + 1 : size, report, reason)) {
            std::printf("quofeedbackd: refused %zu bytes from %s: %s\n", size, ServerPeerText(from).c_str(), reason.c_str());
            std::fflush(stdout);
            ServerReply(from, "Refused: " + reason);
            continue;
        }
        // The append comes before the reply, so "A" is sent only once the line has been written,
        // and a failed append does not count towards max_reports.
        if (!ServerAppendLine(o.output, ReportJsonLine(report, ServerNowUtc(), ServerPeerText(from)))) {
            std::printf("quofeedbackd: cannot write %s: %s\n", o.output.c_str(), ServerLastError().c_str());
            std::fflush(stdout);
            ServerReply(from, "Refused: the report could not be stored");
            continue;
        }
        ++stored;
        std::printf("quofeedbackd: stored a report from %s\n", ServerPeerText(from).c_str());
        std::fflush(stdout);
        ServerReply(from, "A");
    }
    ServerClose();
    return 0;
}
