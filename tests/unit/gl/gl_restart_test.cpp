// ReInitVideo under and into OpenGL: the events around it, its log line, every texture
// rebuilt (bitmaps, sequence frames with frame 0 shown, font atlases, render targets),
// the switches to and from software and a failed OpenGL restart.
#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>

#include "base/cache_area.h"
#include "base/config.h"
#include "base/host.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "gl/gl_api.h"
#include "gl/gl_backend.h"
#include "gl_test_support.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "sys/messages.h"

using gltest::module;

namespace {

// Restarts the video while bitmaps, fonts and render targets exist and checks what survives. A
// test starts OpenGL, builds its resources, then calls Reinit, which writes the wanted mode into
// the module's record and runs ReInitVideo. ExpectEventsAround then checks the events recorded
// during that restart, and the test looks at log lines, texture names and pixels. The sequence
// frames live in the fixture, so a test that builds them must call Detach before it ends.
class GlRestartTest : public ::testing::Test {
protected:
    void TearDown() override {
        gltest::StopVideo();
        SysGlSetDouble(nullptr);
        // Tests that build no sequence leave these pointers null, which free accepts.
        for (Bitmap& f : frames) std::free(f.pixels);
    }
    // A three-frame sequence record built by hand, showing frame 2.
    Bitmap* Sequence() {
        Bitmap* seq = ::CreateBitmap("sequence", 4, 4, 0);
        // The record's own buffer is dropped because the three frames bring their own pixels,
        // which the fixture owns.
        std::free(seq->pixels);
        for (int i = 0; i < 3; ++i) {
            frames[i] = Bitmap{};
            frames[i].width = 4 + i;
            frames[i].height = 4;
            // Frame i is 4 + i wide and 4 high, so it needs 16 + 4 * i pixels: 24 for frame 2. The
            // differing widths let a test tell from seq->width which frame is shown.
            frames[i].pixels = static_cast<uint32_t*>(std::calloc(16 + 4 * i, 4));
            UploadBitmap(&frames[i]);
        }
        seq->frames = frames;
        seq->num_frames = 3;
        core_interface.SelectFrame(seq, 2);
        return seq;
    }
    // Cuts the record loose from the fixture's frames, including the pixels of the frame on show,
    // so that those buffers have a single owner when TearDown frees them.
    void Detach(Bitmap* seq) {
        seq->frames = nullptr;
        seq->num_frames = 0;
        seq->pixels = nullptr;
    }
    static bool Reinit(int32_t w, int32_t h, bool windowed, bool use_3d) {
        module.record.params.width = w;
        module.record.params.height = h;
        module.record.params.windowed = windowed ? 1 : 0;
        module.record.params.use_3d = use_3d ? 1 : 0;
        // Cleared here so that the events counted afterwards belong to this restart alone.
        module.events.clear();
        // As from a frame of the running loop (the quit it posts is not pumped here).
        host.running = 1;
        const bool ok = core_interface.ReInitVideo() != 0;
        host.running = 0;
        return ok;
    }
    // The low byte of the parameter tells the two events apart: 0 comes first and 1 second. The
    // ASSERT leaves only this helper when the count is wrong, so the calling test goes on.
    static void ExpectEventsAround() {
        ASSERT_EQ(module.events.size(), 2u);
        EXPECT_EQ(module.events[0].type, QUO_EV_VIDEO_REINIT);
        EXPECT_EQ(module.events[0].param & 0xFF, 0);
        EXPECT_EQ(module.events[1].type, QUO_EV_VIDEO_REINIT);
        EXPECT_EQ(module.events[1].param & 0xFF, 1);
    }
    Bitmap frames[3] = {};
};

TEST_F(GlRestartTest, OpenGLRestartRebuildsEveryTexture) {
    ASSERT_TRUE(gltest::StartWithOpenGL(160, 120, true));
    Bitmap* plain = gltest::GradientBitmap("plain", 10, 10);
    Bitmap* seq = Sequence();
    Bitmap* target = core_interface.CreateBitmap("target", 32, 16, QUO_GL_RENDER_TARGET);
    Font& font = cache_area.fonts[cache_area.font_count++];
    font.height = 8;
    Bitmap& glyph = font.glyphs[65].bitmap;
    glyph.width = glyph.height = 6;
    glyph.pixels = static_cast<uint32_t*>(std::calloc(36, 4));
    core_interface.UploadFont(&font);
    ASSERT_NE(font.atlas.hw_data.texture, 0u);
    // Marks the button as held before the restart; the check below wants the input state cleared
    // by it.
    input_state[QUO_IN_LBUTTON] = 3;

    ASSERT_TRUE(Reinit(320, 240, true, true));
    ExpectEventsAround();
    EXPECT_TRUE(gltest::Logged("=> GL ReInitVideo 320x240x32 win:1 gl:1"));
    EXPECT_EQ(host.video_reinitialised, 1);
    EXPECT_EQ(input_state[QUO_IN_LBUTTON], 0);
    EXPECT_EQ(module.record.params.gl_active, 1);
    EXPECT_TRUE(gl::IsTexture(plain->hw_data.texture));
    for (const Bitmap& f : frames) EXPECT_TRUE(gl::IsTexture(f.hw_data.texture));
    EXPECT_EQ(seq->width, 4) << "the sequence shows frame 0 again";
    // The sequence record has no texture of its own: it must carry the new name of frame 0, not
    // the one it had from frame 2 before the restart.
    EXPECT_EQ(seq->hw_data.texture, frames[0].hw_data.texture);
    EXPECT_TRUE(gl::IsTexture(font.atlas.hw_data.texture));
    // Glyphs share the atlas texture, so the new name has to reach each glyph record as well.
    EXPECT_EQ(glyph.hw_data.texture, font.atlas.hw_data.texture);
    // The render target is one again: a fresh magenta image that can be drawn into.
    ASSERT_TRUE(core_interface.SetRenderTarget(target, QUO_GL_RENDER_TARGET));
    core_interface.SetAlpha(1.0f);
    core_interface.SetColor(0.0f, 1.0f, 0.0f);
    core_interface.FillRect(0, 0, 8, 16);
    ASSERT_TRUE(core_interface.SetRenderTarget(nullptr, QUO_GL_RENDER_TARGET));
    core_interface.DrawBitmap(target, 0, 0);
    const gltest::Frame f = gltest::ReadFrame(320, 240);
    // Pixel (2, 2) lies in the 8 x 16 green fill. Pixel (20, 2) lies beyond it but inside the 32 x
    // 16 target, so it shows the fresh image.
    EXPECT_EQ(f.At(2, 2), 0xFF00FF00u);
    EXPECT_EQ(f.At(20, 2), 0xFFFF00FFu);
    // Counted: the new frame buffer's pixels and the uploaded textures (the frame-buffer
    // record has pixels, so it gets a texture too), never the target or the atlas.
    int32_t expected = 320 * 240 * 4 + 512 * 256 * 4 + 16 * 16 * 4;
    for (const Bitmap& fr : frames) expected += fr.hw_data.tex_width * fr.hw_data.tex_height * 4;
    EXPECT_EQ(gl_state.gl_texture_memory, expected);
    // Has to come before the test ends, while the frames are still allocated.
    Detach(seq);
    std::free(glyph.pixels);
    glyph.pixels = nullptr;
    std::free(font.atlas.pixels);
    font.atlas.pixels = nullptr;
}

TEST_F(GlRestartTest, SwitchesToSoftwareAndBack) {
    ASSERT_TRUE(gltest::StartWithOpenGL(160, 120, true));
    Bitmap* plain = gltest::GradientBitmap("plain", 10, 10);
    ASSERT_TRUE(Reinit(160, 120, true, false));
    ExpectEventsAround();
    // The name at the start of the line is the back-end being left, and gl: is the one asked for.
    // The way back therefore logs DX5 with gl:1.
    EXPECT_TRUE(gltest::Logged("=> GL ReInitVideo 160x120x32 win:1 gl:0"));
    EXPECT_TRUE(gltest::Logged("<= DX5 InitDevice ok"));
    EXPECT_EQ(module.record.params.gl_active, 0);
    EXPECT_EQ(core_interface.DrawBitmap, &DrawBitmap);
    EXPECT_EQ(plain->hw_data.texture, 0u) << "textures went with the context";
    // QUOLA_INFO under software still shows the count OpenGL left (its frame buffer's pixels).
    EXPECT_EQ(gl_state.gl_texture_memory, 160 * 120 * 4);
    config.enable_console = 1;
    console.console_visible = 1;
    std::snprintf(console.console_input, sizeof console.console_input, "%s", "QUOLA_INFO");
    // Sends the Enter key (0x0D) to the open console, which runs the text placed in its input line
    // above.
    MainWindowProc(kMsgKeyDown, 0x0D, 0);
    EXPECT_TRUE(gltest::Logged("GL texture memory allocated: 76800"));
    // Console and configuration are globals, so both are put back before the next restart.
    console.console_visible = 0;
    config.enable_console = 0;
    ASSERT_TRUE(Reinit(160, 120, true, true));
    ExpectEventsAround();
    EXPECT_TRUE(gltest::Logged("=> DX5 ReInitVideo 160x120x32 win:1 gl:1"));
    EXPECT_EQ(module.record.params.gl_active, 1);
    EXPECT_NE(core_interface.DrawBitmap, &DrawBitmap);
    EXPECT_TRUE(gl::IsTexture(plain->hw_data.texture));
    core_interface.DrawBitmap(plain, 3, 4);
    // Pixel (5, 6) of the bitmap, drawn at (3, 4), lands on (8, 10); in the 10-wide array it is
    // entry 65. The match shows that the texture was refilled and not merely recreated.
    EXPECT_EQ(gltest::ReadFrame(160, 120).At(3 + 5, 4 + 6), plain->pixels[6 * 10 + 5]);
}

TEST_F(GlRestartTest, FailedOpenGLRestartComesUpInSoftwareOnce) {
    ASSERT_TRUE(gltest::StartWithOpenGL(160, 120, true));
    GlDouble stand_in;
    stand_in.fail_context = true;
    // Installed after the good start, so only the context of the restart fails.
    SysGlSetDouble(&stand_in);
    // ReInitVideo still reports success here, because the software back-end came up in place of
    // OpenGL.
    ASSERT_TRUE(Reinit(200, 100, true, true));
    ExpectEventsAround();
    EXPECT_TRUE(gltest::Logged("<= Unable to enable GL!"));
    EXPECT_TRUE(gltest::Logged("<= DX5 InitDevice ok"));
    EXPECT_FALSE(gltest::Logged("[ERROR] failed to reinit!"));
    EXPECT_EQ(host.params.use_3d, 0);
    EXPECT_EQ(module.record.params.gl_active, 0);
}

TEST_F(GlRestartTest, WindowToFullScreenTakesTheDisplayModeAndGivesItBack) {
    GlDouble stand_in;
    stand_in.accepted_rates = {70};
    SysGlSetDouble(&stand_in);
    ASSERT_TRUE(gltest::StartWithOpenGL(160, 120, true));
    // A windowed start must leave the display mode alone, so the calls seen later come from the
    // restarts.
    EXPECT_TRUE(stand_in.calls.empty());
    ASSERT_TRUE(Reinit(160, 120, false, true));
    EXPECT_TRUE(gltest::Logged("Refresh rate: 75Hz -> 70Hz Ok."));
    // 75 Hz is refused and 70 Hz is the one rate accepted, so the search stops there.
    EXPECT_EQ(stand_in.calls.back(), "ApplyMode 160x120x32@70");
    ASSERT_TRUE(Reinit(160, 120, true, true));
    EXPECT_EQ(stand_in.calls.back(), "RestoreMode");
    EXPECT_TRUE(gltest::Logged("=> GL ReInitVideo 160x120x32 win:1 gl:1"));
}

}  // namespace
