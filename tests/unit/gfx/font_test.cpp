// Fonts and text: font files v1-v3 (reading, refusal of short files, round trip),
// description files with marker images, measuring, colour codes, wrapping,
// alignment and line feeds.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/cache_area.h"
#include "gfx/font.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "support/test_env.h"
#include "sys/cpu.h"
#include "sys/fs.h"
#include "gfx_test_support.h"

namespace {

using gfxtest::LogText;

// Tests fonts from both ends: the bytes of font files, and the pixels that text drawing leaves
// behind. FontFile builds a small file in memory, which the tests write, cut short or alter before
// passing it to LoadFont or ParseFontFile; results are read from the record and from the log,
// searched as one growing text. The GfxText tests need no file: their fixture fills a font record
// directly and gives the glyphs pixels that carry their character code, so a drawn row can be read
// back as a string. Those tests set glyph widths and the text layout before drawing, because both
// decide where the text lands.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class GfxFont : public ::testing::Test {
protected:
    void SetUp() override { gfxtest::ResetAll(kCpuMmx | kCpuSse2); }
};

// Appends the low byte first. Negative values arrive already converted to unsigned, so -3 is
// 0xFFFD and is stored as FD FF.
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, static_cast<uint16_t>(x));
    Put16(v, static_cast<uint16_t>(x >> 16));
}

// A font file of the version given where glyph 'A' (index 1) is 2 x 3 pixels.
std::vector<uint8_t> FontFile(int version, const char* source) {
    std::vector<uint8_t> v;
    const std::string magic = "QUO_Font_v" + std::to_string(version);
    // The magic is 11 characters and is followed by a zero byte, as is the source text. The
    // offsets in ShortOrOversizedFilesAreRefusedWhole count on this layout.
    v.insert(v.end(), magic.begin(), magic.end());
    v.push_back(0);
    v.insert(v.end(), source, source + std::strlen(source));
    v.push_back(0);
    // Baseline, height and line spacing, in that order; the three differ so that a swapped read
    // would show.
    Put32(v, 12);
    Put32(v, 14);
    Put32(v, 16);
    // 'A' maps to glyph 1 and the other characters to the empty glyph 0. The glyph index is
    // therefore not the character code in these files.
    for (int i = 0; i < 256; ++i) v.push_back(i == 'A' ? 1 : 0);
    for (int g = 0; g < 256; ++g) {
        const bool a = g == 1;
        Put16(v, static_cast<uint16_t>(a ? -3 : 0));
        // The entry grows with the version: 8 bytes in version 1, 10 with the horizontal offset
        // added in version 2, and 12 with the advance added in version 3.
        if (version >= 2) Put16(v, a ? 5 : 0);
        Put16(v, 99);
        Put16(v, a ? 2 : 0);
        Put16(v, a ? 3 : 0);
        if (version == 3) Put16(v, a ? 7 : 0);
        if (a)
            for (uint32_t p = 0; p < 6; ++p) Put32(v, 0xFF000000u | p);
    }
    return v;
}

TEST_F(GfxFont, ReadsEveryVersion) {
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        const std::string name = "v" + std::to_string(version) + ".qft";
        // Version 2 gets an empty source text, which has to load as a null pointer and not as an
        // empty string.
        gfxtest::WriteFile(name, FontFile(version, version == 2 ? "" : "made by hand"));
        Font* f = LoadFont(name.c_str());
        EXPECT_EQ(14, f->height);
        EXPECT_EQ(12, f->baseline);
        EXPECT_EQ(16, f->line_spacing);
        const FontGlyph& g = f->glyphs[f->char_map['A']];
        EXPECT_EQ(version == 3 ? 7 : 3, g.advance);  // v1 and v2: width + 1
        // Version 1 has no horizontal offset in the file, so the loaded one is 0.
        EXPECT_EQ(version == 1 ? 0 : 5, g.x_offset);
        EXPECT_EQ(-3, g.y_offset);
        ASSERT_NE(nullptr, g.bitmap.pixels);
        EXPECT_EQ(0xFF000005u, g.bitmap.pixels[5]);
        EXPECT_EQ(1, g.bitmap.has_alpha);
        EXPECT_EQ(version == 2 ? nullptr : f->source, f->source);
        EXPECT_TRUE(Contains(LogText(), "..caching font '" + name + "' (14px)"));
    }
    EXPECT_STREQ("made by hand", LoadFont("v3.qft")->source);
}

