// Format choice by magic bytes. TGA has no magic: a file is taken as TGA only when its
// 18-byte header describes an image the TGA reader decodes (see LooksLikeTga).
#include "image_format.h"

#include <cstring>

#include "decoders.h"

namespace {

// The size test comes first, so memcmp never reads past a short file; it compares raw bytes, so
// magics with values above 0x7F match whether or not char is signed.
bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

}  // namespace

bool LooksLikeTga(const uint8_t* data, size_t size) {
    // The highest offset read below is 17, so this one test covers every field.
    if (size < 18) return false;
    const uint32_t map_type = data[1];
    const uint32_t type = data[2];
    const uint32_t map_length = ReadLe16(data + 5);
    const uint32_t map_entry_bits = data[7];
    const uint32_t width = ReadLe16(data + 12);
    const uint32_t height = ReadLe16(data + 14);
    const uint32_t depth = data[16];
    const uint32_t descriptor = data[17];
    const bool mapped = type == 1 || type == 9;
    const bool truecolour = type == 2 || type == 10;
    const bool grey = type == 3 || type == 11;
    if (!mapped && !truecolour && !grey) return false;
    if (width == 0 || height == 0) return false;
    // Bits 4 and 5, the row and column origin, may hold anything: 0x28 passes, with 8 alpha bits
    // and a top-left origin.
    if ((descriptor & 0xC0) != 0 || (descriptor & 0x0F) > 8) return false;  // no interleaving
    if (mapped) {
        if (map_type != 1 || depth != 8 || map_length == 0) return false;
        if (map_entry_bits != 15 && map_entry_bits != 16 && map_entry_bits != 24 && map_entry_bits != 32) return false;
        // First entry index plus length must stay within 16-bit indices: 65000 + 536 passes, 65000
        // + 537 is refused.
        if (ReadLe16(data + 3) + map_length > 65536) return false;
    } else {
        if (map_type > 1) return false;
        // An unmapped image may still carry a palette (map_type 1), but without one its start and
        // length must be zero.
        if (map_type == 0 && (map_length != 0 || ReadLe16(data + 3) != 0)) return false;
        if (truecolour && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
        if (grey && depth != 8) return false;
    }
    return true;
}

// Deliberate: docs/deliberate-behaviours.md#six-formats
ImageFormat DetectImageFormat(const uint8_t* data, size_t size) {
    if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return ImageFormat::kPng;
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return ImageFormat::kJpeg;
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return ImageFormat::kGif;
    // StartsWith vouches for only 4 bytes here, so size >= 12 must precede the read of bytes 8 to
    // 11. Bytes 4 to 7, the RIFF length, are not checked.
    if (size >= 12 && StartsWith(data, size, "RIFF", 4) && std::memcmp(data + 8, "WEBP", 4) == 0)
        return ImageFormat::kWebp;
    if (StartsWith(data, size, "BM", 2)) return ImageFormat::kBmp;
    // No file with a magic above could pass here anyway: their second bytes all exceed 1, which
    // LooksLikeTga refuses as map_type.
    if (LooksLikeTga(data, size)) return ImageFormat::kTga;
    return ImageFormat::kUnknown;
}

const char* ImageFormatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::kPng: return "PNG";
        case ImageFormat::kJpeg: return "JPEG";
        case ImageFormat::kGif: return "GIF";
        case ImageFormat::kWebp: return "WebP";
        case ImageFormat::kBmp: return "BMP";
        case ImageFormat::kTga: return "TGA";
        case ImageFormat::kUnknown: break;
    }
    return "unknown";
}
