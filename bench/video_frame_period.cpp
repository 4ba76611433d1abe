// Frame-period accuracy and cost at 16 ms over 300 frames: the frame loop's wait on its
// own (in this process) beside a fixed-margin peer (sleep, then spin the last 200 us),
// and the real quola loop with a module that does nothing but
// stamp each Frame call (SDL's dummy drivers). Counters: mean, standard deviation, 99th
// percentile of the absolute error, the mean and largest absolute error of the period, in
// microseconds, and the CPU the waiting thread used, in percent of one core; and for the
// real program the time from the module's Quit call to the end of the process. Goals on
// an idle machine: mean absolute error <= 20 us, 99th percentile <= 50 us, CPU <= 1 %; Quit to
// exit <= 20 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/frame_timing.h"
#include "host_child.h"
#include "reference_wait.h"
#include "sys/clock.h"

namespace {

constexpr int kFrames = 300;
constexpr int kPeriodMs = 16;

void Report(benchmark::State& state, const std::vector<long long>& stamps_ns, double cpu_percent) {
    if (stamps_ns.size() < 2) {
        state.SkipWithError("no frame stamps");
        return;
    }
    std::vector<double> errors;
    for (size_t i = 1; i < stamps_ns.size(); ++i)
        errors.push_back(static_cast<double>(stamps_ns[i] - stamps_ns[i - 1]) / 1000.0 - kPeriodMs * 1000.0);
    double mean = 0;
    for (double e : errors) mean += e;
    mean /= static_cast<double>(errors.size());
    double var = 0;
    for (double e : errors) var += (e - mean) * (e - mean);
    std::vector<double> abs_errors;
    for (double e : errors) abs_errors.push_back(std::fabs(e));
    double mean_abs = 0;
    for (double e : abs_errors) mean_abs += e;
    mean_abs /= static_cast<double>(abs_errors.size());
    std::sort(abs_errors.begin(), abs_errors.end());
    const size_t p99 = std::min(abs_errors.size() - 1, static_cast<size_t>(std::ceil(0.99 * static_cast<double>(abs_errors.size()))) - 1);
    state.counters["frames"] = static_cast<double>(errors.size());
    state.counters["mean_us"] = mean;  // signed: the periods' drift
    state.counters["mean_abs_us"] = mean_abs;
    state.counters["sd_us"] = std::sqrt(var / static_cast<double>(errors.size()));
    state.counters["p99_us"] = abs_errors[p99];
    state.counters["max_us"] = abs_errors.back();
    state.counters["cpu_percent"] = cpu_percent;
}

double ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A wait run over kFrames periods, each measured from the previous frame's start, with
// the narrow timer slack the frame loop asks for.
void TimeWaits(benchmark::State& state, FrameWait (*wait)(uint32_t last, int32_t period_ms)) {
    std::vector<long long> stamps;
    double cpu_percent = 0;
    SysTimerBeginPeriod(1);
    for (auto _ : state) {
        stamps.clear();
        uint32_t last = SysMilliseconds();
        const double cpu0 = ThreadCpuNs();
        const long long wall0 = NowNs();
        for (int i = 0; i <= kFrames; ++i) {
            const FrameWait w = wait(last, kPeriodMs);
            stamps.push_back(NowNs());
            last = w.now;
        }
        cpu_percent = 100.0 * (ThreadCpuNs() - cpu0) / static_cast<double>(NowNs() - wall0);
    }
    SysTimerEndPeriod(1);
    Report(state, stamps, cpu_percent);
}

// The loop's own wait.
void BM_WaitForPeriod(benchmark::State& state) {
    TimeWaits(state, [](uint32_t last, int32_t period_ms) { return WaitForPeriod(last, period_ms); });
}

// The peer (reference_wait.h): sleep, then spin the last 200 us.
void BM_ReferenceWait(benchmark::State& state) { TimeWaits(state, ReferenceWait); }

// The real program: quola in a temporary game folder with the stamping module.
void BM_RealLoop(benchmark::State& state) {
    std::vector<long long> stamps;
    double cpu_percent = 0;
    double quit_to_exit_ms = 0;
    for (auto _ : state) {
        HostChild child;
        const std::string ini = "frames " + std::to_string(kFrames + 1) + "\nframe_period_ms " + std::to_string(kPeriodMs) + "\n";
        if (!MakeGameFolder(child, QUOLA_MODULE, QUOLA_CODEC, ini) || !StartHost(child, QUOLA_BIN, false)) {
            RemoveGameFolder(child);
            state.SkipWithError("no game folder or no child");
            return;
        }
        WaitHost(child);
        const long long ended = NowNs();
        stamps.clear();
        std::ifstream in(child.folder / "frame_times.txt");
        for (long long t = 0; in >> t;) stamps.push_back(t);
        // The module also wrote the main thread's CPU time at the first and last frame.
        std::ifstream cpu(child.folder / "frame_cpu.txt");
        long long cpu_first = 0, cpu_last = 0;
        if (cpu >> cpu_first >> cpu_last && stamps.size() > 1)
            cpu_percent = 100.0 * static_cast<double>(cpu_last - cpu_first) /
                          static_cast<double>(stamps.back() - stamps.front());
        const long long quit_called = ReadNumber(child, "quit_time.txt");
        if (quit_called > 0) quit_to_exit_ms = static_cast<double>(ended - quit_called) / 1e6;
        RemoveGameFolder(child);
    }
    Report(state, stamps, cpu_percent);
    // From the module's Quit call to the parent seeing the process end (sound device open).
    state.counters["quit_to_exit_ms"] = quit_to_exit_ms;
}

BENCHMARK(BM_WaitForPeriod)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceWait)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
