/* The game module of the frame-period benchmark: it stamps every Frame call with the
   monotonic clock (nanoseconds) and, once it has the number of frames asked for in
   "module.ini", writes the stamps to "frame_times.txt", the main thread's CPU time at
   the first and the last frame to "frame_cpu.txt", and the moment it calls Quit to
   "quit_time.txt". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "bench_module_record.h"

enum { kMaxFrames = 4096 };

static ProgInterface prog;
static long long stamps[kMaxFrames];
static int wanted = 301;
static int count;
static long long cpu_first;

static long long ThreadCpuNs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static long long NowNs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static uint8_t Init(void) { return 1; }
static void Shutdown(void) {}

static void Frame(float seconds) {
    (void)seconds;
    if (count == 0) cpu_first = ThreadCpuNs();
    if (count < wanted) stamps[count++] = NowNs();
    if (count == wanted) {
        const long long cpu_last = ThreadCpuNs();
        FILE* f = fopen("frame_times.txt", "w");
        int i;
        if (f) {
            for (i = 0; i < count; ++i) fprintf(f, "%lld\n", stamps[i]);
            fclose(f);
        }
        f = fopen("frame_cpu.txt", "w");
        if (f) {
            fprintf(f, "%lld %lld\n", cpu_first, cpu_last);
            fclose(f);
        }
        f = fopen("quit_time.txt", "w");
        if (f) {
            fprintf(f, "%lld\n", NowNs());
            fclose(f);
        }
        ++count;
        prog.core->Quit();
    }
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    int value = 0;
    FillBenchModuleRecord(&prog, "Quola Frame Timing");
    ReadBenchModuleIni(&prog, "frames", &value);
    if (value > 1 && value < kMaxFrames) wanted = value;
    prog.Init = Init;
    prog.Shutdown = Shutdown;
    prog.Frame = Frame;
    return &prog;
}
