// The frame loop's wait at 16 ms over 600 frames, beside a plain "1 ms sleeps until 2 ms
// remain, then spin" wait, with nothing but the clock: for platforms the Google
// Benchmark suite does not reach (Windows under Wine). Prints, per wait, the mean, 99th
// percentile and largest absolute error of the period in microseconds, and how many
// periods came more than 1 ms late. Built on its own:
//   x86_64-w64-mingw32-g++-posix -O2 -std=c++17 -Isrc bench/frame_wait_probe.cpp \
//     src/base/frame_timing.cpp src/sys/clock_win.cpp src/sys/clock_fake.cpp -lwinmm -static \
//     -o frame_wait_probe.exe
//   g++ -O2 -std=c++17 -Isrc bench/frame_wait_probe.cpp src/base/frame_timing.cpp src/sys/clock_posix.cpp \
//     src/sys/clock_fake.cpp
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/frame_timing.h"
#include "sys/clock.h"


namespace {

constexpr int kFrames = 600;
constexpr int kPeriodMs = 16;

// The plain wait of the engine's description: 1 ms sleeps until 2 ms remain, then spin.
FrameWait SleepThenSpin(uint32_t last, int32_t period_ms) {
    for (;;) {
        const uint32_t now = SysMilliseconds();
        const uint32_t elapsed = now - last;
        if (static_cast<int32_t>(elapsed) >= period_ms) return {now, elapsed};
        if (period_ms - static_cast<int32_t>(elapsed) > 2) SysSleep(1);
        else SysSpinPause();
    }
}

template <typename Wait>
void Measure(const char* name, Wait wait) {
    std::vector<double> errors;
    uint32_t last = SysMilliseconds();
    uint64_t before = SysNanoseconds();
    for (int i = 0; i < kFrames; ++i) {
        last = wait(last).now;
        const uint64_t now = SysNanoseconds();
        errors.push_back(std::fabs(static_cast<double>(now - before) / 1000.0 - kPeriodMs * 1000.0));
        before = now;
    }
    std::sort(errors.begin(), errors.end());
    double mean = 0;
    int late = 0;
    for (double e : errors) {
        mean += e;
        late += e > 1000.0;
    }
    mean /= static_cast<double>(errors.size());
    const double p99 = errors[static_cast<size_t>(std::ceil(0.99 * static_cast<double>(errors.size()))) - 1];
    std::printf("%-16s mean_abs_us %8.1f  p99_us %8.1f  max_us %8.1f  over_1ms %d of %d\n", name, mean, p99,
                errors.back(), late, kFrames);
}

}  // namespace

int main() {
    SysTimerBeginPeriod(1);
    Measure("frame loop wait", [](uint32_t last) { return WaitForPeriod(last, kPeriodMs); });
    Measure("sleep then spin", [](uint32_t last) { return SleepThenSpin(last, kPeriodMs); });
    SysTimerEndPeriod(1);
    return 0;
}
