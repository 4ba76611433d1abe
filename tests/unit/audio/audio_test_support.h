// Shared pieces of the mixer tests: a fixture on the test sound device with a fake
// clock and a captured mixer log, WAV builders, tone generators and Ogg encoding.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_services.h"
#include "audio/mixer_internal.h"
#include "sys/clock.h"
#include "sys/sound.h"

namespace audio_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

struct Chunk {
    std::string id;
    Bytes body;
    uint32_t stated_size = 0xFFFFFFFF;  // other than the body size: a lying header
};

inline Chunk FmtChunk(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, bool extensible = false) {
    Chunk c{"fmt ", {}};
    uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    Put16(c.body, extensible ? 0xFFFE : format);
    Put16(c.body, channels);
    Put32(c.body, rate);
    Put32(c.body, rate * block);
    Put16(c.body, block);
    Put16(c.body, bits);
    if (extensible) {
        Put16(c.body, 22);
        Put16(c.body, bits);
        Put32(c.body, channels == 1 ? 4 : 3);
        Put16(c.body, format);  // the sub-format GUID begins with the format code
        const uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        c.body.insert(c.body.end(), rest, rest + 14);
    }
    return c;
}

inline Bytes Riff(const std::vector<Chunk>& chunks) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Chunk& c : chunks) {
        b.insert(b.end(), c.id.begin(), c.id.end());
        Put32(b, c.stated_size != 0xFFFFFFFF ? c.stated_size : static_cast<uint32_t>(c.body.size()));
        b.insert(b.end(), c.body.begin(), c.body.end());
        if (c.body.size() & 1) b.push_back(0);
    }
    uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return b;
}

// 16-bit little-endian PCM of a sine, the same on every channel.
inline Bytes Tone16(double hz, int rate, double seconds, int channels, double amplitude = 16384.0) {
    Bytes b;
    int frames = static_cast<int>(std::lround(rate * seconds));
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) Put16(b, static_cast<uint16_t>(v));
    }
    return b;
}

inline Bytes Wav16(const Bytes& pcm, int channels, int rate) {
    return Riff({FmtChunk(1, static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16), Chunk{"data", pcm}});
}

// A per-process scratch folder.
inline std::filesystem::path ScratchDir() {
    auto dir = std::filesystem::temp_directory_path() / ("quola_audio_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Removes the scratch folder when the test program ends.
struct ScratchCleanup {
    ~ScratchCleanup() {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("quola_audio_" + std::to_string(getpid())), ignored);
    }
};
inline ScratchCleanup scratch_cleanup;

inline std::string WriteFile(const std::string& name, const Bytes& bytes) {
    auto path = ScratchDir() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

inline Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool HaveTool(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Encodes a WAV file as Ogg Vorbis with oggenc; the path of the .ogg, or "" on failure.
inline std::string EncodeOgg(const std::string& name, const Bytes& wav) {
    std::string in = WriteFile(name + ".src.wav", wav);
    std::string out = (ScratchDir() / (name + ".ogg")).string();
    std::string cmd = "oggenc -Q -o '" + out + "' '" + in + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 ? out : "";
}

inline std::vector<int16_t> AsSamples(const Bytes& b) {
    std::vector<int16_t> s(b.size() / 2);
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

// RMS of one channel of interleaved stereo frames [from, to).
inline double Rms(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to) {
    double sum = 0;
    size_t n = 0;
    for (size_t f = from; f < to && 2 * f + 1 < stereo.size(); ++f, ++n) sum += double(stereo[2 * f + channel]) * stereo[2 * f + channel];
    return n ? std::sqrt(sum / n) : 0.0;
}

// Frequency of one channel over frames [from, to) from its rising zero crossings.
inline double ZeroCrossingHz(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to, int rate) {
    int crossings = 0;
    double first = -1, last = -1;
    for (size_t f = from + 1; f < to && 2 * f + 1 < stereo.size(); ++f) {
        int a = stereo[2 * (f - 1) + channel], b = stereo[2 * f + channel];
        if (a < 0 && b >= 0) {
            double at = double(f - 1) + double(-a) / double(b - a);
            if (first < 0) first = at; else ++crossings;
            last = at;
        }
    }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

// The fixture: the mixer over the test device (rendered by hand) and a fake clock.
class MixerTest : public ::testing::Test {
protected:
    SoundTestDevice device;
    FakeClock clock;
    MixrInterface* m = nullptr;
    int frequency = 22050;
    static inline std::string* log_text = nullptr;
    std::string log;

    static void Capture(const char* text) {
        if (log_text) *log_text += text;
    }

    void SetUp() override {
        log_text = &log;
        SoundUseTestDevice(&device);
        clock.now = 1000;
        SysUseFakeClock(&clock);
        m = GetMixrInterface();
        m->MIXR_SetLogFunction(Capture);
    }
    void TearDown() override {
        m->MIXR_ShutdownAudio();
        mixr::FreeSampleTable();  // names recorded while not initialised
        SoundUseTestDevice(nullptr);
        SysUseFakeClock(nullptr);
        m->MIXR_SetLogFunction(mixr::DefaultMixerLog);
        log_text = nullptr;
    }
    bool Init(int freq = 22050, int count = 32) {
        frequency = freq;
        return m->MIXR_InitAudio(freq, count, 1) != 0;
    }
    // Renders ms of output in feed periods, ticking the mixer after each; returns stereo frames.
    std::vector<int16_t> Run(int ms) {
        std::vector<int16_t> out;
        for (int t = 0; t < ms; t += 52) {
            int frames = frequency * 52 / 1000;
            while (frames > 0) {
                int n = frames < device.chunk_frames ? frames : device.chunk_frames;
                size_t at = out.size();
                out.resize(at + 2 * static_cast<size_t>(n));
                device.device->Render(out.data() + at, n);
                frames -= n;
            }
            clock.now += 52;
            m->MIXR_Update();
        }
        return out;
    }
    MixrSample* LoadWav(const std::string& name, const Bytes& pcm, int channels, int rate) {
        return m->MIXR_LoadSample(WriteFile(name, Wav16(pcm, channels, rate)).c_str(), 0);
    }
    mixr::MixrChannel* Channel(uint32_t id) { return mixr::FindChannel(id); }
};

}  // namespace audio_test
