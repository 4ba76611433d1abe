// qftmake: turns a TrueType/OpenType font into the engine's bitmap font file. Latin-1
// codes 32-255 are rasterised with FreeType at one pixel size; each glyph image is
// white with the coverage as alpha, placed so that DrawText puts it where FreeType would.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/gfx_services.h"
#include "sys/fs.h"

namespace {

constexpr int64_t kMaxFontFileBytes = 64LL << 20;

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: qftmake FONT-FILE PIXEL-SIZE OUTPUT.qft\n"
                 "Rasterises Latin-1 characters 32-255 of a TrueType/OpenType font at PIXEL-SIZE\n"
                 "pixels into a QUO_Font_v3 font file for LoadFont.\n"
                 "  --help   show this text\n");
}

void FreeGlyphs(Font& font) {
    for (FontGlyph& g : font.glyphs) std::free(g.bitmap.pixels);
}

// One glyph from FreeType's 8-bit coverage bitmap.
bool TakeGlyph(FT_Face face, int ascender, FontGlyph& g) {
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.advance = static_cast<int16_t>((slot->advance.x + 32) >> 6);
    g.x_offset = static_cast<int16_t>(slot->bitmap_left);
    g.y_offset = static_cast<int16_t>(ascender - slot->bitmap_top);
    if (bm.width == 0 || bm.rows == 0) return true;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width > 4096 || bm.rows > 4096) return false;
    g.bitmap.width = static_cast<int32_t>(bm.width);
    g.bitmap.height = static_cast<int32_t>(bm.rows);
    g.bitmap.has_alpha = 1;
    g.bitmap.pixels = static_cast<uint32_t*>(std::malloc(size_t{bm.width} * bm.rows * 4));
    if (!g.bitmap.pixels) return false;
    for (unsigned y = 0; y < bm.rows; ++y) {
        const unsigned char* row = bm.buffer + static_cast<long>(y) * bm.pitch;
        for (unsigned x = 0; x < bm.width; ++x)
            g.bitmap.pixels[y * bm.width + x] = (static_cast<uint32_t>(row[x]) << 24) | 0x00FFFFFFu;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    if (argc != 4) {
        Usage(stderr);
        return 2;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (!end || *end != 0 || size < 4 || size > 512) {
        std::fprintf(stderr, "qftmake: pixel size must be a number from 4 to 512, not '%s'\n", argv[2]);
        return 2;
    }
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "qftmake: FreeType did not start\n");
        return 1;
    }
    // Read through the OS layer's input check: a FIFO, device or huge file is refused,
    // never waited on. FreeType reads the face from these bytes, which outlive it.
    std::vector<unsigned char> font_bytes;
    std::string reason;
    if (!SysReadInputFile(argv[1], kMaxFontFileBytes, font_bytes, &reason)) {
        std::fprintf(stderr, "qftmake: cannot read the font '%s': %s\n", argv[1], reason.c_str());
        FT_Done_FreeType(library);
        return 1;
    }
    FT_Face face;
    if (FT_New_Memory_Face(library, font_bytes.data(), static_cast<FT_Long>(font_bytes.size()), 0, &face) != 0) {
        std::fprintf(stderr, "qftmake: cannot read the font '%s' (not a font FreeType knows)\n", argv[1]);
        FT_Done_FreeType(library);
        return 1;
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
        std::fprintf(stderr, "qftmake: the font '%s' has no size %ld\n", argv[1], size);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return 1;
    }
    static Font font;  // large: not on the stack
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    // Text drawn at y has its glyph row at y + baseline - height + 2; with baseline =
    // height - 2 that row is y itself, the top of the line, and the pen's baseline sits
    // `ascender` pixels lower.
    font.height = ascender + descender;
    font.baseline = font.height - 2;
    font.line_spacing = static_cast<int32_t>((face->size->metrics.height + 63) >> 6);
    char source[256];
    const char* base = std::strrchr(argv[1], '/');
    std::snprintf(source, sizeof source, "qftmake %s %ldpx", base ? base + 1 : argv[1], size);
    font.source = source;
    int missing = 0;
    for (int code = 32; code < 256; ++code) {
        font.char_map[code] = static_cast<uint8_t>(code);  // Latin-1 code = Unicode code point
        // Glyph index 0 is the font's missing-glyph box: the character is not in the font
        // (it still gets the box, which shows that it is missing).
        const bool in_font = FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) != 0;
        const bool taken = FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0 &&
                           TakeGlyph(face, ascender, font.glyphs[code]);
        if (!in_font || !taken) ++missing;
    }
    // Control codes show the space.
    for (int code = 0; code < 32; ++code) font.char_map[code] = ' ';
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    const bool saved = SaveFont(&font, argv[3]) != 0;
    font.source = nullptr;
    FreeGlyphs(font);
    if (!saved) {
        std::fprintf(stderr, "qftmake: cannot write '%s'\n", argv[3]);
        return 1;
    }
    std::printf("qftmake: wrote '%s' (%ld px, line spacing %d, %d characters not in the font)\n", argv[3], size,
                font.line_spacing, missing);
    return 0;
}
