// A budget of lines a second for each kind of datagram-caused network line.
#include "net/net_log_limit.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "sys/clock.h"

namespace {

struct KindBudget {
    uint32_t window_start = 0;  // SysMilliseconds of the current second
    int logged = 0;             // lines logged in it
    int held_back = 0;          // lines not logged since the last summary
    const char* format = nullptr;
};
KindBudget budgets[kNetLogKinds];

constexpr uint32_t kWindowMs = 1000;

void Summarise(KindBudget& b) {
    if (b.held_back == 0 || !b.format) return;
    // The line's own text up to its end, so the summary names which line it was.
    const size_t length = std::strcspn(b.format, "\n");
    Log("NET %d more lines like \"%.*s\" suppressed\n", b.held_back, static_cast<int>(length), b.format);
    b.held_back = 0;
}

bool WindowPassed(const KindBudget& b, uint32_t now) { return now - b.window_start >= kWindowMs; }

}  // namespace

void NetLogLimited(NetLogKind kind, const char* format, ...) {
    if (kind < 0 || kind >= kNetLogKinds) return;
    KindBudget& b = budgets[kind];
    const uint32_t now = SysMilliseconds();
    if (WindowPassed(b, now)) {
        Summarise(b);
        b.window_start = now;
        b.logged = 0;
    }
    b.format = format;
    if (b.logged >= kNetLogLinesPerSecond) {
        ++b.held_back;
        return;
    }
    ++b.logged;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Log("%s", text);
}

void NetFlushHeldBackLines(bool all) {
    const uint32_t now = SysMilliseconds();
    for (KindBudget& b : budgets)
        if (b.held_back && (all || WindowPassed(b, now))) Summarise(b);
}

void NetEndLineBudgets() {
    NetFlushHeldBackLines(true);
    for (KindBudget& b : budgets) b = KindBudget{};
}
