// WebP through libwebp: the features (size, alpha, animation) are read first, then a
// still image is decoded straight into the RGBA buffer. Animated files are refused.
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

}  // namespace

bool DecodeWebp(const uint8_t* data, size_t size, DecodedImage& image) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK) return Fail(image, "WebP: %s", StatusText(status));
    if (features.has_animation) return Fail(image, "WebP: animated images are not read");
    if (features.width <= 0 || features.height <= 0) return Fail(image, "WebP: empty image");
    if (!AllocatePixels(image, static_cast<uint64_t>(features.width), static_cast<uint64_t>(features.height)))
        return false;
    const size_t stride = static_cast<size_t>(image.width) * 4;
    const size_t length = stride * static_cast<size_t>(image.height);
    if (!WebPDecodeRGBAInto(data, size, image.pixels, length, static_cast<int>(stride)))
        return Fail(image, "WebP: corrupt or truncated image data");
    image.bpp = features.has_alpha ? 32 : 24;
    image.alpha = features.has_alpha != 0;
    return true;
}
