// PNG writing (the OS layer's) and reading through libspng (golden pictures are read
// through the OS layer's input check, then decoded as PNG only), and the per-channel
// comparison of a captured frame with its golden picture.
#include "runner/image.h"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sys/fs.h"

#include "sys/png_file.h"

namespace {

// Far above any frame a game shows.
constexpr int64_t kMaxGoldenFileBytes = 256LL << 20;
constexpr uint64_t kMaxGoldenPixels = uint64_t{1} << 28;  // the bitmap table's limit
constexpr size_t kMaxChunkBytes = size_t{64} << 20;        // one chunk, and all kept ancillary chunks
constexpr uint64_t kMaxDeflateRatio = 1032;                // deflate's largest expansion

struct PngReader {
    spng_ctx* ctx = spng_ctx_new(0);
    ~PngReader() { spng_ctx_free(ctx); }
    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

// Converts pictures between PNG files and 0xAARRGGBB words, and measures how far two pictures are
// apart. SavePng and LoadPng work through temporary SDL surfaces, which they free before
// returning, and report failures as text. CompareImages needs no SDL: it takes the red, green and
// blue differences at shifts 16, 8 and 0 and ignores alpha. The bytes are made signed before
// subtraction, so 0x10 against 0x20 gives 16 instead of wrapping.
int32_t ChannelDifference(uint32_t a, uint32_t b, int shift) {
    return std::abs(static_cast<int32_t>((a >> shift) & 0xFFu) - static_cast<int32_t>((b >> shift) & 0xFFu));
}

}  // namespace

bool SavePng(const std::string& path, const Image& image, std::string& error) {
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        error = "no picture to write";
        return false;
    }
    return SysSavePng(path.c_str(), image.pixels.data(), image.width, image.height, &error);
}

bool LoadPng(const std::string& path, Image& image, std::string& error) {
    // Read through the input check: a FIFO or device among the goldens is refused at once.
    std::vector<unsigned char> bytes;
    if (!SysReadInputFile(path.c_str(), kMaxGoldenFileBytes, bytes, &error)) return false;
    // Only PNG, known by its signature: no other decoder ever sees a golden file.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "\x89PNG\r\n\x1A\n", 8) != 0) {
        // Deliberate: docs/deliberate-behaviours.md#golden-png
        error = "not a PNG file";
        return false;
    }
    PngReader png;
    if (!png.ctx) {
        error = "out of memory";
        return false;
    }
    spng_set_chunk_limits(png.ctx, kMaxChunkBytes, kMaxChunkBytes);
    spng_set_png_buffer(png.ctx, bytes.data(), bytes.size());
    spng_ihdr header{};
    if (const int err = spng_get_ihdr(png.ctx, &header)) {
        error = std::string("PNG: ") + spng_strerror(err);
        return false;
    }
    const uint64_t count = static_cast<uint64_t>(header.width) * header.height;
    if (count == 0 || count > kMaxGoldenPixels) {
        error = "PNG of " + std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels refused";
        return false;
    }
    // Deflate packs at most 1032 bytes into one, so a file smaller than the picture's
    // rows / 1032 cannot hold it: refused before the picture's memory is taken.
    int channels = 1;
    if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR) channels = 3;
    if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) channels = 2;
    if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) channels = 4;
    const uint64_t row_bytes = (uint64_t{header.width} * static_cast<uint64_t>(channels) * header.bit_depth + 7) / 8;
    if (row_bytes * header.height > static_cast<uint64_t>(bytes.size()) * kMaxDeflateRatio) {
        error = "PNG of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " pixels cannot fit in " + std::to_string(bytes.size()) + " bytes";
        return false;
    }
    // Decoded as R, G, B, A bytes straight into the words, then turned in place.
    image.pixels.assign(static_cast<size_t>(count), 0);
    if (const int err = spng_decode_image(png.ctx, image.pixels.data(), image.pixels.size() * 4, SPNG_FMT_RGBA8,
                                          SPNG_DECODE_TRNS)) {
        image.pixels.clear();
        error = std::string("PNG: ") + spng_strerror(err);
        return false;
    }
    for (uint32_t& word : image.pixels) {
        uint8_t p[4];
        std::memcpy(p, &word, 4);
        word = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    image.width = static_cast<int32_t>(header.width);
    image.height = static_cast<int32_t>(header.height);
    return true;
}

namespace {
// The largest of the red, green and blue differences of two pixels.
int32_t PixelDifference(uint32_t a, uint32_t b) {
    int32_t d = ChannelDifference(a, b, 16);
    const int32_t dg = ChannelDifference(a, b, 8), db = ChannelDifference(a, b, 0);
    if (dg > d) d = dg;
    if (db > d) d = db;
    return d;
}
}  // namespace

Image DifferenceImage(const Image& got, const Image& want, int32_t tolerance) {
    Image out;
    out.width = want.width;
    out.height = want.height;
    out.pixels.resize(want.pixels.size());
    for (size_t i = 0; i < want.pixels.size() && i < got.pixels.size(); ++i) {
        const uint32_t w = want.pixels[i];
        if (PixelDifference(got.pixels[i], w) > tolerance) {
            out.pixels[i] = 0xFFFF0000u;
            continue;
        }
        const uint32_t grey = (((w >> 16) & 0xFF) * 77 + ((w >> 8) & 0xFF) * 150 + (w & 0xFF) * 29) >> 8;
        const uint32_t dim = 32 + grey / 3;
        out.pixels[i] = 0xFF000000u | (dim << 16) | (dim << 8) | dim;
    }
    return out;
}

ImageDiff CompareImages(const Image& got, const Image& want, int32_t tolerance) {
    ImageDiff diff;
    if (got.width != want.width || got.height != want.height) {
        diff.size_differs = true;
        return diff;
    }
    for (int32_t y = 0; y < got.height; ++y) {
        for (int32_t x = 0; x < got.width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(got.width) + static_cast<size_t>(x);
            const uint32_t a = got.pixels[i], b = want.pixels[i];
            const int32_t d = PixelDifference(a, b);
            if (d > diff.max_difference) diff.max_difference = d;
            if (d > tolerance) {
                if (diff.differing == 0) {
                    diff.first_x = x;
                    diff.first_y = y;
                    diff.got = a & 0xFFFFFFu;
                    diff.want = b & 0xFFFFFFu;
                }
                ++diff.differing;
            }
        }
    }
    return diff;
}
