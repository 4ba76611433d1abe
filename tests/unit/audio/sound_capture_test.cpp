// Captured output: the mixer on the real SDL device with the feeding thread, the disk
// audio driver writing what the device plays into a file that the tests measure.
#include <chrono>
#include <thread>

#include "audio_test_support.h"
#include "support/test_env.h"

using namespace audio_test;

namespace {

// Frames are turned into time with this rate throughout, so kRate / 4 is a quarter second, or
// 11025 frames.
constexpr int kRate = 44100;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Each test gets its own raw file and a freshly started mixer. A test that calls Captured shuts
// the mixer down there and TearDown does it once more, so MIXR_ShutdownAudio has to accept a
// second call.
class AudioCapture : public ::testing::Test {
protected:
    MixrInterface* m = nullptr;
    std::string file;
    static void Quiet(const char*) {}

    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Names of parameterized tests hold a slash, as in
        // ToneAtTheExpectedLevelInEachChannel/FullScale, which would otherwise be taken as a
        // directory in the path.
        for (char& ch : name) ch = ch == '/' ? '_' : ch;
        file = (ScratchDir() / (name + ".raw")).string();
        // The driver variables must be set before MIXR_InitAudio, because SDL reads them when it
        // starts and opens the device.
        TestSetEnv("SDL_AUDIODRIVER", "disk");
        TestSetEnv("SDL_DISKAUDIOFILE", file.c_str());
        TestUnsetEnv("SDL_DISKAUDIODELAY");  // keep the real-time pacing
        m = GetMixrInterface();
        m->MIXR_SetLogFunction(Quiet);
        ASSERT_TRUE(m->MIXR_InitAudio(kRate, 32, 0));
    }
    void TearDown() override { m->MIXR_ShutdownAudio(); }
    // Ends the run and returns the stereo frames the device played.
    std::vector<int16_t> Captured() {
        // The device is closed before the file is read, so the samples are complete. Anything a
        // test asks about a live channel has to come before this call.
        m->MIXR_ShutdownAudio();
        return AsSamples(ReadFileBytes(file));
    }
    MixrSample* Tone(const std::string& name, double hz, int rate, double seconds, int channels = 1) {
        return m->MIXR_LoadSample(WriteFile(name, Wav16(Tone16(hz, rate, seconds, channels), channels, rate)).c_str(), 0);
    }
};

// First and last frame where either channel exceeds the threshold.
std::pair<size_t, size_t> Sounding(const std::vector<int16_t>& s, int threshold = 200) {
    size_t first = 0, last = 0;
    bool any = false;
    // The bound needs a whole left and right pair, so an empty capture runs no pass and an odd
    // last sample is ignored.
    for (size_t f = 0; 2 * f + 1 < s.size(); ++f) {
        if (std::abs(s[2 * f]) > threshold || std::abs(s[2 * f + 1]) > threshold) {
            if (!any) first = f;
            last = f;
            any = true;
        }
    }
    // The range is half-open. Silence gives {0, 0}, which makes the callers' check that last lies
    // well past first fail before they measure anything.
    return {first, any ? last + 1 : 0};
}

// The longest run of near-silent frames (both channels) inside [from, to).
int LongestQuiet(const std::vector<int16_t>& s, size_t from, size_t to) {
    int run = 0, worst = 0;
    for (size_t f = from; f < to; ++f) {
        bool quiet = std::abs(s[2 * f]) < 50 && std::abs(s[2 * f + 1]) < 50;
        run = quiet ? run + 1 : 0;
        worst = std::max(worst, run);
    }
    return worst;
}

// Goertzel magnitude of one channel at hz over [from, from + n).
double ToneLevel(const std::vector<int16_t>& s, int channel, size_t from, size_t n, double hz) {
    // Goertzel recurrence: k tunes a two-value resonator to hz, and s1 and s2 carry its last two
    // outputs through the window.
    double k = 2.0 * std::cos(2.0 * M_PI * hz / kRate), s1 = 0, s2 = 0;
    for (size_t f = from; f < from + n; ++f) {
        double v = s[2 * f + channel] + k * s1 - s2;
        s2 = s1;
        s1 = v;
    }
    // Dividing by half the window length turns the magnitude into a peak amplitude, so a steady
    // sine of peak 16384 reads about 16384 when the window holds whole cycles.
    return std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2) / (n / 2.0);
}

// volume and pan go into MIXR_PlaySample; left and right are the RMS values expected in the
// capture.
struct Level { float volume, pan; double left, right; };

class AudioCaptureLevel : public AudioCapture, public ::testing::WithParamInterface<Level> {};

