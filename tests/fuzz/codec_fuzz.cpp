// Fuzz target for the image codec module: arbitrary bytes decoded from memory (with the
// TGA hint, so the magic-less format is reached too), every success checked and released.
// The codec's source is compiled in; the engine is not linked.
#include <cstdint>
#include <cstdlib>

#include "picture_codec_internal.h"
#include "quola/picture_codec.h"

extern "C" PictureCodecInterface* U_GetInterface(void);

namespace {

void IgnoreMessage(const char*) {}

PictureCodecInterface* Codec() {
    static PictureCodecInterface* table = [] {
        PictureCodecInterface* t = U_GetInterface();
        t->SetMessageFunction(IgnoreMessage);
        // Large claimed sizes are refused early, so fuzzing spends its time in the decoders.
        PictureCodecSetByteLimit(size_t{64} << 20);
        return t;
    }();
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (size_t{1} << 24)) return 0;
    PictureCodecInterface* codec = Codec();
    PictureCodecImage image{};
    if (codec->DecodeMemory(&image, "fuzz_input.tga", data, static_cast<int32_t>(size))) {
        if (image.width <= 0 || image.height <= 0 || !image.pixels) std::abort();
        // Touch the last pixel: the buffer must hold width * height * 4 bytes.
        const size_t last = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4 - 1;
        volatile uint8_t probe = image.pixels[last];
        (void)probe;
        PictureCodecImage handle{};
        handle.pixels = image.pixels;  // release identifies the image by its pixels alone
        codec->ReleaseImage(&handle);
    }
    return 0;
}
