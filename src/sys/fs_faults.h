// The layer's injected file failures (a test double), shared by the listing and the
// file opening pieces.
#pragma once
#include <cstdio>

#include "sys/fs.h"

// The errno injected for path and kind, or 0 when none is.
int SysInjectedFault(const char* path, SysFileFault kind);
// Wraps an open descriptor in a stream that fails its reads or writes with errnum
// (the stream owns fd); null when the stream cannot be made.
[[nodiscard]] FILE* SysFaultyStream(int fd, const char* mode, SysFileFault kind, int errnum);
// Forgets the failing streams made so far (the platform's piece; with the faults cleared).
void SysForgetFaultyStreams();
