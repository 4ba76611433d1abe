// Writing a font as a version 3 font file, field by field in little-endian order,
// through a temporary file that replaces the old font only when complete.
// Kept apart from the loaders so that tools can link it without the codec binding.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "gfx/gfx_services.h"
#include "sys/fs.h"
#include "sys/output_file.h"

namespace {

struct Writer {
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Text(const char* s, size_t n) { bytes.insert(bytes.end(), s, s + n); }
};

void Encode(const Font& font, Writer& w) {
    w.Text("QUO_Font_v3", 12);  // with its terminating zero
    if (font.source) w.Text(font.source, std::strlen(font.source));
    w.U8(0);
    w.U32(static_cast<uint32_t>(font.baseline));
    w.U32(static_cast<uint32_t>(font.height));
    w.U32(static_cast<uint32_t>(font.line_spacing));
    w.Text(reinterpret_cast<const char*>(font.char_map), 256);
    for (const FontGlyph& g : font.glyphs) {
        const uint16_t width = static_cast<uint16_t>(g.bitmap.width);
        const uint16_t height = static_cast<uint16_t>(g.bitmap.height);
        w.U16(static_cast<uint16_t>(g.y_offset));
        w.U16(static_cast<uint16_t>(g.x_offset));
        w.U16(static_cast<uint16_t>(g.advance));
        w.U16(width);
        w.U16(height);
        w.U16(static_cast<uint16_t>(g.advance));
        if (width == 0 || height == 0) continue;
        const size_t count = static_cast<size_t>(width) * height;
        const bool whole = g.bitmap.pixels && g.bitmap.width == width && g.bitmap.height == height;
        // A glyph without its pixels is written transparent so the file stays readable.
        for (size_t i = 0; i < count; ++i) w.U32(whole ? g.bitmap.pixels[i] : 0u);
    }
}

}  // namespace

extern "C" uint8_t SaveFont(Font* font, const char* path) {
    if (!font || !path) return 0;
    // Written to a temporary file beside the target and renamed over it only when
    // complete: a full disk or a killed save never leaves half a font where one stood.
    // A temporary file left behind is replaced; a link there is removed, not followed.
    SysOutputFile out;
    std::string reason;
    const bool created = SysBeginOutputFile(out, path, &reason);
    Log("..saving font '%s' ", path);
    if (!created) {
        Log(" FAILED\n");
        Log("ERROR: font '%s' cannot be created: %s\n", out.temp.c_str(), reason.c_str());
        return 0;
    }
    Log("\n");
    Writer w;
    Encode(*font, w);
    const bool written = std::fwrite(w.bytes.data(), 1, w.bytes.size(), out.stream) == w.bytes.size();
    // The reason is the failing step's own (the rename's on every platform), never errno.
    if (!SysCommitOutputFile(out, written, &reason)) {
        Log("ERROR: writing font '%s' failed: %s\n", path, reason.c_str());
        return 0;
    }
    return 1;
}