// Developer mode's reload: the same record takes the rewritten file; a broken file
// leaves it as it was; a description-file font is not reloadable.
TEST_F(GfxFont, AReloadKeepsTheRecordAndABrokenFileKeepsTheGlyphs) {
    gfxtest::WriteFile("r.qft", FontFile(3, "first"));
    Font* f = LoadFont("r.qft");
    ASSERT_STREQ(f->source, "first");
    // The new file has another version and source text, so the reload must replace the contents
    // while keeping the record and its name.
    gfxtest::WriteFile("r.qft", FontFile(2, "second"));
    EXPECT_TRUE(ReloadFontInPlace(f));
    EXPECT_EQ(f, LoadFont("r.qft"));
    EXPECT_STREQ(f->name, "r.qft");
    EXPECT_STREQ(f->source, "second");
    EXPECT_EQ(f->glyphs[1].bitmap.width, 2);
    gfxtest::WriteText("r.qft", "QUO_Font_v3 cut short");
    EXPECT_FALSE(ReloadFontInPlace(f));
    EXPECT_TRUE(Contains(LogText(), "> the font 'r.qft' keeps its old glyphs"));
    // The old source and glyphs survive because a failed reload leaves the record's contents
    // untouched; text using this font can still be drawn.
    EXPECT_STREQ(f->source, "second");
    EXPECT_EQ(f->glyphs[1].bitmap.width, 2);
    Font described{};
    char name[] = "font.txt";
    described.name = name;
    EXPECT_FALSE(FontReloadable(described));
}

TEST_F(GfxFont, SameNameTwiceLogsOnce) {
    gfxtest::WriteFile("a.qft", FontFile(3, ""));
    Font* f = LoadFont("a.qft");
    const std::string log = LogText();
    EXPECT_EQ(f, LoadFont("a.qft"));
    EXPECT_EQ(log, LogText());
}

TEST_F(GfxFont, ShortOrOversizedFilesAreRefusedWhole) {
    const std::vector<uint8_t> whole = FontFile(3, "src");
    // Magic, its zero byte, "src" with its zero byte, three 32-bit numbers, the character map and
    // the 12-byte entry of glyph 0: 296 in all.
    const size_t glyph_a = 11 + 1 + 4 + 12 + 256 + 12;  // start of glyph 1's entry
    // The cuts fall in the magic, before its zero byte, inside the source text, before and inside
    // the three numbers, in the character map, in the header and the pixels of glyph 1, and one
    // byte before the end.
    const size_t cuts[] = {5, 11, 14, 16, 20, 100, glyph_a + 4, glyph_a + 12 + 10, whole.size() - 1};
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        Font font{};
        const char* reason = "";
        EXPECT_FALSE(ParseFontFile(font, whole.data(), cut, &reason));
        // A failed parse must leave nothing behind in the record, even when the source or some
        // pixels had been read before the data ran out.
        EXPECT_EQ(nullptr, font.source);
        for (const FontGlyph& g : font.glyphs) ASSERT_EQ(nullptr, g.bitmap.pixels);
    }
    // A glyph claiming 65535 x 65535 pixels is refused before anything is allocated.
    std::vector<uint8_t> huge = whole;
    // Bytes 6 to 9 of the entry are the width and height. At four bytes a pixel the claim comes to
    // about 17 thousand million bytes, which does not fit in 32 bits, so the size check must not
    // wrap round.
    huge[glyph_a + 6] = huge[glyph_a + 7] = huge[glyph_a + 8] = huge[glyph_a + 9] = 0xFF;
    Font font{};
    const char* reason = "";
    EXPECT_FALSE(ParseFontFile(font, huge.data(), huge.size(), &reason));
    EXPECT_STREQ("(file ends early)", reason);

    // 300 bytes end four bytes into glyph 1's entry, so the header is good and the failure comes
    // from the glyph data.
    gfxtest::WriteFile("short.qft", std::vector<uint8_t>(whole.begin(), whole.begin() + 300));
    Font* f = LoadFont("short.qft");
    EXPECT_EQ(0, f->height);
    EXPECT_TRUE(Contains(LogText(), "..caching font 'short.qft' (file ends early)failed: bad or unfound file"));
    LoadFont("absent.qft");
    EXPECT_TRUE(Contains(LogText(), "'absent.qft' (not found)failed: bad or unfound file"));
    gfxtest::WriteText("magic.qft", "QUO_Font_v4 and more");
    LoadFont("magic.qft");
    EXPECT_TRUE(Contains(LogText(), "'magic.qft' (bad header)failed: bad or unfound file"));
}

