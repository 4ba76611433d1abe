// The host's entry point: start-up in its fixed order, the fixed-period frame loop
// and the orderly shutdown.
#include "core/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "audio/audio_services.h"
#include "base/cache_area.h"
#include "base/codec_binding.h"
#include "base/config.h"
#include "base/frame_timing.h"
#include "base/host.h"
#include "base/log.h"
#include "base/module_params.h"
#include "base/output_folder.h"
#include "core/hot_reload.h"
#include "core/prog_module.h"
#include "core/services.h"
#include "core/user_files.h"
#include "files/files.h"
#include "files/pak.h"
#include "gfx/gfx_services.h"
#include "input/input.h"
#include "net/net_services.h"
#include "sys/clock.h"
#include "sys/crash_signal.h"
#include "sys/fs.h"
#include "sys/instance_lock.h"
#include "sys/message_box.h"
#include "sys/messages.h"
#include "sys/terminal.h"
#include "sys/window.h"
#include "video/video_services.h"

namespace {

// Runs the whole life of the process: QuolaMain prepares logging, the services table and the
// configuration, loads the game module, brings up the engine through InitCore and then stays in
// RunFrameLoop. Each step relies on earlier ones: Log needs its ring, the module needs the table,
// and InitCore works on the corrected settings in host.params. The loop ends with a quit message,
// whose code is returned directly, or with a quit request, which leads through the module's
// Shutdown and ShutdownFromStep3 to ShutdownCore. That second path ends in std::exit and does not
// return.
constexpr int kBuildNumber = 74;
constexpr char kUntitled[] = "Untitled QUOLA Prog";
constexpr char kAlreadyRunning[] =
    "This game is already running on this computer. \n\nPlease click on the running game in the "
    "Windows task bar \nand close it before running this game.";

constexpr int kVkCapital = 0x14;
constexpr int kVkControl = 0x11;
constexpr int kVkLaunchMail = 0xB4;

// Ensures the record's name is terminated within its 256 bytes.
void FixModuleName(ProgInterface* prog) {
    // No zero is found only when all 256 bytes are in use; the whole name is then replaced, not
    // cut.
    if (std::memchr(prog->name, 0, sizeof prog->name)) return;
    std::memset(prog->name, 0, sizeof prog->name);
    std::snprintf(prog->name, sizeof prog->name, "%s", kUntitled);
}

[[noreturn]] void ShutdownAfterModule();

// The static cache area is as the loader zeroed it until the first InitCore of the
// process: nothing reaches its tables before the module's Init.
bool cache_area_as_loaded = true;

// The frame loop; returns only through the quit message (value in *exit_code) or
// when the quit request was seen (returns true).
bool RunFrameLoop(int* exit_code) {
    uint32_t last = SysMilliseconds();
    SysTimerBeginPeriod(1);
    for (;;) {
        // Deliberate: docs/deliberate-behaviours.md#events-before-frame
        // Message pump.
        while (SysPeekMessage()) {
            Message msg;
            if (!SysGetMessage(msg)) break;
            if (msg.id == kMsgQuit) {
                if (host.video_reinitialised) {
                    host.video_reinitialised = 0;
                    break;  // further queued messages wait for the next iteration
                }
                *exit_code = static_cast<int>(msg.wparam);
                return false;
            }
            SysTranslateMessage(msg);
            SysDispatchMessage(msg);
        }
        // Wait for the period, measured from the previous frame's start.
        const int32_t period = host.prog->params.frame_period_ms;
        const FrameWait wait = host_hooks.frame_wait ? host_hooks.frame_wait(last, period) : WaitForPeriod(last, period);
        const uint32_t now = wait.now;
        const uint32_t elapsed = wait.elapsed;
        // Activity: an inactive window may pause the game.
        bool run_frame = true;
        if (SysMainWindowActive()) {
            host.window_active = 1;
        } else {
            host.window_active = 0;
            // Deliberate: docs/deliberate-behaviours.md#pause-when-inactive
            if (host.prog->params.pause_when_inactive) {
                SysSleep(20);
                run_frame = false;
            }
        }
        if (run_frame) {
            // The frame (an outside driver may fix the elapsed time it is handed).
            const uint32_t frame_ms = host_hooks.fixed_frame_ms != 0 ? host_hooks.fixed_frame_ms : elapsed;
            host.frame_time = static_cast<float>(frame_ms) * 0.001f;
            if (!host.window_shown && host.prog->params.pause_when_inactive) {
                SysSleep(10);
            } else {
                RunFrame(static_cast<int32_t>(frame_ms));
                if (host_hooks.frame_done) host_hooks.frame_done();
            }
            // Console enabling keys, then sound output back on.
            // Deliberate: docs/deliberate-behaviours.md#console-chord
            if (input_state[kVkCapital] && input_state[kVkControl] && input_state[kVkLaunchMail])
                config.enable_console = 1;
            mixer->MIXR_SetActive(1);
        }
        // In developer mode a new build of the module may take over here.
        if (!host.quit_requested) PollHotReload();
        // The next period is measured from this frame's start.
        last = now;
        if (host.quit_requested) return true;
    }
}

// The engine's part of the orderly shutdown, once the module's Shutdown callback has run
// (or Init failed): the pak, the open-file count, the module, then ShutdownCore.
void ShutdownAfterModule() {
    if (main_pak.file) ClosePak(main_pak);
    Log("Number of File handles left unclosed: %d\n", open_file_count);
    UnloadProgModule();
    ShutdownCore();
}

}  // namespace

