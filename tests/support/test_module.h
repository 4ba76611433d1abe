/* The record every test game module starts from: a 160x120 32-bit window, 44100 Hz
   audio on 4 channels, a 10 ms frame, version 1.0 and no other flag. A module sets
   only what it needs different after this call. */
#ifndef QUOLA_TESTS_SUPPORT_TEST_MODULE_H
#define QUOLA_TESTS_SUPPORT_TEST_MODULE_H
#include <stdio.h>
#include <string.h>

#include "quola/quola.h"

/* Clears `prog` and fills it with the defaults above, `name` and the callbacks (any
   may be NULL). */
static inline void FillTestModuleRecord(ProgInterface* prog, const char* name, uint8_t (*init)(void),
                                        void (*shutdown)(void), void (*frame)(float),
                                        int32_t (*event)(ProgEvent)) {
    memset(prog, 0, sizeof *prog);
    snprintf(prog->name, sizeof prog->name, "%s", name);
    prog->version = 1.0f;
    prog->params.width = 160;
    prog->params.height = 120;
    prog->params.bpp = 32;
    prog->params.windowed = 1;
    prog->params.audio_rate = 44100;
    prog->params.audio_channels = 4;
    prog->params.frame_period_ms = 10;
    prog->Init = init;
    prog->Shutdown = shutdown;
    prog->Frame = frame;
    prog->Event = event;
}

#endif
