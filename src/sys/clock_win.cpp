// The clock on QueryPerformanceCounter, Sleep, and the system timer period
// (timeBeginPeriod / timeEndPeriod) the frame loop asks for around its run.
#include <windows.h>
#include <mmsystem.h>

#include "sys/clock.h"
#include "sys/clock_native.h"

uint64_t SysNativeMilliseconds() {
    static const long long frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? f.QuadPart : 1;
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const unsigned long long ticks = static_cast<unsigned long long>(now.QuadPart);
    const unsigned long long f = static_cast<unsigned long long>(frequency);
    return (ticks / f) * 1000u + (ticks % f) * 1000u / f;  // no overflow for centuries of uptime
}

void SysNativeSleep(uint32_t ms) {
    if (ms == 0) {
        SwitchToThread();
        return;
    }
    Sleep(ms);
}

void SysTimerBeginPeriod(uint32_t ms) { timeBeginPeriod(ms); }
void SysTimerEndPeriod(uint32_t ms) { timeEndPeriod(ms); }
