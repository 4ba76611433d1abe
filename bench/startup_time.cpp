// Start-up time: from the fork before exec to the module's Init (and to its first Frame)
// for the quola program, beside a plain SDL2 program's fork to its first present (a
// 640 x 480 window, one surface update), run in turns many times each, with SDL's dummy
// drivers and on an X display (the caller's, or a virtual one this benchmark starts with
// Xvfb when there is none). Counters: the medians in milliseconds and the ratio of
// quola's exec-to-Init to the peer's exec-to-present. Goal: ratio <= 1.5.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_child.h"

namespace {

constexpr int kRuns = 30;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A virtual X display for the run when there is no display: Xvfb started here, its
// number read back through -displayfd. Stopped (by its pid) when the program ends.
struct VirtualDisplay {
    pid_t pid = -1;
    ~VirtualDisplay() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    bool Ensure() {
        if (std::getenv("DISPLAY")) return true;
        if (pid > 0) return false;  // started before, but its display went away
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[16] = {};
        const ssize_t got = pid > 0 ? read(fds[0], number, sizeof number - 1) : -1;
        close(fds[0]);
        if (got <= 0) return false;
        setenv("DISPLAY", (":" + std::to_string(std::atoi(number))).c_str(), 1);
        return true;
    }
};
VirtualDisplay virtual_display;

// One run of `program` in a fresh game folder: milliseconds from the fork to the stamps
// in `files` (each -1 when missing).
std::vector<double> TimeOneStart(const char* program, bool x11, const std::vector<const char*>& files) {
    std::vector<double> ms(files.size(), -1);
    HostChild child;
    if (!MakeGameFolder(child, QUOLA_MODULE, QUOLA_CODEC, "")) {
        RemoveGameFolder(child);
        return ms;
    }
    const long long forked = MonotonicNs();
    if (StartHost(child, program, x11) && WaitHost(child)) {
        for (size_t i = 0; i < files.size(); ++i) {
            const long long stamp = ReadNumber(child, files[i]);
            if (stamp > 0) ms[i] = static_cast<double>(stamp - forked) / 1e6;
        }
    }
    RemoveGameFolder(child);
    return ms;
}

void BM_Startup(benchmark::State& state, bool x11) {
    if (x11 && !virtual_display.Ensure()) {
        state.SkipWithError("no X display and no Xvfb");
        return;
    }
    std::vector<double> init_ms, frame_ms, peer_ms;
    for (auto _ : state) {
        init_ms.clear();
        frame_ms.clear();
        peer_ms.clear();
        for (int run = 0; run < kRuns; ++run) {
            const auto host = TimeOneStart(QUOLA_BIN, x11, {"init_time.txt", "frame_time.txt"});
            const auto peer = TimeOneStart(QUOLA_STARTUP_PEER, x11, {"present_time.txt"});
            if (host[0] < 0 || host[1] < 0 || peer[0] < 0) {
                state.SkipWithError("a start-up run failed or wrote no stamp");
                return;
            }
            init_ms.push_back(host[0]);
            frame_ms.push_back(host[1]);
            peer_ms.push_back(peer[0]);
        }
    }
    const double peer = Median(peer_ms);
    state.counters["exec_to_init_ms"] = Median(init_ms);
    state.counters["exec_to_first_frame_ms"] = Median(frame_ms);
    state.counters["peer_exec_to_present_ms"] = peer;
    state.counters["ratio"] = peer > 0 ? Median(init_ms) / peer : 0;
    state.counters["runs"] = kRuns;
}

BENCHMARK_CAPTURE(BM_Startup, dummy, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Startup, x11, true)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
