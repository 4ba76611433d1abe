// Whole scenes read back from OpenGL: one scene of every draw kind against the golden
// image tests/golden/gl_scene.png (at most 1 per channel apart, for filtering), and an
// opaque scene that software and OpenGL must draw to the same pixels.
// QUOLA_REGENERATE_GOLDEN=1 rewrites the golden image deliberately.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "support/golden_image.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/cache_area.h"
#include "base/host.h"
#include "gfx/gfx_state.h"
#include "gl/gl_api.h"
#include "gl/gl_backend.h"
#include "gl_test_support.h"

namespace {

// Draws whole scenes through core_interface and judges the pixels read back from OpenGL. The
// fixture starts OpenGL at 200 x 150; each test loads the block font into the shared cache_area,
// issues its draw calls and then takes the frame with ReadFrame. One test compares that frame with
// a stored image, the other with a bitmap that the same calls filled in software. Colour, alpha
// and blend settings carry over from one draw to the next, so moving a call within a scene can
// change the draws after it.
constexpr int32_t kW = 200, kH = 150;

class GlGoldenTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gltest::StartWithOpenGL(kW, kH, true)); }
    void TearDown() override {
        // cache_area outlives the test, so each pointer is cleared once its buffer is freed.
        // Glyphs without a bitmap hold null, which free ignores. This covers font slot 0 alone: a
        // test that loads a second font has to free that one itself.
        for (FontGlyph& g : cache_area.fonts[0].glyphs) {
            std::free(g.bitmap.pixels);
            g.bitmap.pixels = nullptr;
        }
        std::free(cache_area.fonts[0].atlas.pixels);
        cache_area.fonts[0].atlas.pixels = nullptr;
        gltest::StopVideo();
    }
};

// A sprite with a radial alpha ramp and colour bands.
Bitmap* Sprite(const char* name, int32_t size) {
    Bitmap* b = core_interface.CreateBitmap(name, size, size, 0);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const int32_t dx = 2 * x - size, dy = 2 * y - size;
            // Alpha falls with the squared distance from the centre. At size 24, pixel (12, 12)
            // has dx = dy = 0 and alpha 255, while pixel (0, 0) has 576 + 576 = 1152 = 2 * 24 * 24
            // and alpha 0.
            int32_t a = 255 - (dx * dx + dy * dy) * 255 / (2 * size * size);
            a = a < 0 ? 0 : a;
            b->pixels[y * size + x] = PackColor(static_cast<uint8_t>(x * 255 / size), static_cast<uint8_t>(y * 255 / size),
                                                static_cast<uint8_t>(((x / 4 + y / 4) & 1) * 200), static_cast<uint8_t>(a));
        }
    // The upload has to follow the pixel loop, since OpenGL draws from the texture and not from
    // this array.
    core_interface.UploadBitmap(b);
    return b;
}

