/* The game module of the start-up benchmark: Init writes the monotonic clock to
   "init_time.txt" and calls Quit; the one Frame the loop still runs writes the clock to
   "frame_time.txt". */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "bench_module_record.h"

static ProgInterface prog;

static void WriteNow(const char* file) {
    struct timespec ts;
    FILE* f;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    f = fopen(file, "w");
    if (!f) return;
    fprintf(f, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    fclose(f);
}

static uint8_t Init(void) {
    WriteNow("init_time.txt");
    prog.core->Quit();
    return 1;
}

static void Shutdown(void) {}

static void Frame(float seconds) {
    static int written;
    (void)seconds;
    if (!written) WriteNow("frame_time.txt");
    written = 1;
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    FillBenchModuleRecord(&prog, "Quola Start-up");
    prog.Init = Init;
    prog.Shutdown = Shutdown;
    prog.Frame = Frame;
    return &prog;
}
