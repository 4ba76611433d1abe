// Completeness checks run before decoding: SDL2_image's JPEG loader fills a cut-off scan
// with grey, and its GIF and TGA loaders stop quietly at the end of the data, so a
// truncated file would otherwise decode "successfully" into a partly blank image.
#include "image_checks.h"

namespace {

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

// A JPEG is complete when an end-of-image marker follows its first scan. Inside
// entropy-coded data 0xFF is always followed by 0x00 or a restart marker, so 0xFF 0xD9
// appears only as the real marker.
bool JpegComplete(const uint8_t* data, size_t size) {
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF) return true;  // not a marker: broken, the decoder says so
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const size_t length = (static_cast<size_t>(data[pos + 2]) << 8) | data[pos + 3];
        pos += 2 + length;
        if (marker == 0xDA) {
            for (size_t i = pos; i + 1 < size; ++i)
                if (data[i] == 0xFF && data[i + 1] == 0xD9) return true;
            return false;
        }
    }
    return false;  // ends before the first scan
}

// Skips GIF data sub-blocks at pos; false when the data ends before the terminator.
bool SkipSubBlocks(const uint8_t* data, size_t size, size_t& pos) {
    for (;;) {
        if (pos >= size) return false;
        const size_t n = data[pos++];
        if (n == 0) return true;
        pos += n;
    }
}

// A GIF is complete when the data blocks of its first image end inside the file.
bool GifComplete(const uint8_t* data, size_t size) {
    if (size < 13) return false;
    size_t pos = 13;
    if (data[10] & 0x80) pos += 3u * (2u << (data[10] & 7));
    for (;;) {
        if (pos >= size) return false;
        const uint8_t block = data[pos++];
        if (block == 0x21) {
            ++pos;  // extension label
            if (!SkipSubBlocks(data, size, pos)) return false;
        } else if (block == 0x2C) {
            if (pos + 9 > size) return false;
            const uint8_t flags = data[pos + 8];
            pos += 9;
            if (flags & 0x80) pos += 3u * (2u << (flags & 7));
            ++pos;  // minimum code size
            return SkipSubBlocks(data, size, pos);
        } else {
            return true;  // trailer or unknown block: no image, the decoder reports it
        }
    }
}

// A TGA is complete when the file holds every pixel its header declares.
bool TgaComplete(const uint8_t* data, size_t size) {
    if (size < 18) return false;
    const uint32_t type = data[2];
    const uint64_t pixels = static_cast<uint64_t>(Le16(data + 12)) * Le16(data + 14);
    const uint64_t pixel_bytes = (data[16] + 7u) / 8u;
    uint64_t pos = 18u + data[0];
    if (data[1]) pos += static_cast<uint64_t>(Le16(data + 5)) * ((data[7] + 7u) / 8u);
    if (pixel_bytes == 0) return true;
    if (type >= 1 && type <= 3) return pos + pixels * pixel_bytes <= size;
    if (type >= 9 && type <= 11) {
        for (uint64_t done = 0; done < pixels;) {  // each packet takes a byte: ends with the data
            if (pos >= size) return false;
            const uint8_t head = data[pos++];
            const uint64_t count = (head & 0x7Fu) + 1u;
            pos += (head & 0x80) ? pixel_bytes : count * pixel_bytes;
            if (pos > size) return false;
            done += count;
        }
    }
    return true;
}

}  // namespace

bool ImageDataComplete(const uint8_t* data, size_t size, bool tga) {
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return JpegComplete(data, size);
    if (size >= 6 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8' &&
        (data[4] == '7' || data[4] == '9') && data[5] == 'a')
        return GifComplete(data, size);
    if (tga) return TgaComplete(data, size);
    return true;
}
