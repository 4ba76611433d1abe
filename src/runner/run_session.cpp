// The run inside the engine: after each frame the hooks capture and compare it, post
// the script's events for the next frame and end the run (through Quit, so the
// module's Shutdown runs) when --frames or --timeout says so; at the end the sound
// output becomes a WAV and the report is printed.
#include "runner/run_session.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/config.h"
#include "base/host.h"
#include "base/log.h"
#include "input/window_proc.h"
#include "runner/fast_run.h"
#include "runner/frame_source.h"
#include "runner/session_watch.h"
#include "runner/wav_out.h"
#include "sys/message_box.h"

// Steers one run through engine callbacks that share this global. BeginRun installs the hooks and
// posts the first events; after that OnFrameDone counts, captures and compares each frame, decides
// whether to end, and feeds the next one. Notes, errors and counts pile up here until FinishRun
// turns them into the report and the exit status. A detached watchdog thread raises
// deadline_passed for OnFrameDone to see; later it and FinishRun compete for the finishing flag,
// and whoever sets it first ends the process.
RunSession session;

namespace {

namespace fs = std::filesystem;

// How long after the deadline the running frame and the module's shutdown have to reach FinishRun
// before the process is ended hard.
constexpr int kWatchdogGraceSeconds = 5;
// Limits the printed notes only, not the counts: 27 notes give 20 lines and "... and 7 more".
constexpr size_t kMaxGoldenNotes = 20;

std::string FrameFileName(int64_t frame) {
    char name[32];
    // Six digits are a minimum, not a limit: 30 gives frame_000030.png and 1234567 keeps all
    // seven. The buffer holds even the longest 64-bit number.
    std::snprintf(name, sizeof name, "frame_%06" PRId64 ".png", frame);
    return name;
}

// Where a differing frame and its difference image go: beside the captured frames,
// or (without --out) in the game folder's golden-diff/.
std::string DifferenceFolder() {
    if (!session.options.out_dir.empty()) return session.options.out_dir;
    const fs::path folder = fs::path(session.options.game_folder) / "golden-diff";
    std::error_code ec;
    // An error is not reported here; the saves into this folder give their own.
    fs::create_directories(folder, ec);
    return folder.string();
}

// Writes the difference image (and, without --out, the frame itself); returns the
// text naming it for the report, or why it could not be written.
std::string WriteDifference(const std::string& name, const Image& frame, const Image& golden) {
    const fs::path folder = DifferenceFolder();
    std::string error;
    // With --out, CaptureFrame has already saved this frame, or noted why it could not, under the
    // same name in the same folder.
    if (session.options.out_dir.empty() && !SavePng((folder / name).string(), frame, error))
        return "; the frame could not be written: " + error;
    const std::string stem = name.substr(0, name.size() - 4);  // without ".png"
    const std::string path = (folder / (stem + ".diff.png")).string();
    if (!SavePng(path, DifferenceImage(frame, golden, session.options.tolerance), error))
        return "; the difference image could not be written: " + error;
    return "; differences in red: " + path;
}

void CompareWithGolden(const std::string& name, const Image& frame) {
    // Counted before anything can fail, so a missing or unreadable golden is both compared and
    // differing in the report.
    ++session.frames_compared;
    const std::string path = (fs::path(session.options.golden_dir) / name).string();
    Image golden;
    std::string error;
    char text[256];
    std::error_code ec;
    // A golden that cannot be examined is left to LoadPng, which says why.
    if (!fs::exists(path, ec) && !ec) {
        ++session.frames_differing;
        session.golden_notes.push_back({name, "no golden picture"});
        return;
    }
    if (!LoadPng(path, golden, error)) {
        ++session.frames_differing;
        session.golden_notes.push_back({name, "golden unreadable: " + error});
        return;
    }
    const ImageDiff diff = CompareImages(frame, golden, session.options.tolerance);
    if (!diff.Differs()) return;
    ++session.frames_differing;
    if (diff.size_differs) {
        std::snprintf(text, sizeof text, "size %dx%d, golden %dx%d", frame.width, frame.height, golden.width,
                      golden.height);
    } else {
        std::snprintf(text, sizeof text,
                      "%" PRId64 " of %" PRId64 " pixels differ, max difference %d, first at (%d, %d): got #%06X, golden #%06X",
                      diff.differing, static_cast<int64_t>(frame.pixels.size()), diff.max_difference, diff.first_x,
                      diff.first_y, diff.got, diff.want);
    }
    // Continues as a string because WriteDifference adds a path or an error of any length, which
    // the fixed buffer would cut off.
    std::string note = text;
    // When the sizes differ there is no difference image, and without --out the frame itself is
    // not saved either.
    if (!diff.size_differs) note += WriteDifference(name, frame, golden);
    session.golden_notes.push_back({name, note});
}

// A frame that cannot be read is an output error and is not compared. A frame that cannot be
// written still is, since the comparison uses the image in memory.
void CaptureFrame(int64_t frame) {
    Image image;
    std::string error;
    const std::string name = FrameFileName(frame);
    if (!ReadPresentedFrame(image, error)) {
        session.output_errors.push_back(name + ": " + error);
        return;
    }
    if (!session.options.out_dir.empty()) {
        const std::string path = (fs::path(session.options.out_dir) / name).string();
        if (SavePng(path, image, error)) ++session.frames_written;
        else session.output_errors.push_back(path + ": " + error);
    }
    if (!session.options.golden_dir.empty()) CompareWithGolden(name, image);
}

// module_loaded lets FinishRun tell a missing module from a failed start. Only the software choice
// touches use_3d; Auto leaves the module's own wish.
void OnModuleLoaded(ProgInterface* prog) {
    session.module_loaded = true;
    WatchNoteLogFile(LogFileName(), config.log_to_file != 0);
    if (session.options.video == VideoChoice::Software) prog->params.use_3d = 0;
}

void OnFrameDone() {
    if (session.options.fast) StepFastAudio();
    // Counting first makes the number 1-based and equal to the Frame call just finished.
    const int64_t frame = ++session.frames;
    WatchNoteFrame(frame);
    // Comes before the end conditions so that the last frame is still captured: with --frames 120
    // and --capture-every 30, frame 120 is saved and then the run quits.
    if (session.options.CaptureWanted(frame)) CaptureFrame(frame);
    if (session.options.frames > 0 && frame >= session.options.frames) {
        session.quit_by_frames = true;
        Quit();
        return;
    }
    // The deadline is looked at only between frames, so a frame that never returns is left to the
    // watchdog. A run that reaches --frames on this same frame counts as ended by --frames.
    if (session.deadline_passed.load()) {
        session.quit_by_timeout = true;
        Quit();
        return;
    }
    // Skipped by both returns above, so events for frames beyond the end stay pending and
    // FinishRun reports them.
    session.input.PostUpTo(frame + 1);
}

int OnBeforeExit(int code) { return FinishRun(RunEnd::Shutdown, code); }

// Accepts null for either text. Trailing line ends are stripped because the format adds its own.
void OnMessageBox(const char* caption, const char* text) {
    std::string t = text ? text : "";
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    std::fprintf(session.errors, "quola-run: message box '%s': %s\n", caption ? caption : "", t.c_str());
    std::fflush(session.errors);
}

// The last lines of the engine log still in the console ring (after a failed start).
void PrintLogTail(FILE* out) {
    // Walks back from the newest line, collecting up to 12 that are not empty, then prints them in
    // reverse so that the oldest comes first.
    const int current = ConsoleCurrentLine();
    std::vector<std::string> lines;
    for (int back = 0; back < kConsoleLines && lines.size() < 12; ++back) {
        const char* line = ConsoleRingLine((current - back + kConsoleLines) % kConsoleLines);
        if (line && *line) lines.emplace_back(line);
    }
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) std::fprintf(out, "quola-run:   | %s\n", it->c_str());
}

