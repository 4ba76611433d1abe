// The idle frame loop's cost: the quola program with a module that does nothing, at a
// 16 ms period for a fixed time, beside the plain loop (a process that sleeps to each
// period's absolute deadline and spins the last 200 us) for the same time, both running
// at once so that they share the machine's load. Counters: each process's CPU time over
// the span (all its threads, start-up and shutdown left out), in percent of one core,
// the ratio ours / the plain loop's, and the host's whole CPU time from exec to exit
// (getrusage of the child). Goal: ratio <= 1.25.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "host_child.h"
#include "reference_wait.h"
#include "sys/clock.h"

namespace {

constexpr int kSeconds = 5;
constexpr int kPeriodMs = 16;

long long ProcessCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

double RusageMs(const rusage& u) {
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

// The plain loop in a child process: one frame to settle, then kSeconds of frames; it
// writes "cpu_ns wall_ns" of the span to the pipe.
pid_t StartReferenceLoop(int out_fd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    SysTimerBeginPeriod(1);
    uint32_t last = SysMilliseconds();
    last = ReferenceWait(last, kPeriodMs).now;
    const long long cpu0 = ProcessCpuNs();
    const long long wall0 = MonotonicNs();
    long long wall = wall0;
    while (wall - wall0 < kSeconds * 1000000000LL) {
        last = ReferenceWait(last, kPeriodMs).now;
        wall = MonotonicNs();
    }
    const long long cpu = ProcessCpuNs() - cpu0;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%lld %lld\n", cpu, wall - wall0);
    if (write(out_fd, line, static_cast<size_t>(n)) != n) _exit(1);
    _exit(0);
}

void BM_IdleCpu(benchmark::State& state) {
    double ours = 0, reference = 0, host_total_ms = 0, frames = 0;
    for (auto _ : state) {
        HostChild host;
        const std::string ini = "seconds " + std::to_string(kSeconds) + "\nframe_period_ms " + std::to_string(kPeriodMs) + "\n";
        int fds[2];
        if (pipe(fds) != 0 || !MakeGameFolder(host, QUOLA_MODULE, QUOLA_CODEC, ini)) {
            RemoveGameFolder(host);
            state.SkipWithError("no game folder or no pipe");
            return;
        }
        const pid_t ref = StartReferenceLoop(fds[1]);
        close(fds[1]);
        const bool started = StartHost(host, QUOLA_BIN, false);
        rusage usage{};
        const bool host_ok = started && WaitHost(host, &usage);
        char line[64] = {};
        const ssize_t got = read(fds[0], line, sizeof line - 1);
        close(fds[0]);
        int status = 0;
        waitpid(ref, &status, 0);
        long long ref_cpu = 0, ref_wall = 0;
        std::ifstream in(host.folder / "idle_cpu.txt");
        long long cpu0 = 0, cpu1 = 0, wall0 = 0, wall1 = 0, n = 0;
        const bool host_read = static_cast<bool>(in >> cpu0 >> cpu1 >> wall0 >> wall1 >> n);
        RemoveGameFolder(host);
        if (!host_ok || !host_read || got <= 0 || std::sscanf(line, "%lld %lld", &ref_cpu, &ref_wall) != 2) {
            state.SkipWithError("a child failed or wrote no figures");
            return;
        }
        ours = 100.0 * static_cast<double>(cpu1 - cpu0) / static_cast<double>(wall1 - wall0);
        reference = 100.0 * static_cast<double>(ref_cpu) / static_cast<double>(ref_wall);
        host_total_ms = RusageMs(usage);
        frames = static_cast<double>(n);
    }
    state.counters["cpu_percent"] = ours;
    state.counters["reference_cpu_percent"] = reference;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["host_total_cpu_ms"] = host_total_ms;
    state.counters["frames"] = frames;
}

BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
