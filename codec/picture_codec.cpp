// picture_codec.dll: decodes PNG, JPEG, GIF, WebP, BMP and TGA files into tightly packed
// R, G, B, A bytes and hands them back by pointer. The format is chosen by the file's
// first bytes, never by its name; anything else is refused. Its one export,
// U_GetInterface, returns the operation table.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "codec_file.h"
#include "decoders.h"
#include "image_format.h"
#include "picture_codec_internal.h"
#include "quola/picture_codec.h"

namespace {

// Largest file image the codec reads (from disk or from memory).
constexpr size_t kMaxFileBytes = size_t{256} << 20;

struct CodecState {
    PictureCodecMessageFn message = nullptr;
    uint64_t pixel_limit = kDefaultImagePixels;
    uint64_t memory_limit = kDefaultImageMemory;
    uint64_t bytes_in_use = 0;  // held by decoded images not yet released
    // Every buffer handed out and not yet released, with its size: a release, which only
    // has the pixel pointer, gives the right number of bytes back, and a pointer the codec
    // does not hold (released twice, or never its own) is refused instead of freed.
    std::unordered_map<const uint8_t*, uint64_t> held;
};
CodecState codec;

double MiB(uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// Every message is one whole line, handed over in one call.
void Report(const char* format, ...) QUOLA_PRINTF_CHECK(1, 2);
void Report(const char* format, ...) {
    char line[1536];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    size_t length = std::strlen(line);
    if (length == 0 || line[length - 1] != '\n') {  // a cut line still ends as one line
        if (length + 1 >= sizeof line) length = sizeof line - 2;
        line[length] = '\n';
        line[length + 1] = '\0';
    }
    if (codec.message) codec.message(line);
    else std::fputs(line, stderr);
}

void ReportFailure(const char* name, const char* reason) {
    Report("picture_codec: cannot decode '%s': %s\n", name, reason && *reason ? reason : "unknown error");
}

using Decoder = bool (*)(const uint8_t*, size_t, DecodedImage&);

Decoder DecoderFor(ImageFormat format) {
    switch (format) {
        case ImageFormat::kPng: return DecodePng;
        case ImageFormat::kJpeg: return DecodeJpeg;
        case ImageFormat::kGif: return DecodeGif;
        case ImageFormat::kWebp: return DecodeWebp;
        case ImageFormat::kBmp: return DecodeBmp;
        case ImageFormat::kTga: return DecodeTga;
        case ImageFormat::kUnknown: break;
    }
    return nullptr;
}

// Decodes a whole file image held in memory into image; one message line on failure.
bool Decode(PictureCodecImage* image, const char* name, const uint8_t* data, size_t size) {
    const Decoder decoder = DecoderFor(DetectImageFormat(data, size));
    if (!decoder) {
        ReportFailure(name, "not a PNG, JPEG, GIF, WebP, BMP or TGA image");
        return false;
    }
    DecodedImage decoded;
    if (!decoder(data, size, decoded)) {
        FreePixels(decoded.pixels);
        ReportFailure(name, decoded.reason);
        return false;
    }
    image->reserved0 = 0;
    image->bpp = decoded.bpp;
    image->width = decoded.width;
    image->height = decoded.height;
    image->flags = decoded.alpha ? PICTURE_CODEC_HAS_ALPHA : 0;
    image->reserved5 = 0;
    image->pixels = decoded.pixels;
    return true;
}

// Entry 1: only the pixel pointer identifies the image; the other words may be stale.
void ReleaseImage(PictureCodecImage* image) {
    if (!image) return;
    FreePixels(image->pixels);
    image->pixels = nullptr;
}

// Entry 4.
void SetLimits(int64_t max_pixels, int64_t max_bytes) {
    if (max_pixels > 0) codec.pixel_limit = std::min(static_cast<uint64_t>(max_pixels), kMaxImagePixels);
    if (max_bytes > 0) codec.memory_limit = static_cast<uint64_t>(max_bytes);
}

// Entry 2.
uint8_t DecodeFile(PictureCodecImage* image, const char* path) {
    const char* name = path ? path : "";
    if (!image || !path || !*path) {
        ReportFailure(name, "no file name");
        return 0;
    }
    std::vector<uint8_t> bytes;
    char reason[192];
    if (!CodecReadWholeFile(path, kMaxFileBytes, bytes, reason, sizeof reason)) {
        ReportFailure(name, reason);
        return 0;
    }
    return Decode(image, name, bytes.data(), bytes.size()) ? 1 : 0;
}

// Entry 3: the buffer stays the caller's; the decoded pixels never refer into it.
uint8_t DecodeMemory(PictureCodecImage* image, const char* path, const void* data, int32_t length) {
    const char* name = path ? path : "";
    if (!image || !data || length <= 0) {
        ReportFailure(name, "no data");
        return 0;
    }
    if (static_cast<size_t>(length) > kMaxFileBytes) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "file of %d bytes is over the limit of %zu", length, kMaxFileBytes);
        ReportFailure(name, reason);
        return 0;
    }
    return Decode(image, name, static_cast<const uint8_t*>(data), static_cast<size_t>(length)) ? 1 : 0;
}

