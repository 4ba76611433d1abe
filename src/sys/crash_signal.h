// The report of a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): one line naming
// the signal, what was running and the frame, written with async-signal-safe calls only;
// then the process ends as the signal ends it (or as the handler installed before ours,
// a sanitizer's, ends it).
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>

// What runs now, written by the host's main thread as it goes and read by the handler.
struct CrashScene {
    const char* volatile running = "host";  // a static text: "host", "Init", "Frame", ...
    volatile int64_t frame = 0;             // the number of the frame under way (0 before the first)
};
CrashScene& SysCrashScene();

// Receives the crash line (ending in a line feed) before the process ends; must be
// async-signal-safe. The host writes it into its log file.
using CrashLineWriter = void (*)(const char* line, size_t length);
// Installs the handler for the five signals (once; later calls only replace the writer).
void SysInstallCrashHandler(CrashLineWriter log_writer);
// Told of the signal after the line is written (async-signal-safe; quola-run records it).
void SysSetCrashObserver(void (*observer)(int signal, const char* running, int64_t frame));
// Forms the crash line into out (always terminated); returns its length. Async-signal-safe.
size_t SysFormatCrashLine(char* out, size_t size, int signal, const char* running, int64_t frame,
                          bool main_thread);
// The signal's name ("SIGSEGV"), or "signal" for one not reported.
const char* SysSignalName(int signal);
// Appends text to the file at path (created when missing); async-signal-safe.
void SysCrashAppendToFile(const char* path, const char* text, size_t length);
