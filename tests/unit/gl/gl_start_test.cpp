// Starting OpenGL through video start-up: the log lines of a good start, the record's
// flags, the first texture-memory total, the adequacy branches with the test double and
// the fall-back to software, context failure, the dummy driver, full-screen rates.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/drawing_backend.h"
#include "base/host.h"
#include "core/services.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "gl/gl_api.h"
#include "gl/gl_backend.h"
#include "gl/gl_internal.h"
#include "gl_test_support.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "support/test_env.h"
#include "sys/window.h"
#include "video/video_services.h"

using gltest::module;

namespace {

// Starts the video with OpenGL requested and checks which back-end ends up running and why. Most
// tests arm a GlDouble, which replaces answers of the system such as the vendor, the limits or the
// accepted display modes, install it with SysGlSetDouble and only then start, because the choice
// is made during the start. The outcome is read from the log, the flags in the module's and the
// host's records, and the functions installed in core_interface. Full-screen and window tests also
// follow the stage, the framebuffer that receives the game's frame before it is scaled to the
// window.
class GlStartTest : public ::testing::Test {
protected:
    void TearDown() override {
        gltest::StopVideo();
        SysGlSetDouble(nullptr);
    }
    // The back-end that runs after a refused start: software, flags cleared everywhere.
    static void ExpectSoftwareFallback(bool unbound = true) {
        EXPECT_TRUE(gltest::Logged("<= Unable to init OpenGL imp"));
        EXPECT_TRUE(gltest::Logged("<= DX5 InitDevice ok"));
        EXPECT_EQ(module.record.params.use_3d, 0);
        EXPECT_EQ(module.record.params.gl_active, 0);
        EXPECT_EQ(host.params.use_3d, 0);
        EXPECT_EQ(core_interface.DrawBitmap, &DrawBitmap) << "the software services are installed";
        EXPECT_EQ(gl_state.gl_hrc, nullptr);
        if (unbound) {
            EXPECT_FALSE(SysGlBound());
        }
    }
};

TEST_F(GlStartTest, UseThreeDRunsOnOpenGLWithTheStartLines) {
    // Stale input is planted before the start, which has to leave both entries at zero.
    input_state[65] = 3;
    input_value[600] = 2.5f;
    host.params.use_3d = 1;
    ASSERT_TRUE(gltest::StartWithOpenGL(160, 120, true));
    EXPECT_TRUE(gltest::LoggedInOrder({"> [OK] OpenGL implementation detected",
                                       "Requested PixelFormat: 32 ColorBits, 0 DepthBits",
                                       "Got PixelFormat: 32 ColorBits, 0 DepthBits", "-Is GL Implementation Adequate ?",
                                       "GL implementation pass: 32-bit RGBA textures", "GL implementation ok!",
                                       "<= GL init ok"}));
    // This line belongs to full-screen starts; this one is windowed.
    EXPECT_FALSE(gltest::Logged("> Hiding StartBar(r).."));
    EXPECT_EQ(module.record.params.gl_active, 1);
    EXPECT_EQ(module.record.params.use_3d, 1);
    EXPECT_EQ(module.record.params.render_targets_available, 1);
    EXPECT_NE(core_interface.DrawBitmap, &DrawBitmap);
    EXPECT_NE(core_interface.FillRect, &FillRect);
    EXPECT_EQ(core_interface.FindBitmap, &FindBitmap) << "slot 17 keeps its software version";
    // Only the frame buffer's pixel buffer is counted right after the first start.
    EXPECT_EQ(gl_state.gl_texture_memory, 160 * 120 * 4);
    ASSERT_NE(drawing_backend->texture_memory, nullptr);
    EXPECT_EQ(drawing_backend->texture_memory(), 160 * 120 * 4);
    ASSERT_NE(gfx.frame_buffer, nullptr);
    EXPECT_STREQ(gfx.frame_buffer->name, "QUO_FRAME_BUFFER");
    EXPECT_EQ(gfx.render_target, gfx.frame_buffer);
    EXPECT_EQ(gfx.frame_buffer->width, 160);
    EXPECT_EQ(input_state[65], 0);
    EXPECT_EQ(input_value[600], 0.0f);
    EXPECT_TRUE(gl_state.multitexture);
}

TEST_F(GlStartTest, DepthBufferRequestAsksForSixteenBits) {
    // Set up by hand instead of through StartWithOpenGL because the depth request must be in the
    // record before StartVideo reads it. use_3d is set in both records, the host's and the
    // module's.
    gltest::ResetAll();
    module.record.params.depth_buffer = 1;
    host.params.use_3d = module.record.params.use_3d = 1;
    ASSERT_TRUE(StartVideo());
    EXPECT_TRUE(gltest::Logged("Requested PixelFormat: 32 ColorBits, 16 DepthBits"));
    GLint depth = 0;
    gl::GetIntegerv(GL_DEPTH_BITS, &depth);
    // A driver may grant more depth than was asked for, so 16 is a lower bound.
    EXPECT_GE(depth, 16);
}

TEST_F(GlStartTest, AdequacyBranches) {
    struct Case {
        const char* what;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*arm)(GlDouble&);
        const char* line;  // logged by the adequacy test ("" for none)
        bool accepted;
    };
    // The cases come in pairs around a limit where there is one. The vendor alone is accepted and
    // is refused only together with that renderer name; a texture limit of 1024 passes and 512
    // does not. Without an extension string the start is refused with no reason logged, hence the
    // empty line.
    const Case cases[] = {
        {"the system's software renderer",
         [](GlDouble& d) {
             d.vendor = "Microsoft Corporation";
             d.renderer = "GDI Generic";
         },
         "GL implementation inadequate: not allowing 'Microsoft Corporation: GDI Generic' GL imp", false},
        {"that vendor with another renderer", [](GlDouble& d) { d.vendor = "Microsoft Corporation"; },
         "GL implementation ok!", true},
        {"max texture 512", [](GlDouble& d) { d.max_texture_size = 512; },
         "GL implementation inadequate: 1024+ tex needed, got only 512", false},
        {"max texture 1024", [](GlDouble& d) { d.max_texture_size = 1024; },
         "GL implementation pass: max texture size 1024 (required 1024)", true},
        {"no extension string", [](GlDouble& d) { d.no_extensions = true; }, "", false},
        {"1024 x 1024 RGBA refused", [](GlDouble& d) { d.fail_large_textures = true; },
         "GL implementation inadequate: no 32-bit RGBA textures", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh double for each case keeps the settings of one from leaking into the next.
        GlDouble stand_in;
        c.arm(stand_in);
        SysGlSetDouble(&stand_in);
        const bool gl = gltest::StartWithOpenGL();
        EXPECT_EQ(gl, c.accepted);
        EXPECT_TRUE(gltest::Logged("-Is GL Implementation Adequate ?"));
        if (*c.line) {
            EXPECT_TRUE(gltest::Logged(c.line));
        }
        if (!c.accepted) {
            ExpectSoftwareFallback();
            EXPECT_FALSE(gltest::Logged("GL implementation ok!"));
        }
        // The video stops while this case's double is still installed and alive; only then is the
        // double removed, so the next case starts from nothing.
        gltest::StopVideo();
        SysGlSetDouble(nullptr);
    }
}

TEST_F(GlStartTest, ContextFailureFallsBackToSoftware) {
    GlDouble stand_in;
    stand_in.fail_context = true;
    SysGlSetDouble(&stand_in);
    EXPECT_FALSE(gltest::StartWithOpenGL());
    // The double refuses the context, so the format that comes back has 0 colour bits, and the
    // failure is logged before the general refusal line.
    EXPECT_TRUE(gltest::LoggedInOrder({"Requested PixelFormat: 32 ColorBits, 0 DepthBits",
                                       "Got PixelFormat: 0 ColorBits, 0 DepthBits", "<= Unable to enable GL!",
                                       "<= Unable to init OpenGL imp"}));
    ExpectSoftwareFallback(false);  // after a context failure the library stays bound until the next binding
}

TEST_F(GlStartTest, DummyDriverHasNoOpenGL) {
    const char* was = std::getenv("SDL_VIDEODRIVER");
    // Copied at once, because changing the environment may invalidate the pointer from getenv.
    // Afterwards the pointer serves only to tell whether the variable was set.
    const std::string saved = was ? was : "";
    TestSetEnv("SDL_VIDEODRIVER", "dummy");
    // SDL picks its driver when video is initialised, so the subsystem has to be shut down for the
    // new value to count.
    SysVideoQuit();
    // Only EXPECT is used in this test: an ASSERT would return early and leave the dummy driver
    // selected for the tests after it.
    EXPECT_FALSE(gltest::StartWithOpenGL());
    EXPECT_TRUE(gltest::Logged("<= OpenGL implementation not detected"));
    EXPECT_TRUE(gltest::Logged("<= DX5 InitDevice ok"));
    EXPECT_EQ(module.record.params.use_3d, 0);
    EXPECT_EQ(module.record.params.gl_active, 0);
    gltest::StopVideo();
    // A variable that was not set before is removed again, not left behind with an empty value.
    if (was) TestSetEnv("SDL_VIDEODRIVER", saved.c_str());
    else TestUnsetEnv("SDL_VIDEODRIVER");
}

TEST_F(GlStartTest, FullScreenRefreshRateLine) {
    struct Case {
        std::vector<int32_t> rates;
        const char* line;
        const char* apply;
    };
    // Rates are tried from 75 down to 60 in steps of 5 and the first accepted one wins, so {75,
    // 60} ends at 75. If all four fail, the mode is applied with rate 0, logged as DEFAULT.
    const Case cases[] = {
        {{60}, "Refresh rate: 75Hz -> 70Hz -> 65Hz -> 60Hz Ok.", "ApplyMode 320x240x32@60"},
        {{}, "Refresh rate: 75Hz -> 70Hz -> 65Hz -> 60Hz ->  DEFAULT.", "ApplyMode 320x240x32@0"},
        {{75, 60}, "Refresh rate: 75Hz Ok.", "ApplyMode 320x240x32@75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GlDouble stand_in;
        stand_in.accepted_rates = c.rates;
        SysGlSetDouble(&stand_in);
        ASSERT_TRUE(gltest::StartWithOpenGL(320, 240, false));
        EXPECT_TRUE(gltest::Logged(c.line));
        ASSERT_FALSE(stand_in.calls.empty());
        // The last call recorded is the mode that took effect; the refused rates are seen in the
        // log line.
        EXPECT_EQ(stand_in.calls.back(), c.apply);
        EXPECT_TRUE(gltest::LoggedInOrder({"<= GL init ok", "> Hiding StartBar(r).."}));
        gltest::StopVideo();
        // Stopping must give the desktop its mode back. The check runs before the double is
        // removed, as the double records the call.
        EXPECT_EQ(stand_in.calls.back(), "RestoreMode");
        SysGlSetDouble(nullptr);
    }
}

// A full-screen size the display does not list: OpenGL still runs, drawing into a stage
// of the video size that the presentation scales into the desktop-sized window.
TEST_F(GlStartTest, UnlistedFullScreenSizeIsServedScaled) {
    GlDouble stand_in;
    // Makes the display report no mode of the requested size, which leads to the stage instead of
    // a refusal.
    stand_in.unlisted_size = true;
    SysGlSetDouble(&stand_in);
    ASSERT_TRUE(gltest::StartWithOpenGL(100, 60, false));
    EXPECT_EQ(module.record.params.gl_active, 1) << "3D is kept";
    ASSERT_NE(gl_state.stage_framebuffer, 0u);
    // Drawing to the screen must be routed to the stage; otherwise the game would draw straight
    // into the larger window.
    EXPECT_EQ(gl_state.screen.framebuffer, gl_state.stage_framebuffer);
    core_interface.SetColor(0.0f, 1.0f, 0.0f);
    core_interface.FillRect(0, 0, 100, 60);
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(ReadGlFrame(frame, w, h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 60);
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(frame[0] & 0xFFFFFFu, 0x00FF00u) << "the game's frame is the stage";
    SwapGlBuffers();  // the scaled copy, and the stage is bound again
    GLint bound = 0;
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // The swap has to bind the window's framebuffer to copy into it. Were the stage not bound
    // again, the next frame's draws would miss it.
    EXPECT_EQ(static_cast<GLuint>(bound), gl_state.stage_framebuffer);
    // A module that asks for a depth buffer gets one on the stage too.
    module.record.params.depth_buffer = 1;
    // The restart builds the stage anew from the record, so the depth request set just above takes
    // effect here.
    ASSERT_EQ(core_interface.ReInitVideo(), 1);
    EXPECT_EQ(module.record.params.gl_active, 1);
    EXPECT_NE(gl_state.stage_framebuffer, 0u);
    EXPECT_NE(gl_state.stage_depth, 0u);
    gltest::StopVideo();
    EXPECT_EQ(gl_state.stage_framebuffer, 0u);
}

// A window made larger by the program's request shows the frame as the scale mode says:
// integer 3x with black bars, nearest (sharp edges); fit filling the height. The game's
// own frame stays the stage at the video size.
TEST_F(GlStartTest, AResizedWindowShowsTheFrameScaledByTheMode) {
    for (const bool fit : {false, true}) {
        SCOPED_TRACE(fit ? "fit" : "integer");
        gltest::ResetAll(80, 60, true);
        // Set after ResetAll and before StartVideo, so the start runs with this mode.
        config.scale_mode = fit ? 1 : 0;
        module.record.params.use_3d = 1;
        host.params.use_3d = 1;
        ASSERT_TRUE(StartVideo());
        ASSERT_EQ(host.params.gl_active, 1);
        ASSERT_NE(gl_state.stage_framebuffer, 0u) << "a window draws into the stage";
        // 260 / 80 = 3.25 and 200 / 60 = 3.33, so the width is the limit. Integer mode rounds down
        // to 3 and shows 240 x 180, leaving 10 pixels on each side. Fit keeps 3.25 and shows 260 x
        // 195, leaving 5 rows to share between top and bottom.
        SDL_SetWindowSize(SysMainWindow(), 260, 200);  // integer: 3x at (10, 10); fit: 260 x 195 at (0, 2)
        core_interface.SetColor(1.0f, 0.0f, 0.0f);
        core_interface.FillRect(0, 0, 40, 60);
        core_interface.SetColor(0.0f, 0.0f, 1.0f);
        core_interface.FillRect(40, 0, 40, 60);
        std::vector<uint32_t> frame, shown;
        int32_t w = 0, h = 0, sw = 0, sh = 0;
        // Two different reads: ReadGlFrame gives the game's frame at the video size, while
        // ReadGlWindow gives the scaled picture with its bars at the window size.
        ASSERT_TRUE(ReadGlFrame(frame, w, h));
        EXPECT_EQ(w, 80);
        ASSERT_TRUE(ReadGlWindow(shown, sw, sh));
        ASSERT_EQ(sw, 260);
        ASSERT_EQ(sh, 200);
        auto at = [&](int32_t x, int32_t y) { return shown[static_cast<size_t>(y * sw + x)] & 0xFFFFFFu; };
        if (fit) {
            // Row 0 lies in the narrow bar above the picture. The two colour samples that follow
            // keep well away from the seam at x 130, so smoothing there cannot disturb them.
            EXPECT_EQ(at(130, 0), 0u);
            EXPECT_EQ(at(60, 100), 0xFF0000u);
            EXPECT_EQ(at(200, 100), 0x0000FFu);
        } else {
            EXPECT_EQ(at(9, 100), 0u);
            EXPECT_EQ(at(130, 9), 0u);
            EXPECT_EQ(at(250, 100), 0u);
            EXPECT_EQ(at(10, 10), 0xFF0000u);
            // The colours meet at frame column 40, which is window column 10 + 40 * 3 = 130.
            // Columns 129 and 130 must therefore be pure red and pure blue.
            EXPECT_EQ(at(129, 100), 0xFF0000u) << "nearest: no blend at the edge";
            EXPECT_EQ(at(130, 100), 0x0000FFu);
            // The last pixel of the picture: 10 + 240 - 1 = 249 across and 10 + 180 - 1 = 189
            // down.
            EXPECT_EQ(at(249, 189), 0x0000FFu);
        }
        SwapGlBuffers();
        GLint bound = 0;
        gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), gl_state.stage_framebuffer) << "the stage is bound again";
        gltest::StopVideo();
    }
}

TEST_F(GlStartTest, WindowedNeverTouchesTheDisplayMode) {
    GlDouble stand_in;
    SysGlSetDouble(&stand_in);
    ASSERT_TRUE(gltest::StartWithOpenGL(160, 120, true));
    gltest::StopVideo();
    // rfind with position 0 can match only at the start of the line, so this tests for a prefix
    // without searching the rest.
    for (const std::string& line : gltest::LogLines()) EXPECT_EQ(line.rfind("Refresh rate:", 0), std::string::npos);
    // Checked after the stop as well, so a RestoreMode without an earlier ApplyMode would fail the
    // test.
    EXPECT_TRUE(stand_in.calls.empty());
}

TEST_F(GlStartTest, RefusedFullScreenModeFallsBackWithoutContext) {
    GlDouble stand_in;
    // Unlike an empty list of rates, where the default rate still works, this refuses every
    // attempt.
    stand_in.refuse_apply = true;
    SysGlSetDouble(&stand_in);
    EXPECT_FALSE(gltest::StartWithOpenGL(320, 240, false));
    // No pixel format was requested, which shows that the start gave up on the display mode before
    // it tried to create a context.
    EXPECT_FALSE(gltest::Logged("Requested PixelFormat: 32 ColorBits, 0 DepthBits"));
    EXPECT_TRUE(gltest::Logged("<= Unable to init OpenGL imp"));
    EXPECT_EQ(module.record.params.gl_active, 0);
}

TEST_F(GlStartTest, WithoutFramebufferObjectsNoRenderTargets) {
    GlDouble stand_in;
    stand_in.no_framebuffer_objects = true;
    SysGlSetDouble(&stand_in);
    ASSERT_TRUE(gltest::StartWithOpenGL());
    EXPECT_EQ(module.record.params.render_targets_available, 0);
    // Creating one anyway calls no missing entry: it logs its failures and returns a record.
    Bitmap* b = core_interface.CreateBitmap("target", 32, 16, QUO_GL_RENDER_TARGET);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(gltest::LoggedInOrder({"Creating GL PBuffer.", "Requested 32x16", "wglChoosePixelFormatARB failed.",
                                       "Got pixel format PixelFormat: 0 ColorBits, 0 DepthBits", "hbuf==0",
                                       "hpbufdc==0", "hpbufglrc==0", "Created pbuffer 0x0"}));
    // The record exists but has nothing to draw into, so selecting it must be refused.
    EXPECT_FALSE(core_interface.SetRenderTarget(b, QUO_GL_RENDER_TARGET));
}

TEST_F(GlStartTest, WithoutMultitextureTheCombinedDrawDoesNothing) {
    GlDouble stand_in;
    // The extension string names texture combining but not multitexture; the combined draw needs
    // both.
    stand_in.extensions = "GL_EXT_texture_env_combine";
    SysGlSetDouble(&stand_in);
    ASSERT_TRUE(gltest::StartWithOpenGL());
    EXPECT_FALSE(gl_state.multitexture);
    EXPECT_EQ(gl_entry_points.glActiveTextureARB, nullptr);
    core_interface.SetColor(0.0f, 1.0f, 0.0f);
    core_interface.FillRect(0, 0, 160, 120);
    Bitmap* a = gltest::SolidBitmap("a", 8, 8, 0xFFFF0000u);
    core_interface.DrawBitmapCombined(a, a, 0.0f, 0.0f);
    // The red bitmap would cover (4, 4), so green there means that the combined draw left the
    // frame as it was.
    EXPECT_EQ(gltest::ReadFrame(160, 120).At(4, 4), 0xFF00FF00u);
}

}  // namespace
