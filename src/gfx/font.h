// Internal pieces of the font table: the font file parser and the marker scan of a
// description image, kept apart from the file access so that they can be fuzzed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "quola/font.h"

// The longest `source` text a font file may carry before its zero byte is 511 bytes.
inline constexpr size_t kFontSourceMax = 511;

// Reads a whole font file image into the font (metrics, map, glyphs, source). On
// false the font holds no glyph pixels and no source; reason names the fault.
bool ParseFontFile(Font& font, const uint8_t* data, size_t size, const char** reason);

// The glyphs of a description image: rgba is width * height pixels in the codec's
// byte order (red, green, blue, alpha); the markers in its bottom row are replaced by
// the top-left pixel. Returns false when a glyph's pixel preparation was refused.
bool ScanMarkerImage(Font& font, uint8_t* rgba, int32_t width, int32_t height, int32_t first, int32_t last);

// The image path and character range of a description file's text.
bool ParseFontDescription(const char* text, size_t size, char* image_path, size_t path_bytes, int32_t* first,
                          int32_t* last);

// Frees a font's glyph pixels and source (not its name).
void FreeFontGlyphs(Font& font);

// Developer mode's reload of a font file (.qft) whose file changed: the record keeps
// its address and name; on failure (logged) it keeps its old glyphs.
bool FontReloadable(const Font& font);
bool ReloadFontInPlace(Font* font);
