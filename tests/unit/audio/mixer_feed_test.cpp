// The device side: start-up steps and their failures, the error texts, the feeding
// thread, the half-buffer refill and the end of non-looping sounds, activity switching.
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_test_support.h"

using namespace audio_test;

namespace {

class AudioFeed : public MixerTest {};

TEST_F(AudioFeed, EachFailingStartStepIsReportedAndLeavesTheMixerOff) {
    struct Case { SoundCall call; uint32_t code; const char* line; } cases[] = {
        {SoundCall::Create, kSoundErrNoDriver, "MIXR DirectSound error: 'DirectSoundCreate: No audio device found'\n"},
        {SoundCall::SetCooperativeLevel, kSoundErrPrioLevelNeeded, "MIXR DirectSound error: 'SetCooperativeLevel: Caller doesn't have priority'\n"},
        {SoundCall::CreatePrimary, kSoundErrOutOfMemory, "MIXR DirectSound error: 'CreateSoundBuffer: Out of memory'\n"},
        {SoundCall::SetFormat, kSoundErrBadFormat, "MIXR DirectSound error: 'SetFormat: Unsupported audio format'\n"},
        {SoundCall::Lock, kSoundErrBufferLost, "MIXR DirectSound error: 'Lock: Mixing buffer was lost'\n"},
    };
    // The cases share one mixer, so each pass needs a fresh device and an empty log. An injected
    // failure stays set until it is cleared, so without the reset the Create failure would stop
    // every later case before its own step, and an old message could satisfy the search in the
    // log.
    for (const Case& c : cases) {
        device = SoundTestDevice{};
        device.Fail(c.call, c.code);
        log.clear();
        EXPECT_FALSE(Init());
        EXPECT_NE(log.find("MIXR_InitAudio ()\n"), std::string::npos);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(device.device, nullptr) << "nothing left open";
        // An id of 0 means that nothing was started. The overflow record is part of the mixer
        // state, so the call needs no sample to be loaded first.
        EXPECT_EQ(m->MIXR_PlaySample(&mixr::state.overflow, 1, 0, 0), 0u);
        EXPECT_EQ(m->MIXR_GetChannelStatus(2), 0);
    }
}

TEST_F(AudioFeed, ChannelWithoutBufferIsNeverAllocated) {
    // CreateBuffer stands for the channel buffers and CreatePrimary for the primary one. Both are
    // logged under the name CreateSoundBuffer, but a failing primary buffer ends the start-up,
    // while failing channel buffers leave the mixer on with unusable channels of kind 0.
    device.Fail(SoundCall::CreateBuffer, kSoundErrOutOfMemory);
    ASSERT_TRUE(Init()) << "initialisation goes on without channel buffers";
    EXPECT_NE(log.find("MIXR DirectSound error: 'CreateSoundBuffer: Out of memory'\n"), std::string::npos);
    EXPECT_EQ(mixr::state.channels[0].kind, 0);
    MixrSample* s = LoadWav("a.wav", Tone16(440, 22050, 0.2, 1), 1, 22050);
    EXPECT_EQ(m->MIXR_PlaySample(s, 1, 0, 0), 0u);
}

TEST_F(AudioFeed, DirectSoundErrorTexts) {
    // The 0x8878 codes carry DirectSound's own error number in the low word: 0x88780078 is number
    // 0x78, or 120. The last row is a code outside the table, which falls back to a general text
    // with the code in hexadecimal, without padding.
    struct Case { uint32_t code; const char* text; } cases[] = {
        {0x80004002u, "Ctx: Unsupported interface\n-- Is DirectX 5.0 or later installed?"},
        {0x80004001u, "Ctx: Function not supported"},
        {0x8007000Eu, "Ctx: Out of memory"},
        {0x80070057u, "Ctx: Invalid parameter"},
        {0x8878000Au, "Ctx: Audio device in use"},
        {0x8878001Eu, "Ctx: Control requested is not available"},
        {0x88780032u, "Ctx: Invalid call for the current state"},
        {0x88780046u, "Ctx: Caller doesn't have priority"},
        {0x88780064u, "Ctx: Unsupported audio format"},
        {0x88780078u, "Ctx: No audio device found"},
        {0x88780096u, "Ctx: Mixing buffer was lost"},
        {0x1234u, "Ctx: Unknown DirectSound error: 0x1234"},
    };
    for (const Case& c : cases) {
        char text[256];
        mixr::FormatDirectSoundError(text, sizeof text, "Ctx", c.code);
        EXPECT_STREQ(text, c.text);
    }
    // The report puts the same text between quotes behind the mixer's prefix and sends it to the
    // log function, here with the call name as context.
    mixr::ReportDirectSoundError("Lock", 0x88780096u);
    EXPECT_NE(log.find("MIXR DirectSound error: 'Lock: Mixing buffer was lost'\n"), std::string::npos);
}

TEST_F(AudioFeed, SecondInitialisationChangesNothing) {
    ASSERT_TRUE(Init(22050, 16));
    MixrSample* s = LoadWav("a.wav", Tone16(440, 22050, 0.5, 1), 1, 22050);
    // Looped, so that a status of 0 further down could not come from the sound reaching its end.
    uint32_t id = m->MIXR_PlaySample(s, 1, 0, 1);
    // Both the rate and the channel count differ from the first call. It still returns true, and
    // the running state has to keep 22050 and 16.
    EXPECT_TRUE(m->MIXR_InitAudio(44100, 40, 1));
    EXPECT_EQ(mixr::state.frequency, 22050);
    EXPECT_EQ(mixr::state.channel_count, 16);
    EXPECT_EQ(m->MIXR_GetChannelStatus(id), 1);
}

TEST_F(AudioFeed, NonLoopingSoundPlaysItsBytesThenSilenceAndFreesItsChannel) {
    ASSERT_TRUE(Init());
    // 1.3 s are 28665 frames, or 57330 bytes. The first half takes 44100 of them, so the remaining
    // 13230 and the silence behind them have to come from the refill of the second half.
    Bytes pcm = Tone16(1000, 22050, 1.3, 1);  // longer than one half of the buffer (1 s mono)
    MixrSample* s = LoadWav("once.wav", pcm, 1, 22050);
    uint32_t id = m->MIXR_PlaySample(s, 1, 0, 0);
    std::vector<int16_t> out = Run(1900);
    std::vector<int16_t> in = AsSamples(pcm);
    // The samples can be compared exactly because the file has the mixer's rate and plays at full
    // volume and centre pan. The output is stereo, so input frame i is found at 2i and 2i + 1.
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[2 * i], in[i]) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], in[i]) << "frame " << i;
    }
    for (size_t i = in.size(); i < out.size() / 2; ++i) ASSERT_EQ(out[2 * i], 0) << "frame " << i;
    EXPECT_EQ(m->MIXR_GetChannelStatus(id), 0);
    EXPECT_EQ(s->instances, 0);
    EXPECT_TRUE(mixr::state.silence->playing());
}

