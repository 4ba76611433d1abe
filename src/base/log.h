// The engine log: one printf-style function writing to the console ring and,
// when log_to_file is set, to the numbered log file; safe from the mixer thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/printf_check.h"

inline constexpr int kConsoleLines = 512;
inline constexpr int kConsoleLineBytes = 128;
inline constexpr int kLogBufferBytes = 4096;

extern "C" int32_t Log(const char* format, ...) QUOLA_PRINTF_CHECK(1, 2);
// Writes text to the ring as it stands (never as a format).
void ConsoleWrite(const char* text);
// The message function handed to the codec module and the mixer: logs "%s".
extern "C" void LogSink(const char* text);
// Writes whole lines of text now when no line is open, else right after the open line
// ends, so a message never splits a line written in pieces (codec messages during
// "..caching bitmap 'x' " + "failed: ..."). Held text beyond 2 KiB is dropped.
void LogAfterLine(const char* text);

// Hands every completed line (as the ring keeps it, without its line feed) to observer,
// on the thread that completed it, with the log's lock held; null stops it. The web
// page copies the lines to the browser console.
void SetLogLineObserver(void (*observer)(const char* line));

// Ring lifecycle (allocated early in start-up, before the services table; freed last by ShutdownCore).
bool AllocateConsoleRing();
void FreeConsoleRing();
// Line i of the ring (0..511), or "" when the ring is not allocated.
const char* ConsoleRingLine(int index);
int ConsoleCurrentLine();   // console_line
int ConsoleWritePos();      // console_write_pos within the current line
// The log file name formatted at start-up from "logs/quo_%.4d.log" in the output folder
// (output_folder.h); empty until set. Setting it starts the run's count of bytes written
// to the file, which stops at the limit max_log_file_bytes with one closing line.
void SetLogFileName(int number);
// Appends the lines completed before the log file name was set (at most the ring's 511)
// to the file: for a log file that is known only later in the start-up.
void WriteEarlierLinesToLogFile();
const char* LogFileName();
// A fatal start-up failure: logs the line, then "> reason: ...\n" when a reason is
// given (the layer below's dlerror, SDL_GetError or strerror), and writes both to the
// terminal's standard error as well, whatever log_to_file says.
void LogFatal(const char* line, const char* reason);
// The fatal-signal handler's log writer: appends the unfinished current line and the
// crash line to the log file when log_to_file is set. Async-signal-safe.
void WriteCrashLineToLog(const char* line, size_t length);
// Outside text (a name from a file, a peer's reply) made safe for one log or terminal
// line: control characters and DEL become \xNN; UTF-8 and backslashes stay as they are.
std::string EscapeControlCharacters(const char* text);
