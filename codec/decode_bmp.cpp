// BMP, own reader: Windows headers of 40 to 124 bytes and OS/2 headers of 12 and 64
// bytes; 1, 4 and 8 bits through a palette (also run-length coded, 8 and 4 bits), 16 and
// 32 bits plain or with bit fields, 24 bits. A 32-bit image whose every alpha byte is 0
// (common from writers that leave that byte unused) is opaque. Run-length data that ends
// before the image's last row is a truncated file.
#include <cstring>

#include "decoders.h"

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    uint8_t Extract(uint32_t pixel, uint8_t absent) const {
        if (mask == 0) return absent;
        const uint32_t value = (pixel & mask) >> shift;
        return static_cast<uint8_t>(max == 255 ? value : (value * 255 + max / 2) / max);
    }
};

Channel MakeChannel(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    while (((mask >> c.shift) & 1u) == 0) ++c.shift;
    c.max = mask >> c.shift;
    // Only contiguous masks make sense; a gapped one is read as its lowest run of bits.
    uint32_t run = 0;
    while (run < 32 && ((c.max >> run) & 1u)) ++run;
    c.max = run >= 32 ? 0xFFFFFFFFu : (1u << run) - 1u;
    c.mask = c.max << c.shift;
    if (run > 8) {  // keep the top 8 bits of a wide field
        c.shift += static_cast<int>(run) - 8;
        c.max = 255;
        c.mask = c.max << c.shift;
    }
    return c;
}

struct BmpHeader {
    uint32_t header_size = 0;
    int64_t width = 0;
    int64_t height = 0;  // negative: rows top to bottom
    uint32_t bits = 0;
    uint32_t compression = kRgb;
    uint32_t colours_used = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    bool has_masks = false;
    size_t palette_offset = 0;
    size_t palette_entry = 4;
};

bool ReadHeader(const uint8_t* data, size_t size, BmpHeader& h, DecodedImage& image) {
    if (size < 18) return Fail(image, "BMP: truncated header");
    h.header_size = ReadLe32(data + 14);
    const uint32_t hs = h.header_size;
    if (hs != 12 && (hs < 40 || hs > 124)) return Fail(image, "BMP: unknown header size %u", hs);
    if (size < 14 + static_cast<size_t>(hs)) return Fail(image, "BMP: truncated header");
    const uint8_t* p = data + 14;
    if (hs == 12) {
        h.width = ReadLe16(p + 4);
        h.height = ReadLe16(p + 6);
        h.bits = ReadLe16(p + 10);
        h.palette_entry = 3;
    } else {
        h.width = static_cast<int32_t>(ReadLe32(p + 4));
        h.height = static_cast<int32_t>(ReadLe32(p + 8));
        h.bits = ReadLe16(p + 14);
        h.compression = ReadLe32(p + 16);
        h.colours_used = ReadLe32(p + 32);
        if (hs == 64 && h.compression > kRle4) return Fail(image, "BMP: OS/2 compression %u is not read", h.compression);
    }
    h.palette_offset = 14 + hs;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        // The masks follow a 40-byte header; longer headers hold red, green and blue (52
        // bytes and more) and alpha (56 bytes and more) themselves.
        size_t count = h.compression == kAlphaBitFields ? 4 : 3;
        const uint8_t* masks = p + 40;
        if (hs == 40) {
            if (size < 54 + count * 4) return Fail(image, "BMP: truncated header");
            h.palette_offset += count * 4;
        } else if (hs < 52) {
            return Fail(image, "BMP: a %u-byte header without its bit fields", hs);
        } else {
            count = hs >= 56 ? 4 : 3;
        }
        for (size_t i = 0; i < count; ++i) h.masks[i] = ReadLe32(masks + i * 4);
        h.has_masks = true;
    } else if (h.compression != kRgb && h.compression != kRle8 && h.compression != kRle4) {
        return Fail(image, "BMP: compression %u is not read", h.compression);
    }
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return Fail(image, "BMP: empty image");
    const bool bits_ok = h.compression == kRle8   ? h.bits == 8
                         : h.compression == kRle4 ? h.bits == 4
                         : h.has_masks            ? h.bits == 16 || h.bits == 32
                                                  : h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 ||
                                         h.bits == 24 || h.bits == 32;
    if (!bits_ok) return Fail(image, "BMP: %u bits per pixel with compression %u are not read", h.bits, h.compression);
    if ((h.compression == kRle8 || h.compression == kRle4) && h.height < 0)
        return Fail(image, "BMP: run-length data must be stored bottom up");
    return true;
}

// Reads up to 2^bits palette entries (fewer when the file says so or ends); missing
// entries are black.
void ReadPalette(const uint8_t* data, size_t size, const BmpHeader& h, uint8_t (&palette)[256][4]) {
    std::memset(palette, 0, sizeof palette);
    for (auto& entry : palette) entry[3] = 255;
    uint32_t count = 1u << h.bits;
    if (h.colours_used != 0 && h.colours_used < count) count = h.colours_used;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = h.palette_offset + i * h.palette_entry;
        if (at + 3 > size) break;
        palette[i][0] = data[at + 2];
        palette[i][1] = data[at + 1];
        palette[i][2] = data[at];
    }
}

uint8_t* RowOut(DecodedImage& image, const BmpHeader& h, int64_t stored_row) {
    const int64_t y = h.height < 0 ? stored_row : image.height - 1 - stored_row;
    return image.pixels + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 4;
}

uint64_t RowStride(uint64_t width, uint32_t bits) { return (width * bits + 31) / 32 * 4; }

