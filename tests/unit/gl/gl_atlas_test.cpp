// The glyph atlas: the shelf packer's sizes, positions and coordinates, its failures,
// which glyphs a font hands it, and under OpenGL the one texture text is drawn from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/cache_area.h"
#include "base/host.h"
#include "gl/gl_api.h"
#include "gl/gl_backend.h"
#include "gl/gl_internal.h"
#include "gl_test_support.h"

namespace {

// Owns n bitmaps of one size and the pointer array that TileBitmaps takes. The vector has its
// final length before the addresses are taken, so no growth can move the bitmaps under the
// pointers. Copying is deleted because a copy's pointers would still lead to the source object and
// both destructors would free the same pixels.
struct Glyphs {
    std::vector<Bitmap> bitmaps;
    std::vector<Bitmap*> pointers;
    Glyphs(int n, int32_t w, int32_t h) : bitmaps(static_cast<size_t>(n)) {
        for (int i = 0; i < n; ++i) {
            Bitmap& b = bitmaps[static_cast<size_t>(i)];
            b.width = w;
            b.height = h;
            b.pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
            // Opaque values that count up from a start of their own per glyph: glyph 2 begins
            // 0xFF020202, 0xFF020203. A copy from the wrong glyph or offset therefore shows up as
            // a different value.
            for (int32_t p = 0; p < w * h; ++p) b.pixels[p] = 0xFF000000u | static_cast<uint32_t>(i * 0x10101 + p);
        }
        for (Bitmap& b : bitmaps) pointers.push_back(&b);
    }
    ~Glyphs() {
        for (Bitmap& b : bitmaps) std::free(b.pixels);
    }
    Glyphs(const Glyphs&) = delete;
    Glyphs& operator=(const Glyphs&) = delete;
};

class GlAtlasTest : public ::testing::Test {
protected:
    void SetUp() override { gltest::ResetAll(); }
    // Tests that tile into a font's own atlas leave this member's pixels null, and freeing null
    // does nothing.
    void TearDown() override {
        std::free(atlas.pixels);
        gltest::StopVideo();
    }
    Bitmap atlas{};
};

TEST_F(GlAtlasTest, TenGlyphsFillTwoShelvesOfTheSmallestAtlas) {
    Glyphs g(10, 8, 12);
    ASSERT_TRUE(TileBitmaps(&atlas, g.pointers.data(), 10));
    EXPECT_EQ(atlas.width, 64);
    EXPECT_EQ(atlas.height, 64);
    EXPECT_TRUE(gltest::Logged("Successfully tiled 10 bitmaps into 64x64 atlas."));
    // A glyph takes 8 columns plus a gap of one, so x advances by 9 from 1. The seventh glyph
    // covers columns 55 to 62 and an eighth would start at 64, outside the atlas, so the second
    // shelf opens at y = 1 + 12 + 1 = 14.
    const int32_t xs[10] = {1, 10, 19, 28, 37, 46, 55, 1, 10, 19};
    for (int i = 0; i < 10; ++i) {
        const Bitmap& b = g.bitmaps[static_cast<size_t>(i)];
        const int32_t x = xs[i], y = i < 7 ? 1 : 14;
        EXPECT_FLOAT_EQ(b.hw_data.u0, x / 64.0f) << "glyph " << i;
        EXPECT_FLOAT_EQ(b.hw_data.v0, y / 64.0f) << "glyph " << i;
        EXPECT_FLOAT_EQ(b.hw_data.u1, (x + 8) / 64.0f) << "glyph " << i;
        EXPECT_FLOAT_EQ(b.hw_data.v1, (y + 12) / 64.0f) << "glyph " << i;
        EXPECT_EQ(atlas.pixels[y * 64 + x], b.pixels[0]) << "glyph " << i;
        EXPECT_EQ(atlas.pixels[(y + 11) * 64 + x + 7], b.pixels[8 * 12 - 1]) << "glyph " << i;
        EXPECT_EQ(b.hw_data.tex_width, 0) << "a placed glyph keeps its texture size";
    }
    EXPECT_EQ(atlas.pixels[0], 0u) << "a transparent gap before the first column and row";
    EXPECT_EQ(atlas.pixels[1 * 64 + 9], 0u) << "and between neighbours";
    EXPECT_EQ(atlas.pixels[13 * 64 + 1], 0u) << "and between shelves";
}

TEST_F(GlAtlasTest, SizeSearchPrefersWideToTall) {
    struct Case {
        int n;
        int32_t w, h, atlas_w, atlas_h;
    };
    // Gaps count on both sides: 62 needs 1 + 62 + 1 = 64 and fits, 63 needs 65 and doubles that
    // side. Three of 40x30 would also fit 64x128, but 128x64 wins. At 1024 wide a shelf holds ten
    // glyphs of 100, and three shelves need 1 + 3 * 21 = 64 rows; the 31st glyph opens a fourth
    // and doubles the height.
    const Case cases[] = {{1, 63, 10, 128, 64}, {1, 62, 62, 64, 64}, {1, 10, 63, 64, 128}, {4, 30, 30, 64, 64}, {3, 40, 30, 128, 64},
                          {30, 100, 20, 1024, 64}, {31, 100, 20, 1024, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " of " << c.w << "x" << c.h);
        Glyphs g(c.n, c.w, c.h);
        ASSERT_TRUE(TileBitmaps(&atlas, g.pointers.data(), c.n));
        EXPECT_EQ(atlas.width, c.atlas_w);
        EXPECT_EQ(atlas.height, c.atlas_h);
    }
}

TEST_F(GlAtlasTest, FailuresLogTheWarning) {
    EXPECT_FALSE(TileBitmaps(&atlas, nullptr, 0));
    EXPECT_TRUE(gltest::Logged("WARNING: Failed to tile 0 bitmaps into any atlas."));
    // With its gaps this glyph needs 1025 columns, one more than a width of 1024 offers.
    Glyphs wide(1, 1023, 4);
    EXPECT_FALSE(TileBitmaps(&atlas, wide.pointers.data(), 1));
    EXPECT_TRUE(gltest::Logged("WARNING: Failed to tile 1 bitmaps into any atlas."));
    EXPECT_EQ(wide.bitmaps[0].hw_data.texture, 0u);
}

TEST_F(GlAtlasTest, FontHandsOverItsGlyphsWithPixelsInIndexOrder) {
    Font& font = cache_area.fonts[0];
    font.height = 0;
    UploadFont(&font);
    EXPECT_TRUE(gltest::LogLines().empty()) << "a font without height is left alone";
    Glyphs g(2, 6, 9);
    font.height = 9;
    // The lower index gets the second bitmap, so packing in order of assignment would swap the two
    // positions checked below. The second place starts at 1 + 6 + 1 = 8.
    font.glyphs[200].bitmap = g.bitmaps[0];
    font.glyphs[65].bitmap = g.bitmaps[1];
    UploadFont(&font);
    EXPECT_TRUE(gltest::Logged("Successfully tiled 2 bitmaps into 64x64 atlas."));
    EXPECT_FLOAT_EQ(font.glyphs[65].bitmap.hw_data.u0, 1.0f / 64.0f) << "glyph 65 comes first";
    EXPECT_FLOAT_EQ(font.glyphs[200].bitmap.hw_data.u0, 8.0f / 64.0f);
    std::free(font.atlas.pixels);
    // The font lives in the global cache and its glyphs still point at pixels that g frees on
    // leaving the test, so it is reset first.
    font = Font{};
}

TEST_F(GlAtlasTest, UnderOpenGLTextComesFromOneAtlasTexture) {
    ASSERT_TRUE(gltest::StartWithOpenGL(120, 80, true));
    Font& font = cache_area.fonts[cache_area.font_count++];
    font.height = 7;
    font.baseline = 5;
    font.line_spacing = 9;
    Glyphs g(2, 5, 7);
    for (int i = 0; i < 35; ++i) g.bitmaps[0].pixels[i] = g.bitmaps[1].pixels[i] = 0xFFFFFFFFu;
    for (int c = 0; c < 256; ++c) font.char_map[c] = static_cast<uint8_t>(c);
    font.glyphs['A'].bitmap = g.bitmaps[0];
    font.glyphs['A'].advance = 6;
    font.glyphs['B'].bitmap = g.bitmaps[1];
    font.glyphs['B'].advance = 6;
    const int32_t total = gl_state.gl_texture_memory;
    UploadFont(&font);
    ASSERT_NE(font.atlas.hw_data.texture, 0u);
    EXPECT_EQ(font.glyphs['A'].bitmap.hw_data.texture, font.atlas.hw_data.texture);
    EXPECT_EQ(font.glyphs['B'].bitmap.hw_data.texture, font.atlas.hw_data.texture);
    EXPECT_EQ(font.atlas.hw_data.tex_width, 0);
    EXPECT_EQ(gl_state.gl_texture_memory, total) << "the atlas is not counted";
    core_interface.SetAlpha(1.0f);
    // The draw colour stays black during DrawText, yet A is expected white: text does not start
    // from the draw colour.
    core_interface.SetColor(0.0f, 0.0f, 0.0f);
    core_interface.FillRect(0, 0, 120, 80);
    core_interface.SetBlendPreset(0);
    core_interface.DrawText(&font, 10, 20, "A|00FF00|B");
    const gltest::Frame f = gltest::ReadFrame(120, 80);
    // The first line's glyph row starts at y + baseline - height + 2 = 20.
    EXPECT_EQ(gltest::ComparePixel(0xFFFFFFFFu, f.At(12, 23), 1), "");
    EXPECT_EQ(f.At(12, 19) & 0x00FFFFFFu, 0u);
    // The colour code tints the glyph after it (the bar glyph itself is empty here).
    EXPECT_EQ(gltest::ComparePixel(0xFF00FF00u, f.At(18, 23), 1), "");
    // This font stays in the cache after the test body. Its glyph pixels belong to g, and the
    // atlas pixels are freed here, so no pointer to either may remain when TearDown stops the
    // video.
    font.glyphs['A'].bitmap.pixels = font.glyphs['B'].bitmap.pixels = nullptr;
    std::free(font.atlas.pixels);
    font.atlas.pixels = nullptr;
}

}  // namespace
