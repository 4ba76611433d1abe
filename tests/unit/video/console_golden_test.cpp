// Golden images of a presented frame with the console overlay and the frame-rate box,
// drawn by the real software drawing services with a font built here, presented on the
// display test double at 32 and at 16 bits and compared pixel for pixel with
// tests/golden/console_*.png. QUOLA_REGENERATE_GOLDEN=1 rewrites them deliberately.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "support/golden_image.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/cache_area.h"
#include "base/host.h"
#include "base/log.h"
#include "gfx/gfx_state.h"
#include "input/window_proc.h"
#include "sys/display.h"
#include "video/video_services.h"
#include "video/video_state.h"
#include "video_test_support.h"

namespace {

constexpr int32_t kW = 160, kH = 120;

// Font 0: 5 x 7 glyphs whose pixels come from the character code (each glyph distinct),
// with half-covered edge pixels so the blend of the text shows; line spacing 9.
void BuildFont0() {
    Font& f = cache_area.fonts[0];
    f.height = 7;
    f.baseline = 6;
    f.line_spacing = 9;
    for (int c = 0; c < 256; ++c) {
        f.char_map[c] = static_cast<uint8_t>(c);
        FontGlyph& g = f.glyphs[c];
        g.advance = c == ' ' ? 4 : 6;
        if (c <= ' ') continue;
        g.bitmap.width = 5;
        g.bitmap.height = 7;
        g.bitmap.has_alpha = 1;
        g.bitmap.pixels = static_cast<uint32_t*>(std::malloc(5 * 7 * sizeof(uint32_t)));
        uint32_t bits = static_cast<uint32_t>(c) * 2654435761u;
        for (int i = 0; i < 35; ++i) {
            const bool on = ((bits >> (i % 31)) & 1u) != 0 || i % 5 == 0;
            const bool edge = i / 5 == 0 || i / 5 == 6;
            g.bitmap.pixels[i] = on ? (edge ? 0x80FFFFFFu : 0xFFFFFFFFu) : 0x00FFFFFFu;
        }
    }
    cache_area.font_count = 1;
}

void FreeFont0() {
    for (FontGlyph& g : cache_area.fonts[0].glyphs) {
        std::free(g.bitmap.pixels);
        g.bitmap.pixels = nullptr;
    }
}

class VideoConsoleGolden : public ::testing::Test {
protected:
    void TearDown() override {
        ShutdownVideo();
        SysSetDisplay(nullptr);
        FreeFont0();
    }

    // A frame drawn by the "module", the console open over it with three history lines,
    // a typed line and the cursor half lit, and the frame rate in the corner.
    std::vector<uint32_t> PresentConsoleFrame(int32_t desktop_depth) {
        videotest::ResetAll(kW, kH, true);
        device_.desktop_depth = desktop_depth;
        SysSetDisplay(&device_);
        EXPECT_TRUE(StartVideo());
        BuildFont0();
        // Only the lines of this scene in the ring.
        FreeConsoleRing();
        AllocateConsoleRing();
        Log("INIT QUOLA (BUILD 0074)\n");
        Log("> video parms: 160x120x32 windowed\n");
        Log("<= DX5 InitDevice ok\n");
        Bitmap* fb = gfx.frame_buffer;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                fb->pixels[y * kW + x] = 0xFF000000u | (static_cast<uint32_t>(x * 255 / kW) << 16) |
                                         (static_cast<uint32_t>(y * 255 / kH) << 8) | 0x60u;
        console.console_visible = 1;
        console.show_frame_rate = 1;
        std::snprintf(console.console_input, sizeof console.console_input, "%s", "hello");
        video.frames_per_second = 62.5f;
        host.frame_time = 0.1f;  // the cursor's phase becomes 0.4: alpha sin(0.4)
        RunFrame(16);
        EXPECT_EQ(device_.presented_width, kW);
        EXPECT_EQ(device_.presented_height, kH);
        return device_.presented;
    }

    void Check(const std::string& name, const std::vector<uint32_t>& shown) {
        ASSERT_EQ(shown.size(), static_cast<size_t>(kW * kH));
        std::vector<uint32_t> argb(shown.size());
        for (size_t i = 0; i < shown.size(); ++i) argb[i] = shown[i] | 0xFF000000u;
        const std::string path = std::string(QUOLA_GOLDEN_DIR) + "/console_" + name + ".png";
        EXPECT_EQ("", CompareWithGolden(path, argb.data(), kW, kH)) << name;
    }

    DisplayDouble device_;
};

TEST_F(VideoConsoleGolden, ConsoleOverlayPresentedAt32Bits) {
    const std::vector<uint32_t> shown = PresentConsoleFrame(32);
    // The geometry at H 120 and LS 9: k = 8, A = 76; the edge is row 89, the white rule
    // rows 98 and 99; below it the module's frame is untouched.
    ASSERT_EQ(shown.size(), static_cast<size_t>(kW * kH));
    EXPECT_EQ(shown[98 * kW + 150], 0x00FFFFFFu);
    EXPECT_EQ(shown[99 * kW + 150], 0x00FFFFFFu);
    EXPECT_EQ(shown[100 * kW + 150], (150u * 255 / kW) << 16 | (100u * 255 / kH) << 8 | 0x60u);
    Check("32", shown);
}

TEST_F(VideoConsoleGolden, ConsoleOverlayPresentedAt16Bits) {
    const std::vector<uint32_t> shown = PresentConsoleFrame(16);
    EXPECT_EQ(host.params.bpp, 16);
    Check("16", shown);
}


// The frame-time graph's figures: beside the graph where the game is wide enough, above
// it in a 320 x 240 game, whole in both (white glyph pixels counted where they belong).
TEST(VideoFrameGraph, FiguresFitTheGamesWidth) {
    struct Case {
        int32_t w, h;
        bool beside;
    } cases[] = {{640, 480, true}, {320, 240, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        videotest::ResetAll(c.w, c.h, true);
        DisplayDouble device;
        SysSetDisplay(&device);
        ASSERT_TRUE(StartVideo());
        BuildFont0();
        console.show_frame_graph = 1;
        for (int i = 0; i < 5; ++i) RunFrame(16);
        const Bitmap* fb = gfx.frame_buffer;
        auto white_in = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            int n = 0;
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x) {
                    const uint32_t p = fb->pixels[y * fb->width + x];
                    n += (p & 0xF0F0F0u) == 0xF0F0F0u;
                }
            return n;
        };
        const int32_t lines = 18, graph_top = c.h - 64;
        if (c.beside) {
            EXPECT_GT(white_in(240, c.h - lines, c.w, c.h), 50);
            EXPECT_EQ(white_in(0, graph_top - lines, c.w, graph_top), 0);
        } else {
            EXPECT_GT(white_in(0, graph_top - lines, c.w, graph_top), 50);
            EXPECT_EQ(white_in(240, c.h - lines, c.w, c.h), 0) << "nothing cut at the right edge";
            // The last glyph of the longer line ends inside the frame.
            EXPECT_GT(white_in(180, graph_top - lines, 240, graph_top), 0);
        }
        ShutdownVideo();
        SysSetDisplay(nullptr);
        FreeFont0();
    }
}

}  // namespace
