// Gamepads with SDL's virtual joysticks (no hardware): a pad plugged in while the game
// runs takes a slot and sends a connect event, its buttons send events and read as
// held, its sticks pass the radial dead zone, rumble reaches the device, and unplugging
// releases held buttons before the disconnect, and a module that takes over is told of
// the pads connected.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cmath>

#include "input_test_support.h"
#include "input/gamepad.h"
#include "sys/gamepad.h"

namespace {

using inputtest::module;

struct RumbleSeen {
    int calls = 0;
    Uint16 low = 0, high = 0;
};
RumbleSeen rumble_seen;

int VirtualRumble(void*, Uint16 low, Uint16 high) {
    ++rumble_seen.calls;
    rumble_seen.low = low;
    rumble_seen.high = high;
    return 0;
}

// A virtual pad with every game-controller button and axis, so SDL maps it as one.
int AttachPad(const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    desc.Rumble = VirtualRumble;
    return SDL_JoystickAttachVirtualEx(&desc);
}

SDL_Joystick* OpenedJoystick(int device_index) { return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device_index)); }

void PumpEvents() {
    SDL_JoystickUpdate();
    SysPeekMessage();
    inputtest::Pump();
}

std::vector<ProgEvent> PadEvents() {
    std::vector<ProgEvent> out;
    for (const ProgEvent& e : module.events)
        if (e.type >= QUO_EV_GAMEPAD_CONNECTED && e.type <= QUO_EV_GAMEPAD_BUTTON_UP) out.push_back(e);
    module.events.clear();
    return out;
}

class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        inputtest::ResetAll();
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        pads_ = GetGamepadInterface();
        ASSERT_TRUE(SysGamepadStarted()) << SysGamepadError();
        PumpEvents();
        PadEvents();
    }
    void TearDown() override {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        PumpEvents();
    }
    GamepadInterface* pads_ = nullptr;
};

TEST_F(GamepadTest, APadPluggedInDuringTheGameIsUsableAndItsButtonsSendEvents) {
    ASSERT_EQ(pads_->version, QUOLA_GAMEPAD_VERSION);
    EXPECT_EQ(pads_->GetGamepadCount(), 0);
    const int device = AttachPad("Test Pad");
    ASSERT_GE(device, 0) << SDL_GetError();
    PumpEvents();
    std::vector<ProgEvent> events = PadEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, QUO_EV_GAMEPAD_CONNECTED);
    EXPECT_EQ(events[0].param, 0);
    EXPECT_EQ(pads_->GetGamepadCount(), 1);
    EXPECT_TRUE(pads_->IsGamepadConnected(0));
    EXPECT_FALSE(pads_->IsGamepadConnected(1));
    EXPECT_STREQ(pads_->GetGamepadName(0), "Test Pad");
    EXPECT_STREQ(pads_->GetGamepadName(1), "");

    SDL_Joystick* joystick = OpenedJoystick(device);
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    PumpEvents();
    events = PadEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, QUO_EV_GAMEPAD_BUTTON_DOWN);
    EXPECT_EQ(events[0].code, QUO_PAD_A);
    EXPECT_EQ(events[1].code, QUO_PAD_DPAD_LEFT);
    EXPECT_TRUE(pads_->GetGamepadButton(0, QUO_PAD_A));
    EXPECT_TRUE(pads_->GetGamepadButton(0, QUO_PAD_DPAD_LEFT));
    EXPECT_FALSE(pads_->GetGamepadButton(0, QUO_PAD_B));
    EXPECT_FALSE(pads_->GetGamepadButton(0, 99));
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    PumpEvents();
    events = PadEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, QUO_EV_GAMEPAD_BUTTON_UP);
    EXPECT_EQ(events[0].code, QUO_PAD_A);
    EXPECT_FALSE(pads_->GetGamepadButton(0, QUO_PAD_A));

    // Rumble reaches the device, the motors scaled to 0 .. 65535.
    rumble_seen = RumbleSeen{};
    EXPECT_TRUE(pads_->RumbleGamepad(0, 1.0f, 0.5f, 100));
    EXPECT_EQ(rumble_seen.calls, 1);
    EXPECT_EQ(rumble_seen.low, 65535);
    EXPECT_EQ(rumble_seen.high, 32767);
    EXPECT_FALSE(pads_->RumbleGamepad(3, 1.0f, 1.0f, 100));

    // Unplugged with the d-pad held: the button comes up, then the pad goes.
    SDL_JoystickDetachVirtual(device);
    PumpEvents();
    events = PadEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, QUO_EV_GAMEPAD_BUTTON_UP);
    EXPECT_EQ(events[0].code, QUO_PAD_DPAD_LEFT);
    EXPECT_EQ(events[1].type, QUO_EV_GAMEPAD_DISCONNECTED);
    EXPECT_EQ(pads_->GetGamepadCount(), 0);
    EXPECT_FALSE(pads_->GetGamepadButton(0, QUO_PAD_DPAD_LEFT));
}

