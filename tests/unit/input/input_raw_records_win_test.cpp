// Raw mice on Windows: RAWINPUT records as GetRawInputData hands them over for WM_INPUT
// (laid out with the Win32 structures) become the engine's mouse reports field by field,
// and records that are no mouse's or too short are refused.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "sys/raw_mouse.h"
#include "sys/raw_mouse_win.h"

namespace {

// Checks the conversion of Win32 raw input records into the engine's reports, using records built
// in memory instead of a real device. Record fills a RAWINPUT and returns its bytes, which the
// tests pass to WinRawMouseFromRecord together with a length. Accepted records are compared field
// by field and also sent through the engine's encoded block and back. Refused ones must leave the
// caller's report as it was.
std::vector<unsigned char> Record(DWORD type, HANDLE device, USHORT flags, USHORT buttons, USHORT data, ULONG raw,
                                  LONG x, LONG y, ULONG extra) {
    RAWINPUT r;
    std::memset(&r, 0, sizeof r);
    r.header.dwType = type;
    // The size is that of a mouse record whatever the type, so the keyboard record below is long
    // enough and must be refused for its type.
    r.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE);
    r.header.hDevice = device;
    r.data.mouse.usFlags = flags;
    r.data.mouse.usButtonFlags = buttons;
    r.data.mouse.usButtonData = data;
    r.data.mouse.ulRawButtons = raw;
    r.data.mouse.lLastX = x;
    r.data.mouse.lLastY = y;
    r.data.mouse.ulExtraInformation = extra;
    std::vector<unsigned char> bytes(r.header.dwSize);
    std::memcpy(bytes.data(), &r, bytes.size());
    return bytes;
}

// The handle is just a number here; the report is expected to carry the same number as its device.
HANDLE Device(uintptr_t n) { return reinterpret_cast<HANDLE>(n); }

TEST(InputRawRecordsWin, MouseRecordsBecomeReportsFieldByField) {
    struct Case {
        const char* what;
        USHORT flags, buttons, data;
        LONG x, y;
    } cases[] = {
        {"motion", MOUSE_MOVE_RELATIVE, 0, 0, 7, -3},
        {"left press", 0, RI_MOUSE_LEFT_BUTTON_DOWN, 0, 0, 0},
        {"right release with motion", 0, RI_MOUSE_RIGHT_BUTTON_UP, 0, -120, 45},
        {"middle and fifth", 0, RI_MOUSE_MIDDLE_BUTTON_DOWN | RI_MOUSE_BUTTON_5_UP, 0, 0, 0},
        {"wheel back a notch", 0, RI_MOUSE_WHEEL, static_cast<USHORT>(-WHEEL_DELTA), 0, 0},
        {"absolute (a tablet)", MOUSE_MOVE_ABSOLUTE, 0, 0, 65535, 32768},
    };
    for (const Case& c : cases) {
        // The raw buttons and extra information are non-zero, so a field that was not copied would
        // show.
        const auto bytes = Record(RIM_TYPEMOUSE, Device(0x1234), c.flags, c.buttons, c.data, 0x5, c.x, c.y, 9);
        RawMouseReport report;
        ASSERT_TRUE(WinRawMouseFromRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), report)) << c.what;
        EXPECT_EQ(report.type, kRawTypeMouse) << c.what;
        EXPECT_EQ(report.device, 0x1234u) << c.what;
        EXPECT_EQ(report.flags, c.flags) << c.what;
        EXPECT_EQ(report.button_flags, c.buttons) << c.what;
        EXPECT_EQ(report.button_data, c.data) << c.what;
        EXPECT_EQ(report.raw_buttons, 0x5u) << c.what;
        EXPECT_EQ(report.last_x, c.x) << c.what;
        EXPECT_EQ(report.last_y, c.y) << c.what;
        EXPECT_EQ(report.extra, 9u) << c.what;
    }
}

// The conversion hands on the button flags without translating them, so the engine's constants
// must equal the Win32 ones or buttons would be misread.
TEST(InputRawRecordsWin, TheButtonFlagsAreTheEnginesOwn) {
    EXPECT_EQ(kRawButton1Down, RI_MOUSE_LEFT_BUTTON_DOWN);
    EXPECT_EQ(kRawButton1Up, RI_MOUSE_LEFT_BUTTON_UP);
    EXPECT_EQ(kRawButton2Down, RI_MOUSE_RIGHT_BUTTON_DOWN);
    EXPECT_EQ(kRawButton3Up, RI_MOUSE_MIDDLE_BUTTON_UP);
    EXPECT_EQ(kRawButton4Down, RI_MOUSE_BUTTON_4_DOWN);
    EXPECT_EQ(kRawButton5Up, RI_MOUSE_BUTTON_5_UP);
    EXPECT_EQ(kRawWheel, RI_MOUSE_WHEEL);
}

TEST(InputRawRecordsWin, AReportFromARecordEncodesToTheEnginesBlock) {
    const auto bytes = Record(RIM_TYPEMOUSE, Device(0x77), 0, RI_MOUSE_LEFT_BUTTON_DOWN, 0, 1, -2, 3, 0);
    RawMouseReport report;
    ASSERT_TRUE(WinRawMouseFromRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), report));
    uint8_t block[kRawMouseReportBytes];
    SysEncodeRawReport(report, block);
    RawMouseReport back;
    ASSERT_TRUE(SysDecodeRawReport(block, sizeof block, back));
    EXPECT_EQ(back.device, 0x77u);
    EXPECT_EQ(back.button_flags, kRawButton1Down);
    // A negative movement shows that the sign survives the encoding.
    EXPECT_EQ(back.last_x, -2);
    EXPECT_EQ(back.last_y, 3);
}

TEST(InputRawRecordsWin, RecordsOfOtherDevicesOrTooShortAreRefused) {
    RawMouseReport report;
    // A marker unlike the 5 in the mouse records, so a write made before a refusal would be
    // noticed.
    report.last_x = 99;
    const auto keyboard = Record(RIM_TYPEKEYBOARD, Device(1), 0, 0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(WinRawMouseFromRecord(keyboard.data(), static_cast<uint32_t>(keyboard.size()), report));
    auto mouse = Record(RIM_TYPEMOUSE, Device(1), 0, 0, 0, 0, 5, 5, 0);
    // The buffer is complete; only the length passed in is short, so the refusal has to come from
    // that argument.
    EXPECT_FALSE(WinRawMouseFromRecord(mouse.data(), sizeof(RAWINPUTHEADER) - 1, report));  // no whole header
    EXPECT_FALSE(WinRawMouseFromRecord(mouse.data(), sizeof(RAWINPUTHEADER) + 4, report));  // header, part of a body
    // Now the passed length is right and the header's own size is too small, so both must be
    // checked.
    reinterpret_cast<RAWINPUTHEADER*>(mouse.data())->dwSize = sizeof(RAWINPUTHEADER);      // says it has no body
    EXPECT_FALSE(WinRawMouseFromRecord(mouse.data(), static_cast<uint32_t>(mouse.size()), report));
    // The length is more than a whole record needs, so only the null pointer can cause the
    // refusal.
    EXPECT_FALSE(WinRawMouseFromRecord(nullptr, 100, report));
    EXPECT_EQ(report.last_x, 99);  // untouched
}

}  // namespace
