// Cursors by name and pointer placement through the cursor layer's test double, and
// the finger cursor's image on a real SDL cursor.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "input_test_support.h"
#include "sys/cursor.h"

namespace {

class InputCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        inputtest::ResetAll(640, 480);
        SysUseCursorDouble(&cursor);
    }
    void TearDown() override { SysUseCursorDouble(nullptr); }
    CursorDouble cursor;
};

TEST_F(InputCursorTest, NamesAreComparedExactlyAndUnknownOnesGiveTheArrow) {
    // The rows from 'arrow' on are not known names. 'wait' is the telling one for upper and lower
    // case, since 'arrow' would end at the arrow either way.
    const struct {
        const char* name;
        SysCursor expected;
    } cases[] = {
        {"ARROW", SysCursor::kArrow},     {"IBEAM", SysCursor::kIBeam},         {"WAIT", SysCursor::kWait},
        {"CROSS", SysCursor::kCross},     {"UPARROW", SysCursor::kUpArrow},     {"SIZENWSE", SysCursor::kSizeNwse},
        {"SIZENESW", SysCursor::kSizeNesw}, {"SIZEWE", SysCursor::kSizeWe},     {"SIZENS", SysCursor::kSizeNs},
        {"SIZEALL", SysCursor::kSizeAll}, {"NO", SysCursor::kNo},               {"HELP", SysCursor::kHelp},
        {"FINGER_POINT", SysCursor::kFingerPoint},
        {"arrow", SysCursor::kArrow},     {"wait", SysCursor::kArrow},          {"IBEAM ", SysCursor::kArrow},
        {"", SysCursor::kArrow},          {"FINGER", SysCursor::kArrow},
    };
    for (const auto& c : cases) {
        // Started on another cursor and hidden, so the result is the work of SelectCursor. In the
        // NO row, where the start cursor is also the expected one, the hidden flag alone shows
        // that.
        cursor.current = SysCursor::kNo;
        cursor.hidden = true;
        SelectCursor(c.name);
        EXPECT_EQ(cursor.current, c.expected) << "'" << c.name << "'";
        EXPECT_FALSE(cursor.hidden) << c.name;
    }
}

TEST_F(InputCursorTest, NullHidesThePointerUntilTheNextChoice) {
    SelectCursor(nullptr);
    EXPECT_TRUE(cursor.hidden);
    SelectCursor("CROSS");
    EXPECT_FALSE(cursor.hidden);
    EXPECT_EQ(cursor.current, SysCursor::kCross);
}

TEST_F(InputCursorTest, PointerCodesPlaceThePointerRelativeToTheClientArea) {
    // The client area begins at (50, 30). Code 0x1F8 sets x and 0x1F9 sets y; a change of one
    // warps the pointer with the stored value of the other, so 100 gives (50 + 100, 30 + 0).
    main_window.client_rect = ClientRect{50, 30, 690, 510};
    SetInputState(0x1F8, 100);
    EXPECT_EQ(cursor.warps, 1);
    EXPECT_EQ(cursor.warp_x, 150);
    EXPECT_EQ(cursor.warp_y, 30);
    SetInputState(0x1F9, 40);
    EXPECT_EQ(cursor.warp_x, 150);
    EXPECT_EQ(cursor.warp_y, 70);
    EXPECT_EQ(input_state[0x1F9], 40);
    // The float codes: each sum truncated toward zero.
    SetInputValue(0x1F8, 10.9f);
    // 50 + 10.9 = 60.9 becomes 60.
    EXPECT_EQ(cursor.warp_x, 60);
    // The float codes keep their own store: y is 30 + 0, not 70 as the 40 in input_state would
    // give.
    EXPECT_EQ(cursor.warp_y, 30);  // input_value[0x1F9] is still 0
    // With the left edge at 0 the sum for x can go below zero: -2.5 becomes -2, where rounding
    // down would give -3.
    main_window.client_rect = ClientRect{0, 30, 640, 510};
    SetInputValue(0x1F9, -0.5f);  // the sum 29.5 is truncated, not the value
    EXPECT_EQ(cursor.warp_y, 29);
    SetInputValue(0x1F8, -2.5f);
    EXPECT_EQ(cursor.warp_x, -2);
    // Other codes only store; codes out of range do nothing.
    const int warps = cursor.warps;
    SetInputState(0x1FA, 5);
    SetInputValue(0x41, 1.0f);
    SetInputState(-1, 5);
    SetInputState(kInputCodes, 5);
    EXPECT_EQ(cursor.warps, warps);
    EXPECT_EQ(input_state[0x1FA], 5);
    SetInputValue(-1, 2.0f);
    SetInputValue(kInputCodes, 2.0f);
    // Reads out of range give 0 and change nothing.
    for (int32_t code : {-1, kInputCodes, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(ReadKey(code), 0) << code;
        EXPECT_EQ(GetInputValue(code), 0.0f) << code;
    }
}

TEST_F(InputCursorTest, FingerImageHasItsHotSpotOnTheFingertip) {
    const char* const* rows = SysFingerCursorRows();
    // Lengths come first, because the checks below index into the rows; the assertion ends the
    // test before a short row could be read past its end.
    for (int y = 0; y < kFingerCursorSize; ++y) ASSERT_EQ(std::strlen(rows[y]), static_cast<size_t>(kFingerCursorSize)) << y;
    EXPECT_EQ(rows[kFingerHotY][kFingerHotX], 'X');  // the outline's top
    // With these rows blank and the hot spot drawn, no part of the finger lies above the point
    // that clicks.
    for (int y = 0; y < kFingerHotY; ++y)
        for (int x = 0; x < kFingerCursorSize; ++x) EXPECT_EQ(rows[y][x], ' ') << x << "," << y;
}

// Needs a driver with cursors (the X server run of this test; the dummy driver has none).
TEST_F(InputCursorTest, SdlCursorsAreMadeShownAndHidden) {
    // The fixture installed the double; it is taken out so that SelectCursor reaches SDL.
    SysUseCursorDouble(nullptr);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    if (!SDL_GetDefaultCursor()) {
        // GTEST_SKIP returns from the test, so the subsystem started above has to be closed first.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "the video driver '" << SDL_GetCurrentVideoDriver() << "' has no cursors";
    }
    SDL_Window* window = SDL_CreateWindow("cursor", 0, 0, 64, 64, 0);
    ASSERT_NE(window, nullptr);
    SelectCursor("FINGER_POINT");
    SDL_Cursor* finger = SDL_GetCursor();
    EXPECT_NE(finger, nullptr);
    SelectCursor(nullptr);
    // SDL_QUERY reads the state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SelectCursor("HELP");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_NE(SDL_GetCursor(), finger);
    EXPECT_NE(SDL_GetCursor(), nullptr);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
