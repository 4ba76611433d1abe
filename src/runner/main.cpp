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

// A folder or file the command line names that could not be examined.
int FileError(const std::string& path, const std::error_code& ec) {
    std::fprintf(stderr, "quola-run: error: %s: %s\n", path.c_str(), ec.message().c_str());
    return kExitUsage;
}

// kExitOk when path is a folder; the usage error missing when nothing or something
// else is there; an error line when it cannot be told.
int RequireFolder(const std::string& path, const std::string& missing) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && status.type() != fs::file_type::not_found) return FileError(path, ec);
    return fs::is_directory(status) ? kExitOk : Usage(missing);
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

// The frames of golden pictures named frame_NNNNNN.png in dir, ascending; false with
// ec when the folder cannot be read.
bool GoldenFrames(const std::string& dir, std::vector<int64_t>& frames, std::error_code& ec) {
    frames.clear();
    static const std::regex kName("frame_([0-9]{1,9})\\.png");
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::smatch m;
        const std::string name = it->path().filename().string();
        if (std::regex_match(name, m, kName)) {
            const int64_t f = std::strtoll(m[1].str().c_str(), nullptr, 10);
            if (f >= 1) frames.push_back(f);
        }
    }
    std::sort(frames.begin(), frames.end());
    return !ec;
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
    if (const int code = RequireFolder(o.game_folder, "no game folder " + o.game_folder)) return code;
    if (!o.out_dir.empty()) {
        o.out_dir = Absolute(o.out_dir);
        std::error_code ec;
        fs::create_directories(o.out_dir, ec);  // whether it is there is checked next
        if (const int code = RequireFolder(o.out_dir, "cannot create the output folder " + o.out_dir)) return code;
    }
    if (!o.golden_dir.empty()) {
        o.golden_dir = Absolute(o.golden_dir);
        if (const int code = RequireFolder(o.golden_dir, "no golden folder " + o.golden_dir)) return code;
        if (!o.CapturesSelected()) {
            std::error_code ec;
            if (!GoldenFrames(o.golden_dir, o.capture_frames, ec)) return FileError(o.golden_dir, ec);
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
        fs::create_directories(parent, ec);  // whether it is there is checked next
        if (const int code = RequireFolder(parent.string(), "cannot create the folder of " + o.audio_out)) return code;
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
    // Without a child (no fork, no second process) the session runs here, unwatched:
    // the run is the same, only a crash is not reported, so the run goes on.
    (void)RunSessionInChild(o.game_folder);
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
