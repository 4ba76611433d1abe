// Mixer benchmarks on the test sound device: one second of audio with 32 channels
// playing (feed every 52 ms plus the device mix), the feeding thread's refills alone,
// the device's mixing loop (volume, pan, frequency, sum and clamp over every playing
// buffer) at 8, 32 and 64 channels beside plain loops of the same arithmetic that mix in
// runs (goal: <= 1.1 x), and streamed Ogg Vorbis decoding beside libvorbisfile called
// directly on the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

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

// The feeding thread's share of the same second: the 19 refill ticks, the device mix
// between them left out of the timing.
void BM_Mixer32ChannelsFeedOnly(benchmark::State& state) {
    SoundTestDevice device;
    device.chunk_frames = 1024;
    FakeClock clock;
    clock.now = 1;
    SoundUseTestDevice(&device);
    SysUseFakeClock(&clock);
    MixrInterface* m = GetMixrInterface();
    m->MIXR_SetLogFunction(Quiet);
    m->MIXR_InitAudio(kRate, 32, 1);
    for (int i = 0; i < 32; ++i) {
        int channels = i < 24 ? 1 : 2;
        std::string file = WriteWav("f" + std::to_string(i) + ".wav", channels, 3.0, 200.0 + 20 * i);
        m->MIXR_PlaySample(m->MIXR_LoadSample(file.c_str(), 2), 0.8f, (i % 5 - 2) * 0.4f, 1);
    }
    std::vector<int16_t> out(2 * 2294);
    for (auto _ : state) {
        for (int tick = 0; tick < 19; ++tick) {
            state.PauseTiming();
            device.device->Render(out.data(), 2294);
            clock.now += 52;
            state.ResumeTiming();
            m->MIXR_Update();
        }
    }
    state.counters["core_percent_per_audio_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    m->MIXR_ShutdownAudio();
    SoundUseTestDevice(nullptr);
    SysUseFakeClock(nullptr);
}

// ---- the device's mixing loop against plain run-wise loops of the same arithmetic ----

constexpr int kMixFrames = 1024;  // one device chunk

// One playing buffer of the scene: every fourth plays at half its rate (interpolated).
struct MixVoice {
    int channels;
    std::vector<int16_t> pcm;
    uint32_t frames;
    int32_t volume, pan;
    bool resampled;
};

std::vector<MixVoice> MixScene(int count) {
    std::vector<MixVoice> voices;
    for (int i = 0; i < count; ++i) {
        MixVoice v;
        v.channels = i < count - 8 ? 1 : 2;
        v.frames = static_cast<uint32_t>(4 * kRate / (2 * v.channels));  // a channel buffer: 4 x rate bytes
        v.pcm.resize(static_cast<size_t>(v.frames) * v.channels);
        for (size_t k = 0; k < v.pcm.size(); ++k)
            v.pcm[k] = static_cast<int16_t>(8000 * std::sin(0.01 * static_cast<double>(k) * (1 + i % 7)));
        v.volume = -200 * (i % 10);
        v.pan = (i % 5 - 2) * 3000;
        v.resampled = i % 4 == 3;
        voices.push_back(std::move(v));
    }
    return voices;
}

void BM_DeviceMix(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    SoundTestDevice test;
    SoundUseTestDevice(&test);
    SoundDevice* d = nullptr;
    SoundCreate(&d);
    d->SetFormat(kRate, 2, 16);
    for (const MixVoice& v : MixScene(count)) {
        SoundBuffer* b = nullptr;
        d->CreateBuffer(v.channels, kRate, static_cast<uint32_t>(v.pcm.size() * 2), &b);
        void* p = nullptr;
        uint32_t bytes = 0;
        b->Lock(&p, &bytes, nullptr, nullptr);
        std::memcpy(p, v.pcm.data(), bytes);
        b->Unlock(p, bytes, nullptr, 0);
        b->SetVolume(v.volume);
        b->SetPan(v.pan);
        if (v.resampled) b->SetFrequency(kRate / 2);
        b->Play(true);
    }
    // The other channels of a 64-channel table have buffers that are not playing.
    for (int i = count; i < 64; ++i) {
        SoundBuffer* b = nullptr;
        d->CreateBuffer(1, kRate, 4 * kRate, &b);
    }
    std::vector<int16_t> out(2 * kMixFrames);
    d->Render(out.data(), kMixFrames);  // the gain ramps to the set volumes settle
    for (auto _ : state) {
        d->Render(out.data(), kMixFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kMixFrames);
    d->Release();
    SoundUseTestDevice(nullptr);
}

inline int32_t Round(float v) { return static_cast<int32_t>(v + (v >= 0.0f ? 0.5f : -0.5f)); }

// The same scene mixed by plain loops in runs, as a careful hand-written mixer would: per
// voice the sample (interpolated for the resampled ones) times the left and right gain,
// rounded and summed, then clamped. A run goes up to the buffer's end (for the resampled
// voices: while the next source frame is inside the buffer), so its inner loop checks
// nothing; only the frames at the end are stepped one by one. Mono and stereo have loops
// of their own, as the engine's do.
struct PlainPlay {
    uint64_t pos;
    float gl, gr;
};

template <int C>
void PlainMixVoice(const MixVoice& v, PlainPlay& p, int32_t* acc) {
    const int16_t* s = v.pcm.data();
    const float gl = p.gl, gr = p.gr;
    int k = 0;
    if (!v.resampled) {
        uint32_t idx = static_cast<uint32_t>(p.pos >> 32);
        while (k < kMixFrames) {
            const int run = static_cast<int>(std::min<uint32_t>(v.frames - idx, static_cast<uint32_t>(kMixFrames - k)));
            const int16_t* q = s + static_cast<size_t>(idx) * C;
            int32_t* a = acc + 2 * k;
            for (int j = 0; j < run; ++j) {
                a[2 * j] += Round(static_cast<float>(q[C * j]) * gl);
                a[2 * j + 1] += Round(static_cast<float>(q[C * j + C - 1]) * gr);
            }
            k += run;
            idx += static_cast<uint32_t>(run);
            if (idx == v.frames) idx = 0;
        }
        p.pos = static_cast<uint64_t>(idx) << 32;
        return;
    }
    const uint64_t step = uint64_t{1} << 31, end = static_cast<uint64_t>(v.frames) << 32;
    const uint64_t last = static_cast<uint64_t>(v.frames - 1) << 32;  // below it the next frame is inside
    uint64_t pos = p.pos;
    auto mix = [&](int at, uint32_t idx, uint32_t next) {
        const float t = static_cast<float>(static_cast<uint32_t>(pos)) * (1.0f / 4294967296.0f);
        const float al = s[idx * C], bl = s[next * C], ar = s[idx * C + C - 1], br = s[next * C + C - 1];
        acc[2 * at] += Round((al + (bl - al) * t) * gl);
        acc[2 * at + 1] += Round((ar + (br - ar) * t) * gr);
    };
    while (k < kMixFrames) {
        if (pos < last) {
            const int run = static_cast<int>(
                std::min<uint64_t>((last - pos + step - 1) / step, static_cast<uint64_t>(kMixFrames - k)));
            for (int j = 0; j < run; ++j, pos += step) {
                const uint32_t idx = static_cast<uint32_t>(pos >> 32);
                mix(k + j, idx, idx + 1);
            }
            k += run;
        } else {
            mix(k++, static_cast<uint32_t>(pos >> 32), 0);
            pos += step;
            if (pos >= end) pos -= end;
        }
    }
    p.pos = pos;
}

void BM_PlainMixReference(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<MixVoice> voices = MixScene(count);
    std::vector<PlainPlay> plays;
    for (const MixVoice& v : voices) {
        const float gain = SoundAttenuationGain(v.volume);
        plays.push_back({0, gain * (v.pan > 0 ? SoundAttenuationGain(-v.pan) : 1.0f),
                         gain * (v.pan < 0 ? SoundAttenuationGain(v.pan) : 1.0f)});
    }
    std::vector<int32_t> acc(2 * kMixFrames);
    std::vector<int16_t> out(2 * kMixFrames);
    for (auto _ : state) {
        std::fill(acc.begin(), acc.end(), 0);
        for (size_t n = 0; n < voices.size(); ++n) {
            if (voices[n].channels == 1)
                PlainMixVoice<1>(voices[n], plays[n], acc.data());
            else
                PlainMixVoice<2>(voices[n], plays[n], acc.data());
        }
        for (size_t i = 0; i < acc.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kMixFrames);
}

void BM_Mixer32ChannelsDecoded(benchmark::State& state) { MixerSecond(state, false); }
void BM_Mixer32ChannelsStreamed(benchmark::State& state) { MixerSecond(state, true); }

// The 20-second stereo Ogg file of the decode benchmarks, as bytes in memory.
std::vector<uint8_t> LongOggBytes() {
    std::string ogg = WriteOgg("long", 2, 20.0, 330.0);
    if (ogg.empty()) return {};
    std::ifstream in(ogg, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Streaming decode through the channel decoder: half a channel buffer per iteration,
// rewinding at the end of the stream.
void BM_OggStreamDecode(benchmark::State& state) {
    std::vector<uint8_t> bytes = LongOggBytes();
    if (bytes.empty()) {
        state.SkipWithError("oggenc missing");
        return;
    }
    MixrSample sample{};
    sample.type = MIXR_SAMPLE_OGG;
    sample.data = bytes.data();
    sample.data_bytes = static_cast<int32_t>(bytes.size());
    mixr::MixrChannel channel;
    channel.sample = &sample;
    channel.loop = 1;
    std::vector<uint8_t> out(4 * kRate / 2);  // one half of a channel buffer
    int64_t produced = 0;
    for (auto _ : state) {
        produced += mixr::FillOggStream(static_cast<int32_t>(out.size()), &channel, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    mixr::EndOggVorbisDecoding(&channel);
    state.SetBytesProcessed(produced);
}

// The peer: libvorbisfile called directly in this process on the same bytes in memory
// (ov_open_callbacks over a memory reader, ov_read of 16-bit little-endian signed
// samples into the same half buffer, ov_pcm_seek to the start at the end).
struct MemoryOgg {
    const uint8_t* data;
    size_t size, at;
};

size_t MemoryOggRead(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<MemoryOgg*>(source);
    const size_t n = std::min(size * count, m->size - m->at);
    std::memcpy(out, m->data + m->at, n);
    m->at += n;
    return size > 0 ? n / size : 0;
}

int MemoryOggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemoryOgg*>(source);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at)
                                                                          : static_cast<ogg_int64_t>(m->size);
    if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(m->size)) return -1;
    m->at = static_cast<size_t>(base + offset);
    return 0;
}

long MemoryOggTell(void* source) { return static_cast<long>(static_cast<MemoryOgg*>(source)->at); }

void BM_VorbisfileDecode(benchmark::State& state) {
    std::vector<uint8_t> bytes = LongOggBytes();
    if (bytes.empty()) {
        state.SkipWithError("oggenc missing");
        return;
    }
    MemoryOgg source{bytes.data(), bytes.size(), 0};
    OggVorbis_File vf;
    if (ov_open_callbacks(&source, &vf, nullptr, 0, ov_callbacks{MemoryOggRead, MemoryOggSeek, nullptr, MemoryOggTell}) < 0) {
        state.SkipWithError("libvorbisfile refused the file");
        return;
    }
    std::vector<uint8_t> out(4 * kRate / 2);
    int64_t produced = 0;
    for (auto _ : state) {
        size_t written = 0;
        int link = 0;
        while (written < out.size()) {
            const long r = ov_read(&vf, reinterpret_cast<char*>(out.data() + written), static_cast<int>(out.size() - written),
                                   0, 2, 1, &link);
            if (r > 0)
                written += static_cast<size_t>(r);
            else if (r == 0 && ov_pcm_seek(&vf, 0) == 0)
                continue;
            else
                break;
        }
        produced += static_cast<int64_t>(written);
        benchmark::DoNotOptimize(out.data());
    }
    ov_clear(&vf);
    state.SetBytesProcessed(produced);
}

BENCHMARK(BM_Mixer32ChannelsDecoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mixer32ChannelsFeedOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceMix)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMixReference)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mixer32ChannelsStreamed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggStreamDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VorbisfileDecode)->Unit(benchmark::kMillisecond);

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
