/* The frame the video test module draws and the tests expect to see: every channel
   walks through all its bit patterns across the frame, so a wrong shift, mask or byte
   order in a conversion shows up somewhere. */
#ifndef QUOLA_VIDEO_PATTERN_H
#define QUOLA_VIDEO_PATTERN_H

#include <stdint.h>

static inline uint32_t VideoPatternPixel(int32_t x, int32_t y) {
    const uint32_t r = (uint32_t)(x * 37 + y * 11) & 0xFFu;
    const uint32_t g = (uint32_t)(x * 13 + y * 29 + 7) & 0xFFu;
    const uint32_t b = (uint32_t)(x * x + y * 3 + 91) & 0xFFu;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

#endif
