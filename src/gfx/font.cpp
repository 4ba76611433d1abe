// The font table: loading fonts from font files (pak member or disk) or from a
// description file with a marker image, and releasing them at shutdown.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/cache_area.h"
#include "base/codec_binding.h"
#include "base/drawing_backend.h"
#include "base/log.h"
#include "files/files.h"
#include "gfx/bitmap_table.h"
#include "gfx/font.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "sys/fs.h"

namespace {

// Fills cache_area.fonts by name and hands out pointers to its records. LoadFont returns a known
// name at once; otherwise it takes the next slot and goes by the name: one containing ".qft" is
// parsed as a font file, any other is read as a text description that points to a marker image,
// which is cut into glyphs. A failed load keeps its named record with height 0, so asking again
// does not read the file again. Reloading parses into a scratch record and then overwrites the old
// one, so pointers held by the game stay good.
constexpr size_t kDescriptionBytes = 4096;  // three short lines; anything longer is cut

// Handed out for a name the full table cannot take: never drawn (height 0).
Font overflow_font;

// On failure the font may be partly filled, so both callers run FreeFontGlyphs on it. The file
// data is freed after parsing whatever the outcome.
bool ReadFontFile(Font& font, std::string& refusal) {
    int32_t size = 0;
    unsigned char* data = ReadResource(font.name, &size, &refusal);
    if (!data) {
        Log("(not found)");
        return false;
    }
    const char* reason = "";
    const bool ok = ParseFontFile(font, data, static_cast<size_t>(size), &reason);
    std::free(data);
    if (!ok) Log("%s", reason);
    return ok;
}

// Copies one text line (up to 510 characters) and drops its line end.
size_t NextLine(const char* text, size_t size, size_t pos, char* out, size_t out_bytes) {
    // For "ab\r\ncd" from position 0 it stores "ab" and returns 4, the start of "cd". The rest of
    // an overlong line is skipped, so the next call still begins on a new line. At the end of the
    // text it stores an empty string.
    size_t n = 0;
    while (pos < size && text[pos] != '\n' && n + 1 < out_bytes && n < 510) out[n++] = text[pos++];
    while (pos < size && text[pos] != '\n') ++pos;
    if (pos < size) ++pos;
    if (n > 0 && out[n - 1] == '\r') --n;
    out[n] = 0;
    return pos;
}

// Deliberate: docs/deliberate-behaviours.md#loaders-without-base
bool BuildFont(Font& font, const char* name, std::string& refusal) {
    // Only a regular file is read: a FIFO or device in its place is refused at once.
    FILE* file = SysOpenInputFile(name, "rb", kNoSizeLimit, nullptr, &refusal);
    if (!file) {
        // A missing file is not a refusal: clearing the text leaves LoadFont with just its general
        // failure message.
        if (SysPathIsMissing(name)) refusal.clear();
        return false;
    }
    char text[kDescriptionBytes];
    const size_t size = std::fread(text, 1, sizeof text, file);
    std::fclose(file);
    char image_path[512];
    int32_t first = 0, last = 0;
    // The text has no terminating zero, so its size goes along and NextLine stops there.
    if (!ParseFontDescription(text, size, image_path, sizeof image_path, &first, &last)) return false;
    PictureCodecImage image{};
    if (!DecodeImageFile(image, image_path, &refusal)) return false;
    if (!image.pixels || image.width <= 0 || image.height <= 0) {
        if (image.pixels) ReleaseCodecPixels(image.pixels);
        return false;
    }
    // A glyph that could not be prepared is logged but does not fail the font.
    if (!ScanMarkerImage(font, image.pixels, image.width, image.height, first, last)) Log("(something failed) ");
    ReleaseCodecPixels(image.pixels);
    return true;
}

}  // namespace

// Reads the image path, the first character code and the last one, a line each: "glyphs.png",
// "32", "126" gives 32 and 126. A missing or non-numeric code becomes 0 through atoi; an empty
// path line alone makes it fail.
bool ParseFontDescription(const char* text, size_t size, char* image_path, size_t path_bytes, int32_t* first,
                          int32_t* last) {
    char line[512];
    size_t pos = NextLine(text, size, 0, image_path, path_bytes);
    if (image_path[0] == 0) return false;
    pos = NextLine(text, size, pos, line, sizeof line);
    *first = std::atoi(line);
    NextLine(text, size, pos, line, sizeof line);
    *last = std::atoi(line);
    return true;
}

