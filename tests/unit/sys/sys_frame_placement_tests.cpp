// The frame's place in an area for both scale modes, the window's first size and the
// pointer mapping both ways: tables of cases.
#include <gtest/gtest.h>

#include <cmath>

#include "sys/frame_placement.h"

namespace {

struct PlaceCase {
    ScaleMode mode;
    int32_t fw, fh, aw, ah;
    FramePlace want;
};

TEST(FramePlacement, PlacesTheFrameAsEachModeSays) {
    const PlaceCase cases[] = {
        // Integer: the largest whole multiple, centred, bars.
        {ScaleMode::kInteger, 640, 480, 640, 480, {0, 0, 640, 480, 1}},
        {ScaleMode::kInteger, 640, 480, 1920, 1080, {320, 60, 1280, 960, 2}},
        {ScaleMode::kInteger, 320, 240, 1000, 1000, {20, 140, 960, 720, 3}},
        {ScaleMode::kInteger, 640, 480, 1279, 959, {319, 239, 640, 480, 1}},
        // Smaller than the game: still 1x, its middle shown, the odd pixel cut at the right.
        {ScaleMode::kInteger, 640, 480, 600, 479, {-20, -1, 640, 480, 1}},
        // Fit: the largest aspect-keeping size.
        {ScaleMode::kFit, 640, 480, 1920, 1080, {240, 0, 1440, 1080, 0}},
        {ScaleMode::kFit, 640, 480, 800, 1000, {0, 200, 800, 600, 0}},
        {ScaleMode::kFit, 640, 480, 320, 240, {0, 0, 320, 240, 0}},
        {ScaleMode::kFit, 320, 200, 1001, 700, {0, 37, 1001, 625, 0}},
        // Degenerate: the frame at 1x at the origin.
        {ScaleMode::kFit, 640, 480, 0, 0, {0, 0, 640, 480, 1}},
        {ScaleMode::kInteger, 0, 480, 800, 600, {0, 0, 0, 480, 1}},
    };
    for (const PlaceCase& c : cases) {
        const FramePlace p = PlaceFrame(c.mode, c.fw, c.fh, c.aw, c.ah);
        SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh << " in " << c.aw << "x" << c.ah);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        EXPECT_EQ(p.width, c.want.width);
        EXPECT_EQ(p.height, c.want.height);
        EXPECT_EQ(p.multiple, c.want.multiple);
    }
}

struct ScaleCase {
    WindowScaleRequest request;
    int32_t multiple;
    bool refused;
};

TEST(FramePlacement, ChoosesTheFirstWindowSize) {
    const ScaleCase cases[] = {
        // Automatic on a 1080p desktop with a panel: 2x would pass 85 % of the height.
        {{0, 640, 480, 1920, 1050, 2, 30}, 1, false},
        // Automatic on 4K: 3x (1920x1440 fits 3264x1836; 4x would not).
        {{0, 640, 480, 3840, 2160, 0, 0}, 3, false},
        {{0, 320, 240, 3840, 2160, 0, 0}, 7, false},
        // The border counts: 320x240 at 7x plus a 160-pixel frame passes 1836.
        {{0, 320, 240, 3840, 2160, 4, 160}, 6, false},
        // The game's own size.
        {{1, 640, 480, 3840, 2160, 0, 0}, 1, false},
        // N when it fits the usable area, else the automatic choice.
        {{3, 640, 480, 3840, 2160, 0, 0}, 3, false},
        {{4, 640, 480, 3840, 2160, 0, 0}, 4, false},
        {{5, 640, 480, 3840, 2160, 0, 0}, 3, true},
        {{5, 640, 480, 1920, 1080, 0, 0}, 1, true},
        // A game larger than the desktop stays 1x.
        {{0, 2560, 1600, 1920, 1080, 0, 0}, 1, false},
        // An unknown desktop: automatic is 1x, a request is taken.
        {{0, 640, 480, 0, 0, 0, 0}, 1, false},
        {{2, 640, 480, 0, 0, 0, 0}, 2, false},
    };
    for (const ScaleCase& c : cases) {
        const WindowScaleChoice choice = ChooseWindowScale(c.request);
        SCOPED_TRACE(testing::Message() << "window_scale " << c.request.window_scale << " " << c.request.frame_w << "x"
                                        << c.request.frame_h << " on " << c.request.usable_w << "x"
                                        << c.request.usable_h);
        EXPECT_EQ(choice.multiple, c.multiple);
        EXPECT_EQ(choice.request_refused, c.refused);
    }
}

TEST(FramePlacement, PointerPositionsMapToGamePixelsAndBack) {
    const FramePlace integer = PlaceFrame(ScaleMode::kInteger, 320, 240, 1000, 1000);  // 3x at (20, 140)
    struct MapCase {
        double ax, ay;
        int32_t gx, gy;
    };
    const MapCase cases[] = {
        {20, 140, 0, 0}, {22.9, 142.9, 0, 0}, {23, 143, 1, 1}, {979, 859, 319, 239},
        // The bars: outside the game area, negative on the left and above.
        {19, 139, -1, -1}, {0, 0, -7, -47}, {980, 860, 320, 240}, {999, 999, 326, 286},
    };
    for (const MapCase& c : cases) {
        double gx = 0, gy = 0;
        AreaToGame(integer, 320, 240, c.ax, c.ay, gx, gy);
        EXPECT_EQ(GamePixel(gx), c.gx) << c.ax;
        EXPECT_EQ(GamePixel(gy), c.gy) << c.ay;
    }
    // Every game pixel placed and read back is itself, in both modes.
    const FramePlace fit = PlaceFrame(ScaleMode::kFit, 320, 200, 1001, 700);
    for (const FramePlace* place : {&integer, &fit})
        for (int32_t g : {0, 1, 7, 199}) {
            double ax = 0, ay = 0, gx = 0, gy = 0;
            GameToArea(*place, 320, place == &integer ? 240 : 200, g, g, ax, ay);
            AreaToGame(*place, 320, place == &integer ? 240 : 200, std::floor(ax), std::floor(ay), gx, gy);
            EXPECT_EQ(GamePixel(gx), g);
            EXPECT_EQ(GamePixel(gy), g);
        }
    EXPECT_EQ(GamePixel(-0.25), -1);
    EXPECT_EQ(GamePixel(1e12), INT32_MAX);
}

}  // namespace
