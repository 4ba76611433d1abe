// quola-run --fast on the demo: 900 frames of 16 ms (14.4 s of game time) drawn in
// software on SDL's dummy video driver, once without sound capture and once with the
// sound rendered frame by frame into a WAV. Counters: game frames per wall second and
// game time per wall time. Goal: 900 frames in well under a second.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 900;
constexpr int kFrameMs = 16;

// A private copy of the demo's folder (the run writes logs/ into it).
fs::path DemoCopy() {
    static fs::path folder;
    if (!folder.empty()) return folder;
    folder = fs::temp_directory_path() / ("quola-bench-fast-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path demo = QUOLA_DEMO_DIR;
    for (const char* name : {"prog.dll", "data.pak", "quola.ini"}) fs::copy_file(demo / name, folder / name);
    fs::copy(demo / "models", folder / "models", fs::copy_options::recursive);
    fs::copy_file(QUOLA_CODEC, folder / "picture_codec.dll");
    return folder;
}

bool RunFast(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {QUOLA_RUN_BIN, "--headless", "--video", "software", "--fast",
                                     "--frames", std::to_string(kFrames), "--frame-time", std::to_string(kFrameMs)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(DemoCopy().string());
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Measure(benchmark::State& state, const std::vector<std::string>& extra) {
    double wall = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunFast(extra)) {
            state.SkipWithError("quola-run failed");
            return;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    state.counters["frames_per_s"] = static_cast<double>(kFrames * runs) / wall;
    state.counters["game_time_per_wall_time"] = static_cast<double>(kFrames * kFrameMs * runs) / 1000.0 / wall;
}

void BM_DemoFast(benchmark::State& state) { Measure(state, {}); }
void BM_DemoFastWithSound(benchmark::State& state) {
    Measure(state, {"--audio-out", (DemoCopy() / "sound.wav").string()});
}

}  // namespace

BENCHMARK(BM_DemoFast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoFastWithSound)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(DemoCopy(), ec);
    return 0;
}