TEST_F(AudioFeed, LoopingSoundRepeatsAcrossHalvesWithoutAGap) {
    ASSERT_TRUE(Init());
    // About 6835 frames, which does not divide the 22050 frames of a half, so passes of the loop
    // straddle the border between the halves. The run of 2500 is longer than both halves together,
    // so the wrap to the start of the buffer is covered too.
    Bytes pcm = Tone16(700, 22050, 0.31, 1);
    MixrSample* s = LoadWav("loop.wav", pcm, 1, 22050);
    m->MIXR_PlaySample(s, 1, 0, 1);
    std::vector<int16_t> out = Run(2500);
    std::vector<int16_t> in = AsSamples(pcm);
    for (size_t i = 0; i < out.size() / 2; ++i) ASSERT_EQ(out[2 * i], in[i % in.size()]) << "frame " << i;
}

TEST_F(AudioFeed, UpdateInTheSameMillisecondDoesNothingAndWriteHalfIsSkipped) {
    ASSERT_TRUE(Init());
    MixrSample* s = LoadWav("a.wav", Tone16(440, 22050, 3.0, 1), 1, 22050);
    uint32_t id = m->MIXR_PlaySample(s, 1, 0, 1);
    mixr::MixrChannel* c = Channel(id);
    EXPECT_EQ(c->next_half, 1) << "half 0 was filled before the start";
    m->MIXR_Update();  // first tick: takes the time only
    Run(52);
    EXPECT_EQ(c->next_half, 0) << "half 1 filled on the first tick with time";
    // The count of position queries shows whether an update got as far as looking at the buffer.
    // With the clock standing still it must return before that.
    int calls = device.calls[static_cast<int>(SoundCall::GetCurrentPosition)];
    m->MIXR_Update();
    EXPECT_EQ(device.calls[static_cast<int>(SoundCall::GetCurrentPosition)], calls) << "no time passed";
    device.Fail(SoundCall::GetCurrentPosition, kSoundErrBufferLost);
    int32_t played = c->played_bytes;
    Run(52 * 12);
    EXPECT_EQ(c->played_bytes, played) << "refills skipped while positions fail";
    EXPECT_EQ(c->next_half, 0);
    // Code 0 takes the injected failure away again. One more tick is then enough for the byte
    // count to move on, so a failed query delays the channel but does not end it.
    device.Fail(SoundCall::GetCurrentPosition, 0);
    Run(52);
    EXPECT_GT(c->played_bytes, played);
}

