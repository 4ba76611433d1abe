// The crash line, formed without allocating or locking (it is written from a signal
// handler).
#include <cstring>

#include "sys/crash_signal.h"

namespace {

// Builds the crash line piece by piece in the caller's buffer. The appender keeps a running
// length, so each piece overwrites the terminator of the one before. Text that does not fit is
// cut, which keeps the result terminated and the returned length at most size - 1.
struct Appender {
    char* out;
    size_t size;
    size_t length = 0;
    void Text(const char* text) {
        for (; *text && length + 1 < size; ++text) out[length++] = *text;
        out[length] = 0;
    }
    void Number(int64_t value) {
        char digits[24];
        int n = 0;
        // Negating in unsigned arithmetic keeps the lowest int64_t defined: its magnitude, 2^63,
        // fits only the unsigned type.
        uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (value < 0) digits[n++] = '-';
        char text[24];
        // Digits were produced lowest first: -42 is held as 2, 4, - and is reversed here.
        for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
        text[n] = 0;
        Text(text);
    }
};

}  // namespace

size_t SysFormatCrashLine(char* out, size_t size, int signal, const char* running, int64_t frame,
                          bool main_thread) {
    if (!out || size == 0) return 0;
    Appender a{out, size};
    out[0] = 0;
    a.Text("[FATAL] crash: signal ");
    a.Number(signal);
    a.Text(" (");
    a.Text(SysSignalName(signal));
    a.Text(") in ");
    if (!main_thread) a.Text("the host (a thread beside the main thread)");
    else if (!running || std::strcmp(running, "host") == 0) a.Text("the host");
    else {
        a.Text("the module's ");
        a.Text(running);
    }
    a.Text(" at frame ");
    a.Number(frame);
    a.Text("\n");
    return a.length;
}
