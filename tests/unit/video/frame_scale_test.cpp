// The one-pass scaled presentation against a per-pixel reference: integer places (cut
// off by a smaller target too) at 32, 24 and 16 bits, every pixel of a target compared;
// the fit filter's edges, bars and flat areas; the widening kernel against its scalar
// reference.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sys/display.h"
#include "sys/frame_placement.h"
#include "video/frame_scale.h"

namespace {

// Pixels from a linear congruential generator with a fixed seed, wrapping at 2^32, so each call
// with the same size gives the same frame and a failure can be repeated. The top byte varies as
// well, so alpha leaking into the colour would show.
std::vector<uint32_t> Frame(int32_t w, int32_t h) {
    std::vector<uint32_t> f(static_cast<size_t>(w) * static_cast<size_t>(h));
    uint32_t seed = 11;
    for (uint32_t& p : f) {
        seed = seed * 1664525u + 1013904223u;
        p = seed;
    }
    return f;
}

// The target pixel's 0x00RRGGBB as the depth stores it.
uint32_t Stored(uint32_t argb, int32_t bits) {
    // The kept bits stay in their 8-bit places instead of being packed to 16 bits: 0x123456
    // becomes 0x103450.
    if (bits == 16) return ((argb >> 16 & 0xF8u) << 16) | ((argb >> 8 & 0xFCu) << 8) | (argb & 0xF8u);
    return argb & 0xFFFFFFu;
}

// Gives a target pixel in the same form as Stored, so the two can be compared directly at each
// depth.
uint32_t Read(const std::vector<uint8_t>& target, int32_t pitch, int32_t x, int32_t y, int32_t bits) {
    const uint32_t p = DisplayReadPixel(target.data() + static_cast<ptrdiff_t>(y) * pitch, x, bits);
    if (bits != 16) return p & 0xFFFFFFu;
    // DisplayReadPixel widens 5-6-5 back; keep the bits the depth holds.
    return p & 0xF8FCF8u;
}

TEST(VideoFrameScale, IntegerPlacesRepeatEachPixelAndLeaveBlackBars) {
    struct Case {
        int32_t fw, fh, tw, th, bits;
    } cases[] = {
        {20, 10, 20, 10, 32},  {20, 10, 67, 45, 32}, {21, 9, 130, 50, 24},
        {20, 10, 110, 33, 16}, {20, 10, 13, 7, 32},  {17, 5, 100, 30, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh << " -> " << c.tw << "x" << c.th << "x" << c.bits);
        const std::vector<uint32_t> frame = Frame(c.fw, c.fh);
        const int32_t pitch = c.tw * (c.bits / 8) + 6;  // rows longer than the pixels
        // The filler is not black, so a bar that was never written fails the comparison with 0,
        // and the end of each row shows any write past its pixels.
        std::vector<uint8_t> target(static_cast<size_t>(pitch) * static_cast<size_t>(c.th), 0xAB);
        std::vector<uint32_t> scratch;
        const FramePlace place = PlaceFrame(ScaleMode::kInteger, c.fw, c.fh, c.tw, c.th);
        ScaleFrameInto(frame.data(), c.fw, c.fh, place, ScaleTarget{target.data(), pitch, c.tw, c.th, c.bits}, scratch);
        int wrong = 0;
        for (int32_t y = 0; y < c.th; ++y)
            for (int32_t x = 0; x < c.tw; ++x) {
                // Position inside the placed frame. When the place starts left of or above the
                // target, fx or fy is already positive at 0, so the reference also begins part way
                // into the frame.
                const int32_t fx = x - place.x, fy = y - place.y;
                const bool inside = fx >= 0 && fy >= 0 && fx < place.width && fy < place.height;
                // Whole-number division repeats each source pixel: with a multiple of 3, fx 6, 7
                // and 8 all read column 2. It is done only inside the place, which keeps the index
                // within the frame.
                const uint32_t want =
                    inside ? Stored(frame[static_cast<size_t>(fy / place.multiple * c.fw + fx / place.multiple)], c.bits) : 0;
                // Every mismatch is counted, but only the first three are reported in detail.
                if (Read(target, pitch, x, y, c.bits) != want && wrong++ < 3)
                    ADD_FAILURE() << "(" << x << ", " << y << ") inside " << inside;
            }
        EXPECT_EQ(wrong, 0);
        // Nothing written past the pixels of a row.
        for (int32_t y = 0; y < c.th; ++y)
            for (int32_t k = c.tw * (c.bits / 8); k < pitch; ++k)
                ASSERT_EQ(target[static_cast<size_t>(y * pitch + k)], 0xAB) << "row " << y;
    }
}

TEST(VideoFrameScale, FitFiltersInsideItsPlaceWithExactCornersAndFlatAreas) {
    const int32_t fw = 16, fh = 12, tw = 70, th = 40;
    std::vector<uint32_t> frame = Frame(fw, fh);
    for (int32_t y = 0; y < fh; ++y)
        for (int32_t x = 8; x < fw; ++x) frame[static_cast<size_t>(y * fw + x)] = 0xFF336699u;  // a flat right half
    const int32_t pitch = tw * 4;
    std::vector<uint8_t> target(static_cast<size_t>(pitch) * th, 0xAB);
    std::vector<uint32_t> scratch;
    // The height sets the scale: 40 / 12 is 3.33 while 70 / 16 is 4.38. The width is 16 x 40 / 12
    // = 53.3, cut to 53, and half of the 17 columns left gives 8.
    const FramePlace place = PlaceFrame(ScaleMode::kFit, fw, fh, tw, th);  // 53 x 40 at 8, 0
    ASSERT_EQ(place.width, 53);
    ScaleFrameInto(frame.data(), fw, fh, place, ScaleTarget{target.data(), pitch, tw, th, 32}, scratch);
    // At the corners the filter must give the source pixel itself, with nothing blended in from
    // beyond the frame.
    EXPECT_EQ(Read(target, pitch, place.x, 0, 32), frame[0] & 0xFFFFFFu);
    EXPECT_EQ(Read(target, pitch, place.x, th - 1, 32), frame[static_cast<size_t>((fh - 1) * fw)] & 0xFFFFFFu);
    for (int32_t y = 0; y < th; ++y) {
        EXPECT_EQ(Read(target, pitch, place.x - 1, y, 32), 0u);
        EXPECT_EQ(Read(target, pitch, place.x + place.width, y, 32), 0u);
        EXPECT_EQ(Read(target, pitch, place.x + place.width - 1, y, 32), 0x336699u);
        // 53 x 3 / 4 is 39, which lies near source column 11.8. That is well inside the flat half
        // from column 8 on, where blending equal colours must change nothing.
        EXPECT_EQ(Read(target, pitch, place.x + place.width * 3 / 4, y, 32), 0x336699u);
    }
}

TEST(VideoFrameScale, WideningMatchesTheScalarReference) {
    const std::vector<uint32_t> src = Frame(40, 1);
    for (int32_t n = 1; n <= 9; ++n)
        for (int32_t width : {0, 1, 3, 4, 5, 17, 40}) {
            // Both buffers start with the same filler and have 8 words to spare, so comparing them
            // whole also finds a kernel that writes past width x n. At width 0 the filler must
            // stay as it is.
            std::vector<uint32_t> fast(static_cast<size_t>(width * n) + 8, 0xDEADBEEFu), ref = fast;
            WidenRow(src.data(), fast.data(), width, n);
            WidenRowScalar(src.data(), ref.data(), width, n);
            EXPECT_EQ(fast, ref) << "n " << n << " width " << width;  // the words past the row included
        }
}

}  // namespace