TEST_F(AudioFeed, SetActiveStopsAndRestartsButPausedChannelsStayPaused) {
    ASSERT_TRUE(Init());
    MixrSample* s = LoadWav("a.wav", Tone16(440, 22050, 1.0, 1), 1, 22050);
    uint32_t a = m->MIXR_PlaySample(s, 1, 0, 1);
    uint32_t b = m->MIXR_PlaySample(s, 1, 0, 1);
    // Pausing b before the switch gives the two channels different reasons for being stopped;
    // reactivation may undo the one that SetActive caused, but not the pause.
    m->MIXR_SetPaused(b, 1);
    m->MIXR_SetActive(0);
    EXPECT_FALSE(Channel(a)->buffer->playing());
    int stops = device.calls[static_cast<int>(SoundCall::Stop)];
    m->MIXR_SetActive(0);
    EXPECT_EQ(device.calls[static_cast<int>(SoundCall::Stop)], stops) << "the second call changes nothing";
    m->MIXR_SetActive(1);
    EXPECT_TRUE(Channel(a)->buffer->playing());
    EXPECT_FALSE(Channel(b)->buffer->playing());
    EXPECT_GT(device.calls[static_cast<int>(SoundCall::Restore)], 0);
}

// The spawn is logged by the starting thread once the feeding thread runs, so it has
// the same place among that thread's lines in every run; the thread logs its own end.
namespace thread_lines {
std::mutex lock;
std::vector<std::string> lines;  // "caller: " or "feeder: " before each text
std::thread::id caller;
// Called from both the test's thread and the feeding thread, so the lock guards the list. The
// caller id has to be stored before the mixer starts, or the test's own lines would be marked as
// the feeder's.
void Record(const char* text) {
    std::lock_guard<std::mutex> hold(lock);
    lines.push_back((std::this_thread::get_id() == caller ? "caller: " : "feeder: ") + std::string(text));
}
}  // namespace thread_lines

TEST_F(AudioFeed, FeedingThreadSpawnIsLoggedByTheCallerOnceItRuns) {
    using namespace thread_lines;
    // Drops the fake clock, so that the feeding thread runs on real time.
    SysUseFakeClock(nullptr);
    caller = std::this_thread::get_id();
    lines.clear();
    m->MIXR_SetLogFunction(Record);
    ASSERT_TRUE(m->MIXR_InitAudio(22050, 32, 0));
    EXPECT_TRUE(mixr::state.thread_running) << "running when InitAudio returns";
    {
        // The lock is held for the comparison alone. Shutdown waits for the feeding thread, which
        // logs its end through Record; holding the lock across that call would leave both threads
        // waiting for each other.
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(lines, (std::vector<std::string>{"caller: MIXR_InitAudio ()\n", "caller: MIXR spawned feeding thread\n"}));
    }
    m->MIXR_ShutdownAudio();
    EXPECT_FALSE(mixr::state.thread_running);
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "caller: MIXR_ShutdownAudio ()\n");
    EXPECT_EQ(lines[3], "feeder: MIXR killed feeding thread\n");
}

