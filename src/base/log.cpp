// The engine log: formats into one 4096-byte buffer, writes into the console ring
// and appends each completed line to the numbered log file. One lock serialises
// the main thread and the mixer's feeding thread. Lines are assembled per thread: the
// thread that owns the ring writes into its current line as it goes, any other thread
// (the mixer's feeding thread) gathers its pieces and enters each line whole, before
// the owner's unfinished line, so a line logged in pieces is never split.
#include "base/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/config.h"
#include "base/output_folder.h"
#include "sys/crash_signal.h"
#include "sys/terminal.h"

namespace {

struct LogState {
    std::recursive_mutex lock;
    char* ring = nullptr;          // (512 + 1) lines of 128 bytes
    int console_line = 0;
    int write_pos = 0;             // offset within the current line
    char message[kLogBufferBytes];
    char file_name[4096] = "";     // empty: no log file (yet)
    int64_t file_bytes = 0;        // bytes of lines this run wrote to the file
    bool file_stopped = false;     // the run's limit was reached: no more lines to the file
    int64_t completed_lines = 0;   // lines completed in the ring so far
    std::thread::id ring_owner;    // the thread that allocated the ring (the main thread)
    char held[2048] = "";          // LogAfterLine text waiting for the open line to end
    void (*line_observer)(const char*) = nullptr;
};
LogState state;

// The unfinished line of a thread that does not own the ring.
struct PendingLine {
    char text[kConsoleLineBytes] = "";
    int length = 0;
};
thread_local PendingLine pending_line;

char* CurrentLine() { return state.ring + state.console_line * kConsoleLineBytes; }

void WriteLineToFile(const char* line) {
    FILE* f = std::fopen(state.file_name, "at");
    if (!f) return;  // the line still reaches the ring; nothing is reported
    std::fputs(line, f);
    std::fputc('\n', f);
    std::fflush(f);
    std::fclose(f);
}

void AppendToLogFile(const char* line) {
    if (!config.log_to_file || state.file_name[0] == 0 || state.file_stopped) return;
    const int64_t length = static_cast<int64_t>(std::strlen(line)) + 1;
    const int64_t limit = config.max_log_file_bytes;
    if (limit > 0 && state.file_bytes + length > limit) {
        // One closing line, in the file and (once the open line ends) in the console.
        char note[160];
        std::snprintf(note, sizeof note,
                      "> logging to the file stopped: this run's log reached its limit of %lld bytes "
                      "(max_log_file_bytes)",
                      static_cast<long long>(limit));
        WriteLineToFile(note);
        state.file_stopped = true;
        const size_t used = std::strlen(state.held);
        std::snprintf(state.held + used, sizeof state.held - used, "%s\n", note);
        return;
    }
    WriteLineToFile(line);
    state.file_bytes += length;
}

// A line is complete: the observer and the log file get it.
void CompleteLine(const char* line) {
    if (state.line_observer) state.line_observer(line);
    AppendToLogFile(line);
}

// Enters one completed line before the ring owner's unfinished current line.
void EnterWholeLine(const char* text) {
    char* line = CurrentLine();
    char unfinished[kConsoleLineBytes];
    std::memcpy(unfinished, line, static_cast<size_t>(state.write_pos));
    const int unfinished_length = state.write_pos;
    const size_t length = strnlen(text, kConsoleLineBytes - 1);
    std::memcpy(line, text, length);
    line[length] = 0;
    CompleteLine(line);
    ++state.completed_lines;
    state.console_line = (state.console_line + 1) % kConsoleLines;
    line = CurrentLine();
    std::memcpy(line, unfinished, static_cast<size_t>(unfinished_length));
    line[unfinished_length] = 0;
    state.write_pos = unfinished_length;
}

void WriteFromOtherThread(const char* text) {
    PendingLine& p = pending_line;
    for (const char* c = text; *c; ++c) {
        if (*c != '\n') {
            if (p.length < kConsoleLineBytes - 1) p.text[p.length++] = *c;
            continue;
        }
        p.text[p.length] = 0;
        EnterWholeLine(p.text);
        p.length = 0;
    }
}

void WriteLocked(const char* text) {
    if (!state.ring) return;
    if (std::this_thread::get_id() != state.ring_owner) {
        WriteFromOtherThread(text);
        return;
    }
    char* line = CurrentLine();
    line[state.write_pos] = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '\n') {
            // Deliberate: docs/deliberate-behaviours.md#log-lines-127
            if (state.write_pos < kConsoleLineBytes - 1) {
                line[state.write_pos++] = *p;
                line[state.write_pos] = 0;
            }
            continue;
        }
        CompleteLine(line);
        ++state.completed_lines;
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
    state.ring_owner = std::this_thread::get_id();
    state.console_line = 0;
    state.write_pos = 0;
    state.completed_lines = 0;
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
    char name[32];
    std::snprintf(name, sizeof name, "logs/quo_%.4d.log", number);
    const std::string path = OutputPath(name);
    if (path.size() >= sizeof state.file_name) {
        state.file_name[0] = 0;  // a folder path past 4 KiB: no log file
    } else {
        std::memcpy(state.file_name, path.c_str(), path.size() + 1);
    }
    state.file_bytes = 0;
    state.file_stopped = false;
}

void WriteEarlierLinesToLogFile() {
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (!state.ring) return;
    const int64_t count = state.completed_lines < kConsoleLines - 1 ? state.completed_lines : kConsoleLines - 1;
    for (int64_t i = count; i > 0; --i) {
        const int index = static_cast<int>((state.console_line - i + kConsoleLines) % kConsoleLines);
        AppendToLogFile(state.ring + index * kConsoleLineBytes);
    }
}

const char* LogFileName() { return state.file_name; }

void SetLogLineObserver(void (*observer)(const char* line)) {
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.line_observer = observer;
}

void LogFatal(const char* line, const char* reason) {
    if (!line) return;
    Log("%s", line);
    SysTerminalWrite(line);
    if (!reason || !*reason) return;
    char detail[kLogBufferBytes];
    std::snprintf(detail, sizeof detail, "> reason: %s\n", reason);
    Log("%s", detail);
    SysTerminalWrite(detail);
}

void WriteCrashLineToLog(const char* line, size_t length) {
    // Called from the fatal-signal handler: no lock (the crashing thread may hold it),
    // no allocation; the unfinished current line goes first, so what was logged is kept.
    if (!config.log_to_file || state.file_name[0] == 0) return;
    if (state.ring && state.write_pos > 0) {
        char unfinished[kConsoleLineBytes + 1];
        const int n = state.write_pos < kConsoleLineBytes ? state.write_pos : kConsoleLineBytes - 1;
        std::memcpy(unfinished, CurrentLine(), static_cast<size_t>(n));
        unfinished[n] = '\n';
        SysCrashAppendToFile(state.file_name, unfinished, static_cast<size_t>(n) + 1);
    }
    SysCrashAppendToFile(state.file_name, line, length);
}

std::string EscapeControlCharacters(const char* text) {
    std::string shown;
    if (text == nullptr) return shown;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p < 0x20 || *p == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", *p);
            shown += escape;
        } else {
            shown += static_cast<char>(*p);
        }
    }
    return shown;
}
