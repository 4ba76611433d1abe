// Off-screen render targets: creation with its log lines, the magenta first image, the
// upright result, the existing-name rule, the blend state each target keeps of its own,
// switches, release of the current target and a full bitmap table.
#include <gtest/gtest.h>

#include <vector>

#include "base/cache_area.h"
#include "base/host.h"
#include "gfx/bitmap_table.h"
#include "gfx/gfx_services.h"
#include "gl/gl_api.h"
#include "gl/gl_backend.h"
#include "gl_test_support.h"

namespace {

constexpr int32_t kW = 200, kH = 150;

// The fixture starts OpenGL afresh for each test and paints the screen opaque black, so a pixel of
// another colour comes from the test itself. Targets are made and switched through core_interface,
// and a null target stands for the screen.
class GlTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gltest::StartWithOpenGL(kW, kH, true));
        core_interface.SetAlpha(1.0f);
        core_interface.SetColor(0.0f, 0.0f, 0.0f);
        core_interface.FillRect(0, 0, kW, kH);
    }
    void TearDown() override { gltest::StopVideo(); }
    static Bitmap* Target(const char* name, int32_t w, int32_t h) {
        return core_interface.CreateBitmap(name, w, h, QUO_GL_RENDER_TARGET);
    }
    static bool Use(Bitmap* target) { return core_interface.SetRenderTarget(target, QUO_GL_RENDER_TARGET) != 0; }
    // Asks the context that is current at the time of the call, so the answer belongs to the
    // target or screen in use. The start value -1 is no blend factor, so a query that OpenGL
    // refuses fails the comparison.
    static GLint Blend(GLenum which) {
        GLint v = -1;
        gl::GetIntegerv(which, &v);
        return v;
    }
};

TEST_F(GlTargetTest, NewTargetIsAnOpaqueMagentaTextureOfItsSize) {
    const int32_t total = gl_state.gl_texture_memory;
    Bitmap* t = Target("target", 100, 50);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(gltest::LoggedInOrder({"Creating GL PBuffer.", "Requested 100x50",
                                       "Got pixel format PixelFormat: 32 ColorBits, 0 DepthBits",
                                       "Created pbuffer 100x50"}));
    EXPECT_FALSE(gltest::Logged("hbuf==0"));
    EXPECT_EQ(t->render_target, 1);
    EXPECT_EQ(t->hw_data.tex_width, 100);
    EXPECT_EQ(t->hw_data.tex_height, 50);
    EXPECT_EQ(t->hw_data.u0, 0.0f);
    EXPECT_EQ(t->hw_data.v1, 1.0f);
    EXPECT_NE(t->hw_data.pbuffer, nullptr);
    EXPECT_NE(t->hw_data.hdc, nullptr);
    EXPECT_NE(t->hw_data.hglrc, nullptr);
    EXPECT_NE(t->pixels, nullptr);
    EXPECT_EQ(gl_state.gl_texture_memory, total) << "a target's texture is not counted";
    EXPECT_EQ(gl_state.current_gl_target, nullptr);
    // Its pixels are never drawn, so an upload leaves the framebuffer's texture alone.
    const GLuint texture = t->hw_data.texture;
    core_interface.UploadBitmap(t);
    EXPECT_EQ(t->hw_data.texture, texture);
    EXPECT_EQ(t->hw_data.tex_width, 100);
    core_interface.DrawBitmap(t, 10, 20);
    const gltest::Frame f = gltest::ReadFrame(kW, kH);
    // A 100x50 target drawn at (10, 20) covers columns 10 to 109 and rows 20 to 69. The first two
    // checks take its opposite corners, the next two the pixels just right of and just below the
    // last one, which keep the black of SetUp.
    EXPECT_EQ(f.At(10, 20), 0xFFFF00FFu);
    EXPECT_EQ(f.At(109, 69), 0xFFFF00FFu);
    EXPECT_EQ(f.At(110, 69), 0xFF000000u);
    EXPECT_EQ(f.At(109, 70), 0xFF000000u);
    std::vector<uint32_t> shot;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(ReadGlFrame(shot, w, h));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(shot[static_cast<size_t>(20) * kW + 10], 0xFFFF00FFu) << "the screenshot read-back, rows top down";
}

