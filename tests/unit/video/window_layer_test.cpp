// The window layer pieces the window procedure depends on, on the dummy driver: the
// size types of hiding and showing (and the shown flag they drive), and the icon.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/host.h"
#include "input/window_proc.h"
#include "sys/messages.h"
#include "sys/window.h"
#include "video_test_support.h"

namespace {

class VideoWindowLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        videotest::ResetAll(320, 200, true);
        MainWindowSettings settings;
        settings.title = "layer test";
        settings.width = 320;
        settings.height = 200;
        ASSERT_TRUE(SysCreateMainWindow(settings)) << SDL_GetError();
        SysPeekMessage();  // the creation's own events
        SysClearMessages();
    }
    void TearDown() override {
        SysDestroyMainWindow();
        SysClearMessages();
    }
};

TEST_F(VideoWindowLayerTest, HidingAndShowingGiveSizeTypesThatDriveTheShownFlag) {
    struct Case {
        Uint8 event;
        uintptr_t size_type;
        uint8_t shown;
    };
    const Case cases[] = {
        {SDL_WINDOWEVENT_HIDDEN, 4, 0},
        {SDL_WINDOWEVENT_SHOWN, 0, 1},
        {SDL_WINDOWEVENT_MINIMIZED, 1, 0},
        {SDL_WINDOWEVENT_RESTORED, 0, 1},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(SysMainWindow());
        e.window.event = c.event;
        SDL_PushEvent(&e);
        ASSERT_TRUE(SysPeekMessage());
        Message m;
        ASSERT_TRUE(SysGetMessage(m));
        EXPECT_EQ(m.id, static_cast<uint32_t>(kMsgSize)) << "event " << int{c.event};
        EXPECT_EQ(m.wparam, c.size_type) << "event " << int{c.event};
        EXPECT_FALSE(SysGetMessage(m)) << "one message per event";
        MainWindowProc(m.id, m.wparam, m.lparam);
        EXPECT_EQ(host.window_shown, c.shown) << "event " << int{c.event};
    }
}

TEST_F(VideoWindowLayerTest, ProgramIconIsARoundedTileWithItsMark) {
    std::vector<uint32_t> icon(kProgramIconSize * kProgramIconSize);
    SysProgramIcon(icon.data());
    const auto alpha = [&](int x, int y) { return icon[static_cast<size_t>(y * kProgramIconSize + x)] >> 24; };
    // Rounded corners are see-through, the tile's inside opaque.
    EXPECT_EQ(alpha(0, 0), 0u);
    EXPECT_EQ(alpha(kProgramIconSize - 1, kProgramIconSize - 1), 0u);
    EXPECT_EQ(alpha(kProgramIconSize / 2, 1), 255u);
    EXPECT_EQ(alpha(1, kProgramIconSize / 2), 255u);
    // The mark (amber: more red than blue) and the tile (more blue than red) both show.
    int mark = 0, tile = 0;
    for (uint32_t p : icon) {
        if ((p >> 24) != 255) continue;
        const uint32_t r = (p >> 16) & 0xFF, b = p & 0xFF;
        if (r > b + 100) ++mark;
        if (b > r + 60) ++tile;
    }
    EXPECT_GT(mark, 100);
    EXPECT_GT(tile, 300);
    EXPECT_TRUE(SysSetMainWindowIcon(icon.data(), kProgramIconSize, kProgramIconSize));
    EXPECT_FALSE(SysSetMainWindowIcon(icon.data(), 0, kProgramIconSize));
    EXPECT_FALSE(SysSetMainWindowIcon(nullptr, kProgramIconSize, kProgramIconSize));
    SysDestroyMainWindow();
    EXPECT_FALSE(SysSetMainWindowIcon(icon.data(), kProgramIconSize, kProgramIconSize)) << "no window";
}

}  // namespace