void FinishAudio(bool engine_shut_down, bool started) {
    const std::string& raw = session.raw_audio_path;
    std::string error;
    // Stands before the empty-path return so that a --fast run is ended even when no sound file
    // was asked for. Its error is held until the raw file is dealt with.
    const bool raw_complete = !session.options.fast || EndFastRun(error);
    if (raw.empty()) return;
    // Without ShutdownCore the device is still open: close it so the driver's file is complete.
    if (!engine_shut_down && host.audio_present && mixer) mixer->MIXR_ShutdownAudio();
    std::error_code ec;
    // The failed start is reported already, so the raw file goes without another error.
    if (!started) {
        fs::remove(raw, ec);
        return;
    }
    if (!host.audio_present) {
        session.output_errors.push_back(session.options.audio_out + ": the sound device did not open");
        fs::remove(raw, ec);
        return;
    }
    if (!raw_complete) {
        session.output_errors.push_back(session.options.audio_out + ": " + error);
        fs::remove(raw, ec);
        return;
    }
    uint64_t frames = 0;
    if (!WriteWavFromRaw(raw, session.options.audio_out, host.params.audio_rate, frames, error)) {
        session.output_errors.push_back(session.options.audio_out + ": " + error);
    } else {
        std::fprintf(session.report, "quola-run: audio: %.2f s (%" PRIu64 " frames at %d Hz, 16-bit stereo) written to %s\n",
                     static_cast<double>(frames) / host.params.audio_rate, frames, host.params.audio_rate,
                     session.options.audio_out.c_str());
    }
    // The raw file is removed whether or not the WAV was written.
    fs::remove(raw, ec);
}