TEST_F(GlTargetTest, WhatIsDrawnAtTheTopShowsUprightAtTheTop) {
    Bitmap* t = Target("target", 100, 50);
    Bitmap* sprite = gltest::GradientBitmap("sprite", 12, 8);
    ASSERT_TRUE(Use(t));
    EXPECT_EQ(gl_state.current_gl_target, t);
    core_interface.SetColor(1.0f, 0.0f, 0.0f);
    // The red bar fills the target's rows 0 to 9. Drawn at y 30 it belongs on screen rows 30 to
    // 39, with the untouched magenta starting at row 40. An upside-down target would put the bar
    // on rows 70 to 79.
    core_interface.FillRect(0, 0, 100, 10);
    core_interface.DrawBitmap(sprite, 10, 20);
    ASSERT_TRUE(Use(nullptr));
    EXPECT_EQ(gl_state.current_gl_target, nullptr);
    core_interface.DrawBitmap(t, 20, 30);
    const gltest::Frame f = gltest::ReadFrame(kW, kH);
    EXPECT_EQ(f.At(20, 30), 0xFFFF0000u);
    EXPECT_EQ(f.At(119, 39), 0xFFFF0000u);
    EXPECT_EQ(f.At(20, 40), 0xFFFF00FFu);
    // The offsets add up: the sprite lies at (10, 20) in the target and the target at (20, 30) on
    // the screen, so sprite pixel (0, 0) is expected at (30, 50). ComparePixel runs with tolerance
    // 0, so the trip through the target may not change a single channel.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 12; ++x)
            ASSERT_EQ(gltest::ComparePixel(sprite->pixels[y * 12 + x], f.At(30 + x, 50 + y)), "") << x << "," << y;
}

TEST_F(GlTargetTest, ExistingNameReturnsThatBitmapWithoutABuffer) {
    Bitmap* plain = core_interface.CreateBitmap("taken", 10, 10, 0);
    Bitmap* again = Target("taken", 64, 64);
    EXPECT_EQ(again, plain);
    EXPECT_EQ(again->render_target, 0);
    EXPECT_EQ(again->width, 10);
    EXPECT_FALSE(gltest::Logged("Creating GL PBuffer."));
    EXPECT_FALSE(Use(plain)) << "an ordinary bitmap is not a complete render target";
    // The name is looked up before the size is checked: any size returns the record.
    EXPECT_EQ(Target("taken", 0, -3), plain);
    Bitmap* target = Target("rt", 16, 8);
    EXPECT_EQ(Target("rt", 1 << 20, 1 << 20), target);
    // A name belongs to one record whatever kind was asked for: here an ordinary create request,
    // with a size of 0x0, gets the render target back.
    EXPECT_EQ(core_interface.CreateBitmap("rt", 0, 0, 0), target);
    // Has to stand before the request for 'new', whose refusal writes such a line to the same log.
    EXPECT_FALSE(gltest::Logged("refused the size"));
    EXPECT_EQ(Target("new", 0, 4), nullptr);  // a new record's size is checked
    EXPECT_TRUE(gltest::Logged("ERROR: render target 'new' refused the size 0x4"));
}

