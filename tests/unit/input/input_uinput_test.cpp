// Two virtual mice made through /dev/uinput, read by the real raw mouse layer (libevdev)
// and the engine: each moves only its own codes. Skipped where /dev/uinput is not usable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "input_test_support.h"
#include "input/raw_mouse.h"
#include "sys/raw_mouse.h"
#include "sys/window.h"

using inputtest::module;

namespace {

// Runs the whole path from kernel input devices to module events. VirtualMouse describes a
// five-button mouse with libevdev and creates it through uinput; the test then starts raw input,
// finds its two mice by name and sends events through them. Each pass of the wait loop polls the
// devices for reports and pumps the messages into the window procedure. The raw layer must start
// after the device nodes exist, since mice are listed at start-up.
struct VirtualMouse {
    libevdev* dev = nullptr;
    libevdev_uinput* uinput = nullptr;
    ~VirtualMouse() {
        if (uinput) libevdev_uinput_destroy(uinput);
        if (dev) libevdev_free(dev);
    }
    bool Create(int fd, const char* name) {
        dev = libevdev_new();
        // IndexOf looks for this name, so it has to be unique among the machine's mice.
        libevdev_set_name(dev, name);
        libevdev_enable_event_type(dev, EV_REL);
        libevdev_enable_event_code(dev, EV_REL, REL_X, nullptr);
        libevdev_enable_event_code(dev, EV_REL, REL_Y, nullptr);
        libevdev_enable_event_type(dev, EV_KEY);
        for (unsigned code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA})
            libevdev_enable_event_code(dev, EV_KEY, code, nullptr);
        // libevdev returns 0 on success and a negative error number otherwise.
        return libevdev_uinput_create_from_device(dev, fd, &uinput) == 0;
    }
    void Send(unsigned type, unsigned code, int value) { libevdev_uinput_write_event(uinput, type, code, value); }
    // Events count as one batch up to this marker; without it the movement would not become a
    // report.
    void Sync() { Send(EV_SYN, SYN_REPORT, 0); }
};

// The result is the mouse number used in event params and code blocks, or -1 if the mouse was not
// picked up.
int IndexOf(const char* name) {
    for (int i = 0; i < raw_mouse.raw_mouse_count; ++i)
        if (SysRawInputDeviceName(raw_mouse.raw_mice[i]) == name) return i;
    return -1;
}

TEST(InputUinputTest, TwoVirtualMiceMoveTheirOwnCodes) {
    const int fd = open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "/dev/uinput is not usable here: " << std::strerror(errno);
    {
        VirtualMouse a, b;
        ASSERT_TRUE(a.Create(fd, "Quola test mouse A"));
        ASSERT_TRUE(b.Create(fd, "Quola test mouse B"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the device nodes appear
        inputtest::ResetAll(640, 480);
        ResetRawMouse();
        ASSERT_TRUE(SysCreateMainWindow(MainWindowSettings{})) << "a main window to receive raw input";
        SysSetWindowProc(MainWindowProc);
        ResetRawMousePositions();
        host.raw_mouse_available = StartRawMouse() ? 1 : 0;
        // Real mice may be listed too, so neither number can be assumed.
        const int ia = IndexOf("Quola test mouse A"), ib = IndexOf("Quola test mouse B");
        if (!host.raw_mouse_available || ia < 0 || ib < 0) {
            SysDestroyMainWindow();
            close(fd);
            GTEST_SKIP() << "the virtual mice are not readable among the first ten devices";
        }
        module.events.clear();
        b.Send(EV_REL, REL_X, 5);
        b.Send(EV_REL, REL_Y, 3);
        b.Sync();
        a.Send(EV_KEY, BTN_SIDE, 1);
        a.Sync();
        const int32_t ba = RawMouseBase(ia), bb = RawMouseBase(ib);
        // Waits for mouse A because its events are sent last; a button press alone also sets the
        // motion state at offset 14. The limit is 100 passes of 10 ms, about a second.
        for (int i = 0; i < 100 && input_state[ba + 14] == 0; ++i) {
            SysPollRawMice();
            inputtest::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // From the start position -1: -1 + 5 = 4, and below -1 + 3 = 2.
        EXPECT_EQ(input_state[bb], 4);
        EXPECT_EQ(input_state[bb + 1], 2);
        EXPECT_EQ(input_state[ba], -1);  // mouse A only pressed its fourth button
        EXPECT_EQ(input_state[0x201 + 20 * (ia + 1)], 3);
        bool moved_b = false, pressed_a = false;
        // Searches the entire list, since events of real mice may lie between the expected ones.
        for (const ProgEvent& e : module.events) {
            moved_b = moved_b || (e.type == 2 && e.param == ib && e.x == 4);
            pressed_a = pressed_a || (e.type == 3 && e.param == ia && e.code == 0x201);
        }
        EXPECT_TRUE(moved_b);
        EXPECT_TRUE(pressed_a);
        SysDestroyMainWindow();
    }
    ResetRawMouse();
    SysRawInputClose();
    close(fd);
}

}  // namespace
