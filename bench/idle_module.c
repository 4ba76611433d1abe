/* The game module of the idle-loop benchmark: it does nothing in its frames. At the first
   Frame and once "seconds" (module.ini) have passed since then it takes the process's CPU
   time (all threads) and the monotonic clock, writes both pairs and the frame count to
   "idle_cpu.txt" and calls Quit; start-up and shutdown are outside the span. */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "bench_module_record.h"

static ProgInterface prog;
static int seconds = 5;
static long long cpu_first, wall_first;
static long long frames;
static int quit_called;

static long long ClockNs(clockid_t clock) {
    struct timespec ts;
    clock_gettime(clock, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static uint8_t Init(void) { return 1; }
static void Shutdown(void) {}

static void Frame(float elapsed) {
    long long wall;
    (void)elapsed;
    if (frames++ == 0) {
        cpu_first = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
        wall_first = ClockNs(CLOCK_MONOTONIC);
        return;
    }
    wall = ClockNs(CLOCK_MONOTONIC);
    if (wall - wall_first >= seconds * 1000000000LL && !quit_called) {
        const long long cpu = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
        FILE* f = fopen("idle_cpu.txt", "w");
        if (f) {
            fprintf(f, "%lld %lld %lld %lld %lld\n", cpu_first, cpu, wall_first, wall, frames - 1);
            fclose(f);
        }
        quit_called = 1;
        prog.core->Quit();
    }
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    int value = 0;
    FillBenchModuleRecord(&prog, "Quola Idle Loop");
    ReadBenchModuleIni(&prog, "seconds", &value);
    if (value > 0) seconds = value;
    prog.Init = Init;
    prog.Shutdown = Shutdown;
    prog.Frame = Frame;
    return &prog;
}
