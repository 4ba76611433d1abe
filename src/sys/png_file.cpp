// PNG writing through libspng: an opaque 24-bit RGB copy encoded into a temporary file
// beside the target, every write checked, renamed over the target when complete.
#include "sys/png_file.h"

#include <spng.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "sys/fs.h"
#include "sys/output_file.h"

namespace {

// Far above any frame (the bitmap table's limit); keeps the RGB copy's size in range.
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;

struct PngWriter {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    FILE* file = nullptr;
    int write_errno = 0;  // the system's reason for the first failed write
    ~PngWriter() { spng_ctx_free(ctx); }
    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
};

int WriteToFile(spng_ctx*, void* user, void* bytes, size_t length) {
    auto* writer = static_cast<PngWriter*>(user);
    if (std::fwrite(bytes, 1, length, writer->file) == length) return 0;
    writer->write_errno = SysStreamErrno(writer->file);
    return SPNG_IO_ERROR;
}

std::vector<uint8_t> OpaqueRgb(const uint32_t* pixels, size_t count) {
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
    }
    return rgb;
}

// Encodes into writer.file; false with error.
bool Encode(PngWriter& writer, const std::vector<uint8_t>& rgb, int32_t width, int32_t height, std::string& error) {
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    int err = spng_set_png_stream(writer.ctx, WriteToFile, &writer);
    // Frames are mostly flat areas and edges: the sub and up filters alone give smaller
    // files than trying all five, in about two thirds of the time (measured on the demo).
    if (err == 0) err = spng_set_option(writer.ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB | SPNG_FILTER_CHOICE_UP);
    if (err == 0) err = spng_set_ihdr(writer.ctx, &header);
    if (err == 0) err = spng_encode_image(writer.ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (err == 0) return true;
    error = writer.write_errno != 0 ? std::string(std::strerror(writer.write_errno))
                                    : std::string("PNG: ") + spng_strerror(err);
    return false;
}

bool SavePngFile(const char* path, const uint32_t* pixels, int32_t width, int32_t height, std::string& error) {
    if (!path || !*path || !pixels || width <= 0 || height <= 0) {
        error = "no picture to write";
        return false;
    }
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count > kMaxPixels) {
        error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large";
        return false;
    }
    PngWriter writer;
    if (!writer.ctx) {
        error = "out of memory";
        return false;
    }
    const std::vector<uint8_t> rgb = OpaqueRgb(pixels, static_cast<size_t>(count));
    SysOutputFile out;
    std::string reason;
    if (!SysBeginOutputFile(out, path, &reason)) {
        error = "'" + out.temp + "' cannot be created: " + reason;
        return false;
    }
    writer.file = out.stream;
    const bool encoded = Encode(writer, rgb, width, height, error);
    if (SysCommitOutputFile(out, encoded, &reason)) return true;
    if (encoded) error = reason;
    return false;
}

}  // namespace

bool SysSavePng(const char* path, const uint32_t* pixels, int32_t width, int32_t height, std::string* reason) {
    std::string error;
    const bool saved = SavePngFile(path, pixels, width, height, error);
    if (!saved && reason) *reason = error;
    return saved;
}
