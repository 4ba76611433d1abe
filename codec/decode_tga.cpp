// TGA, own reader, for the headers LooksLikeTga accepts: colour-mapped (8-bit indices),
// true colour (15, 16, 24, 32 bits) and grey (8 bits), plain or run-length coded, with
// either row order and either column order. Run-length packets may cross rows. A file
// too short for the pixels it claims is refused before any buffer is allocated.
#include <cstddef>
#include <cstring>
#include <vector>

#include "decoders.h"
#include "image_format.h"

namespace {

// One pixel of the given bit depth at p, as R, G, B, A.
void Expand(const uint8_t* p, uint32_t bits, bool use_alpha_bit, uint8_t* out) {
    switch (bits) {
        case 8:
            out[0] = out[1] = out[2] = p[0];
            out[3] = 255;
            break;
        case 15:
        case 16: {
            const uint32_t v = ReadLe16(p);
            out[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
            out[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
            out[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
            out[3] = (bits == 16 && use_alpha_bit && !(v & 0x8000)) ? 0 : 255;
            break;
        }
        default:  // 24, 32: B, G, R (, A)
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = bits == 32 ? p[3] : 255;
            break;
    }
}

}  // namespace

bool DecodeTga(const uint8_t* data, size_t size, DecodedImage& image) {
    if (!LooksLikeTga(data, size)) return Fail(image, "TGA: unsupported header");
    const uint32_t type = data[2];
    const uint32_t depth = data[16];
    const uint32_t descriptor = data[17];
    const uint32_t alpha_bits = descriptor & 0x0F;
    const bool mapped = type == 1 || type == 9;
    const bool rle = type >= 9;
    size_t pos = 18u + data[0];  // after the image id
    if (pos > size) return Fail(image, "TGA: truncated header");
    std::vector<uint8_t> map;  // R, G, B, A per entry
    uint32_t map_first = 0, map_length = 0, map_bits = 0;
    if (data[1] == 1) {
        map_first = ReadLe16(data + 3);
        map_length = ReadLe16(data + 5);
        map_bits = data[7];
        const size_t entry = (map_bits + 7) / 8;
        if (pos + entry * map_length > size) return Fail(image, "TGA: truncated colour map");
        if (mapped) {
            map.resize(static_cast<size_t>(map_length) * 4);
            for (uint32_t i = 0; i < map_length; ++i)
                Expand(data + pos + i * entry, map_bits, alpha_bits == 1, &map[i * 4]);
        }
        pos += entry * map_length;
    }
    const uint32_t width = ReadLe16(data + 12);
    const uint32_t height = ReadLe16(data + 14);
    if (!WithinPixelLimit(image, width, height)) return false;
    const size_t pixel_bytes = (depth + 7) / 8;
    const size_t total = static_cast<size_t>(width) * height;
    // Checked before the buffer is allocated: plain data holds every pixel, run-length
    // data at least one packet (a head and a pixel) for each 128.
    const size_t least = rle ? (total + 127) / 128 * (1 + pixel_bytes) : total * pixel_bytes;
    if (least > size - pos) return Fail(image, "TGA: truncated image data");
    if (!AllocatePixels(image, width, height)) return false;
    const bool top_down = (descriptor & 0x20) != 0;
    const bool right_to_left = (descriptor & 0x10) != 0;
    const uint8_t black[4] = {0, 0, 0, 255};
    size_t repeat = 0, literal = 0;  // pixels left in the current run-length packet
    const uint8_t* run_pixel = nullptr;
    bool any_alpha = false;
    const ptrdiff_t step = right_to_left ? -4 : 4;
    const bool plain_rgb = !rle && !mapped && !right_to_left && (depth == 32 || depth == 24);
    for (size_t row = 0; plain_rgb && row < height; ++row) {  // the common case, in one tight loop
        const size_t y = top_down ? row : height - 1 - row;
        uint8_t* out = image.pixels + y * width * 4;
        const uint8_t* src = data + pos + row * width * pixel_bytes;
        uint8_t alpha_and = 255;
        for (size_t x = 0; x < width; ++x, out += 4, src += pixel_bytes) {
            out[0] = src[2];
            out[1] = src[1];
            out[2] = src[0];
            out[3] = depth == 32 ? src[3] : 255;
            alpha_and &= out[3];
        }
        any_alpha |= alpha_and != 255;
    }
    for (size_t row = 0; !plain_rgb && row < height; ++row) {
        const size_t y = top_down ? row : height - 1 - row;
        uint8_t* out = image.pixels + (y * width + (right_to_left ? width - 1 : 0)) * 4;
        for (size_t column = 0; column < width; ++column, out += step) {
            const uint8_t* src;
            if (!rle) {
                src = data + pos;
                pos += pixel_bytes;
            } else {
                if (repeat == 0 && literal == 0) {
                    if (pos >= size) return Fail(image, "TGA: truncated image data");
                    const uint8_t head = data[pos++];
                    const size_t count = (head & 0x7Fu) + 1u;
                    if (head & 0x80) {
                        if (pixel_bytes > size - pos) return Fail(image, "TGA: truncated image data");
                        run_pixel = data + pos;
                        pos += pixel_bytes;
                        repeat = count;
                    } else {
                        literal = count;
                    }
                }
                if (repeat > 0) {
                    src = run_pixel;
                    --repeat;
                } else {
                    if (pixel_bytes > size - pos) return Fail(image, "TGA: truncated image data");
                    src = data + pos;
                    pos += pixel_bytes;
                    --literal;
                }
            }
            if (mapped) {
                const uint32_t index = src[0];
                const bool known = index >= map_first && index - map_first < map_length;
                std::memcpy(out, known ? &map[(index - map_first) * 4] : black, 4);
            } else if (depth == 32) {
                out[0] = src[2];
                out[1] = src[1];
                out[2] = src[0];
                out[3] = src[3];
            } else {
                Expand(src, depth, alpha_bits == 1, out);
            }
            any_alpha |= out[3] != 255;
        }
    }
    const uint32_t source_bits = mapped ? map_bits : depth;
    // Deliberate: docs/deliberate-behaviours.md#unused-alpha-opaque
    // A 32-bit image whose header declares no alpha bits and whose alpha bytes are all 0
    // comes from a writer that left them unused: opaque.
    bool all_zero = source_bits == 32 && alpha_bits == 0 && any_alpha;
    for (size_t i = 0; all_zero && i < total; ++i) all_zero = image.pixels[i * 4 + 3] == 0;
    if (all_zero) {
        for (size_t i = 0; i < total; ++i) image.pixels[i * 4 + 3] = 255;
        any_alpha = false;
    }
    image.bpp = static_cast<int32_t>(depth == 15 ? 16 : depth);
    image.alpha = any_alpha || (source_bits == 32 && !all_zero) || (source_bits == 16 && alpha_bits == 1);
    return true;
}
