// The main window on the dummy video driver: creation with the module's name as title,
// and destruction that tells the window procedure at once.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/test_env.h"
#include "sys/messages.h"
#include "sys/window.h"

namespace {

// Ids in the order Proc received them. They are kept in a global because the procedure is a plain
// function and cannot carry a fixture pointer; SetUp empties the list, which outlives each test.
std::vector<uint32_t> seen;
intptr_t Proc(uint32_t id, uintptr_t, intptr_t) {
    seen.push_back(id);
    return 0;
}

class SysWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // With false a driver already named in the environment is kept, so a run can choose
        // another one.
        TestSetEnv("SDL_VIDEODRIVER", "dummy", false);
        seen.clear();
        SysSetWindowProc(Proc);
    }
    void TearDown() override {
        // The window goes while Proc is still installed, so its destroy message has a receiver;
        // only then is the procedure removed.
        SysDestroyMainWindow();
        SysSetWindowProc(nullptr);
    }
};

TEST_F(SysWindow, CreateAndDestroyDispatchesDestroyOnce) {
    MainWindowSettings settings;
    settings.title = "Demo Game";
    settings.width = 320;
    settings.height = 200;
    ASSERT_TRUE(SysCreateMainWindow(settings)) << SDL_GetError();
    ASSERT_TRUE(SysHasMainWindow());
    EXPECT_STREQ(SDL_GetWindowTitle(SysMainWindow()), "Demo Game");
    int w = 0, h = 0;
    SDL_GetWindowSize(SysMainWindow(), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_TRUE(SysMainWindowActive());
    EXPECT_TRUE(SDL_IsTextInputActive());

    SysDestroyMainWindow();
    EXPECT_FALSE(SysHasMainWindow());
    EXPECT_EQ(SysMainWindow(), nullptr);
    // This must stop the test when it fails, because seen[0] is read next.
    ASSERT_EQ(seen.size(), 1u) << "dispatched during the call, not queued";
    EXPECT_EQ(seen[0], static_cast<uint32_t>(kMsgDestroy));
    EXPECT_FALSE(SysMainWindowActive());

    SysDestroyMainWindow();  // no window: nothing to tell
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(SysWindow, Latin1TitleIsShownAsUtf8) {
    MainWindowSettings settings;
    // In Latin-1 the byte E9 is one character, U+00E9; UTF-8 needs the two bytes C3 A9 for it.
    settings.title = "Caf\xE9";
    ASSERT_TRUE(SysCreateMainWindow(settings));
    EXPECT_STREQ(SDL_GetWindowTitle(SysMainWindow()), "Caf\xC3\xA9");
}

TEST_F(SysWindow, RecreatingReplacesTheWindowWithoutADestroyMessage) {
    MainWindowSettings settings;
    ASSERT_TRUE(SysCreateMainWindow(settings));
    // The id is kept, not the pointer: a new window could be given the freed address, while a
    // lookup by id gives null once the window is gone.
    const Uint32 first = SDL_GetWindowID(SysMainWindow());
    ASSERT_TRUE(SysCreateMainWindow(settings));
    EXPECT_NE(SDL_GetWindowID(SysMainWindow()), first);
    EXPECT_EQ(SDL_GetWindowFromID(first), nullptr) << "the old window was destroyed, not leaked";
    EXPECT_TRUE(seen.empty());
}

}  // namespace
