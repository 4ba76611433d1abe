// Presentation: the 32/24/16-bit conversions, RunFrame's time rules and frame rate, the
// console geometry and history walk, the frame-rate box and the lost-surface paths.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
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
#include "support/vector_state.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The AVX rows return with the upper vector state clean, at every width (whole steps
// only, tails only, both), so the SSE code that runs next pays no penalty.
TEST(VideoConvert, LeavesNoUpperVectorState) {
    // Without this report from the processor the check below would have no meaning, so the test is
    // skipped and not passed.
    if (!vector_state::CanTell()) GTEST_SKIP() << "the processor does not report its vector state";
    // Room for two rows at the widest case. The destination is sized for 4 bytes a pixel, which
    // covers the smaller depths too.
    std::vector<uint32_t> src(64 * 2, 0x80402010u);
    std::vector<uint8_t> dest(64 * 4 * 2);
    for (int32_t bits : {16, 24, 32}) {
        for (int32_t width : {1, 7, 16, 17, 33, 64}) {
            // Cleaned before each call, so a dirty state found afterwards comes from this
            // conversion and not from earlier code.
            vector_state::Clean();
            ConvertFrame(src.data(), width, 2, dest.data(), width * 4, bits);
            EXPECT_FALSE(vector_state::UpperDirty()) << bits << " bits, width " << width;
        }
    }
}
#endif

TEST(VideoConvert, EachDepthWritesRowsAtThePitch) {
    const uint32_t src[2] = {0xFFFF0000u, 0x80123456u};  // pure red; a mixed colour with alpha
    struct Case {
        int32_t bits;
        std::vector<uint8_t> row;
    };
    // Bytes in memory order, lowest first: 0xFFFF0000 is stored as 00 00 FF FF. At 32 bits the
    // alpha byte is copied along, at 24 bits it is dropped.
    const Case cases[] = {
        {32, {0x00, 0x00, 0xFF, 0xFF, 0x56, 0x34, 0x12, 0x80}},
        {24, {0x00, 0x00, 0xFF, 0x56, 0x34, 0x12}},
        // red -> 0xF800; 0x123456 -> (0x10 << 8) | (0x34 & 0xFC) << 3 | 0x56 >> 3 = 0x11AA
        {16, {0x00, 0xF8, 0xAA, 0x11}},
    };
    for (const Case& c : cases) {
        // Longer than the longest row of 8 bytes, so there is a filler byte after each row to
        // check, and the second row is found only by stepping a whole pitch.
        const int32_t pitch = 16;
        std::vector<uint8_t> dest(pitch * 2, 0xCD);
        const uint32_t two_rows[4] = {src[0], src[1], src[0], src[1]};
        ConvertFrame(two_rows, 2, 2, dest.data(), pitch, c.bits);
        for (int y = 0; y < 2; ++y) {
            for (size_t i = 0; i < c.row.size(); ++i)
                EXPECT_EQ(dest[y * pitch + i], c.row[i]) << c.bits << " bits, row " << y << " byte " << i;
            EXPECT_EQ(dest[y * pitch + c.row.size()], 0xCD) << "wrote past the row at " << c.bits << " bits";
        }
    }
    // A depth of 8 bits has no conversion: nothing may be written.
    std::vector<uint8_t> untouched(8, 0xCD);
    ConvertFrame(src, 2, 1, untouched.data(), 8, 8);
    EXPECT_EQ(untouched, std::vector<uint8_t>(8, 0xCD));
}

