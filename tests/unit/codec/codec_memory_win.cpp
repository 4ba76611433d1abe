// Memory measurements on Windows, which has no fork and cannot reset a process's peak
// working set: f runs in this process while a second thread samples the working set
// every millisecond, and the highest sample counts. A decoder that fills or copies a
// large buffer holds it far longer than that; only a peak shorter than a sample could be
// missed. The pages come from VirtualAlloc.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "codec_memory.h"

namespace {

long WorkingSetKb() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<long>(counters.WorkingSetSize / 1024);
}

}  // namespace

long PeakGrowthKb(bool (*f)()) {
    const long before = WorkingSetKb();
    if (before < 0) return -1;
    std::atomic<bool> done{false};
    std::atomic<long> peak{before};
    std::thread sampler([&] {
        while (!done.load()) {
            peak.store(std::max(peak.load(), WorkingSetKb()));
            Sleep(1);
        }
    });
    const bool ok = f();
    done.store(true);
    sampler.join();
    const long last = std::max(peak.load(), WorkingSetKb());
    return ok ? last - before : -1;
}

void* ReserveUntouched(size_t length) {
    return VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY);
}

void ReleaseUntouched(void* block, size_t length) {
    (void)length;
    VirtualFree(block, 0, MEM_RELEASE);
}

// Windows has no fork, and a limit on this process would hold for the whole test program.
int RunWithAddressSpaceRoom(size_t, bool (*)()) { return -1; }