TEST_F(GfxFont, SaveThenLoadRoundTrip) {
    gfxtest::WriteFile("in.qft", FontFile(2, "origin"));
    Font* in = LoadFont("in.qft");
    // A negative advance and an entry above 127 catch lost signs and indexes on the way through
    // the file. Version 2 files have no advance field, so saving has to use a format that keeps
    // it.
    in->glyphs[200].advance = -4;
    in->char_map[200] = 200;
    ASSERT_TRUE(SaveFont(in, "out.qft"));
    EXPECT_TRUE(Contains(LogText(), "..saving font 'out.qft' \n") || Contains(LogText(), "..saving font 'out.qft' "));
    Font* out = LoadFont("out.qft");
    ASSERT_NE(in, out);
    EXPECT_EQ(in->baseline, out->baseline);
    EXPECT_EQ(in->height, out->height);
    EXPECT_EQ(in->line_spacing, out->line_spacing);
    EXPECT_EQ(0, std::memcmp(in->char_map, out->char_map, 256));
    EXPECT_STREQ("origin", out->source);
    for (int g = 0; g < 256; ++g) {
        const FontGlyph &a = in->glyphs[g], &b = out->glyphs[g];
        ASSERT_EQ(a.advance, b.advance) << g;
        ASSERT_EQ(a.x_offset, b.x_offset);
        ASSERT_EQ(a.y_offset, b.y_offset);
        ASSERT_EQ(a.bitmap.width, b.bitmap.width);
        ASSERT_EQ(a.bitmap.height, b.bitmap.height);
        // Glyphs without pixels have nothing to compare. The sizes were asserted equal just
        // before, so the byte count fits both images.
        if (a.bitmap.pixels) {
            ASSERT_EQ(0, std::memcmp(a.bitmap.pixels, b.bitmap.pixels, size_t(a.bitmap.width) * a.bitmap.height * 4));
        }
    }
    EXPECT_FALSE(SaveFont(in, "no/such/dir/x.qft"));
    EXPECT_TRUE(Contains(LogText(), "..saving font 'no/such/dir/x.qft'  FAILED"));
    EXPECT_FALSE(SaveFont(nullptr, "x.qft"));
}

TEST_F(GfxFont, SaveOnAFullDiskKeepsTheOldFont) {
    gfxtest::WriteFile("in.qft", FontFile(3, "origin"));
    Font* in = LoadFont("in.qft");
    ASSERT_TRUE(SaveFont(in, "out.qft"));
    const std::vector<uint8_t> good = gfxtest::ReadFile("out.qft");
    // Entry 65 is not the glyph that 'A' maps to, but it is still written out, so the saved bytes
    // would differ.
    in->glyphs['A'].advance = 1;   // a save that would change the file
    // Saving writes a temporary file first and puts it in place of the font afterwards. The fault
    // hits that temporary file, which is why the old font stays byte for byte the same and the
    // leftover is removed.
    SysInjectFileFault("out.qft.tmp", SysFileFault::Write, ENOSPC);
    EXPECT_FALSE(SaveFont(in, "out.qft"));
    // The fault has to be cleared, or the later save in this test could fail for the same reason.
    SysClearFileFaults();
    EXPECT_TRUE(Contains(LogText(), "ERROR: writing font 'out.qft' failed: No space left on device\n"));
    EXPECT_EQ(good, gfxtest::ReadFile("out.qft"));
    EXPECT_FALSE(std::filesystem::exists("out.qft.tmp"));
    // A link where the temporary file goes is replaced, never written through.
    gfxtest::WriteText("victim.txt", "keep");
    std::filesystem::create_symlink("victim.txt", "out.qft.tmp");
    ASSERT_TRUE(SaveFont(in, "out.qft"));
    EXPECT_EQ(std::vector<uint8_t>({'k', 'e', 'e', 'p'}), gfxtest::ReadFile("victim.txt"));
    // The changed advance has now reached the disk, so this save really replaced the file.
    EXPECT_NE(good, gfxtest::ReadFile("out.qft"));
}

