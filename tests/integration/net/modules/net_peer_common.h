/* Shared by the two network test modules: the module record with networking on,
   a frame budget after which a module gives up, and text packets. */
#ifndef NET_PEER_COMMON_H
#define NET_PEER_COMMON_H
#include <stdio.h>
#include <string.h>

#include "quola/quola.h"
#include "support/test_module.h"

static ProgInterface prog;
static int frames = 0;
static int frame_budget = 1000; /* 10 s at 10 ms */

static void SetUpRecord(const char* name, uint8_t (*init)(void), void (*shutdown)(void),
                        void (*frame)(float), int32_t (*event)(ProgEvent)) {
    FillTestModuleRecord(&prog, name, init, shutdown, frame, event);
    prog.params.use_network = 1;
}

static uint8_t SendText(NetHost* from, NetHost* to, uint16_t type, const char* text) {
    NetPacket p;
    p.peer = to;
    p.type = type;
    p.size = (int32_t)strlen(text);
    p.data = (uint8_t*)text;
    return prog.core->SendPacket(from, &p, 0);
}

/* The packet's data as text, cut to fit. */
static const char* PacketText(const NetPacket* p, char* buffer, int size) {
    int n = p->size < size - 1 ? p->size : size - 1;
    memcpy(buffer, p->data, (size_t)n);
    buffer[n] = 0;
    return buffer;
}

/* Counts a frame; true (after logging why) once the budget is spent. */
static int OutOfTime(const char* who) {
    if (++frames < frame_budget) return 0;
    prog.core->Log("%s: gave up after %d frames\n", who, frames);
    prog.core->Quit();
    return 1;
}

#endif