// Chosen capture frames the run never reached.
std::vector<int64_t> FramesNotReached() {
    // Looks at the explicit list only: 1,5,9 after 7 frames gives 9. Multiples of --capture-every
    // beyond the end are not missed.
    std::vector<int64_t> missing;
    for (int64_t f : session.options.capture_frames)
        if (f > session.frames) missing.push_back(f);
    return missing;
}

void WatchdogThread() {
    const auto limit = std::chrono::duration<double>(session.options.timeout_seconds);
    // Sleeps to a fixed point counted from BeginRun, so time spent before the thread started is
    // included. The cast turns fractional seconds into the clock's own ticks.
    std::this_thread::sleep_until(session.started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit));
    session.deadline_passed.store(true);
    std::this_thread::sleep_for(std::chrono::seconds(kWatchdogGraceSeconds));
    if (session.finishing.exchange(true)) return;  // the orderly end is under way
    std::fprintf(session.report,
                 "quola-run: %s: timeout after %.1f s at frame %" PRId64
                 ": the frame loop did not end within %d s more; ended at once (no Shutdown, no captures since)\n",
                 session.options.game_folder.c_str(), session.options.timeout_seconds, session.frames.load(),
                 kWatchdogGraceSeconds);
    std::fprintf(session.report, "quola-run: exit status %d (timeout)\n", kExitTimeout);
    // _Exit does not flush streams, so without this the lines above could be lost.
    std::fflush(session.report);
    std::_Exit(kExitTimeout);
}

}  // namespace

// Must run before StartWatchdog, whose thread reads session.started, and before the first frame,
// or that frame's events would arrive late.
void BeginRun() {
    host_hooks.module_loaded = OnModuleLoaded;
    host_hooks.frame_done = OnFrameDone;
    host_hooks.before_exit = OnBeforeExit;
    host_hooks.fixed_frame_ms = session.options.frame_time_ms;
    main_window_opening = MainWindowOpening{session.options.window_width, session.options.window_height};
    SysSetMessageBoxHandler(OnMessageBox);
    session.started = std::chrono::steady_clock::now();
    // Frame 1's events wait in the queue for the first message pump.
    session.input.PostUpTo(1);
}

void StartWatchdog() {
    if (session.options.timeout_seconds <= 0.0) return;
    // Detached because nothing joins it: after a normal end it is still asleep and goes with the
    // process.
    std::thread(WatchdogThread).detach();
}

