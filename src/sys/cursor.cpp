// Cursors through SDL: the nearest SDL system cursor for each named one (the up arrow
// and the help cursor have none and show the arrow), the pointing finger built from
// its two-colour image, hiding, and warping the pointer to a screen position.
#include "sys/cursor.h"

#include <SDL.h>

#include <cstring>

#include "sys/window.h"

namespace {

// The pointing finger: 32 x 32, hot spot at the fingertip (13, 9).
const char* const kFingerRows[kFingerCursorSize] = {
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "            XXX                 ",
    "           X...X                ",
    "           X...X                ",
    "           X...X                ",
    "           X...X                ",
    "           X...XXX              ",
    "           X...X..XXX           ",
    "           X...X..X..XXX        ",
    "      XXXXXX...X..X..X..X       ",
    "     X.....X...X..X..X..X       ",
    "     X.....X...X..X..X..X       ",
    "     X..................X       ",
    "      X.................X       ",
    "       X................X       ",
    "        X...............X       ",
    "         X..............X       ",
    "          X............X        ",
    "          X............X        ",
    "           X..........X         ",
    "           XXXXXXXXXXXX         ",
    "                                ",
    "                                ",
    "                                ",
};

struct CursorState {
    CursorDouble* double_ = nullptr;
    SDL_Cursor* current = nullptr;  // the cursor we made current (ours to free)
};
CursorState cursor_state;

SDL_SystemCursor Nearest(SysCursor c) {
    switch (c) {
    case SysCursor::kIBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case SysCursor::kWait: return SDL_SYSTEM_CURSOR_WAIT;
    case SysCursor::kCross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case SysCursor::kSizeNwse: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SysCursor::kSizeNesw: return SDL_SYSTEM_CURSOR_SIZENESW;
    case SysCursor::kSizeWe: return SDL_SYSTEM_CURSOR_SIZEWE;
    case SysCursor::kSizeNs: return SDL_SYSTEM_CURSOR_SIZENS;
    case SysCursor::kSizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    case SysCursor::kNo: return SDL_SYSTEM_CURSOR_NO;
    // SDL has no up arrow and no help cursor: both show the arrow.
    case SysCursor::kUpArrow:
    case SysCursor::kHelp:
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// SDL's two-colour form: data 1 + mask 1 is black, data 0 + mask 1 white, mask 0 clear.
SDL_Cursor* MakeFinger() {
    constexpr int kRowBytes = kFingerCursorSize / 8;
    Uint8 data[kRowBytes * kFingerCursorSize] = {};
    Uint8 mask[kRowBytes * kFingerCursorSize] = {};
    for (int y = 0; y < kFingerCursorSize; ++y) {
        for (int x = 0; x < kFingerCursorSize; ++x) {
            const char c = kFingerRows[y][x];
            const Uint8 bit = static_cast<Uint8>(0x80u >> (x % 8));
            if (c == 'X') data[y * kRowBytes + x / 8] |= bit;
            if (c == 'X' || c == '.') mask[y * kRowBytes + x / 8] |= bit;
        }
    }
    return SDL_CreateCursor(data, mask, kFingerCursorSize, kFingerCursorSize, kFingerHotX, kFingerHotY);
}

}  // namespace

const char* const* SysFingerCursorRows() { return kFingerRows; }

void SysSetCursor(SysCursor cursor) {
    if (CursorDouble* d = cursor_state.double_) {
        d->set_calls += 1;
        d->current = cursor;
        d->hidden = false;
        return;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Cursor* made = cursor == SysCursor::kFingerPoint ? MakeFinger() : SDL_CreateSystemCursor(Nearest(cursor));
    if (!made) made = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (made) {
        SDL_SetCursor(made);
        // SDL only frees cursors it still lists, so one left from before a video restart is skipped.
        if (cursor_state.current) SDL_FreeCursor(cursor_state.current);
        cursor_state.current = made;
    }
    SDL_ShowCursor(SDL_ENABLE);
}

void SysHideCursor() {
    if (CursorDouble* d = cursor_state.double_) {
        d->set_calls += 1;
        d->hidden = true;
        return;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_DISABLE);
}

void SysWarpPointer(int32_t screen_x, int32_t screen_y) {
    if (CursorDouble* d = cursor_state.double_) {
        d->warps += 1;
        d->warp_x = screen_x;
        d->warp_y = screen_y;
        return;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (SDL_WarpMouseGlobal(screen_x, screen_y) == 0) return;
    // Drivers without global warping: relative to the main window's position.
    if (SDL_Window* window = SysMainWindow()) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        SDL_WarpMouseInWindow(window, screen_x - wx, screen_y - wy);
    }
}

void SysUseCursorDouble(CursorDouble* cursor_double) { cursor_state.double_ = cursor_double; }
