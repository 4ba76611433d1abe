// The sound device's mix, bit for bit: one fixed scene (mono and stereo buffers, volume,
// pan, gain ramps, resampling up and down, a fractional start, a buffer that ends, a
// looping wrap, saturation, silent buffers) rendered in uneven chunks and compared with
// the capture in tests/golden/device_mix.raw. QUOLA_REGENERATE_GOLDEN=1 rewrites it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sys/sound.h"

namespace {

constexpr int kRate = 22050;

struct Voice {
    int channels;
    int32_t rate;
    double hz, amplitude;
    int32_t volume, pan;
    uint32_t frequency;  // 0: the buffer's own
    bool looping;
    uint32_t seconds_x100;  // buffer length
};

// Fills a buffer with a tone (and its octave on the right side of stereo buffers).
void FillTone(SoundBuffer* b, const Voice& v) {
    void* p = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(b->Lock(&p, &bytes, nullptr, nullptr), kSoundOk);
    auto* s = static_cast<int16_t*>(p);
    const uint32_t frames = bytes / (2u * static_cast<uint32_t>(v.channels));
    for (uint32_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / v.rate;
        s[f * v.channels] = static_cast<int16_t>(std::lround(v.amplitude * std::sin(2 * M_PI * v.hz * t)));
        if (v.channels == 2)
            s[f * 2 + 1] = static_cast<int16_t>(std::lround(v.amplitude * std::sin(4 * M_PI * v.hz * t + 0.3)));
    }
    b->Unlock(p, bytes, nullptr, 0);
}

std::vector<int16_t> RenderScene() {
    SoundTestDevice test;
    SoundUseTestDevice(&test);
    SoundDevice* d = nullptr;
    std::vector<int16_t> out;
    if (SoundCreate(&d) != kSoundOk || d->SetFormat(kRate, 2, 16) != kSoundOk) return out;
    const Voice voices[] = {
        {1, 22050, 440, 3000, 0, 0, 0, true, 100},
        {1, 22050, 660, 4000, -600, -3000, 0, true, 37},
        {2, 22050, 220, 5000, -300, 2500, 0, true, 50},
        {1, 11025, 330, 3500, -1000, 0, 0, true, 80},         // resampled up
        {2, 44100, 550, 3000, -200, -8000, 0, true, 100},     // resampled down
        {1, 22050, 880, 6000, 0, 0, 26000, false, 20},        // pitched, ends
        {1, 22050, 300, 30000, 0, 1000, 0, false, 15},        // loud: saturates, ends
        {2, 22050, 150, 4000, 0, -500, 0, true, 40},
        {1, 22050, 500, 20000, -10000, 0, 0, true, 50},       // silent
    };
    std::vector<SoundBuffer*> buffers;
    for (const Voice& v : voices) {
        SoundBuffer* b = nullptr;
        const uint32_t bytes = static_cast<uint32_t>(v.rate) * v.seconds_x100 / 100u * 2u * static_cast<uint32_t>(v.channels);
        if (d->CreateBuffer(v.channels, v.rate, bytes, &b) != kSoundOk) return out;
        FillTone(b, v);
        b->SetVolume(v.volume);
        b->SetPan(v.pan);
        if (v.frequency) b->SetFrequency(v.frequency);
        b->Play(v.looping);
        buffers.push_back(b);
    }
    const int chunks[] = {256, 100, 1024, 37, 512, 700, 1, 333, 1024, 1024, 2048, 999, 64};
    int16_t chunk[2 * 2048];
    for (int round = 0; round < 3; ++round) {
        for (size_t c = 0; c < std::size(chunks); ++c) {
            // Steps between chunks: gain ramps, a pitch change mid-sound, a restart.
            if (c == 3) buffers[0]->SetVolume(-1500);
            if (c == 5) buffers[2]->SetPan(-6000);
            if (c == 7) buffers[3]->SetFrequency(13000);
            if (c == 9 && round == 1) {
                buffers[5]->SetCurrentPosition(0);
                buffers[5]->Play(false);
            }
            if (c == 11) buffers[8]->SetVolume(-800);
            d->Render(chunk, chunks[c]);
            out.insert(out.end(), chunk, chunk + 2 * chunks[c]);
        }
    }
    d->Release();
    SoundUseTestDevice(nullptr);
    return out;
}

TEST(AudioDeviceMix, IsBitIdenticalToTheStoredCapture) {
    const std::vector<int16_t> mixed = RenderScene();
    ASSERT_FALSE(mixed.empty());
    const std::string path = std::string(QUOLA_GOLDEN_DIR) + "/device_mix.raw";
    const char* regenerate = std::getenv("QUOLA_REGENERATE_GOLDEN");
    if (regenerate != nullptr && regenerate[0] == '1') {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(mixed.data()), static_cast<std::streamsize>(mixed.size() * 2));
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), mixed.size() * 2) << "captured length differs";
    std::vector<int16_t> stored(mixed.size());
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    size_t first = 0;
    while (first < mixed.size() && mixed[first] == stored[first]) ++first;
    EXPECT_EQ(first, mixed.size()) << "first difference at sample " << first << " (frame " << first / 2 << "): expected "
                                   << stored[first] << ", got " << mixed[first];
}

}  // namespace