// Must be reached once per run: a second call would find finishing set and sleep forever. It does
// not return either when the watchdog was first.
int FinishRun(RunEnd end, int engine_code) {
    if (session.finishing.exchange(true)) {
        // The watchdog is ending the process; wait for it.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const RunOptions& o = session.options;
    FILE* out = session.report;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - session.started).count();
    const bool started = host.running != 0;
    int code = kExitOk;

    if (!started) {
        // The order matters: a module that never loaded explains everything after it, and reaching
        // shutdown without running means Init refused.
        const char* why = !session.module_loaded    ? "prog.dll was not loaded"
                          : end == RunEnd::Shutdown ? "the module's Init returned false"
                          : engine_code == -1       ? "another instance of the game is running"
                                                    : "the engine did not start";
        std::fprintf(out, "quola-run: %s: the game did not start (%s)\n", o.game_folder.c_str(), why);
        if (end == RunEnd::Returned) PrintLogTail(out);
        if (config.log_to_file && LogFileName()[0])
            std::fprintf(out, "quola-run: log: %s\n", InGameFolder(o.game_folder, LogFileName()).c_str());
        code = kExitStartFailed;
    } else {
        const char* how = session.quit_by_frames    ? "after --frames"
                          : session.quit_by_timeout ? "by --timeout"
                          : end == RunEnd::Shutdown ? "by the module's Quit"
                                                    : "by closing the window (no Shutdown)";
        std::fprintf(out, "quola-run: %s: %" PRId64 " frames in %.2f s, ended %s\n", o.game_folder.c_str(),
                     session.frames.load(), seconds, how);
        // Later steps replace the code only while it is kExitOk, so a timeout outranks golden
        // differences, and those outrank output errors.
        if (session.quit_by_timeout) code = kExitTimeout;
    }

    // Runs before the error list is printed because it can add to output_errors. Only the Shutdown
    // end means the engine has already closed the sound device.
    FinishAudio(end == RunEnd::Shutdown, started);

    if (started) {
        if (o.CapturesSelected() && !o.out_dir.empty())
            std::fprintf(out, "quola-run: frames: %" PRId64 " written to %s\n", session.frames_written, o.out_dir.c_str());
        const std::vector<int64_t> missing = FramesNotReached();
        // A listed frame the run never reached counts as a golden difference when comparing
        // (status 4), otherwise as an output error (status 5).
        for (int64_t f : missing) {
            if (!o.golden_dir.empty()) {
                ++session.frames_compared;
                ++session.frames_differing;
                session.golden_notes.push_back({FrameFileName(f), "frame not reached"});
            } else {
                char text[96];
                std::snprintf(text, sizeof text, "frame %" PRId64 " was asked for but not reached", f);
                session.output_errors.emplace_back(text);
            }
        }
        if (!o.golden_dir.empty()) {
            std::fprintf(out, "quola-run: golden: %" PRId64 " frames compared with %s (tolerance %d): %" PRId64 " differ\n",
                         session.frames_compared, o.golden_dir.c_str(), o.tolerance, session.frames_differing);
            for (size_t i = 0; i < session.golden_notes.size() && i < kMaxGoldenNotes; ++i)
                std::fprintf(out, "quola-run:   %s: %s\n", session.golden_notes[i].name.c_str(),
                             session.golden_notes[i].text.c_str());
            if (session.golden_notes.size() > kMaxGoldenNotes)
                std::fprintf(out, "quola-run:   ... and %zu more\n", session.golden_notes.size() - kMaxGoldenNotes);
            if (session.frames_differing > 0 && code == kExitOk) code = kExitGolden;
        }
        if (session.input.pending() > 0)
            std::fprintf(out, "quola-run: input: %zu events were not delivered (the first for frame %" PRId64 ")\n",
                         session.input.pending(), session.input.first_pending_frame());
    }
    for (const std::string& e : session.output_errors) std::fprintf(out, "quola-run: error: %s\n", e.c_str());
    if (!session.output_errors.empty() && code == kExitOk) code = kExitOutput;

    // Indexed by exit code, so the order has to follow the kExit constants. kExitCrashed has no
    // entry because code never takes that value here.
    static const char* const kMeaning[] = {"ok", "usage", "start failed", "timeout", "golden differences",
                                           "capture failed"};
    std::fprintf(out, "quola-run: exit status %d (%s)\n", code, kMeaning[code]);
    std::fflush(out);
    std::fflush(session.errors);
    return code;
}
