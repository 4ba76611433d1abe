// Where the game's frame goes in a window or on a screen, and the window's first size:
// pure arithmetic shared by both drawing back-ends, the window and the pointer mapping.
#pragma once
#include <cstdint>

// How the frame fills an area larger (or smaller) than the game.
enum class ScaleMode : int32_t {
    kInteger = 0,  // the largest whole multiple that fits, centred, black bars; nearest neighbour
    kFit = 1,      // the largest size that keeps the aspect, centred, letterboxed; linear filtering
};

// The frame's place in an area, in the area's pixels. x or y is negative when the frame
// is larger than the area (integer mode never goes below 1x: the frame is then centred
// and its edges fall outside the area equally on both sides).
struct FramePlace {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t multiple = 0;  // integer mode: the whole multiple; fit mode: 0
    bool operator==(const FramePlace&) const = default;
};

// The frame of frame_w x frame_h placed in an area of area_w x area_h. A degenerate frame
// or area gives the frame at 1x at the area's origin.
FramePlace PlaceFrame(ScaleMode mode, int32_t frame_w, int32_t frame_h, int32_t area_w, int32_t area_h);

// The window's first size, from quola.ini's window_scale.
struct WindowScaleRequest {
    int32_t window_scale = 0;              // 0 automatic, 1 the game's size, N >= 2 N times
    int32_t frame_w = 0, frame_h = 0;      // the game's size
    int32_t usable_w = 0, usable_h = 0;    // the usable desktop area (without panels); 0: unknown
    int32_t border_w = 0, border_h = 0;    // the window's frame around its client area, where known
};
struct WindowScaleChoice {
    int32_t multiple = 1;
    bool request_refused = false;  // N >= 2 did not fit: the automatic choice was taken
};
// Automatic: the largest whole multiple whose outer window fits within 85 % of the usable
// area, never below 1. N >= 2: N when its outer window fits within the usable area.
WindowScaleChoice ChooseWindowScale(const WindowScaleRequest& request);

// A pointer position in the area's pixels to game pixels (fractions kept). Positions
// in the bars land outside 0..frame size (negative left of and above the frame).
void AreaToGame(const FramePlace& place, int32_t frame_w, int32_t frame_h, double area_x, double area_y, double& game_x,
                double& game_y);
// A game pixel to the area pixel at its centre (the way back, for placing the pointer).
void GameToArea(const FramePlace& place, int32_t frame_w, int32_t frame_h, double game_x, double game_y, double& area_x,
                double& area_y);
// Game pixels are whole: the floor, so that positions left of or above the frame are
// negative at once (-0.3 is -1, not 0).
int32_t GamePixel(double game_coordinate);
