// The standard streams of the terminal the program was started from: kept before the
// host redirects its own standard output and error into files, so that start-up
// failures, message boxes and crash lines still reach the person who started it.
// Descriptors 0-2 never stay closed: whatever cannot go to its file goes to the null
// device, so that no file, socket or display connection opened later takes their place.
#pragma once
#include <cstddef>
#include <string>

// What became of one redirected stream.
struct SysStreamTarget {
    bool in_file = false;  // false: the stream writes to the null device
    std::string reason;    // why the file was refused (empty when in_file or not asked for)
};
struct SysStreamRedirect {
    SysStreamTarget out, err;
};

// Keeps a duplicate of standard error (once), then reopens standard error and output
// on the two files: output line-buffered, error unbuffered. A null path, or a file that
// cannot be opened, puts the stream on the null device instead. A file is opened
// without following a link and without blocking, kept only when it is a regular file
// (a FIFO, a device or a link there is refused), and truncated once that is known.
// Descriptors 0-2 that are closed at the first call are taken by the null device first.
SysStreamRedirect SysRedirectStandardStreams(const char* stdout_path, const char* stderr_path);
// The kept standard error of the terminal, or the current standard error (2) when
// nothing was kept.
int SysTerminalFd();
// Writes the text to the terminal's standard error; async-signal-safe.
void SysTerminalWrite(const char* text, size_t length);
void SysTerminalWrite(const char* text);