TEST_F(GlTargetTest, EachTargetKeepsItsOwnBlendFunction) {
    Bitmap* a = Target("a", 32, 32);
    Bitmap* b = Target("b", 32, 32);
    ASSERT_TRUE(Use(a));
    EXPECT_EQ(Blend(GL_BLEND_SRC), GL_ONE) << "every target starts with OpenGL's default";
    // Set while a is current, so it belongs to a. Preset 1 stands for GL_SRC_ALPHA and GL_ONE, the
    // additive pair that the last two checks find again on a.
    core_interface.SetBlendPreset(1);
    ASSERT_TRUE(Use(b));
    EXPECT_EQ(Blend(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(Blend(GL_BLEND_DST), GL_ZERO);
    ASSERT_TRUE(Use(nullptr));
    EXPECT_EQ(Blend(GL_BLEND_SRC), GL_ONE) << "the preset is not in force on the screen";
    EXPECT_EQ(Blend(GL_BLEND_DST), GL_ZERO);
    // On the screen a half-transparent fill replaces (one, zero) instead of adding.
    core_interface.SetColor(0.0f, 0.0f, 1.0f);
    // Blue underneath makes the two outcomes differ: replaced pixels are pure red 0xFF0000, while
    // adding at alpha 0.5 would give about 0x8000FF.
    core_interface.FillRect(0, 0, kW, kH);
    core_interface.SetColor(1.0f, 0.0f, 0.0f);
    core_interface.SetAlpha(0.5f);
    core_interface.FillRect(0, 0, 10, 10);
    // The mask drops alpha, because with (one, zero) the fill's own alpha of 0.5 may end up in the
    // framebuffer.
    EXPECT_EQ(gltest::ReadFrame(kW, kH).At(5, 5) & 0x00FFFFFFu, 0x00FF0000u);
    ASSERT_TRUE(Use(a));
    EXPECT_EQ(Blend(GL_BLEND_SRC), GL_SRC_ALPHA) << "and back on the target it is";
    EXPECT_EQ(Blend(GL_BLEND_DST), GL_ONE);
}

TEST_F(GlTargetTest, ScreenKeepsItsTwoDStateAcrossTargets) {
    Bitmap* t = Target("t", 16, 16);
    // Nothing is drawn on the target; the round trip alone would upset the screen's projection or
    // viewport if the switch back did not restore them.
    ASSERT_TRUE(Use(t));
    ASSERT_TRUE(Use(nullptr));
    core_interface.SetColor(0.0f, 1.0f, 0.0f);
    core_interface.FillRect(0, 0, 4, 4);
    const gltest::Frame f = gltest::ReadFrame(kW, kH);
    EXPECT_EQ(f.At(0, 0), 0xFF00FF00u) << "top-down projection and the screen's viewport again";
    EXPECT_EQ(f.At(0, kH - 1), 0xFF000000u);
}

TEST_F(GlTargetTest, ReleasingTheCurrentTargetReturnsToTheScreen) {
    const int32_t total = gl_state.gl_texture_memory;
    Bitmap* t = Target("doomed", 16, 16);
    const GLuint texture = t->hw_data.texture;
    ASSERT_TRUE(Use(t));
    EXPECT_TRUE(core_interface.ReleaseBitmap(t));
    EXPECT_EQ(gl_state.current_gl_target, nullptr);
    EXPECT_EQ(t->hw_data.hglrc, nullptr);
    EXPECT_FALSE(gl::IsTexture(texture));
    // The target was never counted, so its release must not subtract 16 * 16 * 4 = 1024 bytes
    // either.
    EXPECT_EQ(gl_state.gl_texture_memory, total);
    core_interface.SetColor(1.0f, 1.0f, 0.0f);
    core_interface.FillRect(0, 0, 4, 4);
    EXPECT_EQ(gltest::ReadFrame(kW, kH).At(1, 1), 0xFFFFFF00u) << "drawing reaches the screen";
}

TEST_F(GlTargetTest, FullTableGivesTheFirstRecordAsLoadBitmapDoes) {
    const int32_t used = cache_area.bitmap_count;
    // Names and count are both set, so that neither a search for a nameless record nor the counter
    // finds room.
    for (int32_t i = used; i < kBitmapTableSize; ++i) cache_area.bitmaps[i].name = kUnnamedBitmap;
    cache_area.bitmap_count = kBitmapTableSize;
    Bitmap* t = Target("one too many", 8, 8);
    EXPECT_EQ(t, &cache_area.bitmaps[0]);
    EXPECT_TRUE(gltest::Logged("WARNING: RAN OUT OF FREE BITMAP HANDLES!"));
    EXPECT_EQ(cache_area.bitmap_count, kBitmapTableSize);
    // The made-up names come off again before TearDown shuts video down; the count stays full
    // until the next ResetAll clears cache_area.
    for (int32_t i = used; i < kBitmapTableSize; ++i) cache_area.bitmaps[i].name = nullptr;
}

TEST_F(GlTargetTest, UnnamedTargetsGetADash) {
    Bitmap* t = Target(nullptr, 8, 8);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "-");
    EXPECT_EQ(core_interface.CreateBitmap("bad", 0, 8, QUO_GL_RENDER_TARGET), nullptr);
}

// The blend function a target keeps survives the switches whichever names of the blend
// factors the implementation answers: both (this OpenGL), only OpenGL 1.1's, or only the
// newer ones (WebGL, which refuses the 1.1 names).
TEST(GlTargetBlendNames, BlendFunctionSurvivesTargetsWhicheverNamesAreAnswered) {
    constexpr uint32_t kSrcRgb = 0x80C9, kDstRgb = 0x80C8;
    struct Case {
        const char* what;
        std::vector<uint32_t> refused;
        // A case must not ask by a name it also refuses, or the check could not read the blend
        // function.
        GLenum src_name, dst_name;  // names the checks below ask by
    };
    const Case cases[] = {
        {"both names", {}, GL_BLEND_SRC, GL_BLEND_DST},
        {"only OpenGL 1.1's names", {kSrcRgb, kDstRgb}, GL_BLEND_SRC, GL_BLEND_DST},
        {"only the newer names", {GL_BLEND_SRC, GL_BLEND_DST}, kSrcRgb, kDstRgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlDouble stand_in;
        stand_in.refused_queries = c.refused;
        SysGlSetDouble(&stand_in);
        ASSERT_TRUE(gltest::StartWithOpenGL(kW, kH, true));
        auto blend = [](GLenum name) {
            GLint v = -1;
            gl::GetIntegerv(name, &v);
            return v;
        };
        Bitmap* a = core_interface.CreateBitmap("a", 32, 32, QUO_GL_RENDER_TARGET);
        ASSERT_TRUE(core_interface.SetRenderTarget(a, QUO_GL_RENDER_TARGET));
        core_interface.SetBlendPreset(1);
        ASSERT_TRUE(core_interface.SetRenderTarget(nullptr, QUO_GL_RENDER_TARGET));
        EXPECT_EQ(blend(c.src_name), GL_ONE);
        EXPECT_EQ(blend(c.dst_name), GL_ZERO);
        ASSERT_TRUE(core_interface.SetRenderTarget(a, QUO_GL_RENDER_TARGET));
        EXPECT_EQ(blend(c.src_name), GL_SRC_ALPHA);
        EXPECT_EQ(blend(c.dst_name), GL_ONE);
        gltest::StopVideo();
        SysGlSetDouble(nullptr);
    }
}

}  // namespace