TEST_F(GfxFont, FifoAsFontOrDescriptionIsRefusedAtOnce) {
    // The two endings take different routes, font file and description file, and both must check
    // the file type before opening. Opening a FIFO for reading would wait for a writer and hang
    // the test.
    ASSERT_TRUE(TestMakeFifo("pipe.qft"));
    ASSERT_TRUE(TestMakeFifo("pipe.txt"));
    EXPECT_EQ(0, LoadFont("pipe.qft")->height);
    EXPECT_EQ(0, LoadFont("pipe.txt")->height);
    EXPECT_TRUE(Contains(LogText(), "failed: bad or unfound file\n> font 'pipe.qft' refused: not a regular file (FIFO)\n"));
    EXPECT_TRUE(Contains(LogText(), "failed: bad or unfound file\n> font 'pipe.txt' refused: not a regular file (FIFO)\n"));
}

TEST_F(GfxFont, DescriptionAndMarkerImage) {
    const int w = 40, h = 6;
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 0);
    for (int i = 0; i < w * h; ++i) rgba[size_t(i) * 4] = static_cast<uint8_t>(i % w);  // red = column
    rgba[3] = 77;  // the top-left pixel that replaces markers
    // Alpha 251 in the bottom row marks the columns between glyphs. 'A' takes columns 1 to 9, 9
    // pixels wide, and 'B' columns 11 to 24, 14 pixels wide; the marker columns belong to neither.
    for (int col : {0, 10, 25}) rgba[(size_t(h - 1) * w + col) * 4 + 3] = 251;
    rgba[(size_t(h - 1) * w + 30) * 4 + 3] = 255;  // past the last character: not scanned
    gfxtest::WriteFile("glyphs.img", gfxtest::EncodeImage(w, h, rgba, true));
    // The image name, then the first and last character codes: 65 and 66 are 'A' and 'B'. Three
    // markers are needed to bound two glyphs.
    gfxtest::WriteText("font.txt", "glyphs.img\r\n65\r\n66\r\n");
    Font* f = LoadFont("font.txt");
    EXPECT_EQ(h, f->height);
    EXPECT_EQ(h, f->line_spacing);
    EXPECT_EQ(h - 2, f->baseline);
    const FontGlyph& a = f->glyphs['A'];
    const FontGlyph& b = f->glyphs['B'];
    EXPECT_EQ(9, a.bitmap.width);
    EXPECT_EQ(9, a.advance);
    EXPECT_EQ(14, b.bitmap.width);
    EXPECT_EQ(14, b.advance);
    EXPECT_EQ(h, b.bitmap.height);
    ASSERT_NE(nullptr, a.bitmap.pixels);
    // Red sits in bits 16 to 23 of a prepared pixel, and here it holds the column, so it tells
    // where the glyph was cut from the image.
    EXPECT_EQ(1u, (a.bitmap.pixels[0] >> 16) & 0xFF);   // column 1, in pixel order after preparation
    EXPECT_EQ(11u, (b.bitmap.pixels[0] >> 16) & 0xFF);
    EXPECT_EQ(nullptr, f->glyphs['C'].bitmap.pixels);
    // The map is one to one even for characters outside the described range; they simply have no
    // pixels.
    EXPECT_EQ('Z', f->char_map['Z']);
    EXPECT_TRUE(gfxtest::codec.live.empty());  // the image went back to the codec
    LoadFont("nodesc.txt");
    EXPECT_TRUE(Contains(LogText(), "'nodesc.txt' failed: bad or unfound file"));
}

