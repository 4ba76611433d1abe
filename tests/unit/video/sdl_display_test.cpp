// End to end on SDL's dummy video driver: the real display device presents the frame
// buffer into the window surface, which is read back; a full-screen mode the display
// does not offer is scaled and letterboxed; the screenshot file is written.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/host.h"
#include "sys/window.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "input/window_proc.h"
#include "sys/display.h"
#include "video/video_services.h"
#include "video/video_state.h"
#include "video_test_support.h"

namespace {

class VideoSdlDisplayTest : public ::testing::Test {
protected:
    void TearDown() override { ShutdownVideo(); }
};

void Paint(Bitmap* fb) {
    for (int32_t y = 0; y < fb->height; ++y)
        for (int32_t x = 0; x < fb->width; ++x)
            fb->pixels[y * fb->width + x] = 0xFF000000u | (static_cast<uint32_t>(x * 3) << 16) |
                                             (static_cast<uint32_t>(y * 5) << 8) | 0x40u;
}

// What the window shows, read back, and its colour (red, green, blue) at a place.
struct Shown {
    bool read = false;
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    uint32_t At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFFu;
    }
};

Shown ReadShown() {
    Shown s;
    s.read = SysDisplay().ReadPresented(s.pixels, s.w, s.h);
    return s;
}

// Under an X server (QUOLA_VIDEO_XVFB_DEPTH names the depth expected: 16 for a 16-bit screen,
// 32 for a 24-bit one, whose pixels occupy 32 bits) the back surface takes the desktop's
// format and the window shows the converted frame.
TEST_F(VideoSdlDisplayTest, DesktopDepthDecidesTheConversion) {
    const char* depth_text = std::getenv("QUOLA_VIDEO_XVFB_DEPTH");
    if (!depth_text) GTEST_SKIP() << "runs under Xvfb only";
    const int32_t depth = std::atoi(depth_text);
    videotest::ResetAll(64, 48, true);
    ASSERT_TRUE(StartVideo());
    ASSERT_EQ(host.params.bpp, depth);
    ASSERT_EQ(video.back_surface->bits, depth);
    Paint(gfx.frame_buffer);
    RunFrame(16);
    const Shown shown = ReadShown();
    ASSERT_TRUE(shown.read);
    ASSERT_EQ(shown.w, 64);
    for (int32_t i = 0; i < 64 * 48; ++i) {
        const uint32_t p = gfx.frame_buffer->pixels[i];
        uint32_t expected = p & 0xFFFFFFu, got = shown.pixels[i] & 0xFFFFFFu;
        if (depth == 16) {
            // 5-6-5: the window shows the frame quantised (however the server expands it back).
            constexpr uint32_t kMask = 0xF8FCF8u;
            expected &= kMask;
            got &= kMask;
        }
        ASSERT_EQ(got, expected) << "pixel " << i;
    }
}

// A window made larger by the program's request shows the frame as the scale mode says,
// in one pass into the window's pixels: integer 3x with bars, fit filling the width; the
// captured frame stays the game's own.
TEST_F(VideoSdlDisplayTest, AResizedWindowShowsTheFrameScaledByTheMode) {
    if (std::getenv("QUOLA_VIDEO_XVFB_DEPTH")) GTEST_SKIP() << "dummy driver only";
    for (const bool fit : {false, true}) {
        SCOPED_TRACE(fit ? "fit" : "integer");
        videotest::ResetAll(64, 48, true);
        config.scale_mode = fit ? 1 : 0;
        ASSERT_TRUE(StartVideo());
        SDL_SetWindowSize(SysMainWindow(), 200, 170);  // integer: 3x at (4, 13); fit: 200 x 150 at (0, 10)
        UpdateClientRect();
        Paint(gfx.frame_buffer);
        RunFrame(16);
        const Shown shown = ReadShown();
        ASSERT_TRUE(shown.read);
        ASSERT_EQ(shown.w, 200);
        ASSERT_EQ(shown.h, 170);
        auto game = [&](int32_t x, int32_t y) { return gfx.frame_buffer->pixels[y * 64 + x] & 0xFFFFFFu; };
        if (fit) {
            EXPECT_EQ(shown.At(100, 9), 0u);
            EXPECT_EQ(shown.At(100, 160), 0u);
            EXPECT_EQ(shown.At(0, 10), game(0, 0));
        } else {
            EXPECT_EQ(shown.At(3, 80), 0u);
            EXPECT_EQ(shown.At(196, 80), 0u);
            EXPECT_EQ(shown.At(100, 12), 0u);
            for (int32_t gx : {0, 1, 30, 63})
                for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(shown.At(4 + 3 * gx + k, 13 + 3 * 5 + k), game(gx, 5)) << gx;
        }
        // The pointer in game pixels through the frame's place.
        const ClientRect& r = main_window.client_rect;
        EXPECT_EQ(r.right - r.left, fit ? 200 : 192);
        ShutdownVideo();
    }
}

