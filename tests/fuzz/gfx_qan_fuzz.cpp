// Fuzz target: the sequence description reader. The input is written as a description
// file and loaded; frames named by it are looked for on disk (the codec is absent, so
// any found frame fails to decode), then the table is cleared again.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/cache_area.h"
#include "base/codec_binding.h"
#include "gfx/gfx_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    picture_codec = nullptr;
    FILE* f = std::fopen("gfx_fuzz_input.qan", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Bitmap* b = LoadBitmap("gfx_fuzz_input.qan");
    if (b->num_frames < 0 || (b->num_frames > 0 && !b->frames)) __builtin_trap();
    FlushBitmapCache();
    std::memset(static_cast<void*>(cache_area.bitmaps), 0, sizeof cache_area.bitmaps);
    cache_area.bitmap_count = 0;
    std::remove("gfx_fuzz_input.qan");
    return 0;
}