// The SIMD rows (16 and 8 pixels a step, scalar tails) give the formula's bytes at every
// width, every pixel value pattern, and stop at the row's end.
TEST(VideoConvert, EveryWidthMatchesThePixelFormula) {
    uint32_t seed = 7;
    // Enough for two rows at the largest width. At smaller widths the source rows follow each
    // other directly, so row 1 begins at src[width].
    std::vector<uint32_t> src(1931 * 2);
    for (uint32_t& p : src) {
        seed = seed * 1664525u + 1013904223u;
        p = seed;
    }
    for (int32_t bits : {16, 24, 32}) {
        const int32_t bytes = bits / 8;
        // The widths lie on and beside the step sizes, so whole steps, tails and both together are
        // run. 1931 is 120 steps of 16, one of 8 and a scalar tail of 3.
        for (int32_t width : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 40, 1931}) {
            const int32_t pitch = width * bytes + 5;  // rows do not adjoin: the tail byte must stay
            std::vector<uint8_t> dest(static_cast<size_t>(pitch) * 2, 0xCD);
            ConvertFrame(src.data(), width, 2, dest.data(), pitch, bits);
            int wrong = 0;
            for (int32_t y = 0; y < 2; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t p = src[static_cast<size_t>(y * width + x)];
                    const uint8_t* d = &dest[static_cast<size_t>(y * pitch + x * bytes)];
                    uint32_t got = 0, want = 0;
                    if (bits == 16) {
                        got = d[0] | (d[1] << 8);
                        want = ((p >> 16 & 0xF8u) << 8) | ((p >> 8 & 0xFCu) << 3) | ((p & 0xFFu) >> 3);
                    } else if (bits == 24) {
                        got = d[0] | (d[1] << 8) | (d[2] << 16);
                        want = p & 0xFFFFFFu;
                    } else {
                        // Copied instead of read through a pointer: the pitch ends in 5 odd bytes,
                        // so the second row is not aligned for a 32-bit read.
                        std::memcpy(&got, d, 4);
                        want = p;
                    }
                    // All mismatches are counted, but the || of work stops at three messages for
                    // each width, as 1931 wrong pixels would bury the log.
                    if (got != want && wrong++ < 3)
                        ADD_FAILURE() << bits << " bits, width " << width << ", pixel (" << x << ", " << y
                                      << "): expected 0x" << std::hex << want << ", got 0x" << got;
                }
                for (int32_t i = width * bytes; i < pitch; ++i)
                    ASSERT_EQ(dest[static_cast<size_t>(y * pitch + i)], 0xCD)
                        << bits << " bits, width " << width << ": wrote past the row";
            }
        }
    }
}

// The drawing entries as a call log.
std::vector<std::string> draw_calls;
// Formats one call and appends it to draw_calls. Arguments become text with fixed decimals, so the
// tests compare strings and need no tolerance for floats; text beyond 255 characters is cut.
void Rec(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    draw_calls.emplace_back(text);
}
void RecFill(int32_t x, int32_t y, int32_t w, int32_t h) { Rec("FillRect %d %d %d %d", x, y, w, h); }
void RecColor(float r, float g, float b) { Rec("SetColor %.2f %.2f %.2f", r, g, b); }
void RecAlpha(float a) { Rec("SetAlpha %.2f", a); }
uint8_t RecBlend(int32_t a, int32_t b) {
    Rec("SetBlendMode %d %d", a, b);
    return 1;
}
void RecLayout(int32_t f, int32_t w) { Rec("SetTextLayout %d %d", f, w); }
// Logs the text after formatting and returns its width as if each character were 7 pixels wide.
// The cursor and box positions expected in the tests rest on this number.
int32_t RecText(Font*, int32_t x, int32_t y, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Rec("DrawText %d %d %s", x, y, text);
    return 7 * static_cast<int32_t>(std::strlen(text));
}
// Gives the same width as RecText but logs nothing, so measuring a text does not disturb the
// expected list of calls.
int32_t RecMeasure(Font*, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return 7 * static_cast<int32_t>(std::strlen(text));
}