TEST_F(GfxFont, TableFullGivesARecordThatDrawsNothing) {
    // Missing fonts occupy records as well, so 64 failed loads fill the table.
    for (int i = 0; i < 64; ++i) LoadFont(("f" + std::to_string(i) + ".qft").c_str());
    Font* extra = LoadFont("one-too-many.qft");
    EXPECT_TRUE(Contains(LogText(), "WARNING: RAN OUT OF FREE FONT HANDLES!"));
    EXPECT_EQ(64, cache_area.font_count);
    // The caller gets a usable record and not null. A height of zero or less marks it as having
    // nothing to draw, and drawing returns width 0.
    EXPECT_LE(extra->height, 0);
    EXPECT_EQ(0, DrawTextString(extra, 0, 0, "abc"));
}

// A font of one-row glyphs: character c is (c - 'a' + 1) * 10 pixels wide... except
// where the test sets widths; each glyph's pixels are the character code.
class GfxText : public GfxFont {
protected:
    Font* font = nullptr;
    Bitmap* target = nullptr;
    void SetUp() override {
        GfxFont::SetUp();
        // Takes the next record of the font table by hand, which is enough for drawing because the
        // fields and glyphs are filled in below.
        font = &cache_area.fonts[cache_area.font_count++];
        font->height = 3;
        font->baseline = 1;  // line_y = y
        // Successive lines land four rows apart, so the tests look for them in rows y, y + 4, y +
        // 8 and so on.
        font->line_spacing = 4;
        for (int c = 0; c < 256; ++c) {
            font->char_map[c] = static_cast<uint8_t>(c);
            SetGlyph(c, 2);
        }
        target = gfxtest::MakeBitmap("target", 400, 40, 0, true);
    }
    void SetGlyph(int c, int width) {
        FontGlyph& g = font->glyphs[c];
        // Frees the pixels of an earlier call before replacing them; in the first call the pointer
        // is null, which free accepts. The glyph pixels must come from malloc for this to hold.
        std::free(g.bitmap.pixels);
        g.bitmap = Bitmap{};
        g.advance = static_cast<int16_t>(width);
        g.bitmap.width = width;
        g.bitmap.height = 1;
        g.bitmap.pixels = static_cast<uint32_t*>(std::malloc(size_t(width) * 4));
        for (int i = 0; i < width; ++i) g.bitmap.pixels[i] = 0xFF000000u | static_cast<uint32_t>(c);
    }
    // The characters drawn along row y, read back from the target.
    std::string Row(int y) {
        std::string s;
        uint32_t last = 0;
        for (int x = 0; x < 400; ++x) {
            const uint32_t p = target->pixels[y * 400 + x];
            // A character is added when the pixel value changes to something non-zero, so the
            // width of a glyph does not matter. Two equal letters side by side read as one; with
            // an empty gap between them they would read as two.
            if (p != last && p != 0) s += static_cast<char>(p & 0xFF);
            last = p;
        }
        return s;
    }
    // The leftmost drawn pixel of the row, or -1 when the row is empty. LastX does the same from
    // the right.
    int FirstX(int y) {
        for (int x = 0; x < 400; ++x)
            if (target->pixels[y * 400 + x]) return x;
        return -1;
    }
    int LastX(int y) {
        for (int x = 399; x >= 0; --x)
            if (target->pixels[y * 400 + x]) return x;
        return -1;
    }
};

TEST_F(GfxText, ColourCodesDrawTheClosingBarAndSetTheColour) {
    // A width unlike the letters' shows how many bars are counted: with one the total is 11, with
    // both it would be 14.
    SetGlyph('|', 3);
    EXPECT_EQ(2 + 2 + 3 + 2 + 2, MeasureTextString(font, "ab|FF0000|cd"));
    EXPECT_EQ(2 + 2 + 3 + 2 + 2, DrawTextString(font, 0, 0, "ab|FF0000|cd"));
    // The low byte of the letters after the red code comes through unchanged, so Row can still
    // read them; the new colour is checked in gfx.
    EXPECT_EQ("ab|cd", Row(0));
    EXPECT_EQ(255, gfx.color_red);
    EXPECT_EQ(0, gfx.color_green);
    EXPECT_EQ(0, gfx.color_blue);
    DrawTextString(font, 0, 8, "x|00ff8");  // unterminated code: colour set, rest not drawn
    EXPECT_EQ("x", Row(8));
    // The missing last digit counts as zero, so a lone 8 gives 0x80. Lower-case digits are
    // accepted like upper-case ones.
    EXPECT_EQ(0x80, gfx.color_blue);
    EXPECT_EQ(2, MeasureTextString(font, "x|00ff8"));
    DrawTextString(font, 0, 12, "q");
    EXPECT_EQ(255, gfx.color_green);  // every text starts white
}

