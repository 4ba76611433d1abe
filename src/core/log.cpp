// The engine log: formats into one 4096-byte buffer, writes into the console ring
// and appends each completed line to the numbered log file. One lock serialises
// the main thread and the mixer's feeding thread.
#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/config.h"

namespace {

struct LogState {
    std::recursive_mutex lock;
    char* ring = nullptr;          // (512 + 1) lines of 128 bytes
    int console_line = 0;
    int write_pos = 0;             // offset within the current line
    char message[kLogBufferBytes];
    char file_name[32] = "";
    char held[2048] = "";          // LogAfterLine text waiting for the open line to end
};
LogState state;

char* CurrentLine() { return state.ring + state.console_line * kConsoleLineBytes; }

void AppendToLogFile(const char* line) {
    if (!config.log_to_file || state.file_name[0] == 0) return;
    FILE* f = std::fopen(state.file_name, "at");
    if (!f) return;  // the line still reaches the ring; nothing is reported
    std::fputs(line, f);
    std::fputc('\n', f);
    std::fflush(f);
    std::fclose(f);
}

void WriteLocked(const char* text) {
    if (!state.ring) return;
    char* line = CurrentLine();
    line[state.write_pos] = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '\n') {
            if (state.write_pos < kConsoleLineBytes - 1) {
                line[state.write_pos++] = *p;
                line[state.write_pos] = 0;
            }
            continue;
        }
        AppendToLogFile(line);
        state.console_line = (state.console_line + 1) % kConsoleLines;
        line = CurrentLine();
        line[0] = 0;
        state.write_pos = 0;
        if (state.held[0]) {
            char held[sizeof state.held];
            std::memcpy(held, state.held, sizeof held);
            state.held[0] = 0;
            WriteLocked(held);
        }
    }
}

}  // namespace

extern "C" int32_t Log(const char* format, ...) {
    if (!format) return 0;
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(state.message, sizeof state.message, format, args);
    va_end(args);
    if (n < 0) {
        state.message[0] = 0;
        n = 0;
    }
    // A longer message is cut at 4095 characters by the bounded formatting.
    if (n > kLogBufferBytes - 1) n = kLogBufferBytes - 1;
    WriteLocked(state.message);
    return n;
}

void ConsoleWrite(const char* text) {
    if (!text) return;
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    WriteLocked(text);
}

extern "C" void LogSink(const char* text) { Log("%s", text ? text : ""); }

void LogAfterLine(const char* text) {
    if (!text) return;
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.write_pos == 0 && state.held[0] == 0) {
        WriteLocked(text);
        return;
    }
    const size_t used = std::strlen(state.held);
    std::snprintf(state.held + used, sizeof state.held - used, "%s", text);
}

bool AllocateConsoleRing() {
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    std::free(state.ring);
    state.ring = static_cast<char*>(std::calloc(kConsoleLines + 1, kConsoleLineBytes));
    state.console_line = 0;
    state.write_pos = 0;
    return state.ring != nullptr;
}

void FreeConsoleRing() {
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    std::free(state.ring);
    state.ring = nullptr;
    state.console_line = 0;
    state.write_pos = 0;
}

const char* ConsoleRingLine(int index) {
    if (!state.ring || index < 0 || index >= kConsoleLines) return "";
    return state.ring + index * kConsoleLineBytes;
}

int ConsoleCurrentLine() { return state.console_line; }
int ConsoleWritePos() { return state.write_pos; }

void SetLogFileName(int number) {
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    std::snprintf(state.file_name, sizeof state.file_name, "logs/quo_%.4d.log", number);
}

const char* LogFileName() { return state.file_name; }