// SetUp prepares a 640 x 480 windowed state without starting video, which is enough for the time
// and console tests. Those that present a frame start the double themselves, and those that check
// drawing call Record first.
class VideoPresentTest : public ::testing::Test {
protected:
    void SetUp() override {
        videotest::ResetAll(640, 480, true);
        draw_calls.clear();
    }
    void TearDown() override {
        ShutdownVideo();
        SysSetDisplay(nullptr);
    }
    // Puts the recorders in place of the drawing entries of core_interface. Frames run before this
    // call leave nothing in draw_calls, so a test can warm up first and record only the frame it
    // checks.
    void Record() {
        CoreInterface& t = core_interface;
        t.FillRect = RecFill;
        t.SetColor = RecColor;
        t.SetAlpha = RecAlpha;
        t.SetBlendMode = RecBlend;
        t.SetTextLayout = RecLayout;
        t.DrawText = RecText;
        t.MeasureText = RecMeasure;
    }
    // Returns the calls that begin with prefix, in the order they were made; rfind with position 0
    // tests the start of the string only.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : draw_calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    // Repeats the reset because the size differs from the one in SetUp. The only listed mode has
    // exactly this size at 32 bits, so a full-screen start finds it without degrading.
    void StartOnDouble(int32_t w, int32_t h, bool windowed) {
        videotest::ResetAll(w, h, windowed);
        device.modes = {{w, h, 32, 60}};
        SysSetDisplay(&device);
        ASSERT_TRUE(StartVideo());
    }
    DisplayDouble device;
};

TEST_F(VideoPresentTest, StallIsRunAsATenthOfASecond) {
    // A step of 1000 ms is the longest that is passed on as it is, giving 1.0. From 1001 ms, and
    // for negative values, the module is told 0.1 s.
    RunFrame(5000);
    RunFrame(1000);
    RunFrame(1001);
    RunFrame(-5);  // only a clock difference past 2^31 ms reads negative: a stall too
    ASSERT_EQ(videotest::module.frames.size(), 4u);
    EXPECT_FLOAT_EQ(videotest::module.frames[0], 0.1f);
    EXPECT_FLOAT_EQ(videotest::module.frames[1], 1.0f);
    EXPECT_FLOAT_EQ(videotest::module.frames[2], 0.1f);
    EXPECT_FLOAT_EQ(videotest::module.frames[3], 0.1f);
}

TEST_F(VideoPresentTest, FrameRateIsUpdatedOnThe63rdFrameOf16Ms) {
    // 62 frames of 16 ms make 992 ms, just short of a second, so the rate is still 0. The 63rd
    // brings 1008 ms, and 63 / 1.008 is 62.50.
    for (int i = 0; i < 62; ++i) RunFrame(16);
    EXPECT_EQ(GetFps(), 0.0f);
    RunFrame(16);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(GetFps()));
    EXPECT_STREQ(text, "62.50");
    RunFrame(16);
    EXPECT_STREQ(text, "62.50");  // kept between updates
    Record();
    console.show_frame_rate = 1;
    RunFrame(16);
    // The box is as wide as its text: "62.50" has 5 characters of 7 pixels, 35 in all.
    EXPECT_EQ(Starting("FillRect"), (std::vector<std::string>{"FillRect 0 0 35 0"}));
    EXPECT_EQ(Starting("DrawText"), (std::vector<std::string>{"DrawText 0 0 62.50"}));
}