TEST(AudioDevice, MixesWithGainPanResamplingAndSaturation) {
    SoundTestDevice test;
    SoundUseTestDevice(&test);
    SoundDevice* d = nullptr;
    ASSERT_EQ(SoundCreate(&d), kSoundOk);
    ASSERT_EQ(d->SetFormat(8000, 2, 16), kSoundOk);
    SoundBuffer* a = nullptr;
    SoundBuffer* b = nullptr;
    ASSERT_EQ(d->CreateBuffer(1, 8000, 800, &a), kSoundOk);
    ASSERT_EQ(d->CreateBuffer(2, 8000, 800, &b), kSoundOk);
    void* p;
    uint32_t n;
    a->Lock(&p, &n, nullptr, nullptr);
    // Steps of 10 make a half step visible as 5. The buffer has at most 400 samples, so the
    // highest value is 8990 and fits in 16 bits.
    for (uint32_t i = 0; i < n / 2; ++i) static_cast<int16_t*>(p)[i] = static_cast<int16_t>(5000 + i * 10);  // a ramp
    b->Lock(&p, &n, nullptr, nullptr);
    for (uint32_t i = 0; i < n / 2; ++i) static_cast<int16_t*>(p)[i] = 30000;
    // Volume is an attenuation in hundredths of a decibel, so a value above 0 would be a boost and
    // is refused. A frequency of 50 lies below DirectSound's lower limit of 100.
    EXPECT_EQ(b->SetVolume(1), kSoundErrInvalidArg);
    EXPECT_EQ(a->SetFrequency(50), kSoundErrInvalidArg);

    a->Play(true);
    // Each output frame moves 4000 / 8000 = 0.5 input frames, so the first three read positions 0,
    // 0.5 and 1: 5000, 5005 and 5010. Eight output frames use up four input frames.
    a->SetFrequency(4000);  // half speed: every second output frame is interpolated
    int16_t out[16];
    d->Render(out, 8);
    EXPECT_EQ(out[0], 5000);
    EXPECT_EQ(out[2], 5005);
    EXPECT_EQ(out[4], 5010);
    EXPECT_EQ(out[3], out[2]) << "mono on both sides";
    uint32_t play, write;
    a->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 8u) << "4 frames of 2 bytes consumed";

    // Buffer a is silenced and rewound, so that b is measured alone and a later starts at 5000
    // again.
    a->Stop();
    a->SetCurrentPosition(0);
    b->Play(true);
    // 20 dB down is a factor of 0.1, so the left side goes from 30000 to 3000. The check reads the
    // last frame of the second chunk, where the gain has settled.
    b->SetPan(2000);  // left 20 dB down
    d->Render(out, 8);  // the gain ramps over this chunk
    d->Render(out, 8);
    EXPECT_NEAR(out[14], 3000, 2);
    EXPECT_EQ(out[15], 30000);
    b->SetPan(0);
    a->Play(true);
    // Frequency 0 returns the buffer to its own 8000 Hz. After 16 frames a stands at 5150, and
    // 30000 + 5150 = 35150 has to be clamped to 32767 instead of wrapping to a negative value.
    a->SetFrequency(0);
    d->Render(out, 8);
    d->Render(out, 8);
    EXPECT_EQ(out[15], 32767) << "saturated";
    // 100 dB down leaves less than one unit of b. Buffer a has reached frame 31 by the end of the
    // second chunk, which is 5310 and lies between the two bounds.
    b->SetVolume(-10000);
    d->Render(out, 8);
    d->Render(out, 8);
    EXPECT_LT(out[15], 6000) << "only the ramp is left";
    EXPECT_GT(out[15], 5000);
    EXPECT_FLOAT_EQ(SoundAttenuationGain(-2000), 0.1f);
    d->Release();
    // The test device is a local object, so the global pointer to it has to be cleared before the
    // function returns.
    SoundUseTestDevice(nullptr);
}

}  // namespace