// Cuts the image at markers, pixels in the bottom row with alpha 251 or more. With first 65, last
// 66 and markers at columns 0, 9 and 15, glyph 65 takes columns 1 to 8 (width 8) and glyph 66
// columns 10 to 14 (width 5). Width and height must be positive. False means a prepare call
// failed; the scan still runs on.
bool ScanMarkerImage(Font& font, uint8_t* rgba, int32_t width, int32_t height, int32_t first, int32_t last) {
    for (FontGlyph& g : font.glyphs) g = FontGlyph{};
    font.height = font.line_spacing = height;
    font.baseline = height - 2;
    font.source = nullptr;
    for (int i = 0; i < 256; ++i) font.char_map[i] = static_cast<uint8_t>(i);

    uint8_t (*prepare)(Bitmap*) =
        drawing_backend->prepare_pixels ? drawing_backend->prepare_pixels : SoftwareCreateHwSurface;
    bool all_prepared = true;
    const size_t stride = static_cast<size_t>(width) * 4u;
    uint8_t* bottom = rgba + stride * static_cast<size_t>(height - 1);
    // Starts one below first because the first marker only opens a glyph; each later one closes a
    // glyph and opens the next.
    int64_t current = static_cast<int64_t>(first) - 1;
    int32_t open = -1;  // column of the marker that opened the current glyph
    for (int32_t col = 0; col < width; ++col) {
        uint8_t* marker = bottom + static_cast<size_t>(col) * 4u;
        if (marker[3] < 251) continue;
        // Overwrites the marker with the image's top left pixel, so the caller's image is changed.
        std::memcpy(marker, rgba, 4);
        // Codes outside 0 to 255 have no glyph slot; they are still counted, so later columns keep
        // their right code.
        if (open >= 0 && current >= 0 && current <= 255) {
            FontGlyph& g = font.glyphs[current];
            const int32_t w = col - open - 1;
            g.advance = static_cast<int16_t>(w);
            g.y_offset = 0;
            g.bitmap.width = w;
            g.bitmap.height = height;
            g.bitmap.has_alpha = 1;
            // Two adjacent markers give a glyph of width 0: it has an advance of 0 and no pixels.
            if (w > 0) {
                g.bitmap.pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * height * 4u));
                if (g.bitmap.pixels) {
                    for (int32_t y = 0; y < height; ++y)
                        std::memcpy(g.bitmap.pixels + static_cast<size_t>(y) * w,
                                    rgba + stride * static_cast<size_t>(y) + static_cast<size_t>(open + 1) * 4u,
                                    static_cast<size_t>(w) * 4u);
                    // Runs on the glyph's own copy, so the source image keeps its byte order for
                    // the glyphs still to be cut.
                    if (!prepare(&g.bitmap)) all_prepared = false;
                }
            }
        }
        ++current;
        // Columns after the marker that closes the last code are not looked at.
        if (current > last) break;
        open = col;
    }
    return all_prepared;
}

void FlushFontCache() {
    for (int32_t i = 0; i < cache_area.font_count && i < kFontTableSize; ++i) {
        Font& font = cache_area.fonts[i];
        // Textures go first, while the handles are still in the glyphs and the atlas; clearing the
        // record would lose them.
        for (FontGlyph& g : font.glyphs)
            if (g.bitmap.hw_data.texture && drawing_backend->delete_texture) drawing_backend->delete_texture(&g.bitmap);
        if (font.atlas.hw_data.texture && drawing_backend->delete_texture) drawing_backend->delete_texture(&font.atlas);
        FreeFontGlyphs(font);
        std::free(font.name);
        font = Font{};
    }
    // The next LoadFont starts again at slot 0, so font pointers from before the flush must not be
    // used.
    cache_area.font_count = 0;
}

// Does not return null: a missing name or a full table gives overflow_font, and a failed load
// gives its own record with height 0.
extern "C" Font* LoadFont(const char* name) {
    if (!name) {
        Log("WARNING: LoadFont without a name\n");
        return &overflow_font;
    }
    for (int32_t i = 0; i < cache_area.font_count && i < kFontTableSize; ++i)
        if (cache_area.fonts[i].name && std::strcmp(cache_area.fonts[i].name, name) == 0) return &cache_area.fonts[i];
    if (cache_area.font_count >= kFontTableSize) {
        Log("WARNING: RAN OUT OF FREE FONT HANDLES! '%s' not loaded\n", name);
        return &overflow_font;
    }
    // The slot is taken before loading and kept on failure, so bad names use up table space too.
    Font& font = cache_area.fonts[cache_area.font_count++];
    font = Font{};
    font.name = CopyName(name);
    Log("..caching font '%s' ", name);
    std::string refusal;
    // The ".qft" may stand anywhere in the name here, while FontReloadable wants it at the end.
    const bool ok = std::strstr(name, ".qft") ? ReadFontFile(font, refusal) : BuildFont(font, name, refusal);
    if (!ok) {
        FreeFontGlyphs(font);
        font.baseline = font.height = font.line_spacing = 0;
        Log("failed: bad or unfound file\n");
        if (!refusal.empty()) Log("> font '%s' refused: %s\n", name, refusal.c_str());
        return &font;
    }
    Log("(%dpx)\n", font.height);
    return &font;
}

bool FontReloadable(const Font& font) {
    const size_t n = font.name ? std::strlen(font.name) : 0;
    // More than 4 characters means something must precede the suffix: "a.qft" passes, ".qft" alone
    // does not.
    return n > 4 && std::strcmp(font.name + n - 4, ".qft") == 0;
}

bool ReloadFontInPlace(Font* font) {
    if (!font || !FontReloadable(*font)) return false;
    Log("..reloading font '%s' ", font->name);
    // Parsed into a scratch record first: a broken file leaves the font as it was.
    Font scratch{};
    // The scratch record shares the name pointer, so the final copy keeps the same name; it must
    // not be freed on either path.
    scratch.name = font->name;
    std::string refusal;
    if (!ReadFontFile(scratch, refusal)) {
        FreeFontGlyphs(scratch);
        Log("\n> the font '%s' keeps its old glyphs\n", font->name);
        return false;
    }
    // The old textures are deleted before the copy below replaces their handles.
    for (FontGlyph& g : font->glyphs)
        if (g.bitmap.hw_data.texture && drawing_backend->delete_texture) drawing_backend->delete_texture(&g.bitmap);
    if (font->atlas.hw_data.texture && drawing_backend->delete_texture) drawing_backend->delete_texture(&font->atlas);
    std::free(font->atlas.pixels);
    FreeFontGlyphs(*font);
    *font = scratch;
    Log("(%dpx)\n", font->height);
    return true;
}
