/* Hot reload of the game module in developer mode (developer_mode 1 in quola.ini).
   The host watches prog.dll; when a new build is complete it loads it beside the old
   one; when that works it calls the old module's Shutdown, unloads it and calls the new
   one's Init, without restarting the window, the mixer or the caches (bitmaps, fonts,
   sounds and models keep their records, so pointers to them stay good). A build that
   does not load, or has no QP_GetInterface, leaves the old module running.
   Both exports below are optional; a module without them simply starts again. */
#ifndef QUOLA_HOTRELOAD_H
#define QUOLA_HOTRELOAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUOLA_SAVE_STATE_ENTRY "QP_SaveState"
#define QUOLA_RESTORE_STATE_ENTRY "QP_RestoreState"
#define QUOLA_STATE_MAX_BYTES (1 << 20)

/* QP_SaveState, on the old module before its Shutdown: writes at most capacity
   (QUOLA_STATE_MAX_BYTES) bytes into buffer and returns how many; below 0 hands nothing
   over. Pointers to host records may be saved; pointers into the module's own memory
   (its statics, strings, functions) die with it. */
typedef int32_t (*QP_SaveStateFn)(void* buffer, int32_t capacity);
/* QP_RestoreState, on the new module after QP_GetInterface and before its Init, only
   when the old one handed something over; data is valid during the call. */
typedef void (*QP_RestoreStateFn)(const void* data, int32_t size);

#ifdef __cplusplus
}
#endif
#endif
