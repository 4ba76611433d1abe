// The software presentation's one pass: the 32-bit frame buffer converted and scaled
// straight into the window's pixels at their depth (32, 24 or 16 bits), black bars
// around it. Integer mode repeats each pixel into a block (nearest neighbour); fit mode
// filters linearly.
#pragma once
#include <cstdint>
#include <vector>

#include "sys/frame_placement.h"

// Pixels to write into: rows of `pitch` bytes, `bits` 32 (B, G, R, x), 24 (B, G, R) or
// 16 (5-6-5).
struct ScaleTarget {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0, height = 0;
    int32_t bits = 32;
};

// Writes the frame of frame_w x frame_h at `place` into the target (the parts outside it
// cut off), and black everywhere else. `scratch` is reused between calls. Integer places
// repeat pixels (their multiple); fit places (multiple 0) filter linearly.
void ScaleFrameInto(const uint32_t* frame, int32_t frame_w, int32_t frame_h, const FramePlace& place,
                    const ScaleTarget& target, std::vector<uint32_t>& scratch);

// Each source pixel repeated n times (n >= 1) into dst, width pixels of source: the
// processor's fastest form; WidenRowScalar is the reference.
void WidenRow(const uint32_t* src, uint32_t* dst, int32_t width, int32_t n);
void WidenRowScalar(const uint32_t* src, uint32_t* dst, int32_t width, int32_t n);
