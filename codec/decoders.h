// The decoders of the image codec module. Each reads one format from a whole file image
// in memory and writes tightly packed R, G, B, A bytes, rows top to bottom, into one
// buffer it takes from AllocatePixels once the header's size has been checked and the
// file has been found large enough to hold that many pixels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/printf_check.h"

// Most pixels one image may hold by default (256 MiB of RGBA bytes), and the most the
// limit may be raised to (1 GiB, the bitmap table's limit).
constexpr uint64_t kDefaultImagePixels = uint64_t{1} << 26;
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 28;
// Most bytes all decoded images not yet released may hold together, by default.
constexpr uint64_t kDefaultImageMemory = uint64_t{1} << 30;

// Working memory a decoder may take beyond its output buffer: a quarter of the buffer,
// plus a fixed part for the libraries' tables, windows and a few rows.
constexpr uint64_t kFixedWorkingBytes = uint64_t{4} << 20;
// Deliberate: docs/deliberate-behaviours.md#decode-working-memory
constexpr uint64_t WorkingAllowance(uint64_t output_bytes) { return output_bytes / 4 + kFixedWorkingBytes; }

struct DecodedImage {
    uint8_t* pixels = nullptr;  // from AllocatePixels, width * height * 4 bytes
    int32_t width = 0;
    int32_t height = 0;
    int32_t bpp = 0;            // bits per pixel of the source, for the log only
    bool alpha = false;         // the image has an alpha channel or a transparent colour
    char reason[192] = "";      // why a decode failed
};

// Records a failure text in image.reason and returns false.
bool Fail(DecodedImage& image, const char* format, ...) QUOLA_PRINTF_CHECK(2, 3);

// Checks width x height against the pixel limit (and that neither is 0); false with the
// reason recorded when refused.
bool WithinPixelLimit(DecodedImage& image, uint64_t width, uint64_t height);
// Checks width x height against the pixel limit and the buffer, together with the
// working memory the decoder will take beside it for the decode (working_bytes), against
// the memory budget, then allocates the RGBA buffer (contents undefined; a decoder writes
// every byte). Null, with the reason recorded, when refused.
uint8_t* AllocatePixels(DecodedImage& image, uint64_t width, uint64_t height, uint64_t working_bytes = 0);
// Gives a buffer from AllocatePixels back (null: nothing).
void FreePixels(uint8_t* pixels);

// Each returns true with image filled, or false with image.reason set. On false the
// caller frees image.pixels with FreePixels (it may hold a buffer already allocated).
bool DecodePng(const uint8_t* data, size_t size, DecodedImage& image);
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& image);
bool DecodeGif(const uint8_t* data, size_t size, DecodedImage& image);
bool DecodeWebp(const uint8_t* data, size_t size, DecodedImage& image);
bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage& image);
bool DecodeTga(const uint8_t* data, size_t size, DecodedImage& image);

// Little-endian field reads.
inline uint32_t ReadLe16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
inline uint32_t ReadLe32(const uint8_t* p) { return ReadLe16(p) | (ReadLe16(p + 2) << 16); }