TEST_F(VideoPresentTest, ConsoleGeometryAt480LinesOf16) {
    cache_area.fonts[0].line_spacing = 16;
    cache_area.fonts[0].height = 12;
    Record();
    console.console_visible = 1;
    std::snprintf(console.console_input, sizeof console.console_input, "%s", "abc");
    // More lines than fit, so the walk back through the history ends at the top of the panel and
    // not at the oldest line logged.
    for (int i = 0; i < 30; ++i) Log("line %d\n", i);
    DrawConsole();
    const std::vector<std::string> fills = Starting("FillRect");
    ASSERT_EQ(fills.size(), 6u);
    EXPECT_EQ(fills[0], "FillRect 0 0 640 344");   // panel rows 0..343
    EXPECT_EQ(fills[1], "FillRect 0 344 640 1");   // edge
    EXPECT_EQ(fills[2], "FillRect 0 345 640 13");  // input background, twice
    EXPECT_EQ(fills[3], fills[2]);
    EXPECT_EQ(fills[4], "FillRect 0 358 640 2");   // the white rule under the input line
    EXPECT_EQ(fills[5], "FillRect 43 346 1 12");   // cursor after "> abc" (5 x 7 + 8)
    const std::vector<std::string> texts = Starting("DrawText");
    // The newest line stands at 324 and each older one 16 rows higher: 324 - 20 x 16 = 4 is the
    // last that fits, which makes 21 lines, from 29 down to 9.
    ASSERT_EQ(texts.size(), 22u);  // the input line and 21 history lines
    EXPECT_EQ(texts[0], "DrawText 8 346 > abc");
    EXPECT_EQ(texts[1], "DrawText 8 324 line 29");
    EXPECT_EQ(texts[21], "DrawText 8 4 line 9");
    // The history is drawn last, after the panel, the input line and the cursor.
    EXPECT_EQ(draw_calls.back(), "DrawText 8 4 line 9");
    // The state left behind: blend [2][4], alpha 1.
    EXPECT_EQ(Starting("SetAlpha").back(), "SetAlpha 1.00");
    EXPECT_EQ(Starting("SetBlendMode").back(), "SetBlendMode 2 4");
}

TEST_F(VideoPresentTest, ConsoleScrollIsClampedAndWrapsAroundTheRing) {
    cache_area.fonts[0].line_spacing = 16;
    cache_area.fonts[0].height = 12;
    Record();
    Log("newest\n");  // line 0; console_line is 1
    console.console_scroll = -3;
    DrawConsole();
    std::vector<std::string> texts = Starting("DrawText");
    // Three lines before the newest one is line 509 of the ring (empty here), then older.
    EXPECT_EQ(texts[1], "DrawText 8 324 ");
    // There is nothing newer than the newest line, so a positive scroll is set back to 0 in the
    // console state itself and not only for this drawing.
    console.console_scroll = 5;
    draw_calls.clear();
    DrawConsole();
    EXPECT_EQ(console.console_scroll, 0);
    // Entry 0 is the input line; entry 1 is the lowest line of the history.
    EXPECT_EQ(Starting("DrawText")[1], "DrawText 8 324 newest");
    // The ring holds 512 lines, so 511 back is as far as the scroll may go; one more would come
    // round to the newest line again.
    console.console_scroll = -600;
    DrawConsole();
    EXPECT_EQ(console.console_scroll, -511);
    cache_area.fonts[0].line_spacing = 0;  // no font: nothing drawn
    draw_calls.clear();
    DrawConsole();
    EXPECT_TRUE(draw_calls.empty());
}

TEST_F(VideoPresentTest, WindowedFrameIsConvertedAndBlittedIntoTheClientRect) {
    StartOnDouble(4, 2, true);
    // A client area of 4 x 2, the size of the frame, but away from the origin, so a copy to 0, 0
    // would be noticed. UpdateClientRect has to run before the frame for the new place to be used.
    device.client = DisplayRect{10, 20, 14, 22};
    UpdateClientRect();
    std::fill(gfx.frame_buffer->pixels, gfx.frame_buffer->pixels + 8, 0xFF00FF00u);
    // Its alpha is 0 while the others have FF. Presentation does not blend, so the colour must
    // arrive unchanged either way.
    gfx.frame_buffer->pixels[1] = 0x00ABCDEFu;
    device.calls.clear();
    RunFrame(16);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"Lock", "Unlock", "Blt"}));
    EXPECT_EQ(device.last_blt_rect.left, 10);
    EXPECT_EQ(device.last_blt_rect.bottom, 22);
    ASSERT_EQ(device.presented.size(), 8u);
    EXPECT_EQ(device.presented[0], 0x0000FF00u);
    EXPECT_EQ(device.presented[1], 0x00ABCDEFu);
}

