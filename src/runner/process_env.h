// The process-wide pieces quola-run's start-up changes: environment variables the engine
// and SDL read, and the streams its report goes to.
#pragma once
#include <cstdio>

// Sets name to value for this process and the processes it starts.
void RunnerSetEnv(const char* name, const char* value);
// A line-buffered stream on a duplicate of the standard stream fd (1 or 2), kept from
// the processes the engine starts, so the report survives the engine's reopening of
// standard output and error onto its logs folder; fallback when it cannot be made.
FILE* RunnerKeepStream(int fd, FILE* fallback);
