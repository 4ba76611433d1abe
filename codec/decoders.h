// The decoders of the image codec module. Each reads one format from a whole file image
// in memory and writes tightly packed R, G, B, A bytes, rows top to bottom, into one
// buffer it takes from AllocatePixels once the header's size has been checked.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/printf_check.h"

// Most pixels one image may hold (the bitmap table's limit): 2^28, 1 GiB of RGBA bytes.
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 28;

struct DecodedImage {
    uint8_t* pixels = nullptr;  // malloc'ed, width * height * 4 bytes
    int32_t width = 0;
    int32_t height = 0;
    int32_t bpp = 0;            // bits per pixel of the source, for the log only
    bool alpha = false;         // the image has an alpha channel or a transparent colour
    char reason[192] = "";      // why a decode failed
};

// Records a failure text in image.reason and returns false.
bool Fail(DecodedImage& image, const char* format, ...) QUOLA_PRINTF_CHECK(2, 3);

// Checks width x height against kMaxImagePixels and allocates the RGBA buffer (contents
// undefined; a decoder writes every byte). Null, with the reason recorded, when refused.
uint8_t* AllocatePixels(DecodedImage& image, uint64_t width, uint64_t height);

// Each returns true with image filled, or false with image.reason set. On false the
// caller frees image.pixels (which may hold a buffer already allocated).
bool DecodePng(const uint8_t* data, size_t size, DecodedImage& image);
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& image);
bool DecodeGif(const uint8_t* data, size_t size, DecodedImage& image);
bool DecodeWebp(const uint8_t* data, size_t size, DecodedImage& image);
bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage& image);
bool DecodeTga(const uint8_t* data, size_t size, DecodedImage& image);

// Little-endian field reads.
inline uint32_t ReadLe16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
inline uint32_t ReadLe32(const uint8_t* p) { return ReadLe16(p) | (ReadLe16(p + 2) << 16); }
