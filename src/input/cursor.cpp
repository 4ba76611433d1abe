// SelectCursor: the module chooses the mouse cursor by name (case matters), or hides
// the pointer with null; any name not in the table gives the standard arrow.
#include <cstring>

#include "input/input.h"
#include "sys/cursor.h"

namespace {

struct NamedCursor {
    const char* name;
    SysCursor cursor;
};

constexpr NamedCursor kCursors[] = {
    {"ARROW", SysCursor::kArrow},       {"IBEAM", SysCursor::kIBeam},       {"WAIT", SysCursor::kWait},
    {"CROSS", SysCursor::kCross},       {"UPARROW", SysCursor::kUpArrow},   {"SIZENWSE", SysCursor::kSizeNwse},
    {"SIZENESW", SysCursor::kSizeNesw}, {"SIZEWE", SysCursor::kSizeWe},     {"SIZENS", SysCursor::kSizeNs},
    {"SIZEALL", SysCursor::kSizeAll},   {"NO", SysCursor::kNo},             {"HELP", SysCursor::kHelp},
    {"FINGER_POINT", SysCursor::kFingerPoint},
};

}  // namespace

extern "C" void SelectCursor(const char* name) {
    if (!name) {
        SysHideCursor();
        return;
    }
    SysCursor chosen = SysCursor::kArrow;
    for (const NamedCursor& c : kCursors) {
        if (std::strcmp(name, c.name) == 0) {
            chosen = c.cursor;
            break;
        }
    }
    SysSetCursor(chosen);
}
