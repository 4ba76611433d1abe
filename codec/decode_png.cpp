// PNG through libspng: the header is read and checked first, then the image is decoded
// straight into the RGBA buffer (transparency applied, 16-bit samples cut to 8). A file
// too small to hold its rows, even at deflate's largest expansion, is refused before
// anything is allocated.
#include <spng.h>

#include "decoders.h"

namespace {

struct SpngContext {
    spng_ctx* ctx = spng_ctx_new(0);
    ~SpngContext() { spng_ctx_free(ctx); }
};

constexpr size_t kChunkLimit = size_t{64} << 20;  // one chunk, and all cached ancillary chunks

int32_t SourceBits(const spng_ihdr& ihdr) {
    int channels = 1;
    switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_TRUECOLOR: channels = 3; break;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: channels = 2; break;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: channels = 4; break;
        default: break;
    }
    return channels * ihdr.bit_depth;
}

// Deflate expands data at most about 1032 times (258 bytes from each 2-bit code).
constexpr uint64_t kMaxDeflateRatio = 1032;

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, DecodedImage& image) {
    SpngContext png;
    if (!png.ctx) return Fail(image, "out of memory");
    spng_set_chunk_limits(png.ctx, kChunkLimit, kChunkLimit);
    spng_set_png_buffer(png.ctx, data, size);
    spng_ihdr ihdr{};
    if (int err = spng_get_ihdr(png.ctx, &ihdr)) return Fail(image, "PNG: %s", spng_strerror(err));
    if (!WithinPixelLimit(image, ihdr.width, ihdr.height)) return false;
    const uint64_t row_bytes = (static_cast<uint64_t>(ihdr.width) * static_cast<uint64_t>(SourceBits(ihdr)) + 7) / 8;
    if (row_bytes * ihdr.height > kMaxDeflateRatio * size)
        return Fail(image, "PNG: %u x %u pixels cannot fit in %zu bytes", ihdr.width, ihdr.height, size);
    // libspng keeps the current and the previous scanline, and a row for interlacing.
    const uint64_t working = 3 * (row_bytes + 1);
    if (working > WorkingAllowance(uint64_t{ihdr.width} * ihdr.height * 4))
        return Fail(image, "PNG: rows of %llu bytes are too long for %u x %u pixels",
                    static_cast<unsigned long long>(row_bytes), ihdr.width, ihdr.height);
    if (!AllocatePixels(image, ihdr.width, ihdr.height, working)) return false;
    spng_trns trns{};
    const bool has_trns = spng_get_trns(png.ctx, &trns) == 0;
    const size_t length = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    if (int err = spng_decode_image(png.ctx, image.pixels, length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return Fail(image, "PNG: %s", spng_strerror(err));
    image.bpp = SourceBits(ihdr);
    image.alpha = has_trns || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                  ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    return true;
}
