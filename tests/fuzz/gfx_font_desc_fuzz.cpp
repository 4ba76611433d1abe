// Fuzz target: a font description text and a marker image. The input's first two
// bytes give the image size (1..64 each); the image pixels repeat the input bytes;
// the rest of the input is the description text.
#include <cstdint>
#include <vector>

#include "gfx/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int32_t w = 1 + data[0] % 64, h = 1 + data[1] % 64;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = data[2 + i % (size - 2)];
    char path[512];
    int32_t first = 0, last = 0;
    ParseFontDescription(reinterpret_cast<const char*>(data + 2), size - 2, path, sizeof path, &first, &last);
    static Font font;
    font = Font{};
    ScanMarkerImage(font, rgba.data(), w, h, first, last);
    FreeFontGlyphs(font);
    return 0;
}
