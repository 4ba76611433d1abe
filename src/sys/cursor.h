// Cursors and pointer placement: the named system cursors (the nearest SDL cursor for
// each), our own 32 x 32 two-colour pointing finger, hiding the pointer, and moving it
// to a screen position.
#pragma once
#include <cstdint>

enum class SysCursor {
    kArrow, kIBeam, kWait, kCross, kUpArrow, kSizeNwse, kSizeNesw, kSizeWe, kSizeNs, kSizeAll, kNo, kHelp,
    kFingerPoint,
};

inline constexpr int32_t kFingerCursorSize = 32;
inline constexpr int32_t kFingerHotX = 13, kFingerHotY = 9;

// Makes the cursor current and shows the pointer.
void SysSetCursor(SysCursor cursor);
// Hides the pointer until the next SysSetCursor.
void SysHideCursor();
// Moves the pointer to a screen position; the platform then reports a mouse move.
void SysWarpPointer(int32_t screen_x, int32_t screen_y);

// The finger cursor's image, row by row from the top: 'X' black, '.' white, ' ' clear.
const char* const* SysFingerCursorRows();

// Test double: when set, the calls are recorded here instead of reaching SDL.
struct CursorDouble {
    int set_calls = 0;
    SysCursor current = SysCursor::kArrow;
    bool hidden = false;
    int warps = 0;
    int32_t warp_x = 0, warp_y = 0;
};
void SysUseCursorDouble(CursorDouble* cursor_double);