// A 5 x 7 block font whose glyphs are opaque white boxes with a hole.
Font* BlockFont() {
    Font* f = &cache_area.fonts[cache_area.font_count++];
    f->height = 7;
    f->baseline = 6;
    f->line_spacing = 9;
    for (int c = 0; c < 256; ++c) {
        f->char_map[c] = static_cast<uint8_t>(c);
        FontGlyph& g = f->glyphs[c];
        g.advance = c == ' ' ? 4 : 6;
        // Characters other than A to Z keep their advance but get no bitmap, so they move the pen
        // without a box of their own.
        if (c < 'A' || c > 'Z') continue;
        g.bitmap.width = 5;
        g.bitmap.height = 7;
        g.bitmap.has_alpha = 1;
        // Taken with malloc because the fixture's TearDown releases it with free.
        g.bitmap.pixels = static_cast<uint32_t*>(std::malloc(5 * 7 * 4));
        for (int i = 0; i < 35; ++i) {
            // Holes lie on rows 1, 3 and 5, in columns that shift with the letter: 'A' (65) has
            // them in columns 1 and 4, 'B' (66) in 0 and 3, 'C' (67) in column 2. A mixed-up glyph
            // therefore shows in the image. Holes are black with full alpha, so the whole box is
            // opaque.
            const bool hole = ((i % 5) + c) % 3 == 0 && (i / 5) % 2 == 1;
            g.bitmap.pixels[i] = hole ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
    UploadFont(f);
    return f;
}

// The calls and their order are part of the golden image: a changed number, a new draw or a moved
// state call needs the image regenerated.
void DrawEveryKind(Font* font) {
    CoreInterface& t = core_interface;
    t.SetAlpha(1.0f);
    t.SetColor(0.1f, 0.15f, 0.2f);
    t.FillRect(0, 0, kW, kH);
    Bitmap* sprite = Sprite("sprite", 24);
    Bitmap* target = t.CreateBitmap("target", 48, 32, QUO_GL_RENDER_TARGET);
    t.SetRenderTarget(target, QUO_GL_RENDER_TARGET);
    t.SetColor(1.0f, 1.0f, 0.0f);
    t.FillRect(0, 0, 48, 8);
    t.SetBlendPreset(0);
    t.DrawBitmap(sprite, 12, 6);
    // Null sends the following draws back to the screen; the target itself is drawn there further
    // down, as an ordinary bitmap.
    t.SetRenderTarget(nullptr, QUO_GL_RENDER_TARGET);
    t.SetBlendMode(1, 0);
    t.DrawBitmap(sprite, 4, 4);
    t.SetBlendPreset(0);
    t.SetAlpha(0.5f);
    t.DrawBitmap(sprite, 34, 4);
    t.SetAlpha(1.0f);
    t.DrawBitmapRotated(sprite, 80.0f, 16.0f, 0.6f);
    t.DrawBitmapRotatedScaled(sprite, 120.0f, 20.0f, -0.3f, 1.5f);
    t.SetColor(0.5f, 1.0f, 0.5f);
    t.DrawBitmapRotatedColor(sprite, 165.0f, 18.0f, 2.0f);
    t.DrawBitmapStretched(sprite, 4.0f, 40.0f, 60.0f, 20.0f);
    const float quad[8] = {70, 40, 110, 45, 105, 70, 72, 62};
    // Four signed bytes for each corner of the quad, with 127 as full strength. The last corner's
    // fourth value is 64, about half.
    const int8_t colors[16] = {127, 0, 0, 127, 0, 127, 0, 127, 0, 0, 127, 127, 127, 127, 127, 64};
    t.DrawBitmapQuadColors(sprite, quad, colors);
    const float p0[2] = {120.0f, 60.0f}, p1[2] = {190.0f, 45.0f};
    const float c0[4] = {1.0f, 0.2f, 0.2f, 1.0f}, c1[4] = {0.2f, 0.2f, 1.0f, 0.5f};
    t.DrawBitmapBeamColors(sprite, p0, p1, 6.0f, c0, c1);
    t.SetBlendPreset(1);
    t.SetColor(1.0f, 1.0f, 1.0f);
    const float b0[2] = {120.0f, 75.0f}, b1[2] = {195.0f, 80.0f};
    t.DrawBitmapBeam(sprite, b0, b1, 3.0f);
    t.SetBlendPreset(0);
    t.DrawBitmapRegion(sprite, 4, 70, 6, 6, 18, 18);
    t.DrawBitmap(target, 30, 70);
    t.SetBlendPreset(2);
    t.SetColor(1.0f, 0.5f, 0.25f);
    t.FillRect(90, 80, 30, 30);
    t.SetBlendPreset(0);
    t.SetColor(0.9f, 0.9f, 0.2f);
    t.DrawLine(0, 4, 140, 196, 110);
    t.DrawText(font, 4, 112, "QUOLA |80FF80|GL ATLAS");
    t.DrawText(font, 4, 124, "ROTATED AND SCALED");
}

TEST_F(GlGoldenTest, SceneOfEveryDrawKind) {
    Font* font = BlockFont();
    DrawEveryKind(font);
    const gltest::Frame frame = gltest::ReadFrame(kW, kH);
    const std::string path = std::string(QUOLA_GOLDEN_DIR) + "/gl_scene.png";
    // Colours only: the alpha channel of the window depends on the blend of each draw.
    GoldenOptions options;
    options.tolerance = 1;
    options.colour_only = true;
    // CompareWithGolden returns an empty string on a match and a description otherwise, so a
    // failure prints the reason.
    EXPECT_EQ("", CompareWithGolden(path, frame.pixels.data(), frame.width, frame.height, options));
}

// Opaque fills and plain copies within the screen and clipped at its edges.
void OpaqueScene(Bitmap* sprite, Font* font) {
    CoreInterface& t = core_interface;
    t.SetAlpha(1.0f);
    t.SetBlendMode(1, 0);
    t.SetColor(0.2f, 0.4f, 0.6f);
    t.FillRect(0, 0, kW, kH);
    t.SetColor(0.8f, 0.0f, 1.0f);
    t.FillRect(10, 10, 50, 30);
    t.SetColor(1.0f, 0.6f, 0.2f);
    // Cut at the left and bottom edges: of x -5 to 24 and y 100 to 179, the part from x 0 and up
    // to y 149 remains. The next fill is cut at the top and right in the same way.
    t.FillRect(-5, 100, 30, 80);
    t.FillRect(180, -10, 40, 25);
    t.DrawBitmap(sprite, 70, 20);
    // Of the 20 x 16 sprite, 10 columns and 10 rows fit here; at x -8 below, the first 8 columns
    // are lost.
    t.DrawBitmap(sprite, 190, 140);
    t.DrawBitmap(sprite, -8, 60);
    t.DrawBitmapRegion(sprite, 120, 60, 2, 3, 10, 9);
    t.SetColor(1.0f, 1.0f, 1.0f);  // the OpenGL float draw tints with the colour
    t.DrawBitmapF(sprite, 140.0f, 90.0f);
    t.DrawText(font, 30, 120, "SAME PIXELS");
}

TEST_F(GlGoldenTest, SoftwareAndOpenGLDrawTheSameOpaqueScene) {
    Font* font = BlockFont();
    Bitmap* sprite = core_interface.CreateBitmap("opaque sprite", 20, 16, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 20; ++x)
            sprite->pixels[y * 20 + x] = PackColor(static_cast<uint8_t>(x * 12), static_cast<uint8_t>(y * 15),
                                                   static_cast<uint8_t>((x ^ y) * 9), 255);
    core_interface.UploadBitmap(sprite);
    Bitmap* canvas = core_interface.CreateBitmap("software canvas", kW, kH, 0);
    ASSERT_TRUE(core_interface.SetRenderTarget(canvas, 0));  // the software services draw into it
    OpaqueScene(sprite, font);
    ASSERT_TRUE(core_interface.SetRenderTarget(nullptr, 0));
    // The same function runs again with the same arguments, now onto the OpenGL screen, so a
    // difference can only come from the drawing.
    OpaqueScene(sprite, font);
    const gltest::Frame frame = gltest::ReadFrame(kW, kH);
    int differing = 0;
    std::string first;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const std::string d = gltest::ComparePixel(canvas->pixels[y * kW + x], frame.At(x, y));
            // The counter is raised only for a pixel that differs, and the text is kept for the
            // first one, so a broad mismatch still gives one short message.
            if (!d.empty() && differing++ == 0) first = "at " + std::to_string(x) + "," + std::to_string(y) + ": " + d;
        }
    EXPECT_EQ(differing, 0) << first;
}

}  // namespace