TEST_F(GfxText, WrapAndAlignment) {
    for (int c = 'a'; c <= 'z'; ++c) SetGlyph(c, 20);  // three letters = 60 px
    SetGlyph(' ', 5);
    SetTextLayout(0, 100);
    // "abc def" would need 60 + 5 + 60 = 125 pixels against a limit of 100, so each word gets its
    // own line and the result is the widest line, 60. The space at a break is not drawn, although
    // its glyph has pixels.
    EXPECT_EQ(60, DrawTextString(font, 10, 0, "abc def ghi"));
    EXPECT_EQ("abc", Row(0));
    EXPECT_EQ("def", Row(4));
    EXPECT_EQ("ghi", Row(8));
    EXPECT_EQ(10, FirstX(4));
    // Drawing adds to what is already in the target, so it is cleared before the next layout is
    // read back.
    std::fill(target->pixels, target->pixels + 400 * 40, 0u);
    SetTextLayout(QUO_TEXT_RIGHT, 100);
    DrawTextString(font, 200, 0, "abc de");
    // With right alignment x is the edge just past the text, so the last pixel is at 199 on both
    // wrapped lines.
    EXPECT_EQ(199, LastX(0));
    EXPECT_EQ(199, LastX(4));
    std::fill(target->pixels, target->pixels + 400 * 40, 0u);
    SetTextLayout(QUO_TEXT_CENTER, 0);  // 0: no wrapping
    EXPECT_EQ(105, DrawTextString(font, 200, 0, "abc de"));
    // The whole text is 60 + 5 + 40 = 105 pixels wide and starts half of that, rounded down to 52,
    // left of x: at 148.
    EXPECT_EQ(200 - 105 / 2, FirstX(0));
    SetTextLayout(QUO_TEXT_RIGHT | QUO_TEXT_CENTER, 0);  // right wins
    std::fill(target->pixels, target->pixels + 400 * 40, 0u);
    DrawTextString(font, 200, 0, "ab");
    // Centred, the 40 pixels of "ab" would end at 219 instead.
    EXPECT_EQ(199, LastX(0));
}

TEST_F(GfxText, LineFeeds) {
    SetGlyph('a', 10);
    // A width of 7 makes it visible whether a line feed was measured as a character or used as a
    // break.
    SetGlyph('\n', 7);
    EXPECT_EQ(10, DrawTextString(font, 0, 0, "a\nbc\n\na"));
    EXPECT_EQ("a", Row(0));
    EXPECT_EQ("bc", Row(4));
    // The empty line between two feeds still takes a full line step, which puts the last "a" at
    // row 12.
    EXPECT_EQ("", Row(8));
    EXPECT_EQ("a", Row(12));
    // A line feed at the very start is an ordinary character, measured with its advance.
    std::fill(target->pixels, target->pixels + 400 * 40, 0u);
    EXPECT_EQ(7 + 10, DrawTextString(font, 0, 0, "\na"));
    EXPECT_EQ("\na", Row(0));
    EXPECT_EQ(7 + 10 + 2, MeasureTextString(font, "\nab"));
}

TEST_F(GfxText, AtMost1024Lines) {
    std::string text;
    // More lines than the limit, and far more than the 40-row target can show: from the eleventh
    // line on they fall below it, so the call must also cope with text outside the image. The
    // returned width is still that of one "a".
    for (int i = 0; i < 1100; ++i) text += "a\n";
    const int w = DrawTextString(font, 0, 0, text.c_str());
    EXPECT_EQ(2, w);
}

}  // namespace