TEST_P(AudioCaptureLevel, ToneAtTheExpectedLevelInEachChannel) {
    const Level c = GetParam();
    uint32_t id = m->MIXR_PlaySample(Tone("tone.wav", 1000, kRate, 0.6), c.volume, c.pan, 1);
    ASSERT_NE(id, 0u);
    Sleep(500);
    m->MIXR_StopChannel(id);
    Sleep(100);
    std::vector<int16_t> s = Captured();
    auto [first, last] = Sounding(s, 100);
    ASSERT_GT(last, first + kRate / 4) << "captured " << s.size() / 2 << " frames";
    // Only the middle half is measured, which keeps the start and the stop out of the RMS. With
    // sound from 1000 to 21000, that is 6000 to 16000.
    size_t from = first + (last - first) / 4, to = last - (last - first) / 4;
    // The fixed 20 leaves room for a channel expected at 0, where the three percent alone would
    // allow nothing.
    EXPECT_NEAR(Rms(s, 0, from, to), c.left, c.left * 0.03 + 20) << "left";
    EXPECT_NEAR(Rms(s, 1, from, to), c.right, c.right * 0.03 + 20) << "right";
}

// RMS of a sine with peak 16384, about 11585.
const double kFull = 16384.0 / std::sqrt(2.0);
std::string LevelName(const ::testing::TestParamInfo<Level>& info) {
    // Names are picked by position, so they must stay in the order and number of the Level values
    // below.
    static const char* const names[] = {"FullScale", "HalfVolume", "PanRight"};
    return names[info.index];
}
INSTANTIATE_TEST_SUITE_P(Audio, AudioCaptureLevel,
                         ::testing::Values(Level{1.0f, 0.0f, kFull, kFull},
                                           // -16.66 dB
                                           Level{0.5f, 0.0f, kFull * 0.146895, kFull * 0.146895},
                                           Level{1.0f, 1.0f, 0.0, kFull}),
                         LevelName);

TEST_F(AudioCapture, PitchTwoDoublesTheFrequency) {
    // The file's rate is half the device's, so the test also covers rate conversion: frames passed
    // through unconverted would already sound at 2000 Hz, and at 4000 with the pitch.
    uint32_t id = m->MIXR_PlaySample(Tone("half_rate.wav", 1000, 22050, 1.0), 1, 0, 1);
    m->MIXR_SetPitch(id, 2.0f);
    Sleep(500);
    m->MIXR_StopChannel(id);
    std::vector<int16_t> s = Captured();
    auto [first, last] = Sounding(s);
    ASSERT_GT(last, first + kRate / 4);
    // The pitch is set after playback starts, so the first 2000 frames, about 45 ms, may still
    // hold the old one and are left out.
    EXPECT_NEAR(ZeroCrossingHz(s, 0, first + 2000, last - 2000, kRate), 2000.0, 10.0);
}

TEST_F(AudioCapture, NonLoopingSoundEndsAndFreesItsChannel) {
    uint32_t id = m->MIXR_PlaySample(Tone("short.wav", 1000, kRate, 0.3), 1, 0, 0);
    Sleep(900);
    EXPECT_EQ(m->MIXR_GetChannelStatus(id), 0);
    std::vector<int16_t> s = Captured();
    auto [first, last] = Sounding(s);
    EXPECT_NEAR(static_cast<double>(last - first), 0.3 * kRate, 0.01 * kRate);
}

TEST_F(AudioCapture, LoopingStreamWrapsWithoutAGap) {
    if (!HaveTool("oggenc")) GTEST_SKIP() << "oggenc not installed";
    std::string ogg = EncodeOgg("loop", Wav16(Tone16(1000, kRate, 0.25, 1), 1, kRate));
    MixrSample* s = m->MIXR_LoadSample(ogg.c_str(), 1);
    ASSERT_EQ(s->type, 2);
    uint32_t id = m->MIXR_PlaySample(s, 1, 0, 1);
    Sleep(1300);
    m->MIXR_StopChannel(id);
    std::vector<int16_t> out = Captured();
    auto [first, last] = Sounding(out);
    ASSERT_GT(last, first + kRate) << "over a second of sound: at least four passes";
    // Zero crossings are quiet too, but a 1000 Hz tone of peak 16384 moves about 2300 per frame
    // there, so a crossing gives one quiet frame at most. Four or more in a row mean a gap.
    EXPECT_LT(LongestQuiet(out, first, last), 4);
}

