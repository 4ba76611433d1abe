// WebP through libwebp: the features (size, alpha, animation) are read first, then a
// still image is decoded straight into the RGBA buffer, which libwebp takes as the
// caller's memory. Animated files are refused.
#include <webp/decode.h>

#include "decoders.h"

namespace {

const char* StatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "corrupt data";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "truncated image data";
        default: return "cannot decode";
    }
}

// What libwebp allocates beside the output: a lossless image is decoded whole into an
// ARGB buffer of its own (its back-references may reach far back), plus a few rows; a
// lossy one keeps rows of macroblocks, and a plane for its alpha when it has one.
uint64_t LibraryWorkingBytes(const WebPBitstreamFeatures& features) {
    const uint64_t pixels = static_cast<uint64_t>(features.width) * static_cast<uint64_t>(features.height);
    const uint64_t rows = static_cast<uint64_t>(features.width) * 4 * 32;
    if (features.format == 2) return pixels * 4 + rows;
    return (features.has_alpha ? pixels * 2 : 0) + rows;
}

}  // namespace

bool DecodeWebp(const uint8_t* data, size_t size, DecodedImage& image) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Fail(image, "WebP: library version mismatch");
    const VP8StatusCode status = WebPGetFeatures(data, size, &config.input);
    if (status != VP8_STATUS_OK) return Fail(image, "WebP: %s", StatusText(status));
    const WebPBitstreamFeatures& features = config.input;
    if (features.has_animation) return Fail(image, "WebP: animated images are not read");
    if (features.width <= 0 || features.height <= 0) return Fail(image, "WebP: empty image");
    if (!AllocatePixels(image, static_cast<uint64_t>(features.width), static_cast<uint64_t>(features.height),
                        LibraryWorkingBytes(features)))
        return false;
    image.bpp = features.has_alpha ? 32 : 24;
    image.alpha = features.has_alpha != 0;
    const size_t stride = static_cast<size_t>(image.width) * 4;
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.pixels;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = stride * static_cast<size_t>(image.height);
    const VP8StatusCode decoded = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);  // the memory is ours: this frees only libwebp's state
    if (decoded != VP8_STATUS_OK) return Fail(image, "WebP: %s", StatusText(decoded));
    return true;
}