namespace {
std::string game_folder_beside_executable;  // set when the host moved there

// True when the run's files can go to logs/ in the game folder: tried by making the
// folder and a file in it (permission bits say nothing for root or read-only media).
bool GameFolderWritable(std::string& reason) {
    if (!SysCreateDirectory("logs")) {
        reason = SysPathIsMissing("logs") ? "no folder 'logs'" : "'logs' is not a folder";
        return false;
    }
    return SysFolderIsWritable("logs", &reason);
}

// A stream whose file was refused says so; it writes to the null device.
void ReportStreams(const SysStreamRedirect& streams, const std::string& logs) {
    const struct {
        const SysStreamTarget& target;
        const char* file;
        const char* stream;
    } all[] = {{streams.out, "stdout.txt", "output"}, {streams.err, "stderr.txt", "error"}};
    for (const auto& s : all) {
        if (s.target.in_file) continue;
        Log("WARNING: '%s%s' refused: %s; standard %s goes to the null device\n", logs.c_str(), s.file,
            s.target.reason.c_str(), s.stream);
    }
}

// The game folder is not writable: logs/ (numbered logs, the two stream files) and
// screenshots/ go to the game's per-user folder, now that its name is known, and the
// lines logged so far follow into the log file.
void MoveOutputToUserFolder(const std::string& reason) {
    const char* folder = UserFilesFolder();
    std::string why;
    const std::string logs = folder ? std::string(folder) + "logs" : std::string();
    if (!folder || !SysCreateDirectory(logs.c_str()) || !SysFolderIsWritable(logs.c_str(), &why)) {
        Log("WARNING: the game folder is not writable (%s), nor is a per-user folder%s%s: no log files, "
            "standard output and error go to the null device\n",
            reason.c_str(), why.empty() ? "" : ": ", why.c_str());
        return;
    }
    SetOutputFolder(folder);
    const SysStreamRedirect streams =
        SysRedirectStandardStreams((logs + "/stdout.txt").c_str(), (logs + "/stderr.txt").c_str());
    SetLogFileName(ChooseLogNumber());
    WriteEarlierLinesToLogFile();
    // The folder first: a line longer than the console's 127 characters loses its end.
    Log("> logs and screenshots in '%s': the game folder is not writable (%s)\n", folder, reason.c_str());
    ReportStreams(streams, logs + "/");
}
}  // namespace

void EnterGameFolderBesideExecutable() {
    if (!SysPathIsMissing("prog.dll")) return;
    const std::string folder = SysExecutableDir();
    if (folder.empty() || SysPathIsMissing((folder + "prog.dll").c_str())) return;
    // Deliberate: docs/deliberate-behaviours.md#quola-moves-folder
    if (SysChangeDirectory(folder.c_str())) game_folder_beside_executable = folder;
}

