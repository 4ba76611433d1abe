// quola-run: the engine under control for game makers' tests and CI. Parses the
// command line, prepares the environment (headless drivers, the disk audio driver),
// moves into the game folder and runs the same start-up as quola, with host hooks.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/startup.h"
#include "runner/input_script.h"
#include "runner/options.h"
#include "runner/fast_run.h"
#include "runner/process_env.h"
#include "runner/run_session.h"
#include "runner/session_watch.h"
#include "sys/fs.h"

namespace {

namespace fs = std::filesystem;

int Usage(const std::string& error) {
    std::fprintf(stderr, "quola-run: %s\nTry 'quola-run --help'.\n", error.c_str());
    return kExitUsage;
}

bool SetIfUnset(const char* name, const char* value) {
    const char* now = std::getenv(name);
    if (now && *now) return false;
    RunnerSetEnv(name, value);
    return true;
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// The frames of golden pictures named frame_NNNNNN.png in dir, ascending.
std::vector<int64_t> GoldenFrames(const std::string& dir) {
    std::vector<int64_t> frames;
    static const std::regex kName("frame_([0-9]{1,9})\\.png");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, m, kName)) {
            const int64_t f = std::strtoll(m[1].str().c_str(), nullptr, 10);
            if (f >= 1) frames.push_back(f);
        }
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    RunOptions& o = session.options;
    std::string error;
    switch (ParseRunOptions(args, o, error)) {
    case ParseOutcome::Help: std::fputs(kRunnerHelp, stdout); return kExitOk;
    case ParseOutcome::Error: return Usage(error);
    case ParseOutcome::Run: break;
    }

    // Every path is taken from where quola-run was started; the game runs in its folder.
    o.game_folder = Absolute(o.game_folder);
    if (!fs::is_directory(o.game_folder)) return Usage("no game folder " + o.game_folder);
    if (!o.out_dir.empty()) {
        o.out_dir = Absolute(o.out_dir);
        std::error_code ec;
        fs::create_directories(o.out_dir, ec);
        if (!fs::is_directory(o.out_dir)) return Usage("cannot create the output folder " + o.out_dir);
    }
    if (!o.golden_dir.empty()) {
        o.golden_dir = Absolute(o.golden_dir);
        if (!fs::is_directory(o.golden_dir)) return Usage("no golden folder " + o.golden_dir);
        if (!o.CapturesSelected()) {
            o.capture_frames = GoldenFrames(o.golden_dir);
            if (o.capture_frames.empty()) return Usage("no golden pictures (frame_NNNNNN.png) in " + o.golden_dir);
        }
    }
    if (!o.out_dir.empty() && !o.CapturesSelected()) return Usage("--out needs --capture-every or --capture-frames");
    if (!o.input_file.empty()) {
        // A FIFO, device or huge file given as the script is refused, never waited on.
        std::vector<unsigned char> bytes;
        std::string reason;
        if (!SysReadInputFile(o.input_file.c_str(), kMaxInputScriptBytes, bytes, &reason))
            return Usage("cannot read the input script " + o.input_file + ": " + reason);
        std::vector<ScriptEvent> events;
        if (!ParseInputScript(std::string(bytes.begin(), bytes.end()), events, error))
            return Usage(o.input_file + ": " + error);
        session.input = InputInjector(std::move(events));
    }

    // Drivers. The disk driver records what the device plays.
    if (!o.audio_out.empty()) {
        o.audio_out = Absolute(o.audio_out);
        std::error_code ec;
        const fs::path parent = fs::path(o.audio_out).parent_path();
        fs::create_directories(parent, ec);
        if (!fs::is_directory(parent)) return Usage("cannot create the folder of " + o.audio_out);
        session.raw_audio_path = o.audio_out + ".raw";
        // With --fast the sound is rendered frame by frame by quola-run itself.
        if (!o.fast) {
            // Made here exclusively (a link at the name is removed, never followed), so
            // the disk driver reopens a regular file of quola-run's own.
            std::string reason;
            FILE* raw = SysCreateOutputFile(session.raw_audio_path.c_str(), &reason);
            if (!raw) return Usage("cannot create " + session.raw_audio_path + ": " + reason);
            std::fclose(raw);
            RunnerSetEnv("SDL_AUDIODRIVER", "disk");
            RunnerSetEnv("SDL_DISKAUDIOFILE", session.raw_audio_path.c_str());
        }
    }
    if (o.headless) {
        if (const char* driver = RunnerHeadlessVideoDriver(o.video == VideoChoice::Software))
            SetIfUnset("SDL_VIDEODRIVER", driver);
        if (o.audio_out.empty()) SetIfUnset("SDL_AUDIODRIVER", "dummy");
    }

    // A crash or a kill ends the child; this process reports it.
    RunSessionInChild(o.game_folder);
    session.report = RunnerKeepStream(1, stdout);
    session.errors = RunnerKeepStream(2, stderr);
    if (!SysChangeDirectory(o.game_folder.c_str())) return Usage("cannot enter the game folder " + o.game_folder);

    if (o.fast && !BeginFastRun(session.raw_audio_path, o.frame_time_ms, error)) return Usage(error);
    BeginRun();
    StartWatchdog();
    // QuolaMain returns only when the game did not start or its window was closed;
    // an orderly end finishes in the before_exit hook and never comes back here.
    const int engine_code = QuolaMain();
    const int code = FinishRun(RunEnd::Returned, engine_code);
    // The engine was not shut down (a failed start, or a closed window leaves its
    // threads and devices as they were): end without running static destructors under them.
    std::fflush(nullptr);
    std::_Exit(code);
}
