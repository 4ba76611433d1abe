// Fuzz target: the font file reader over arbitrary bytes; a refused file must leave
// no glyph pixels behind.
#include <cstdint>
#include <cstdlib>

#include "gfx/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Font font;
    font = Font{};
    const char* reason = "";
    const bool ok = ParseFontFile(font, data, size, &reason);
    if (!ok)
        for (const FontGlyph& g : font.glyphs)
            if (g.bitmap.pixels || font.source) std::abort();
    FreeFontGlyphs(font);
    return 0;
}