int QuolaMain() {
    // Random seed; no pak open yet.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ClosePak(main_pak);
    // The logs directory, the redirected standard streams and the log file number. A game
    // folder that is not writable waits for the game's name (its per-user folder): till
    // then the streams write to the null device and the lines stay in the console ring.
    std::string not_writable;
    SysStreamRedirect streams;
    if (GameFolderWritable(not_writable)) {
        streams = SysRedirectStandardStreams("logs/stdout.txt", "logs/stderr.txt");
        SetLogFileName(ChooseLogNumber());
    } else {
        // Deliberate: docs/deliberate-behaviours.md#log-after-module
        streams = SysRedirectStandardStreams(nullptr, nullptr);
    }
    // The console ring and the crash handler.
    AllocateConsoleRing();
    SysInstallCrashHandler(WriteCrashLineToLog);
    // The services table, the configuration file, the banner.
    BuildCoreInterface();
    ReadConfig();
    Log("INIT QUOLA (BUILD 00%d)\n", kBuildNumber);
    Log("-----------------------\n");
    if (!game_folder_beside_executable.empty()) {
        Log("> no prog.dll in the current directory: the game folder is the executable's\n");
        Log("> game folder '%s'\n", game_folder_beside_executable.c_str());
    }
    if (not_writable.empty()) ReportStreams(streams, "logs/");
    // The replaceable play-list loader (the pixel preparation is the drawing back-end's,
    // whose software record BuildCoreInterface installed).
    InstallPlaylistLoader();
    // The game module and its record.
    ProgInterface* prog = LoadProgModule("prog.dll");
    if (!prog) return 0;
    host.prog = prog;
    // A name that must be terminated; with it the per-user folder is known, so the logs of
    // a game folder that is not writable find their place before an outside driver looks.
    FixModuleName(prog);
    if (!not_writable.empty()) MoveOutputToUserFolder(not_writable);
    if (host_hooks.module_loaded) host_hooks.module_loaded(prog);  // an outside driver may adjust the request
    // The configuration's veto on 3D.
    if (config.allow_3d_acceleration == 0) prog->params.use_3d = 0;
    // The single-instance lock.
    if (prog->params.single_instance && !SysAcquireInstanceLock(prog->name)) {
        SysMessageBox(prog->name, kAlreadyRunning);
        // Deliberate: docs/deliberate-behaviours.md#exit-code-minus-one
        return -1;
    }
    // The frame period clamped once, the parameters taken, the services table handed over.
    TakeModuleParams(*prog);
    prog->core = &core_interface;
    // The engine: codec module, video, sound and network.
    Log("=> Config %d%d%d\n", config.enable_console, config.log_to_file, config.allow_3d_acceleration);
    Log("=> Core init\n");
    if (!InitCore()) {
        SysMessageBox("Quola Core", "Unable to initialize system. See generated log for details.");
        return 0;
    }
    // Raw mouse input.
    ResetRawMousePositions();
    host.raw_mouse_available = StartRawMouse() ? 1 : 0;
    // The module's banner lines and its developer mode.
    Log("=> Prog init\n");
    Log("> prog '%s'\n", prog->name);
    Log("> prog version %.2f\n", static_cast<double>(prog->version));
    SetDeveloperModeFlag(config.developer_mode != 0 ? 1 : 0);
    // The module's Init; a refusal shuts down without the loop and without Shutdown.
    bool init_ok;
    {
        RunningCallback running("Init");
        init_ok = prog->Init();
    }
    if (!init_ok) ShutdownAfterModule();
    // The frame loop.
    host.running = 1;
    int exit_code = 0;
    // Deliberate: docs/deliberate-behaviours.md#window-close-ends
    if (!RunFrameLoop(&exit_code)) return exit_code;  // window closed: no Shutdown callback
    // Shutdown.
    SysTimerEndPeriod(1);
    {
        RunningCallback running("Shutdown");
        host.prog->Shutdown();
    }
    ShutdownAfterModule();
}

bool InitCore() {
    std::memset(input_state, 0, sizeof input_state);
    std::memset(input_value, 0, sizeof input_value);
    Log("> cache root %d bytes\n", static_cast<int>(sizeof cache_area));
    // The first time the area is still the loader's zeroed storage: writing its 2.7 MB
    // again would only fault in every page (about 2 ms of start-up).
    if (!cache_area_as_loaded) std::memset(&cache_area, 0, sizeof cache_area);
    cache_area_as_loaded = false;
    if (!LoadCodecModule()) {
        SysMessageBox("quola is upset", "Missing file picture_codec.dll\n");
        return false;
    }
    // Like the other entries, the message function may be missing from a replacement codec.
    if (picture_codec->SetMessageFunction) picture_codec->SetMessageFunction(CodecLogSink);

    ForceUsableHostParams();
    Log("> video & core init\n");
    if (!StartVideo()) return false;
    Log("> audio init\n");
    host.audio_present = StartAudio() ? 1 : 0;
    if (host.params.use_network) {
        Log("> net init\n");
        NET_Init();
    }
    return true;
}

bool StartAudio() {
    mixer = GetMixrInterface();
    if (!mixer->MIXR_InitAudio(host.params.audio_rate, host.params.audio_channels, host_hooks.mixer_without_thread ? 1 : 0)) {
        Log("-Sound Init Error: audio not enabled.\n");
        return false;
    }
    mixer->MIXR_SetLogFunction(LogSink);
    // The channels the mixer really uses: it clamps the count asked for to 8..64.
    Log("-Initialized %dHz DirectSound 16-bit stereo output with %d channels.\n", host.params.audio_rate,
        MixerChannelCount());
    return true;
}

// Flushes the bitmaps and sounds before the mixer and video go down, and frees the ring last so
// that each step can still log.
void ShutdownCore() {
    Log("-Bitmap Cache flush\n");
    FlushBitmapCache();
    if (host.params.use_network) {
        Log("> net shutdown\n");
        NET_Shutdown();
    }
    Log("-Sound Cache flush\n");
    FlushSoundRegistry();
    Log("-Shutdown Sound\n");
    if (host.audio_present) mixer->MIXR_ShutdownAudio();
    Log("-Bitmap HW Cache flush\n");
    FlushFontCache();
    Log("-Shutdown Graphics\n");
    Log("-Shutdown Core\n");
    ShutdownVideo();
    FreeConsoleRing();
    // An outside driver finishes its own work here and may choose the exit code.
    const int exit_code = host_hooks.before_exit ? host_hooks.before_exit(0) : 0;
    std::fflush(nullptr);
    std::exit(exit_code);
}
