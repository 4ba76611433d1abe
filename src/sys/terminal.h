// The standard streams of the terminal the program was started from: kept before the
// host redirects its own standard output and error into files, so that start-up
// failures, message boxes and crash lines still reach the person who started it.
#pragma once
#include <cstddef>

// Keeps a duplicate of standard error, then reopens standard error and output on the
// two files (mode "w"): output line-buffered, error unbuffered. A stream that cannot be
// reopened stays as it was.
void SysRedirectStandardStreams(const char* stdout_path, const char* stderr_path);
// The kept standard error of the terminal, or the current standard error (2) when
// nothing was kept.
int SysTerminalFd();
// Writes the text to the terminal's standard error; async-signal-safe.
void SysTerminalWrite(const char* text, size_t length);
void SysTerminalWrite(const char* text);
