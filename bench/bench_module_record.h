/* The record the benchmark modules share: a 640 x 480 x 32 window, 22050 Hz sound with
   four channels (the mixer takes eight), a 16 ms frame period, version 1.00. */
#ifndef QUOLA_BENCH_MODULE_RECORD_H
#define QUOLA_BENCH_MODULE_RECORD_H

#include <stdio.h>
#include <string.h>

#include "quola/quola.h"

static void FillBenchModuleRecord(ProgInterface* prog, const char* name) {
    memset(prog, 0, sizeof *prog);
    snprintf(prog->name, sizeof prog->name, "%s", name);
    prog->version = 1.0f;
    prog->params.width = 640;
    prog->params.height = 480;
    prog->params.bpp = 32;
    prog->params.windowed = 1;
    prog->params.audio_rate = 22050;
    prog->params.audio_channels = 4;
    prog->params.frame_period_ms = 16;
}

/* Reads "module.ini" (lines of "key number"): frame_period_ms into the record, the value
   of `key` into *value. A missing file leaves both as they are. */
static void ReadBenchModuleIni(ProgInterface* prog, const char* key, int* value) {
    FILE* f = fopen("module.ini", "r");
    char name[64];
    int number;
    if (!f) return;
    while (fscanf(f, "%63s %d", name, &number) == 2) {
        if (!strcmp(name, key)) *value = number;
        else if (!strcmp(name, "frame_period_ms")) prog->params.frame_period_ms = number;
    }
    fclose(f);
}

#endif
