// The OpenGL drawing services read back from the frame: the full-screen clear rule, the
// colour, alpha and blend setters, plain, region, stretched, rotated, quad and band draws,
// the screen copy, null bitmaps and the switch to software drawing for bitmap targets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/host.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "gl/gl_api.h"
#include "gl_test_support.h"
#include "video/video_services.h"

namespace {

constexpr int32_t kW = 200, kH = 150;
constexpr float kPi = 3.14159265358979f;

// Each test starts on a black screen with OpenGL running. If the start fails, the assertion in
// SetUp keeps the test body from running, while TearDown still stops the video.
class GlDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gltest::StartWithOpenGL(kW, kH, true));
        Clear(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override { gltest::StopVideo(); }
    // Full size and alpha 1 make this fill a true clear, so it works under whatever blend a test
    // has set. It also leaves the draw colour at the clear colour and alpha at 1: after SetUp the
    // draw colour is black, and a test that needs a tint must set it after clearing.
    static void Clear(float r, float g, float b) {
        core_interface.SetAlpha(1.0f);
        core_interface.SetColor(r, g, b);
        core_interface.FillRect(0, 0, kW, kH);
    }
    static gltest::Frame Read() { return gltest::ReadFrame(kW, kH); }
    // The box of pixels different from the background colour.
    struct Box {
        // The start values are inverted, so the first differing pixel sets all four sides. If no
        // pixel differs, x1 stays -1, which the tests use as the sign of an untouched screen.
        int32_t x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    };
    // Both ends are inclusive, so the width is x1 - x0 + 1. The comparison is exact and includes
    // the alpha byte; the background has to be the very value the frame reads back after a clear.
    static Box Covered(const gltest::Frame& f, uint32_t background) {
        Box b;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (f.At(x, y) != background) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    static GLint BlendFactor(GLenum which) {
        // GL_ZERO is 0, so a start of 0 would make a query that wrote nothing look like a real
        // factor.
        GLint v = -1;
        gl::GetIntegerv(which, &v);
        return v;
    }
};

TEST_F(GlDrawTest, FullScreenOpaqueFillIsAClearWhateverTheBlend) {
    core_interface.SetBlendPreset(1);  // additive: a quad would add to what is there
    Clear(0.2f, 0.4f, 0.6f);
    // The second clear is the telling one: an additive quad would double 0x336699 to 0x66CCFF,
    // while a clear leaves it as it was.
    Clear(0.2f, 0.4f, 0.6f);
    EXPECT_EQ(gltest::ComparePixel(0xFF336699u, Read().At(7, 9)), "");
    // Alpha 0.999 draws a blended quad instead: the colour is added to the clear colour.
    core_interface.SetAlpha(0.999f);
    // Per channel 0x33 + 0x33 = 0x66 and 0x66 + 0x66 = 0xCC, while 0x99 + 0x99 exceeds 255 and
    // saturates at 0xFF. The tolerance of 1 takes up the factor 0.999.
    core_interface.FillRect(0, 0, kW, kH);
    EXPECT_EQ(gltest::ComparePixel(0xFF66CCFFu, Read().At(7, 9), 1), "");
    // x and y are not consulted when the size is the screen's.
    core_interface.SetAlpha(1.0f);
    core_interface.SetColor(1.0f, 0.0f, 0.0f);
    core_interface.FillRect(10, 10, kW, kH);
    EXPECT_EQ(Read().At(0, 0), 0xFFFF0000u);
}

TEST_F(GlDrawTest, ColourAlphaAndBlendSetters) {
    core_interface.SetAlpha(1.5f);
    EXPECT_EQ(gl_state.draw_rgba[3], 1.0f);
    core_interface.SetAlpha(-0.2f);
    EXPECT_EQ(gl_state.draw_rgba[3], 0.0f);
    // Back to 1 first, so that the 0 expected next must come from the NaN call and not from the
    // negative alpha before it.
    core_interface.SetAlpha(1.0f);
    core_interface.SetAlpha(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(gl_state.draw_rgba[3], 0.0f) << "not a number gives 0, as in software";
    // Unlike alpha, the colour channels are stored without clamping.
    core_interface.SetColor(2.0f, 0.0f, -1.0f);
    EXPECT_EQ(gl_state.draw_rgba[0], 2.0f);
    EXPECT_EQ(gl_state.draw_rgba[2], -1.0f);

    EXPECT_TRUE(core_interface.SetBlendMode(2, 4));
    // Each refused call has one index out of range and the other valid, so a single bad index is
    // enough to reject the pair. The source factor set by the accepted (2, 4) must survive both.
    EXPECT_FALSE(core_interface.SetBlendMode(6, 0));
    EXPECT_FALSE(core_interface.SetBlendMode(0, -1));
    EXPECT_EQ(BlendFactor(GL_BLEND_SRC), GL_SRC_ALPHA) << "a refused pair changes nothing";
    EXPECT_TRUE(core_interface.SetBlendMode(3, 5));
    EXPECT_EQ(BlendFactor(GL_BLEND_SRC), GL_DST_ALPHA);
    EXPECT_EQ(BlendFactor(GL_BLEND_DST), GL_ONE_MINUS_DST_ALPHA);
    struct Preset {
        int32_t preset;
        GLint src, dst;
    };
    // Preset 9 stands for numbers beyond the known ones: it gives the same factors as preset 2 and
    // still returns true.
    for (const Preset& p : {Preset{0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, Preset{1, GL_SRC_ALPHA, GL_ONE},
                            Preset{2, GL_ZERO, GL_SRC_COLOR}, Preset{9, GL_ZERO, GL_SRC_COLOR}}) {
        EXPECT_TRUE(core_interface.SetBlendPreset(p.preset));
        EXPECT_EQ(BlendFactor(GL_BLEND_SRC), p.src) << "preset " << p.preset;
        EXPECT_EQ(BlendFactor(GL_BLEND_DST), p.dst) << "preset " << p.preset;
    }
}

TEST_F(GlDrawTest, BitmapAtItsOwnSizeMapsEachTexelOntoOnePixel) {
    Bitmap* b = gltest::GradientBitmap("gradient", 13, 9);
    core_interface.DrawBitmap(b, 5, 7);
    const gltest::Frame f = Read();
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 13; ++x) ASSERT_EQ(gltest::ComparePixel(b->pixels[y * 13 + x], f.At(5 + x, 7 + y)), "");
    // These three pixels lie just outside the drawn area: left of x = 5, right at 5 + 13 = 18 and
    // below at 7 + 9 = 16. A draw that is one pixel too large would change one of them.
    EXPECT_EQ(f.At(4, 7), 0xFF000000u);
    EXPECT_EQ(f.At(18, 7), 0xFF000000u);
    EXPECT_EQ(f.At(5, 16), 0xFF000000u);
    // Only the opacity is scaled by the draw alpha; the colour is the bitmap's.
    core_interface.SetColor(0.0f, 0.0f, 0.0f);
    core_interface.SetAlpha(0.5f);
    core_interface.DrawBitmap(b, 50, 50);
    EXPECT_EQ(gltest::ComparePixel(b->pixels[0] & 0x00FFFFFFu, Read().At(50, 50) & 0x00FFFFFFu), "");
}

TEST_F(GlDrawTest, RegionDrawsTakeTheSourceRectangle) {
    Bitmap* b = gltest::GradientBitmap("gradient", 16, 16);
    // The last four arguments are two corners, the second one exclusive: columns 4 to 11 and rows
    // 2 to 9, an 8x8 piece that lands on x 40 to 47 and y 30 to 37.
    core_interface.DrawBitmapRegion(b, 40, 30, 4, 2, 12, 10);
    gltest::Frame f = Read();
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(gltest::ComparePixel(b->pixels[(2 + y) * 16 + 4 + x], f.At(40 + x, 30 + y)), "");
    const Box box = Covered(f, 0xFF000000u);
    EXPECT_EQ(box.x0, 40);
    EXPECT_EQ(box.x1, 47);
    EXPECT_EQ(box.y1, 37);
    // The float version takes the draw colour: black tint leaves black.
    Clear(0.0f, 0.0f, 1.0f);
    // The screen is blue by now, so a black result at (41, 31) can only come from the tinted draw,
    // and the blue at x = 39 shows where it ends.
    core_interface.SetColor(0.0f, 0.0f, 0.0f);
    core_interface.DrawBitmapRegionF(b, 40.0f, 30.0f, 4.0f, 2.0f, 12.0f, 10.0f);
    f = Read();
    EXPECT_EQ(f.At(41, 31), 0xFF000000u);
    EXPECT_EQ(f.At(39, 31), 0xFF0000FFu);
    // A bitmap without a texture size of its own (an atlas glyph) is not region-drawn.
    Bitmap glyph = *b;
    // The copy keeps the texture name but loses its size, the state in which the packer leaves
    // atlas glyphs.
    glyph.hw_data.tex_width = 0;
    core_interface.DrawBitmapRegion(&glyph, 100, 100, 0, 0, 8, 8);
    EXPECT_EQ(Read().At(101, 101), 0xFF0000FFu);
}

TEST_F(GlDrawTest, StretchedAndQuadDrawsCoverTheirCorners) {
    Bitmap* b = gltest::SolidBitmap("red", 4, 4, 0xFFFF0000u);
    // Position, then size: 40 wide from x = 20 ends at column 59. The draw colour is still black
    // from the clear, so finding the red at all shows that this draw is not tinted by it.
    core_interface.DrawBitmapStretched(b, 20.0f, 10.0f, 40.0f, 20.0f);
    Box box = Covered(Read(), 0xFF000000u);
    EXPECT_EQ(box.x0, 20);
    EXPECT_EQ(box.x1, 59);
    EXPECT_EQ(box.y0, 10);
    EXPECT_EQ(box.y1, 29);
    Clear(0.0f, 0.0f, 0.0f);
    const float corners[8] = {100, 50, 140, 50, 140, 70, 100, 70};
    // Clear left the draw colour black; white keeps a tint from hiding the quad.
    core_interface.SetColor(1.0f, 1.0f, 1.0f);
    core_interface.DrawBitmapQuad(b, corners);
    gltest::Frame f = Read();
    box = Covered(f, 0xFF000000u);
    EXPECT_EQ(box.x0, 100);
    EXPECT_EQ(box.x1, 139);
    EXPECT_EQ(box.y0, 50);
    EXPECT_EQ(box.y1, 69);
    EXPECT_EQ(f.At(120, 60), 0xFFFF0000u);
}

TEST_F(GlDrawTest, QuadColoursAreSignedBytes) {
    Bitmap* white = gltest::SolidBitmap("white", 4, 4, 0xFFFFFFFFu);
    const float corners[8] = {10, 10, 30, 10, 30, 30, 10, 30};
    // One RGBA group per corner. By OpenGL's classic rule for signed bytes, (2c + 1) / 255, 127
    // becomes 1, 0 becomes 1/255 and -50 falls below zero and is clamped to 0. The result is red,
    // with a tolerance of 1 for the green.
    const int8_t colors[16] = {127, 0, -50, 127, 127, 0, -50, 127, 127, 0, -50, 127, 127, 0, -50, 127};
    core_interface.SetColor(0.0f, 1.0f, 0.0f);  // not used by this draw
    core_interface.DrawBitmapQuadColors(white, corners, colors);
    EXPECT_EQ(gltest::ComparePixel(0xFFFF0000u, Read().At(20, 20), 1), "");
}

TEST_F(GlDrawTest, RotatedQuarterTurnCoversTheTurnedRectangle) {
    Bitmap* b = gltest::SolidBitmap("bar", 20, 10, 0xFF00FF00u);
    // The position is the centre. A quarter turn makes the 20x10 bar 10 wide and 20 tall, so it
    // spans 100 - 5 to 100 + 5 across and 100 - 10 to 100 + 10 down.
    core_interface.DrawBitmapRotated(b, 100.0f, 100.0f, kPi / 2.0f);
    const Box box = Covered(Read(), 0xFF000000u);
    EXPECT_EQ(box.x0, 95);
    EXPECT_EQ(box.x1, 104);
    EXPECT_EQ(box.y0, 90);
    EXPECT_EQ(box.y1, 109);
    // Clockwise on screen: the bitmap's top-left corner goes to the top-right.
    struct Ctx {
        Bitmap* b;
    } ctx{b};
    // A solid colour cannot show the direction of the turn, so the vertices are checked as well.
    // The top-left corner lies at (-10, -5) from the centre; turned clockwise with y pointing down
    // it goes to (5, -10), which is (105, 90) on screen and must carry u0 and v0.
    const auto vertices = gltest::CaptureVertices(
        kH, [](void* c) { core_interface.DrawBitmapRotated(static_cast<Ctx*>(c)->b, 100.0f, 100.0f, kPi / 2.0f); },
        &ctx);
    ASSERT_FALSE(vertices.empty());
    bool found = false;
    for (const auto& v : vertices)
        if (std::fabs(v.x - 105.0f) < 1e-3f && std::fabs(v.y - 90.0f) < 1e-3f) {
            found = true;
            EXPECT_NEAR(v.s, b->hw_data.u0, 1e-6);
            EXPECT_NEAR(v.t, b->hw_data.v0, 1e-6);
        }
    EXPECT_TRUE(found);
}

TEST_F(GlDrawTest, RotatedAtAngleZeroIsTheCentredDrawWithAlphaOnlyColour) {
    Bitmap* b = gltest::GradientBitmap("gradient", 20, 10);
    core_interface.SetColor(0.0f, 0.0f, 0.0f);  // the rotated draw ignores the colour ...
    core_interface.DrawBitmapRotated(b, 60.0f, 40.0f, 0.0f);
    const gltest::Frame rotated = Read();
    Clear(0.0f, 0.0f, 0.0f);
    core_interface.SetColor(1.0f, 1.0f, 1.0f);  // ... the float draw takes it
    // The rotated draw takes the centre and this one the top-left corner: 60 - 20 / 2 = 50 and 40
    // - 10 / 2 = 35. The compared window is 5 pixels larger on each side, so stray pixels around
    // the edges count too.
    core_interface.DrawBitmapF(b, 50.0f, 35.0f);
    const gltest::Frame plain = Read();
    for (int32_t y = 30; y < 50; ++y)
        for (int32_t x = 45; x < 75; ++x) ASSERT_EQ(gltest::ComparePixel(plain.At(x, y), rotated.At(x, y), 1), "") << x << "," << y;
}

TEST_F(GlDrawTest, BandReachesTheFastInverseSquareRootWidth) {
    Bitmap* b = gltest::SolidBitmap("beam", 8, 8, 0xFFFFFFFFu);
    struct Ctx {
        Bitmap* b;
    } ctx{b};
    const auto vertices = gltest::CaptureVertices(
        kH,
        [](void* c) {
            gl::MatrixMode(GL_MODELVIEW);
            gl::PushMatrix();
            gl::Translatef(50.0f, 60.0f, 0.0f);  // keeps the band inside the viewport
            const float p0[2] = {0.0f, 0.0f}, p1[2] = {10.0f, 0.0f};
            core_interface.DrawBitmapBeam(static_cast<Ctx*>(c)->b, p0, p1, 2.0f);
            gl::PopMatrix();
        },
        &ctx);
    ASSERT_EQ(vertices.size(), 4u);
    // The sideways offset is the perpendicular of p1 - p0, of length 10, times the approximate
    // inverse square root of 100, times the width 2. One refinement step gives about 0.099845
    // instead of 0.1, hence 1.9969 on either side of the line. The tolerance of 2e-4 is tight
    // enough to reject an exact 2.0.
    const float expected[4][2] = {{10.0f, -1.9969f}, {10.0f, 1.9969f}, {0.0f, 1.9969f}, {0.0f, -1.9969f}};
    for (const auto& e : expected) {
        bool found = false;
        // The translation of (50, 60) is taken off again before comparing. The corners are matched
        // by position, so the order in which they are sent does not matter.
        for (const auto& v : vertices)
            if (std::fabs(v.x - 50.0f - e[0]) < 1e-3f && std::fabs(v.y - 60.0f - e[1]) < 2e-4f) {
                found = true;
                // The texture's top edge lies at p1 (x = 10), u0 on the -o side.
                EXPECT_NEAR(v.t, e[0] == 10.0f ? b->hw_data.v0 : b->hw_data.v1, 1e-6);
                EXPECT_NEAR(v.s, e[1] < 0.0f ? b->hw_data.u0 : b->hw_data.u1, 1e-6);
            }
        EXPECT_TRUE(found) << "corner " << e[0] << ", " << e[1];
    }
}

TEST_F(GlDrawTest, BandColoursRunFromP0ToP1) {
    Bitmap* white = gltest::SolidBitmap("white", 8, 8, 0xFFFFFFFFu);
    const float p0[2] = {20.0f, 40.0f}, p1[2] = {120.0f, 40.0f};
    const float c0[4] = {1.0f, 0.0f, 0.0f, 1.0f}, c1[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    core_interface.DrawBitmapBeamColors(white, p0, p1, 4.0f, c0, c1);
    const gltest::Frame f = Read();
    // Both samples lie about 2 pixels inside the ends of a band 100 long, where the blend is still
    // some 97 to 98 percent the colour of the nearer end, about 248 of 255. That is why the limits
    // are 240 and 15 and not the pure colours.
    const uint32_t near_p0 = f.At(22, 40), near_p1 = f.At(118, 40);
    EXPECT_GT((near_p0 >> 16) & 0xFF, 240u);
    EXPECT_LT(near_p0 & 0xFF, 15u);
    EXPECT_GT(near_p1 & 0xFF, 240u);
    EXPECT_LT((near_p1 >> 16) & 0xFF, 15u);
    // A band whose ends coincide has no area.
    Clear(0.0f, 0.0f, 0.0f);
    core_interface.DrawBitmapBeam(white, p0, p0, 4.0f);
    // With p0 equal to p1 the direction is zero, so the sideways offset is zero as well and no
    // pixel may change.
    EXPECT_EQ(Covered(Read(), 0xFF000000u).x1, -1);
}

TEST_F(GlDrawTest, FloatDrawsLeaveTheTextureLinear) {
    Bitmap* b = gltest::SolidBitmap("b", 8, 8, 0xFF808080u);
    GLint filter = 0;
    gl::BindTexture(GL_TEXTURE_2D, b->hw_data.texture);
    gl::GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    // The order matters: the float draw switches the texture to linear, and the plain draw after
    // it would reveal any switch back to nearest.
    core_interface.DrawBitmapF(b, 1.5f, 1.5f);
    core_interface.DrawBitmap(b, 20, 20);
    gl::BindTexture(GL_TEXTURE_2D, b->hw_data.texture);
    gl::GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR) << "DrawBitmap samples with whatever filters the texture has";
}

TEST_F(GlDrawTest, ScreenCopyShowsUprightWhenDrawn) {
    Bitmap* src = gltest::GradientBitmap("source", 24, 16);
    core_interface.DrawBitmap(src, 10, 20);
    Bitmap* copy = gltest::SolidBitmap("copy", 24, 16, 0);
    ASSERT_TRUE(core_interface.CopyScreenToBitmap(copy, 10, 20, 0, 0, 24, 16));
    // The copied texture holds the screen's bottom row first, so v runs backwards: v0, the top
    // edge, is 16/32 and v1 is 0. The 24x16 area sits in a 32x32 texture, which gives u1 = 24/32.
    EXPECT_EQ(copy->hw_data.u0, 0.0f);
    EXPECT_EQ(copy->hw_data.v1, 0.0f);
    EXPECT_FLOAT_EQ(copy->hw_data.v0, 16.0f / 32.0f);
    EXPECT_FLOAT_EQ(copy->hw_data.u1, 24.0f / 32.0f);
    // Drawn clear of the original, so the match below cannot come from pixels that were already
    // there.
    core_interface.DrawBitmap(copy, 100, 80);
    const gltest::Frame f = Read();
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x) ASSERT_EQ(gltest::ComparePixel(src->pixels[y * 24 + x], f.At(100 + x, 80 + y)), "");
    EXPECT_FALSE(core_interface.CopyScreenToBitmap(nullptr, 0, 0, 0, 0, 4, 4));
}

TEST_F(GlDrawTest, NullBitmapsDrawNothing) {
    const float p[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    const int8_t colors[16] = {};
    const float c[4] = {1, 1, 1, 1};
    CoreInterface& t = core_interface;
    t.DrawBitmap(nullptr, 0, 0);
    t.DrawBitmapRegion(nullptr, 0, 0, 0, 0, 4, 4);
    t.DrawBitmapF(nullptr, 0, 0);
    t.DrawBitmapRegionF(nullptr, 0, 0, 0, 0, 4, 4);
    t.DrawBitmapRotated(nullptr, 5, 5, 1);
    t.DrawBitmapRotatedColor(nullptr, 5, 5, 1);
    t.DrawBitmapStretched(nullptr, 0, 0, 9, 9);
    t.DrawBitmapRotatedScaled(nullptr, 5, 5, 1, 2);
    t.DrawBitmapQuad(nullptr, p);
    t.DrawBitmapQuadColors(nullptr, p, colors);
    t.DrawBitmapBeam(nullptr, p, p + 2, 3);
    t.DrawBitmapBeamColors(nullptr, p, p + 2, 3, c, c);
    t.DrawBitmapCombined(nullptr, nullptr, 0, 0);
    EXPECT_EQ(Covered(Read(), 0xFF000000u).x1, -1);
}

TEST_F(GlDrawTest, LinesBlendUnlikeTheSoftwareLine) {
    core_interface.SetColor(0.0f, 0.0f, 0.5f);
    core_interface.FillRect(0, 0, kW, kH);
    core_interface.SetBlendPreset(1);
    core_interface.SetColor(0.5f, 0.0f, 0.0f);
    core_interface.DrawLine(0, 10, 20, 60, 20);
    const gltest::Frame f = Read();
    // A line at y = 20 runs exactly along the border of rows 19 and 20, and which of them it
    // lights is up to the rasteriser. The test takes whichever row has red in it.
    const uint32_t above = f.At(30, 19), below = f.At(30, 20);
    const uint32_t lit = ((above >> 16) & 0xFF) > 100 ? above : below;
    // Half intensity is 127.5 of 255 and may round to 0x7F or 0x80, hence the tolerance of 1.
    EXPECT_EQ(gltest::ComparePixel(0xFF800080u, lit, 1), "") << "added to the blue below";
    EXPECT_EQ(f.At(5, 19) & 0x00FF0000u, 0u);
}

TEST_F(GlDrawTest, OrdinaryBitmapTargetSwitchesToSoftwareAndBack) {
    // Kept to prove later that leaving the bitmap target puts back the very same function.
    auto* gl_draw = core_interface.DrawBitmap;
    Bitmap* canvas = gltest::SolidBitmap("canvas", 8, 8, 0);
    ASSERT_TRUE(core_interface.SetRenderTarget(canvas, 0));
    EXPECT_EQ(core_interface.DrawBitmap, &DrawBitmap) << "slot 40 is the software one";
    EXPECT_NE(core_interface.ReInitVideo, &ReInitVideo) << "slot 5 stays the OpenGL one while OpenGL runs";
    core_interface.SetAlpha(1.0f);
    core_interface.SetBlendMode(1, 0);
    core_interface.SetColor(1.0f, 0.0f, 0.0f);
    // Covers columns and rows 2 to 4, so the pixel checked at (3, 3) is its centre.
    core_interface.FillRect(2, 2, 3, 3);
    EXPECT_EQ(canvas->pixels[3 * 8 + 3], 0xFFFF0000u) << "FillRect wrote into the bitmap's pixels";
    EXPECT_EQ(Read().At(3, 3), 0xFF000000u) << "and not onto the screen";
    ASSERT_TRUE(core_interface.SetRenderTarget(nullptr, 0));
    EXPECT_EQ(core_interface.DrawBitmap, gl_draw);
    // The software fill changed only the pixels in memory. The texture has to be uploaded again
    // before an OpenGL draw can show the red, and texel (3, 3) then appears at (103, 103).
    core_interface.UploadBitmap(canvas);
    core_interface.DrawBitmap(canvas, 100, 100);
    EXPECT_EQ(Read().At(103, 103), 0xFFFF0000u);
}

TEST_F(GlDrawTest, CombinedDrawLeavesUnitZeroModulating) {
    ASSERT_TRUE(gl_state.multitexture);
    Bitmap* a = gltest::SolidBitmap("a", 16, 16, 0xFFFF8040u);
    Bitmap* n = gltest::SolidBitmap("n", 16, 16, 0xFF8080FFu);
    core_interface.DrawBitmapCombined(a, n, 30.0f, 30.0f);
    EXPECT_NE(Covered(Read(), 0xFF000000u).x1, -1);
    GLint mode = 0;
    // This query answers for the active texture unit, so it speaks of unit 0 only together with
    // the last check of this test. A different mode left on that unit would change how later draws
    // mix texture and colour.
    gl::GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    EXPECT_FALSE(gl::IsEnabled(GL_BLEND)) << "blending stays off after the combined draw";
    GLint active = 0;
    gl::GetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
}

}  // namespace