TEST_F(VideoSdlDisplayTest, WindowedFrameReachesTheWindowUnchanged) {
    if (std::getenv("QUOLA_VIDEO_XVFB_DEPTH")) GTEST_SKIP() << "dummy driver only";
    videotest::ResetAll(64, 48, true);
    ASSERT_TRUE(StartVideo());
    EXPECT_EQ(host.params.bpp, SysDisplay().DesktopDepth());
    ASSERT_EQ(host.params.bpp, 32) << "the dummy driver's desktop is 32 bits";
    // The client rectangle is the window's client area on the screen.
    const ClientRect& r = main_window.client_rect;
    EXPECT_EQ(r.right - r.left, 64);
    EXPECT_EQ(r.bottom - r.top, 48);
    Paint(gfx.frame_buffer);
    RunFrame(16);
    const Shown shown = ReadShown();
    ASSERT_TRUE(shown.read);
    ASSERT_EQ(shown.w, 64);
    ASSERT_EQ(shown.h, 48);
    for (int32_t i = 0; i < 64 * 48; ++i)
        ASSERT_EQ(shown.pixels[i] & 0xFFFFFFu, gfx.frame_buffer->pixels[i] & 0xFFFFFFu) << "pixel " << i;

    const std::filesystem::path path = std::filesystem::temp_directory_path() / "quola_video_shot.bmp";
    std::filesystem::remove(path);
    ASSERT_TRUE(SaveScreenshotBMP(path.string().c_str()));
    {
        std::ifstream in(path, std::ios::binary);
        char magic[2] = {};
        in.read(magic, 2);
        EXPECT_EQ(std::string(magic, 2), "BM");
    }  // closed before the remove: Windows deletes no open file
    EXPECT_GT(std::filesystem::file_size(path), 64u * 48u * 3u);
    std::filesystem::remove(path);
}

TEST_F(VideoSdlDisplayTest, UnofferedFullScreenModeIsScaledIntoTheDesktop) {
    if (std::getenv("QUOLA_VIDEO_XVFB_DEPTH")) GTEST_SKIP() << "dummy driver only";
    videotest::ResetAll(320, 240, false);
    ASSERT_TRUE(StartVideo());
    Paint(gfx.frame_buffer);
    RunFrame(16);
    const Shown shown = ReadShown();
    ASSERT_TRUE(shown.read);
    const ClientRect& r = main_window.client_rect;
    const int32_t aw = r.right - r.left, ah = r.bottom - r.top;
    ASSERT_GT(aw, 0);
    // The scaled area keeps the mode's 4:3 shape and is centred in the window.
    EXPECT_NEAR(static_cast<double>(aw) / ah, 320.0 / 240.0, 0.01);
    EXPECT_EQ(r.left - main_window.origin_x, (shown.w - aw) / 2);
    // The centre of the area shows the centre of the frame.
    const int32_t cx = r.left - main_window.origin_x + aw / 2, cy = r.top - main_window.origin_y + ah / 2;
    const uint32_t expected = gfx.frame_buffer->pixels[120 * 320 + 160] & 0xFFFFFFu;
    const uint32_t got = shown.At(cx, cy);
    EXPECT_NEAR(static_cast<int>(got >> 16), static_cast<int>(expected >> 16), 6);
    EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), static_cast<int>((expected >> 8) & 0xFF), 10);
    // Letterbox bars are black when the desktop's shape differs.
    if (r.left - main_window.origin_x > 0) {
        EXPECT_EQ(shown.At(0, cy), 0u);
    }
}

