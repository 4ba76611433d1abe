// The command line of quola-run: what to run, for how long, what to feed it and
// what to capture and compare. Parsing only; nothing here touches the engine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class VideoChoice { Auto, Software };

struct RunOptions {
    std::string game_folder;
    int64_t frames = 0;               // 0: run until the module quits
    bool until_quit = false;
    double timeout_seconds = 0.0;     // 0: no limit
    std::string input_file;
    int64_t capture_every = 0;        // 0: none
    std::vector<int64_t> capture_frames;  // ascending, without repeats
    std::string out_dir;
    std::string audio_out;
    std::string golden_dir;
    int32_t tolerance = 0;            // per channel, 0..255
    VideoChoice video = VideoChoice::Auto;
    bool headless = false;
    uint32_t frame_time_ms = 0;       // 0: the measured elapsed time
    bool fast = false;                // frames follow each other without waiting for real time
    int32_t window_width = 0, window_height = 0;  // --window-size: the window's first client size

    bool CapturesSelected() const { return capture_every > 0 || !capture_frames.empty(); }
    // True when frame (counted from 1) is one of the chosen capture frames.
    bool CaptureWanted(int64_t frame) const;
};

enum class ParseOutcome { Run, Help, Error };

// Parses the arguments after the program name. On Error, error says what is wrong.
ParseOutcome ParseRunOptions(const std::vector<std::string>& args, RunOptions& out, std::string& error);

// The text of --help.
extern const char kRunnerHelp[];

// Exit codes of quola-run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;        // bad command line or unreadable input script
inline constexpr int kExitStartFailed = 2;  // the module or the engine did not start
inline constexpr int kExitTimeout = 3;      // --timeout passed before the run ended
inline constexpr int kExitGolden = 4;       // a captured frame differs from its golden
inline constexpr int kExitOutput = 5;       // a frame or the audio could not be captured or written
inline constexpr int kExitCrashed = 6;      // a signal ended the session (a crash, or killed from outside)

// True for a path that names its own folder ("/...", "C:\...", "\\server\...").
bool IsFullPath(const std::string& path);
// A file the game wrote, as the runner reports it: inside the game folder, or the name
// itself when it is a full path (logs in the per-user folder of a read-only game).
std::string InGameFolder(const std::string& game_folder, const std::string& name);
