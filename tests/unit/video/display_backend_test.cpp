// The software back-end's device steps on the display test double: mode selection and
// its degrade lines, the windowed depth, the frame-buffer record, failures and their lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/cache_area.h"
#include "base/host.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "sys/display.h"
#include "sys/messages.h"
#include "video/video_services.h"
#include "video/video_state.h"
#include "video_test_support.h"

using videotest::module;

namespace {

// Each test describes its display in device, calls Start to reset the shared video state and
// install that display, and then calls StartVideo itself, so a test can still change settings or
// arm a failure in between.
class VideoDisplayBackendTest : public ::testing::Test {
protected:
    void Start(int32_t w, int32_t h, bool windowed) {
        videotest::ResetAll(w, h, windowed);
        SysSetDisplay(&device);
    }
    void TearDown() override {
        // Video is shut down while the double is still installed, because the surfaces it holds
        // were created there.
        ShutdownVideo();
        SysSetDisplay(nullptr);
    }
    // Compares the whole logged call, arguments included: "SetDisplayMode" alone would not find
    // "SetDisplayMode 800x600x16".
    bool Called(const std::string& name) const {
        return std::find(device.calls.begin(), device.calls.end(), name) != device.calls.end();
    }
    DisplayDouble device;
};

TEST_F(VideoDisplayBackendTest, FullScreenDegradesTo16BitsWhenOnlyThatIsOffered) {
    // 800x600 is listed at 16 bits only. The two 32-bit modes have other sizes, so the passes at
    // 32 and 24 bits find nothing and the third one succeeds.
    device.modes = {{640, 480, 32, 60}, {800, 600, 16, 75}, {1024, 768, 32, 60}};
    Start(800, 600, false);
    ASSERT_TRUE(StartVideo());
    const auto lines = videotest::LogLines();
    const std::vector<std::string> expected = {"> [OK] DirectX5+ is installed.", "=> degrading to 24-bits.",
                                               "=> degrading to 16-bits.", "Selected mode 800x600x16@75"};
    // Each search begins where the previous line was found, so the expected lines must appear in
    // this order, though others may stand between them.
    auto it = lines.begin();
    for (const std::string& e : expected) {
        it = std::find(it, lines.end(), e);
        ASSERT_NE(it, lines.end()) << "missing or out of order: " << e;
    }
    EXPECT_EQ(host.params.bpp, 16);
    EXPECT_TRUE(Called("SetDisplayMode 800x600x16"));
    EXPECT_TRUE(Called("SetCooperativeLevel fullscreen"));
    EXPECT_FALSE(Called("CreateClipper"));
    ASSERT_NE(video.back_surface, nullptr);
    EXPECT_EQ(video.back_surface->bits, 16);
    EXPECT_TRUE(videotest::Logged("<= DX5 InitDevice ok"));
}

TEST_F(VideoDisplayBackendTest, NoMatchingModeGoesOnAt16Bits) {
    device.modes = {{640, 480, 32, 60}};
    Start(720, 400, false);
    ASSERT_TRUE(StartVideo());
    // One enumeration each for 32, 24 and 16 bits. None lists 720x400, and the last depth tried is
    // the one that stays.
    EXPECT_EQ(device.enum_calls, 3);
    EXPECT_EQ(host.params.bpp, 16);
    EXPECT_TRUE(Called("SetDisplayMode 720x400x16"));
}

TEST_F(VideoDisplayBackendTest, UnlistedSizeServedScaledKeepsTheDesktopDepth) {
    device.modes = {{640, 480, 32, 60}};
    device.scales_unlisted = true;  // as the SDL display serves any size
    device.desktop_depth = 24;
    Start(700, 500, false);
    ASSERT_TRUE(StartVideo());
    EXPECT_EQ(device.enum_calls, 3);
    // The same three passes fail here, but a display that scales leaves the depth at the desktop's
    // 24 instead of the 16 of the last pass.
    EXPECT_EQ(host.params.bpp, 24);
    EXPECT_TRUE(videotest::Logged("> 700x500 is served scaled at 24 bits"));
    EXPECT_TRUE(Called("SetDisplayMode 700x500x24"));
}

TEST_F(VideoDisplayBackendTest, WindowedRunsAtDesktopDepthWithoutEnumerating) {
    device.desktop_depth = 24;
    Start(320, 200, true);
    // A depth the desktop does not have, so the 24 found below can only come from the desktop.
    host.params.bpp = 8;
    ASSERT_TRUE(StartVideo());
    EXPECT_EQ(device.enum_calls, 0);
    EXPECT_EQ(host.params.bpp, 24);
    EXPECT_TRUE(Called("SetCooperativeLevel normal"));
    EXPECT_TRUE(Called("CreateClipper"));
    EXPECT_EQ(videotest::install_software_calls, 1);
}

TEST_F(VideoDisplayBackendTest, FrameBufferRecordIsReusedResizedAndZeroed) {
    Start(64, 32, true);
    ASSERT_TRUE(StartVideo());
    Bitmap* fb = gfx.frame_buffer;
    ASSERT_NE(fb, nullptr);
    EXPECT_STREQ(fb->name, "QUO_FRAME_BUFFER");
    EXPECT_EQ(gfx.render_target, fb);
    EXPECT_EQ(fb->width, 64);
    // Filled with white so that the zeros checked after the re-init prove a clearing and are not
    // left from the first start. The new size also needs more room: 5000 pixels against 2048.
    std::fill(fb->pixels, fb->pixels + 64 * 32, 0xFFFFFFFFu);
    const int32_t count_before = cache_area.bitmap_count;

    // The new size is asked for in the module's own record, which is where ReInitVideo takes its
    // parameters from.
    module.record.params.width = 100;
    module.record.params.height = 50;
    ASSERT_EQ(ReInitVideo(), 1);
    EXPECT_EQ(gfx.frame_buffer, fb);
    EXPECT_EQ(cache_area.bitmap_count, count_before);
    EXPECT_EQ(fb->width, 100);
    EXPECT_EQ(fb->height, 50);
    EXPECT_TRUE(std::all_of(fb->pixels, fb->pixels + 100 * 50, [](uint32_t p) { return p == 0; }));
    EXPECT_EQ(device.live_surfaces, 2);  // the old surfaces were released
}

TEST_F(VideoDisplayBackendTest, ReInitVideoSendsEventsResetsButtonsAndSkipsTheFrame) {
    Start(64, 32, true);
    ASSERT_TRUE(StartVideo());
    // Set to a non-zero value first, so the zeros read afterwards are the work of ReInitVideo.
    input_state[0x1FE] = 3;
    input_state[0x200] = 3;
    module.record.params.windowed = 0;
    device.modes = {{64, 32, 32, 0}};
    // This flag decides what a re-init leaves behind. While it is set, the next frame is not
    // presented and a quit message waits in the queue; with 0, as in the next test, neither
    // happens.
    host.running = 1;  // called from a frame of the loop
    // Emptied so that the count at the end sees only what the two re-inits posted.
    SysClearMessages();
    ASSERT_EQ(ReInitVideo(), 1);
    EXPECT_TRUE(videotest::Logged("=> DX5 ReInitVideo 64x32x32 win:0 gl:0"));
    ASSERT_EQ(module.events.size(), 2u);
    EXPECT_EQ(module.events[0].type, 15);
    EXPECT_EQ(module.events[0].param, 0);
    EXPECT_EQ(module.events[1].param, 1);
    EXPECT_EQ(input_state[0x1FE], 0);
    EXPECT_EQ(input_state[0x200], 0);
    EXPECT_EQ(host.video_reinitialised, 1);
    // The start and the re-init may have locked surfaces too; after this the log holds the calls
    // of the one frame.
    device.calls.clear();
    RunFrame(16);
    EXPECT_EQ(module.frames.size(), 1u);  // the module ran its frame ...
    EXPECT_FALSE(Called("Lock"));         // ... but nothing was presented
    // Exactly one quit for the loop to swallow, however many windows went on the way;
    // a second re-init before the loop swallowed it adds none.
    module.record.params.windowed = 1;
    ASSERT_EQ(ReInitVideo(), 1);
    Message m;
    // The whole queue is drained and only quit messages are counted, so other messages may be
    // there without harm.
    int quits = 0;
    while (SysGetMessage(m)) quits += m.id == kMsgQuit ? 1 : 0;
    EXPECT_EQ(quits, 1);
    // The flag is global, so it is put back before the next test.
    host.running = 0;
}

TEST_F(VideoDisplayBackendTest, ReInitVideoBeforeTheLoopLeavesFramesPresented) {
    Start(64, 32, true);
    ASSERT_TRUE(StartVideo());
    SysClearMessages();
    module.record.params.width = 80;
    ASSERT_EQ(ReInitVideo(), 1);  // from Init: the loop does not run yet
    EXPECT_EQ(host.video_reinitialised, 0);
    Message m;
    EXPECT_FALSE(SysGetMessage(m)) << "no quit message is left for the loop";
    device.calls.clear();
    RunFrame(16);
    EXPECT_TRUE(Called("Lock")) << "the first frame is presented";
}

TEST_F(VideoDisplayBackendTest, ThreeDWithoutOpenGLStartsInSoftware) {
    Start(64, 32, true);
    // Asked for in both the host's and the module's record. After the fallback the module's copy
    // reads 0, so the module can see that it runs in software.
    host.params.use_3d = module.record.params.use_3d = 1;
    ASSERT_TRUE(StartVideo());
    EXPECT_TRUE(videotest::Logged("<= OpenGL implementation not detected"));
    EXPECT_EQ(module.record.params.use_3d, 0);
    EXPECT_EQ(module.record.params.gl_active, 0);
}

TEST_F(VideoDisplayBackendTest, FailuresLogTheirLines) {
    // One failing start: arm sets the fault in the double, and line is the exact log line it must
    // give. The lambdas capture nothing, which lets them convert to a plain function pointer.
    struct Case {
        const char* what;
        void (*arm)(DisplayDouble&);
        bool windowed;
        const char* line;
    };
    // The windowed flag has to lead to the step that fails: modes are enumerated and set in full
    // screen only, and the clipper is created for a window only.
    const Case cases[] = {
        {"library", [](DisplayDouble& d) { d.fail.available = true; }, true, "<= [FATAL] DirectX5+ not detected"},
        {"enum", [](DisplayDouble& d) { d.fail.enum_modes = 0x80004005; }, false,
         "<= [FAIL] EnumDisplayModes failed (0x80004005)"},
        {"cooperative", [](DisplayDouble& d) { d.fail.cooperative = 0x88760245; }, true,
         "<= [FAIL] SetCooperativeLevel failed (0x88760245)."},
        {"mode", [](DisplayDouble& d) { d.fail.set_mode = 0x88760078; }, false,
         "<= [FAIL] SetDisplayMode 64x32x16x failed (0x88760078)."},
        {"primary", [](DisplayDouble& d) { d.fail.primary = 0x8007000e; }, true,
         "CreateSurface (front buffer) failed (0x8007000e)."},
        {"back", [](DisplayDouble& d) { d.fail.surface = 0x8007000e; }, true,
         "<= [FAIL] CreateSurface failed (0x8007000e)"},
        {"clipper", [](DisplayDouble& d) { d.fail.clipper = 0x80004005; }, true,
         "<= [FAIL] Unable to create clipper (0x80004005)"},
    };
    for (const Case& c : cases) {
        // A fresh double drops the fault of the previous case; otherwise an earlier step would go
        // on failing and hide the one under test.
        device = DisplayDouble{};
        c.arm(device);
        Start(64, 32, c.windowed);
        EXPECT_FALSE(StartVideo()) << c.what;
        EXPECT_TRUE(videotest::Logged(c.line)) << c.what;
        EXPECT_FALSE(videotest::Logged("<= DX5 InitDevice ok")) << c.what;
        // Each case has to begin with video stopped. After the last case TearDown makes this call
        // again, so it must bear being called twice.
        ShutdownVideo();
    }
}

}  // namespace
