// The channel table and its controls: kinds, allocation limits, ids, attenuation, pan,
// pitch, loop, volume and fades, and the results of a mixer that is not initialised.
#include "audio_test_support.h"

using namespace audio_test;

namespace {

// Checks the mixer's channel table both through the public interface and by looking into
// mixr::state and the device buffers behind it. The tests start the mixer with Init, load short
// generated tones, and play them to get an id that the controls then take; Channel(id) leads from
// that id to the internal record. Time moves only in Run, which renders 52 ms of sound, advances
// the fake clock and ticks the mixer, so tests of endings and fades count in those steps. The
// mixer state is global and outlives a single test.
class AudioChannels : public MixerTest {
protected:
    MixrSample* Mono(const std::string& name = "mono.wav", double seconds = 0.3) {
        return LoadWav(name, Tone16(1000, 22050, seconds, 1), 1, 22050);
    }
    MixrSample* Stereo(const std::string& name = "stereo.wav") { return LoadWav(name, Tone16(1000, 22050, 0.3, 2), 2, 22050); }
};

TEST_F(AudioChannels, KindsFor32ChannelsAndStereoSamplesOnlyOnStereoChannels) {
    ASSERT_TRUE(Init(22050, 32));
    // The last eight channels are the stereo ones: 0 to 23 are mono, 24 to 31 stereo, and the
    // record after the count has no kind.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(mixr::state.channels[i].kind, i < 24 ? 1 : 2) << "channel " << i;
    EXPECT_EQ(mixr::state.channels[32].kind, 0);
    MixrSample* s = Stereo();
    for (int i = 0; i < 8; ++i) {
        // Each channel gets a sample of its own, and s has not been played, so the limit of eight
        // instances per sample plays no part in the refusal below.
        MixrSample* copy = LoadWav("st" + std::to_string(i) + ".wav", Tone16(500, 22050, 0.2, 2), 2, 22050);
        uint32_t id = m->MIXR_PlaySample(copy, 1, 0, 0);
        ASSERT_NE(id, 0u);
        int index = static_cast<int>(Channel(id) - mixr::state.channels);
        EXPECT_GE(index, 24);
    }
    EXPECT_EQ(m->MIXR_PlaySample(s, 1, 0, 0), 0u) << "all 8 stereo channels are taken";
}

TEST_F(AudioChannels, ChannelCountIsClampedInto8To64) {
    struct Case { int asked, used; } cases[] = {{1, 8}, {4, 8}, {8, 8}, {64, 64}, {100, 64}};
    for (const Case& c : cases) {
        log.clear();
        ASSERT_TRUE(Init(22050, c.asked));
        EXPECT_EQ(mixr::state.channel_count, c.used) << c.asked;
        EXPECT_EQ(mixr::state.channels[c.used - 1].kind, 2);
        // With 64 channels this is index 55, the last mono one. With 8 the index would be -1, so
        // channel 0 is checked instead, and it is stereo because all eight are.
        EXPECT_EQ(mixr::state.channels[c.used - 9 < 0 ? 0 : c.used - 9].kind, c.used > 8 ? 1 : 2);
        // The log is cleared for each case, so the warning must come from this Init: expected for
        // 1, 4 and 100, absent for 8 and 64.
        EXPECT_EQ(log.find("out of range") != std::string::npos, c.asked != c.used) << log;
        m->MIXR_ShutdownAudio();
    }
}

TEST_F(AudioChannels, AllocationScansOnly36RecordsAndInstancesAreLimitedTo8) {
    ASSERT_TRUE(Init(22050, 64));  // mono 0..55, but only 0..35 can be allocated
    std::vector<MixrSample*> samples;
    // Forty attempts over five samples make eight each, which stays within the instance limit, so
    // only the 36-record scan can stop them.
    for (int i = 0; i < 5; ++i) samples.push_back(Mono("m" + std::to_string(i) + ".wav"));
    int started = 0;
    for (int i = 0; i < 40; ++i)
        if (m->MIXR_PlaySample(samples[static_cast<size_t>(i) % 5], 1, 0, 0) != 0) ++started;
    EXPECT_EQ(started, 36);
    for (int i = 36; i < 56; ++i) EXPECT_EQ(mixr::state.channels[i].id, 0u) << i;

    // With every channel free again, the ninth play of one sample is refused by the instance limit
    // and not for want of a channel.
    m->MIXR_StopChannel(MIXR_ALL);
    for (int i = 0; i < 8; ++i) EXPECT_NE(m->MIXR_PlaySample(samples[0], 1, 0, 0), 0u);
    EXPECT_EQ(m->MIXR_PlaySample(samples[0], 1, 0, 0), 0u) << "the ninth instance";
    EXPECT_EQ(samples[0]->instances, 8);
}

TEST_F(AudioChannels, IdsStartAt2AndFollowOneAnotherAcrossReinitialisation) {
    // A new state shows the starting value; the global counter may already have been advanced by
    // earlier tests.
    auto fresh = std::make_unique<mixr::MixerState>();
    EXPECT_EQ(fresh->id_counter, 1u) << "so the first id handed out is 2";
    ASSERT_TRUE(Init());
    MixrSample* s = Mono();
    uint32_t first = m->MIXR_PlaySample(s, 1, 0, 0);
    // The counter holds the id handed out last, not the next one.
    EXPECT_EQ(first, mixr::state.id_counter);
    EXPECT_EQ(m->MIXR_PlaySample(s, 1, 0, 0), first + 1);
    m->MIXR_ShutdownAudio();
    ASSERT_TRUE(Init());
    EXPECT_EQ(m->MIXR_PlaySample(Mono("again.wav"), 1, 0, 0), first + 2) << "re-initialising keeps the counter";
    // The next increment wraps to 0, which is the result of a failed play and so cannot be an id;
    // 1 follows instead.
    mixr::state.id_counter = 0xFFFFFFFFu;
    EXPECT_EQ(m->MIXR_PlaySample(Mono("wrap.wav"), 1, 0, 0), 1u) << "the counter skips 0";
}

TEST_F(AudioChannels, VolumeToAttenuationTable) {
    // From 1.0 down to 0.15 the values fit (v - 1) x 10000 / 3 cut toward zero: 0.5 gives
    // -1666.67, hence -1666. At 0.1 the result drops straight to -10000, the value for silence.
    struct Case { float v; int32_t att; } cases[] = {
        {1.0f, 0}, {0.8f, -666}, {0.5f, -1666}, {0.3f, -2333}, {0.15f, -2833}, {0.1f, -10000}, {0.0f, -10000}};
    for (const Case& c : cases) EXPECT_EQ(mixr::VolumeToAttenuation(c.v), c.att) << c.v;
}

TEST_F(AudioChannels, VolumeAndPanReachTheDevice) {
    ASSERT_TRUE(Init());
    uint32_t id = m->MIXR_PlaySample(Mono(), 0.5f, 0.25f, 0);
    SoundBuffer* b = Channel(id)->buffer;
    EXPECT_EQ(b->volume(), -1666);
    EXPECT_EQ(b->pan(), 2500);
    m->MIXR_SetVolume(id, 2.0f);
    EXPECT_FLOAT_EQ(m->MIXR_GetVolume(id), 2.0f) << "stored unclamped";
    EXPECT_EQ(b->volume(), 0) << "played at full scale";
    m->MIXR_SetMasterVolume(0.5f);
    EXPECT_EQ(b->volume(), 0) << "0.5 x 2.0 is still full scale";
    m->MIXR_SetVolume(id, 0.8f);
    // The device gets the product of both volumes, 0.5 x 0.8 = 0.4.
    EXPECT_EQ(b->volume(), mixr::VolumeToAttenuation(0.4f));
    m->MIXR_SetMasterVolume(7.0f);
    EXPECT_FLOAT_EQ(m->MIXR_GetMasterVolume(), 1.0f);
    // Pan is clamped before it is stored, unlike volume: 3 reads back as 1. The device value is
    // the pan times 10000, cut toward zero, so -0.33333 gives -3333.
    struct Case { float pan, stored; int32_t device; } pans[] = {{-1, -1, -10000}, {3, 1, 10000}, {-0.33333f, -0.33333f, -3333}, {0, 0, 0}};
    for (const Case& c : pans) {
        m->MIXR_SetPan(id, c.pan);
        EXPECT_FLOAT_EQ(m->MIXR_GetPan(id), c.stored);
        EXPECT_EQ(b->pan(), c.device) << c.pan;
    }
}

TEST_F(AudioChannels, PitchIsClampedOnTheDeviceButStoredAsGiven) {
    ASSERT_TRUE(Init());
    uint32_t id = m->MIXR_PlaySample(Mono(), 1, 0, 0);
    SoundBuffer* b = Channel(id)->buffer;
    EXPECT_EQ(b->frequency(), 22050u);
    // The pitch multiplies the sample's 22050 Hz. 10 would give 220500 and is held at 100000;
    // 0.001 would give about 22 and is raised to 100.
    struct Case { float pitch; uint32_t hz; } cases[] = {{2.0f, 44100}, {0.5f, 11025}, {10.0f, 100000}, {0.001f, 100}};
    for (const Case& c : cases) {
        m->MIXR_SetPitch(id, c.pitch);
        EXPECT_EQ(b->frequency(), c.hz) << c.pitch;
        EXPECT_FLOAT_EQ(m->MIXR_GetPitch(id), c.pitch);
    }
}

TEST_F(AudioChannels, ResultsWithoutMixerAndWithoutChannel) {
    // Not initialised.
    EXPECT_FLOAT_EQ(m->MIXR_GetPitch(2), 1.0f);
    EXPECT_FLOAT_EQ(m->MIXR_GetVolume(2), 0.0f);
    EXPECT_FLOAT_EQ(m->MIXR_GetPan(2), 0.0f);
    EXPECT_EQ(m->MIXR_GetLoop(2), 0);
    EXPECT_EQ(m->MIXR_GetPaused(2), 0);
    EXPECT_EQ(m->MIXR_GetChannelStatus(2), 0);
    EXPECT_EQ(m->MIXR_GetChannelSample(2), nullptr);
    // Any non-null pointer serves here, so that the refusal comes from the mixer not being
    // initialised; the null sample is tried at the end.
    EXPECT_EQ(m->MIXR_PlaySample(&mixr::state.overflow, 1, 0, 0), 0u);
    // Initialised, no channel with the id (0, or an ended sound).
    ASSERT_TRUE(Init());
    uint32_t id = m->MIXR_PlaySample(Mono(), 1, 0, 0);
    m->MIXR_StopChannel(id);
    // Pitch, loop and paused answer differently here than before Init: 0, -1 and -1 instead of 1,
    // 0 and 0.
    for (uint32_t none : {0u, id}) {
        EXPECT_FLOAT_EQ(m->MIXR_GetPitch(none), 0.0f);
        EXPECT_FLOAT_EQ(m->MIXR_GetVolume(none), 0.0f);
        EXPECT_FLOAT_EQ(m->MIXR_GetPan(none), 0.0f);
        EXPECT_EQ(m->MIXR_GetLoop(none), -1);
        EXPECT_EQ(m->MIXR_GetPaused(none), -1);
        EXPECT_EQ(m->MIXR_GetChannelStatus(none), 0);
        EXPECT_EQ(m->MIXR_GetChannelSample(none), nullptr);
    }
    EXPECT_EQ(m->MIXR_PlaySample(nullptr, 1, 0, 0), 0u);
}

TEST_F(AudioChannels, PauseStatusAndStopAllWithTheSilenceBuffer) {
    ASSERT_TRUE(Init());
    EXPECT_TRUE(mixr::state.silence->playing());
    MixrSample* s = Mono();
    uint32_t a = m->MIXR_PlaySample(s, 1, 0, 1);
    uint32_t b = m->MIXR_PlaySample(s, 1, 0, 1);
    EXPECT_FALSE(mixr::state.silence->playing()) << "stopped while sounds play";
    // Any nonzero value pauses, and it reads back as 1. The status is then 2, against 1 for a
    // playing channel and 0 for none.
    m->MIXR_SetPaused(a, 5);
    EXPECT_EQ(m->MIXR_GetPaused(a), 1);
    EXPECT_EQ(m->MIXR_GetChannelStatus(a), 2);
    EXPECT_FALSE(Channel(a)->buffer->playing());
    EXPECT_EQ(m->MIXR_GetChannelStatus(b), 1);
    m->MIXR_StopChannel(MIXR_ALL);
    EXPECT_EQ(m->MIXR_GetChannelStatus(a), 0);
    EXPECT_EQ(m->MIXR_GetChannelStatus(b), 0);
    EXPECT_EQ(s->instances, 0);
    EXPECT_EQ(mixr::state.playing_count, 0);
    EXPECT_TRUE(mixr::state.silence->playing()) << "back when nothing plays";
}

TEST_F(AudioChannels, LoopSwitchedOffMidPassFinishesThePass) {
    ASSERT_TRUE(Init());
    MixrSample* s = Mono("loop.wav", 0.3);  // 6615 frames, 13230 bytes
    uint32_t id = m->MIXR_PlaySample(s, 1, 0, 1);
    // -1 stands for no end while the sound loops; switching the loop off replaces it with a real
    // count.
    EXPECT_EQ(Channel(id)->remaining_bytes, -1);
    // Seven periods of 1146 frames are 8022 frames or 16044 bytes. That is one pass of 13230 and
    // 2814 bytes of the second, which leaves 10416.
    Run(364);  // about 1.2 passes
    m->MIXR_SetLoop(id, 0);
    int32_t played = Channel(id)->played_bytes;
    EXPECT_EQ(Channel(id)->remaining_bytes, s->data_bytes - played % s->data_bytes);
    EXPECT_EQ(Channel(id)->remaining_bytes, 10416) << "the rest of the second pass";
    EXPECT_EQ(m->MIXR_GetLoop(id), 0);
    Run(52 * 3);  // 156 ms of the 236 ms left
    EXPECT_NE(m->MIXR_GetChannelStatus(id), 0) << "the second pass is not over yet";
    // The first three periods used 6876 of the 10416 bytes; the 3540 left fit into these three.
    Run(52 * 3);
    EXPECT_EQ(m->MIXR_GetChannelStatus(id), 0) << "ended after the pass";
    m->MIXR_SetLoop(id, 1);  // no channel: nothing happens
}

TEST_F(AudioChannels, FadesStartWithTheEnginesReciprocalRate) {
    ASSERT_TRUE(Init());
    MixrSample* s = Mono("fade.wav", 2.0);
    // The rate is 1 / ((target - from) x seconds), in volume per second. It matches the requested
    // time only when the change is a full 1.0; shorter changes finish early, the third case after
    // 0.125 s instead of 0.5 s.
    struct Case { float from, target, seconds, rate, after; } cases[] = {
        {0.0f, 1.0f, 2.0f, 0.5f, 1.0f},      // full scale: 1 / (1 x 2)
        {0.2f, 0.6f, 2.0f, 1.25f, 0.6f},     // 1 / (0.4 x 2): reaches 0.6 after 0.32 s, not 2 s
        {1.0f, 0.5f, 0.5f, -4.0f, 0.5f},     // 1 / (-0.5 x 0.5)
        {0.4f, 0.9f, 0.0f, 0.0f, 0.9f},      // no time: jumps
        {0.7f, 0.7f, 3.0f, 0.0f, 0.7f},      // at the target: no fade
    };
    for (const Case& c : cases) {
        // Looping keeps the 2 s sample alive through the 2.34 s rendered below.
        uint32_t id = m->MIXR_PlaySample(s, c.from, 0, 1);
        m->MIXR_FadeChannel(id, c.target, c.seconds);
        EXPECT_FLOAT_EQ(Channel(id)->fade_rate, c.rate) << c.from << "->" << c.target;
        if (c.rate != 0.0f) { EXPECT_FLOAT_EQ(Channel(id)->fade_target, c.target); }
        Run(52 * 45);  // past the end of every fade
        EXPECT_NEAR(m->MIXR_GetVolume(id), c.after, 0.03f) << c.from << "->" << c.target;
        m->MIXR_StopChannel(id);
    }
    uint32_t quiet = m->MIXR_PlaySample(s, 0.004f, 0, 1);
    m->MIXR_FadeChannel(quiet, 0.0f, 5.0f);
    EXPECT_EQ(m->MIXR_GetChannelStatus(quiet), 0) << "ends at once";
}

TEST_F(AudioChannels, FadeStepsEndAtTheUpperTargetOrStopAtZero) {
    ASSERT_TRUE(Init());
    MixrSample* s = Mono("fade2.wav", 2.0);
    uint32_t up = m->MIXR_PlaySample(s, 0.0f, 0, 1);
    uint32_t down = m->MIXR_PlaySample(s, 1.0f, 0, 1);
    m->MIXR_FadeChannel(up, 1.0f, 1.0f);
    m->MIXR_FadeChannel(down, 0.0f, 1.0f);
    Run(52);
    Run(520);
    float mid = m->MIXR_GetVolume(up);
    // Eleven ticks have passed at a rate of 1 per second, 0.052 a tick. 0.52 is ten steps, and the
    // margin allows for one more or less.
    EXPECT_NEAR(mid, 0.52f, 0.06f);
    // Both fades have the same rate with opposite signs, so the two volumes add up to 1.
    EXPECT_NEAR(m->MIXR_GetVolume(down), 1.0f - mid, 0.001f);
    Run(624);
    // Steps of 0.052 do not land on 1.0: nineteen make 0.988 and twenty 1.04, hence the check for
    // at least 1.
    EXPECT_GE(m->MIXR_GetVolume(up), 1.0f) << "the stepped value is kept";
    EXPECT_FLOAT_EQ(Channel(up)->fade_rate, 0.0f);
    EXPECT_EQ(m->MIXR_GetChannelStatus(down), 0);
    EXPECT_NE(log.find("hit upper target, removing fader\n"), std::string::npos) << log;
    EXPECT_NE(log.find("hit lower target, stopping\n"), std::string::npos) << log;
}

}  // namespace