TEST_F(GamepadTest, EachPadKeepsItsSlotAndANewOneTakesTheLowestFree) {
    const int first = AttachPad("One");
    const int second = AttachPad("Two");
    ASSERT_GE(second, 0) << SDL_GetError();
    PumpEvents();
    EXPECT_EQ(PadEvents().size(), 2u);
    EXPECT_STREQ(pads_->GetGamepadName(0), "One");
    EXPECT_STREQ(pads_->GetGamepadName(1), "Two");
    SDL_JoystickDetachVirtual(first);
    PumpEvents();
    EXPECT_FALSE(pads_->IsGamepadConnected(0));
    EXPECT_STREQ(pads_->GetGamepadName(1), "Two");
    AttachPad("Three");
    PumpEvents();
    const std::vector<ProgEvent> events = PadEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().type, QUO_EV_GAMEPAD_CONNECTED);
    EXPECT_EQ(events.back().param, 0);
    EXPECT_STREQ(pads_->GetGamepadName(0), "Three");
}

// For a module that takes over (hot reload), the pads connected are announced again;
// one whose own connect is still queued gets one event, not two.
TEST_F(GamepadTest, ThePadsConnectedAreAnnouncedAgainOnceEach) {
    AttachPad("One");
    AttachPad("Two");
    PumpEvents();
    ASSERT_EQ(PadEvents().size(), 2u);
    AttachPad("Three");
    SDL_JoystickUpdate();
    SysPeekMessage();  // Three's connect is queued, not yet delivered
    EXPECT_EQ(AnnounceGamepadsAgain(), 3);
    inputtest::Pump();
    const std::vector<ProgEvent> events = PadEvents();
    std::vector<int32_t> slots;
    for (const ProgEvent& e : events) {
        EXPECT_EQ(e.type, QUO_EV_GAMEPAD_CONNECTED);
        EXPECT_EQ(e.code, 0);
        slots.push_back(e.param);
    }
    EXPECT_EQ(slots, (std::vector<int32_t>{2, 0, 1}));
}

TEST_F(GamepadTest, SticksPassTheDeadZoneAndTriggersReadZeroToOne) {
    const int device = AttachPad("Sticks");
    PumpEvents();
    SDL_Joystick* joystick = OpenedJoystick(device);
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside 0.15
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    PumpEvents();
    EXPECT_EQ(pads_->GetGamepadAxis(0, QUO_PAD_LEFT_X), 0.0f);
    EXPECT_NEAR(pads_->GetGamepadAxis(0, QUO_PAD_RIGHT_X), 1.0f, 1e-4);
    EXPECT_NEAR(pads_->GetGamepadAxis(0, QUO_PAD_TRIGGER_RIGHT), 1.0f, 1e-4);
    EXPECT_EQ(pads_->GetGamepadAxis(0, QUO_PAD_TRIGGER_LEFT), 0.0f);
    EXPECT_EQ(pads_->GetGamepadAxis(5, QUO_PAD_RIGHT_X), 0.0f);
    pads_->SetGamepadDeadZone(0.0f);
    EXPECT_NEAR(pads_->GetGamepadAxis(0, QUO_PAD_LEFT_X), 3000.0f / 32767.0f, 1e-4);
    pads_->SetGamepadDeadZone(0.15f);
}

TEST(GamepadDeadZone, RadialAndRescaledToTheUnitCircle) {
    struct Case {
        int16_t x, y;
        float dead_zone, want_x, want_y;
    };
    const Case cases[] = {
        {0, 0, 0.15f, 0.0f, 0.0f},
        {4000, 0, 0.15f, 0.0f, 0.0f},                 // 0.122: inside
        {-32768, 0, 0.15f, -1.0f, 0.0f},              // full tilt left
        {16384, 0, 0.0f, 0.5f, 0.0f},                 // no dead zone: as given
        {16384, 0, 0.2f, (0.5f - 0.2f) / 0.8f, 0.0f}, // rescaled past the zone
        {32767, 32767, 0.15f, 0.7071f, 0.7071f},      // a square corner clamps to the circle
        {3000, 3000, 0.15f, 0.0f, 0.0f},              // radial: 0.129 together
    };
    for (const Case& c : cases) {
        float x = 9, y = 9;
        ApplyStickDeadZone(c.x, c.y, c.dead_zone, x, y);
        EXPECT_NEAR(x, c.want_x, 1e-3) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.want_y, 1e-3) << c.x << "," << c.y;
    }
}

}  // namespace