// Entry 9.
void SetMessageFunction(PictureCodecMessageFn fn) { codec.message = fn; }

PictureCodecInterface MakeTable() {
    PictureCodecInterface table{};
    table.ReleaseImage = ReleaseImage;
    table.DecodeFile = DecodeFile;
    table.DecodeMemory = DecodeMemory;
    table.SetLimits = SetLimits;
    table.SetMessageFunction = SetMessageFunction;
    return table;
}
PictureCodecInterface codec_table = MakeTable();

}  // namespace

bool Fail(DecodedImage& image, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(image.reason, sizeof image.reason, format, args);
    va_end(args);
    return false;
}

bool WithinPixelLimit(DecodedImage& image, uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) return Fail(image, "empty image");
    if (width > codec.pixel_limit || height > codec.pixel_limit || width * height > codec.pixel_limit)
        return Fail(image, "image too large (%llu x %llu pixels, the limit is %llu)", static_cast<unsigned long long>(width),
                    static_cast<unsigned long long>(height), static_cast<unsigned long long>(codec.pixel_limit));
    return true;
}

uint8_t* AllocatePixels(DecodedImage& image, uint64_t width, uint64_t height, uint64_t working_bytes) {
    if (!WithinPixelLimit(image, width, height)) return nullptr;
    const uint64_t bytes = width * height * 4;
    if (bytes + working_bytes > codec.memory_limit || codec.bytes_in_use > codec.memory_limit - bytes - working_bytes) {
        Fail(image, "over the image memory budget (%llu x %llu pixels need %.1f MiB, %.1f MiB of %.1f MiB are in use)",
             static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), MiB(bytes + working_bytes),
             MiB(codec.bytes_in_use), MiB(codec.memory_limit));
        return nullptr;
    }
    // Pages of the buffer are only touched as rows are decoded, so a file that claims a
    // large size and ends early costs what it decoded.
    uint8_t* block = bytes <= SIZE_MAX ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes))) : nullptr;
    if (!block) {
        Fail(image, "out of memory for %llu x %llu pixels", static_cast<unsigned long long>(width),
             static_cast<unsigned long long>(height));
        return nullptr;
    }
    codec.held[block] = bytes;
    codec.bytes_in_use += bytes;
    image.pixels = block;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    return image.pixels;
}

void FreePixels(uint8_t* pixels) {
    if (!pixels) return;
    const auto entry = codec.held.find(pixels);
    if (entry == codec.held.end()) {
        Report("picture_codec: release of pixels it does not hold (%p) ignored\n", static_cast<void*>(pixels));
        return;
    }
    codec.bytes_in_use -= entry->second;
    codec.held.erase(entry);
    std::free(pixels);
}

void PictureCodecSetPixelLimit(uint64_t pixels) { codec.pixel_limit = pixels < kMaxImagePixels ? pixels : kMaxImagePixels; }

uint64_t PictureCodecBytesInUse() { return codec.bytes_in_use; }

extern "C" QUOLA_EXPORT PictureCodecInterface* U_GetInterface(void) {
    return &codec_table;
}
