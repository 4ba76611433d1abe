// One run of quola-run inside the engine: the host hooks that count frames, inject
// the script, capture and compare frames and end the run; the report and exit code.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "runner/image.h"
#include "runner/input_inject.h"
#include "runner/options.h"

// How the engine gave control back.
enum class RunEnd {
    Shutdown,      // ShutdownCore ran (after the loop, or after a false Init)
    Returned,      // QuolaMain returned: a failed start, or the window was closed
};

struct GoldenNote {
    std::string name;
    std::string text;  // what differs
};

struct RunSession {
    RunOptions options;             // paths made absolute
    InputInjector input;
    FILE* report = stdout;          // the standard output quola-run was started with
    FILE* errors = stderr;          // its standard error
    std::string raw_audio_path;     // where the disk driver writes, when --audio-out
    std::chrono::steady_clock::time_point started;

    std::atomic<int64_t> frames{0}; // Frame calls so far (the watchdog reads it)
    bool quit_by_frames = false;    // --frames N reached
    bool quit_by_timeout = false;   // --timeout passed while frames ran
    bool module_loaded = false;
    std::atomic<bool> deadline_passed{false};
    std::atomic<bool> finishing{false};  // the report is being written (main thread or watchdog)

    int64_t frames_written = 0;
    int64_t frames_compared = 0;
    int64_t frames_differing = 0;
    std::vector<GoldenNote> golden_notes;
    std::vector<std::string> output_errors;
};
extern RunSession session;

// Installs the host hooks and the message box handler; posts the events of frame 1.
void BeginRun();
// Starts the thread that enforces --timeout when the frame loop stops running.
void StartWatchdog();
// Finishes the captures, writes the WAV, prints the report; returns the exit code.
int FinishRun(RunEnd end, int engine_code);