bool DecodeRows(const uint8_t* data, size_t size, uint32_t offset, const BmpHeader& h, DecodedImage& image) {
    const size_t width = static_cast<size_t>(image.width);
    const uint64_t stride = RowStride(width, h.bits);
    uint8_t palette[256][4];
    if (h.bits <= 8) ReadPalette(data, size, h, palette);
    Channel channels[4];
    if (h.bits == 16 || h.bits == 32) {
        const uint32_t defaults16[4] = {0x7C00, 0x03E0, 0x001F, 0};
        const uint32_t defaults32[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        for (int i = 0; i < 4; ++i)
            channels[i] = MakeChannel(h.has_masks ? h.masks[i] : (h.bits == 16 ? defaults16[i] : defaults32[i]));
    }
    bool any_alpha = false;
    for (int64_t row = 0; row < image.height; ++row) {
        const uint8_t* in = data + offset + static_cast<size_t>(stride) * static_cast<size_t>(row);
        uint8_t* out = RowOut(image, h, row);
        for (size_t x = 0; x < width; ++x, out += 4) {
            if (h.bits <= 8) {
                const size_t bit = x * h.bits;
                const uint32_t index = (in[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1u);
                std::memcpy(out, palette[index], 4);
            } else if (h.bits == 24) {
                out[0] = in[x * 3 + 2];
                out[1] = in[x * 3 + 1];
                out[2] = in[x * 3];
                out[3] = 255;
            } else {
                const uint32_t pixel = h.bits == 16 ? ReadLe16(in + x * 2) : ReadLe32(in + x * 4);
                out[0] = channels[0].Extract(pixel, 0);
                out[1] = channels[1].Extract(pixel, 0);
                out[2] = channels[2].Extract(pixel, 0);
                out[3] = channels[3].Extract(pixel, 255);
                if (channels[3].mask && out[3] != 0) any_alpha = true;
            }
        }
    }
    if (channels[3].mask) {
        image.alpha = any_alpha;
        // Deliberate: docs/deliberate-behaviours.md#unused-alpha-opaque
        if (!any_alpha) {  // an unused alpha byte: opaque
            const size_t count = width * static_cast<size_t>(image.height);
            for (size_t i = 0; i < count; ++i) image.pixels[i * 4 + 3] = 255;
        }
    }
    return true;
}

// Walks run-length data, handing each pixel it sets to put(x, row, palette index). The
// data must reach the image's last row: an end of bitmap before it, or data that ends,
// is a truncated file. Pixels the data moves over (end of line, moves) are not put.
template <typename Put>
bool WalkRunLength(const uint8_t* data, size_t size, uint32_t offset, const BmpHeader& h, int64_t width,
                   int64_t height, DecodedImage& image, Put put) {
    const bool four = h.compression == kRle4;
    size_t pos = offset;
    int64_t x = 0, row = 0;
    auto emit = [&](uint32_t index) {
        if (x < width && row < height) put(x, row, index);
        ++x;
    };
    while (row < height) {
        if (pos > size || size - pos < 2) return Fail(image, "BMP: truncated image data");
        const uint32_t n = data[pos], value = data[pos + 1];
        pos += 2;
        if (n > 0) {
            for (uint32_t i = 0; i < n && x < width; ++i) emit(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of bitmap: on the last row only
            if (row + 1 < height)
                return Fail(image, "BMP: run-length data ends at row %lld of %lld", static_cast<long long>(row + 1),
                            static_cast<long long>(height));
            break;
        } else if (value == 2) {  // move right and up
            if (size - pos < 2) return Fail(image, "BMP: truncated image data");
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
        } else {  // literal pixels, padded to an even number of bytes
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (size - pos < bytes) return Fail(image, "BMP: truncated image data");
            for (uint32_t i = 0; i < value; ++i) {
                const uint8_t b = data[pos + (four ? i / 2 : i)];
                if (x < width) emit(four ? ((i & 1) ? b & 15 : b >> 4) : b);
            }
            pos += bytes + (bytes & 1);
        }
    }
    return true;
}

// Deliberate: docs/deliberate-behaviours.md#bmp-run-length
// Run-length data: pixels it never sets take palette entry 0.
bool DecodeRunLength(const uint8_t* data, size_t size, uint32_t offset, const BmpHeader& h, DecodedImage& image) {
    uint8_t palette[256][4];
    ReadPalette(data, size, h, palette);
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < count; ++i) std::memcpy(image.pixels + i * 4, palette[0], 4);
    return WalkRunLength(data, size, offset, h, image.width, image.height, image,
                         [&](int64_t x, int64_t row, uint32_t index) {
                             std::memcpy(RowOut(image, h, row) + x * 4, palette[index], 4);
                         });
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage& image) {
    BmpHeader h;
    if (!ReadHeader(data, size, h, image)) return false;
    const uint64_t width = static_cast<uint64_t>(h.width);
    const uint64_t height = static_cast<uint64_t>(h.height < 0 ? -h.height : h.height);
    if (!WithinPixelLimit(image, width, height)) return false;
    // The whole image data is checked before its buffer is allocated: a file that holds
    // fewer pixels than it claims costs nothing.
    const uint32_t offset = ReadLe32(data + 10);
    const bool run_length = h.compression == kRle8 || h.compression == kRle4;
    if (run_length) {
        const auto ignore = [](int64_t, int64_t, uint32_t) {};
        if (!WalkRunLength(data, size, offset, h, static_cast<int64_t>(width), static_cast<int64_t>(height), image,
                           ignore))
            return false;
    } else if (offset > size || RowStride(width, h.bits) * height > size - offset) {
        return Fail(image, "BMP: truncated image data");
    }
    if (!AllocatePixels(image, width, height)) return false;
    image.bpp = static_cast<int32_t>(h.bits);
    image.alpha = false;
    return run_length ? DecodeRunLength(data, size, offset, h, image) : DecodeRows(data, size, offset, h, image);
}
