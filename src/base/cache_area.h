// The static cache area: the bitmap table, the sound registry and the font table
// with their counts, one zero-initialised block cleared by InitCore.
#pragma once
#include <cstdint>
#include "quola/bitmap.h"
#include "quola/font.h"
#include "quola/mixr.h"

inline constexpr int kBitmapTableSize = 512;
inline constexpr int kSoundRegistrySize = 256;
inline constexpr int kFontTableSize = 64;

struct CacheArea {
    Bitmap bitmaps[kBitmapTableSize];
    SoundEntry sounds[kSoundRegistrySize];
    Font fonts[kFontTableSize];
    int32_t bitmap_count;
    int32_t sound_count;
    int32_t font_count;
};
extern CacheArea cache_area;
