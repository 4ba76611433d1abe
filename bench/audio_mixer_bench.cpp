// Mixer benchmarks on the test sound device: one second of audio with 32 channels
// playing (feed every 52 ms plus the device mix), and streamed Ogg Vorbis decoding.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_services.h"
#include "audio/mixer_internal.h"
#include "sys/clock.h"
#include "sys/sound.h"

namespace {

// Synthesised chords are written as 16-bit WAV files, optionally encoded with oggenc, and fed to
// the mixer or to its Ogg stream decoder. The mixer runs install a test sound device and a fake
// clock, start 32 samples, then alternate rendering, clock steps and mixer updates, so no real
// time passes between feeds. The decoder run bypasses the device and repeatedly fills one buffer
// from an encoded file held in memory. Both kinds of run share a scratch folder, which the program
// deletes after the last benchmark.
constexpr int kRate = 44100;

// The process id keeps parallel runs apart. The folder is created on demand, so callers can write
// into it without any set-up call.
std::filesystem::path Dir() {
    auto d = std::filesystem::temp_directory_path() / ("quola_audio_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
}

// Appends the low byte first and drops everything above bit 15: 44100 is 0xAC44 and becomes 0x44,
// 0xAC.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// A WAV of a chord (so the encoder has real work), written to the scratch folder.
std::string WriteWav(const std::string& name, int channels, double seconds, double hz) {
    std::vector<uint8_t> pcm;
    int frames = static_cast<int>(kRate * seconds);
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / kRate;
        // The three amplitudes add up to at most 10000, well inside the int16_t range, so the cast
        // below cannot overflow.
        double v = 6000 * std::sin(2 * M_PI * hz * t) + 3000 * std::sin(2 * M_PI * hz * 1.5 * t) + 1000 * std::sin(2 * M_PI * 3 * hz * t);
        for (int c = 0; c < channels; ++c) Put16(pcm, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    std::vector<uint8_t> w = {'R', 'I', 'F', 'F'};
    auto put32 = [&w](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and
    // 8 of the data chunk's header make 36, plus the samples.
    put32(static_cast<uint32_t>(36 + pcm.size()));
    for (char ch : std::string("WAVEfmt ")) w.push_back(static_cast<uint8_t>(ch));
    put32(16);
    Put16(w, 1);
    Put16(w, static_cast<uint32_t>(channels));
    put32(kRate);
    put32(static_cast<uint32_t>(kRate * channels * 2));
    Put16(w, static_cast<uint32_t>(channels * 2));
    Put16(w, 16);
    for (char ch : std::string("data")) w.push_back(static_cast<uint8_t>(ch));
    put32(static_cast<uint32_t>(pcm.size()));
    w.insert(w.end(), pcm.begin(), pcm.end());
    std::string path = (Dir() / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // oggenc or the mixer opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size()));
    return path;
}

std::string WriteOgg(const std::string& name, int channels, double seconds, double hz) {
    std::string wav = WriteWav(name + ".wav", channels, seconds, hz);
    std::string ogg = (Dir() / (name + ".ogg")).string();
    // The library may call a benchmark function several times while it settles the iteration
    // count; an encoding already made is reused. An empty result tells the caller that oggenc did
    // not succeed.
    if (!std::filesystem::exists(ogg)) {
        std::string cmd = "oggenc -Q -o '" + ogg + "' '" + wav + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return "";
    }
    return ogg;
}

void Quiet(const char*) {}

// One second of audio per iteration: 19 feeds 52 ms apart and the device mix between them.
void MixerSecond(benchmark::State& state, bool streamed) {
    SoundTestDevice device;
    device.chunk_frames = 1024;
    FakeClock clock;
    clock.now = 1;
    // The device and the clock live on this stack frame, so both registrations are cleared before
    // the function returns.
    SoundUseTestDevice(&device);
    SysUseFakeClock(&clock);
    MixrInterface* m = GetMixrInterface();
    m->MIXR_SetLogFunction(Quiet);
    m->MIXR_InitAudio(kRate, 32, 1);
    for (int i = 0; i < 32; ++i) {
        int channels = i < 24 ? 1 : 2;
        std::string name = "s" + std::to_string(i);
        std::string file = streamed ? WriteOgg(name, channels, 3.0, 200.0 + 20 * i) : WriteWav(name + ".wav", channels, 3.0, 200.0 + 20 * i);
        if (file.empty()) {
            state.SkipWithError("oggenc missing");
            // Leaves the loop rather than the function, so the shutdown below still runs. After
            // SkipWithError the timed loop makes no iterations.
            break;
        }
        MixrSample* s = m->MIXR_LoadSample(file.c_str(), streamed ? 1 : 2);
        m->MIXR_PlaySample(s, 0.8f, (i % 5 - 2) * 0.4f, 1);
    }
    // 52 ms at 44100 Hz is 2293.2 frames, rounded up to 2294, with two samples for each frame.
    std::vector<int16_t> out(2 * 2294);
    for (auto _ : state) {
        for (int tick = 0; tick < 19; ++tick) {  // 19 x 52 ms ~ 1 s
            // Both renders write from the start of the buffer, since the samples themselves are
            // never examined.
            device.device->Render(out.data(), 2294 / 2);
            device.device->Render(out.data(), 2294 - 2294 / 2);
            clock.now += 52;
            m->MIXR_Update();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["playing"] = mixr::state.playing_count;
    // Rate and invert together give time * 100 / iterations. At 5 ms of CPU time per iteration the
    // counter shows 0.5, that is half a percent of a core.
    state.counters["core_percent_per_audio_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    m->MIXR_ShutdownAudio();
    SoundUseTestDevice(nullptr);
    SysUseFakeClock(nullptr);
}

void BM_Mixer32ChannelsDecoded(benchmark::State& state) { MixerSecond(state, false); }
void BM_Mixer32ChannelsStreamed(benchmark::State& state) { MixerSecond(state, true); }

// Streaming decode through the channel decoder; oggdec's own time on the same file beside it.
void BM_OggStreamDecode(benchmark::State& state) {
    std::string ogg = WriteOgg("long", 2, 20.0, 330.0);
    if (ogg.empty()) {
        state.SkipWithError("oggenc missing");
        return;
    }
    std::ifstream in(ogg, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MixrSample sample{};
    sample.type = MIXR_SAMPLE_OGG;
    // The sample points into the vector, which therefore has to stay alive and unresized until
    // decoding has ended.
    sample.data = bytes.data();
    sample.data_bytes = static_cast<int32_t>(bytes.size());
    mixr::MixrChannel channel;
    channel.sample = &sample;
    channel.loop = 1;
    // 88200 bytes hold 22050 stereo 16-bit frames, or half a second.
    std::vector<uint8_t> out(4 * kRate / 2);  // one half of a channel buffer
    int64_t produced = 0;
    for (auto _ : state) {
        produced += mixr::FillOggStream(static_cast<int32_t>(out.size()), &channel, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    mixr::EndOggVorbisDecoding(&channel);
    state.SetBytesProcessed(produced);

    auto start = std::chrono::steady_clock::now();
    std::string cmd = "oggdec -Q -o /dev/null '" + ogg + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The decoded size is 20 * 44100 * 4 = 3528000 bytes, so a run of 0.1 s reports 35.28
        // MB/s. If oggdec fails, the counter is left out.
        state.counters["oggdec_MB_per_s"] = 20.0 * kRate * 4 / seconds / 1e6;  // includes process start
    }
}

BENCHMARK(BM_Mixer32ChannelsDecoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mixer32ChannelsStreamed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggStreamDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code overload keeps a failed clean-up from throwing.
    std::filesystem::remove_all(Dir(), ignored);
    return 0;
}
