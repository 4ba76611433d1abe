// Fuzz target for the image codec module: arbitrary bytes decoded from memory. The codec
// picks the decoder by the first bytes, so every format is reached; every success is
// checked (the buffer holds width * height * 4 bytes) and released, after which the
// memory budget must hold nothing.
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
        PictureCodecSetPixelLimit(uint64_t{1} << 22);
        return t;
    }();
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (size_t{1} << 24)) return 0;
    PictureCodecInterface* codec = Codec();
    PictureCodecImage image{};
    if (codec->DecodeMemory(&image, "fuzz input", data, static_cast<int32_t>(size))) {
        if (image.width <= 0 || image.height <= 0 || !image.pixels) std::abort();
        const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
        // Touch the last byte: under ASan a short buffer shows.
        volatile uint8_t probe = image.pixels[count - 1];
        (void)probe;
        PictureCodecImage handle{};
        handle.pixels = image.pixels;  // release identifies the image by its pixels alone
        codec->ReleaseImage(&handle);
    }
    if (PictureCodecBytesInUse() != 0) std::abort();  // every byte back, also after a failure
    return 0;
}
