// Reading the engine's font files (versions 1 to 3) from memory, with every size
// checked against the bytes present before anything is allocated.
#include <cstdlib>
#include <cstring>

#include "gfx/font.h"

namespace {

constexpr size_t kMagicBytes = 11;
// Three 32-bit metrics and the 256-byte character map.
constexpr size_t kMetricsBytes = 12 + 256;

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    // Written as a subtraction so that a large n cannot overflow; this holds only while pos <=
    // size. U16 and I32 do not check, so callers must ask Has first.
    bool Has(size_t n) const { return n <= size - pos; }
    uint16_t U16() {
        uint16_t v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return v;
    }
    int32_t I32() {
        // The bytes are widened to unsigned before shifting, as a top byte of 128 or more would
        // not fit a signed int.
        uint32_t v = static_cast<uint32_t>(data[pos]) | static_cast<uint32_t>(data[pos + 1]) << 8 |
                     static_cast<uint32_t>(data[pos + 2]) << 16 | static_cast<uint32_t>(data[pos + 3]) << 24;
        pos += 4;
        return static_cast<int32_t>(v);
    }
};

int VersionOf(const uint8_t* magic) {
    static const char* const kMagics[3] = {"QUO_Font_v1", "QUO_Font_v2", "QUO_Font_v3"};
    for (int v = 0; v < 3; ++v)
        if (std::memcmp(magic, kMagics[v], kMagicBytes) == 0) return v + 1;
    return 0;
}

}  // namespace

void FreeFontGlyphs(Font& font) {
    // Each record is reset after its free, so a second call finds null pointers and does nothing.
    // LoadFont relies on this after a refused file.
    for (FontGlyph& g : font.glyphs) {
        std::free(g.bitmap.pixels);
        g = FontGlyph{};
    }
    std::free(font.source);
    font.source = nullptr;
}

bool ParseFontFile(Font& font, const uint8_t* data, size_t size, const char** reason) {
    Reader r{data, size};
    // Failures all leave through here, so glyphs read before the fault are released. The font must
    // come in with null or owned pointers, because they are freed.
    auto refuse = [&](const char* why) {
        FreeFontGlyphs(font);
        *reason = why;
        return false;
    };
    if (!r.Has(kMagicBytes)) return refuse("(bad header)");
    const int version = VersionOf(data);
    if (version == 0) return refuse("(bad header)");
    r.pos = kMagicBytes + 1;  // the zero byte after the magic is skipped unread
    // A file of exactly 11 bytes passes the header test but puts pos at 12; without this check
    // size - r.pos would wrap to a huge length.
    if (r.pos > size) return refuse("(file ends early)");

    // The search is bounded by the file, so a source text without its zero byte is refused. An
    // empty text leaves font.source null.
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + r.pos, 0, size - r.pos));
    if (!end) return refuse("(file ends early)");
    const size_t source_length = static_cast<size_t>(end - (data + r.pos));
    if (source_length > kFontSourceMax) return refuse("(source too long)");
    if (source_length > 0) {
        font.source = static_cast<char*>(std::malloc(source_length + 1));
        if (!font.source) return refuse("(out of memory)");
        std::memcpy(font.source, data + r.pos, source_length + 1);
    }
    r.pos += source_length + 1;

    if (!r.Has(kMetricsBytes)) return refuse("(file ends early)");
    font.baseline = r.I32();
    font.height = r.I32();
    font.line_spacing = r.I32();
    std::memcpy(font.char_map, data + r.pos, 256);
    r.pos += 256;

    // Version 1 stores y offset, an advance copy, width and height. Version 2 adds the x offset,
    // and version 3 also a final advance.
    const size_t entry_bytes = version == 1 ? 8 : (version == 2 ? 10 : 12);
    for (FontGlyph& g : font.glyphs) {
        // Checked per glyph because the pixels follow each entry directly, so the next position
        // depends on this glyph's size.
        if (!r.Has(entry_bytes)) return refuse("(file ends early)");
        g.y_offset = static_cast<int16_t>(r.U16());
        g.x_offset = version >= 2 ? static_cast<int16_t>(r.U16()) : 0;
        r.U16();  // the first copy of the advance is not used
        const uint16_t width = r.U16();
        const uint16_t height = r.U16();
        // Older versions derive the advance from the width: 7 pixels wide advances 8.
        g.advance = version == 3 ? static_cast<int16_t>(r.U16()) : static_cast<int16_t>(width + 1);
        g.bitmap.width = width;
        g.bitmap.height = height;
        // An empty glyph keeps its offsets and advance, and no pixel bytes follow it in the file.
        if (width == 0 || height == 0) continue;
        const size_t bytes = static_cast<size_t>(width) * height * 4u;
        if (!r.Has(bytes)) return refuse("(file ends early)");
        g.bitmap.pixels = static_cast<uint32_t*>(std::malloc(bytes));
        if (!g.bitmap.pixels) return refuse("(out of memory)");
        const uint8_t* p = data + r.pos;
        // Words are assembled byte by byte, so the result does not depend on the host's byte order
        // or on the alignment of the data.
        for (size_t i = 0; i < bytes / 4; ++i, p += 4)
            g.bitmap.pixels[i] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        r.pos += bytes;
        g.bitmap.has_alpha = 1;
    }
    // Bytes after the last glyph are ignored.
    return true;
}