// An unchanged frame is shown again without being converted; anything that may have
// changed the frame, or the window's pixels, converts it. The probe: a pixel written
// into the window's surface behind the present's back survives only a present that did
// not convert.
// The device says whether the window's pixels still hold what it showed last: not in a
// surface it has not shown yet, nor in one SDL made anew for a resized window.
TEST_F(VideoSdlDisplayTest, WindowPixelsTellWhetherTheyHoldTheLastShownFrame) {
    if (std::getenv("QUOLA_VIDEO_XVFB_DEPTH")) GTEST_SKIP() << "dummy driver only";
    videotest::ResetAll(64, 48, true);
    ASSERT_TRUE(StartVideo());
    DisplayDevice& device = SysDisplay();
    const bool resize_first[] = {false, false, true, false};
    const bool expect_held[] = {false, true, false, true};
    for (int step = 0; step < 4; ++step) {
        if (resize_first[step]) SDL_SetWindowSize(SysMainWindow(), 96, 64);
        WindowPixels window;
        ASSERT_TRUE(device.LockWindowPixels(window));
        EXPECT_EQ(window.hold_last_shown, expect_held[step]) << "step " << step;
        EXPECT_EQ(device.ShowWindowPixels(), kDisplayOk);
    }
}

void WriteThrough(Bitmap* frame_buffer) {
    ASSERT_EQ(frame_buffer, gfx.frame_buffer);
    frame_buffer->pixels[0] ^= 1u;
}

TEST_F(VideoSdlDisplayTest, OnlyAFrameThatMayHaveChangedIsConvertedAgain) {
    if (std::getenv("QUOLA_VIDEO_XVFB_DEPTH")) GTEST_SKIP() << "dummy driver only";
    constexpr uint32_t kProbe = 0x123456u;
    struct Case {
        const char* what;
        void (*between)();  // runs between two presents
        bool converted;
    };
    const Case cases[] = {
        {"nothing drawn", [] {}, false},
        {"a rectangle on the frame buffer", [] { FillRect(10, 10, 2, 2); }, true},
        {"a rectangle on another bitmap",
         [] {
             ASSERT_TRUE(SetRenderTarget(CreateBitmap("other", 8, 8, 0), 0));
             FillRect(0, 0, 8, 8);
             SetRenderTarget(nullptr, 0);
         },
         false},
        {"the module found the frame buffer by name", [] { WriteThrough(FindBitmap("QUO_FRAME_BUFFER")); }, true},
        {"the module loaded the frame buffer", [] { WriteThrough(LoadBitmap("QUO_FRAME_BUFFER")); }, true},
        {"the window was resized", [] { SDL_SetWindowSize(SysMainWindow(), 96, 64); }, true},
    };
    auto probe_survives = [&] {
        const Shown shown = ReadShown();
        EXPECT_TRUE(shown.read);
        return !shown.pixels.empty() && shown.At(0, 0) == kProbe;
    };
    auto write_probe = [] {
        SDL_Surface* ws = SDL_GetWindowSurface(SysMainWindow());
        ASSERT_NE(ws, nullptr);
        static_cast<uint32_t*>(ws->pixels)[0] = kProbe;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        videotest::ResetAll(64, 48, true);
        ASSERT_TRUE(StartVideo());
        Paint(gfx.frame_buffer);
        PresentSoftwareFrame();
        write_probe();
        c.between();
        PresentSoftwareFrame();
        EXPECT_EQ(probe_survives(), !c.converted);
        // A module holding the frame buffer's record has every later frame converted.
        const bool handed_out = std::string(c.what).find("module") != std::string::npos;
        write_probe();
        PresentSoftwareFrame();
        EXPECT_EQ(probe_survives(), !handed_out);
        ShutdownVideo();
    }
    // A restarted video start gives the frame buffer new pixels: converted.
    videotest::ResetAll(64, 48, true);
    ASSERT_TRUE(StartVideo());
    PresentSoftwareFrame();
    write_probe();
    TeardownDirectDraw();
    ASSERT_TRUE(StartVideo());
    PresentSoftwareFrame();
    EXPECT_FALSE(probe_survives());
}

}  // namespace