TEST_F(AudioCapture, PlaylistABABIsGapless) {
    MixrSample* list = m->MIXR_LoadSample("abab.qpl", 8);
    // The test writes no abab.qpl; it makes the sample a playlist by hand and adds the segments
    // itself.
    list->type = MIXR_SAMPLE_PLAYLIST;
    mixr::AddSegment(list, Tone("seg_a.wav", 440, kRate, 0.3, 2));
    mixr::AddSegment(list, Tone("seg_b.wav", 880, kRate, 0.2, 2));
    ASSERT_EQ(list->segment_count, 2);
    // One pass of A and B lasts 0.5 seconds and the loop argument is 0, yet over a second of sound
    // is required below: the playlist has to repeat by itself.
    uint32_t id = m->MIXR_PlaySample(list, 1, 0, 0);
    Sleep(1200);
    m->MIXR_StopChannel(id);
    std::vector<int16_t> s = Captured();
    auto [first, last] = Sounding(s);
    ASSERT_GT(last, first + kRate) << "A B A B";
    EXPECT_LT(LongestQuiet(s, first, last), 4);
    // A fills 0 to 0.30 s, B 0.30 to 0.50 and A again 0.50 to 0.80. Each window stays inside one
    // segment, clear of the joins.
    EXPECT_NEAR(ZeroCrossingHz(s, 0, first + 100, first + kRate * 25 / 100, kRate), 440.0, 5.0);
    EXPECT_NEAR(ZeroCrossingHz(s, 0, first + kRate * 32 / 100, first + kRate * 48 / 100, kRate), 880.0, 5.0);
    EXPECT_NEAR(ZeroCrossingHz(s, 0, first + kRate * 52 / 100, first + kRate * 75 / 100, kRate), 440.0, 5.0);
}

TEST_F(AudioCapture, CrossFadeRampsBothAndLeavesOne) {
    MixrSample* one = m->MIXR_LoadSample("one.qpl", 8);
    one->type = MIXR_SAMPLE_PLAYLIST;
    mixr::AddSegment(one, Tone("one.wav", 440, kRate, 0.5, 2));
    MixrSample* two = m->MIXR_LoadSample("two.qpl", 8);
    two->type = MIXR_SAMPLE_PLAYLIST;
    mixr::AddSegment(two, Tone("two.wav", 880, kRate, 0.5, 2));
    uint32_t id = m->MIXR_PlaySample(one, 1, 0, 0);
    Sleep(400);
    m->MIXR_DynSwitchSample(id, two, 0, 0x08);  // the 1-second cross-fade
    Sleep(1500);
    // The id returned for the first playlist must now report the second, so a caller's handle
    // survives the switch.
    EXPECT_EQ(m->MIXR_GetChannelSample(id), two);
    int playing = 0;
    for (int i = 0; i < mixr::state.channel_count; ++i) playing += mixr::state.channels[i].id != 0;
    EXPECT_EQ(playing, 1) << "the old music ended";
    m->MIXR_StopChannel(id);
    std::vector<int16_t> s = Captured();
    auto [first, last] = Sounding(s);
    ASSERT_GT(last, first + kRate * 3 / 2);
    // 2205 frames, or 50 ms, hold exactly 22 cycles of 440 Hz and 44 of 880, so neither steady
    // tone leaks into the other's reading.
    const size_t w = kRate / 20;
    EXPECT_GT(ToneLevel(s, 0, first + kRate / 10, w, 440), 10000.0);
    EXPECT_LT(ToneLevel(s, 0, first + kRate / 10, w, 880), 500.0);
    EXPECT_GT(ToneLevel(s, 0, last - kRate / 5, w, 880), 10000.0);
    EXPECT_LT(ToneLevel(s, 0, last - kRate / 5, w, 440), 500.0);
    // Somewhere during the fade both sound at once, one falling while the other rises.
    bool both = false;
    for (size_t f = first + kRate / 3; f + w < last; f += w)
        both = both || (ToneLevel(s, 0, f, w, 440) > 1000.0 && ToneLevel(s, 0, f, w, 880) > 1000.0);
    EXPECT_TRUE(both);
}

TEST(AudioNoDevice, InitFailsAndEverythingStaysSilentAndDefined) {
    TestSetEnv("SDL_AUDIODRIVER", "no_such_driver");
    // The log function is a plain function pointer, so the lambda can't capture and needs a
    // variable with static storage.
    static std::string log;
    MixrInterface* m = GetMixrInterface();
    m->MIXR_SetLogFunction([](const char* t) { log += t; });
    EXPECT_FALSE(m->MIXR_InitAudio(kRate, 32, 0));
    EXPECT_NE(log.find("MIXR DirectSound error: 'DirectSoundCreate: No audio device found'\n"), std::string::npos) << log;
    // Loading a sample and the calls after it must be harmless without a device; playing reports
    // failure as id 0.
    MixrSample* s = m->MIXR_LoadSample("whatever.wav", 0);
    EXPECT_EQ(m->MIXR_PlaySample(s, 1, 0, 0), 0u);
    m->MIXR_Update();
    m->MIXR_SetActive(1);
    m->MIXR_ShutdownAudio();
    mixr::FreeSampleTable();
}

}  // namespace