TEST_F(VideoPresentTest, SixteenBitDisplayReceivesRedAs565) {
    videotest::ResetAll(2, 1, true);
    // A windowed start takes the desktop's depth, so this alone sends the frame through the 16-bit
    // conversion.
    device.desktop_depth = 16;
    SysSetDisplay(&device);
    ASSERT_TRUE(StartVideo());
    gfx.frame_buffer->pixels[0] = 0xFFFF0000u;
    gfx.frame_buffer->pixels[1] = 0xFF0000FFu;
    RunFrame(16);
    ASSERT_EQ(device.presented.size(), 2u);
    EXPECT_EQ(device.presented[0], 0x00FF0000u);  // 0xF800 read back
    // Blue FF is stored as 5 bits, 1F, and widened back to FF. Full and empty channels survive the
    // way through 5-6-5 exactly, so no tolerance is needed.
    EXPECT_EQ(device.presented[1], 0x000000FFu);
}

TEST_F(VideoPresentTest, LockFailureRestoresAndRetries) {
    StartOnDouble(4, 2, true);
    device.fail.lock = kDisplayErrSurfaceLost;
    // The first Lock fails and the one after Restore succeeds, so the frame still reaches the
    // display.
    device.fail.lock_failures = 1;
    device.calls.clear();
    RunFrame(16);
    EXPECT_TRUE(videotest::Logged("Lock Failed, restoring surface.."));
    EXPECT_TRUE(videotest::Logged("Restore & Lock ok."));
    EXPECT_EQ(device.calls, (std::vector<std::string>{"Lock", "Restore", "Lock", "Unlock", "Blt"}));
    // Two failures: the frame is dropped.
    device.fail.lock_failures = 2;
    device.calls.clear();
    RunFrame(16);
    // The retry fails too and there is no third attempt: neither Unlock nor a copy follows,
    // because no surface was locked.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"Lock", "Restore", "Lock"}));
}

TEST_F(VideoPresentTest, LostFrontSurfaceInFullScreenIsRestoredAndCopiedAgain) {
    StartOnDouble(4, 2, false);
    ASSERT_NE(device.last_primary, nullptr);
    // Only the front surface is lost. The back surface can still be locked and filled, so the
    // failure appears first at the copy.
    device.last_primary->lost = true;
    // The last pixel of the 4 x 2 frame: it arrives only if the second copy takes the surface to
    // its end.
    gfx.frame_buffer->pixels[7] = 0xFF112233u;
    device.calls.clear();
    RunFrame(16);
    EXPECT_TRUE(videotest::Logged("Blit failed: 0x887601c2"));
    EXPECT_TRUE(videotest::Logged("bb -> fb blit: 0x887601c2"));
    // The frame is converted once, with a single Lock; after RestorePrimary only the copy is
    // repeated. Full screen copies with BltFast where a window uses Blt.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"Lock", "Unlock", "BltFast", "RestorePrimary", "BltFast"}));
    ASSERT_EQ(device.presented.size(), 8u);  // the whole back surface, not an offset window of it
    EXPECT_EQ(device.presented[7], 0x00112233u);
}

TEST_F(VideoPresentTest, OtherCopyFailureLosesTheFrame) {
    StartOnDouble(4, 2, true);
    // An error other than a lost surface, so restoring would not help: it is logged, and the
    // failed Blt stays the last call, with no restore and no second copy after it.
    device.fail.blt = 0x80004005;
    device.calls.clear();
    RunFrame(16);
    EXPECT_TRUE(videotest::Logged("Blit failed: 0x80004005"));
    EXPECT_FALSE(videotest::Logged("bb -> fb blit: 0x80004005"));
    EXPECT_EQ(device.calls.back(), "Blt");
}

}  // namespace
