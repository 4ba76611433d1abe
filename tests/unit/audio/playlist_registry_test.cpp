// Play lists and the host's sound registry: the ".qpl" reader, the gapless fill across
// segments, segment switching (cut, cross-fades, in place), registry lookup and validation.
#include "audio_test_support.h"
#include "base/cache_area.h"
#include "base/host.h"
#include "base/log.h"
#include "files/files.h"

using namespace audio_test;

namespace {

// Runs the parser over text held in memory and collects the names in the order they are reported.
// The callback has no captures, as a plain function pointer requires, so the list travels through
// the user pointer.
std::vector<std::string> Names(const std::string& text) {
    std::vector<std::string> names;
    mixr::ParsePlaylist(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                        [](const char* name, void* user) {
                            static_cast<std::vector<std::string>*>(user)->push_back(name);
                            return true;
                        },
                        &names);
    return names;
}

TEST(AudioPlaylistFile, LineRules) {
    // An indented line is dropped whole, not trimmed, which is why " b.ogg" is missing from the
    // first result. A last line without a break counts if more than 4 bytes remain: "last.wav" has
    // 8 and is kept, "b.og" has 4 and is lost. A name of 511 characters passes, while one of 600
    // is left out instead of being cut short, and reading goes on with the next line.
    struct Case { const char* what; std::string text; std::vector<std::string> names; } cases[] = {
        {"leading space", "a.ogg\n b.ogg\nc.ogg\n", {"a.ogg", "c.ogg"}},
        {"tab and blank lines", "\n\n\ta.ogg\r\n\r\nb.ogg\r\n", {"b.ogg"}},
        {"no final line break", "a.ogg\nlast.wav", {"a.ogg", "last.wav"}},
        {"4 bytes or fewer left", "a.ogg\nb.og", {"a.ogg"}},
        {"whole file of 4 bytes", "a.og", {}},
        {"CR alone ends a line", "one.wav\rtwo.wav\r", {"one.wav", "two.wav"}},
        {"overlong line left out", "a.wav\n" + std::string(600, 'x') + "\nb.wav\n", {"a.wav", "b.wav"}},
        {"511 characters kept", std::string(511, 'y') + "\n", {std::string(511, 'y')}},
    };
    for (const Case& c : cases) EXPECT_EQ(Names(c.text), c.names) << c.what;
}

class AudioPlaylist : public MixerTest {
protected:
    // The registry, the console ring and the host flags are globals outside the mixer, so they are
    // set up here for each test. Without audio_present the registry would record names but load
    // nothing, and without the ring HostLog would have no lines to read.
    void SetUp() override {
        MixerTest::SetUp();
        ResetFiles();
        AllocateConsoleRing();
        host.audio_present = 1;
        InstallPlaylistLoader();
    }
    void TearDown() override {
        FlushSoundRegistry();
        // Flushing clears the entries but leaves the count, so it is reset by hand; otherwise the
        // next test's entries would not start at index 0.
        cache_area.sound_count = 0;
        host.audio_present = 0;
        FreeConsoleRing();
        MixerTest::TearDown();
    }
    // Joins the console ring up to and including the current line. The registry's errors and
    // warnings arrive here, while the mixer's own messages go to log, so a test has to search the
    // right one of the two.
    std::string HostLog() {
        std::string text;
        for (int i = 0; i <= ConsoleCurrentLine(); ++i) text += std::string(ConsoleRingLine(i)) + "\n";
        return text;
    }
    // Segments: tones of distinct frequencies, recorded at the mixer frequency.
    std::string Segment(const std::string& name, double hz, double seconds, int channels = 2) {
        return WriteFile(name, Wav16(Tone16(hz, 22050, seconds, channels), channels, 22050));
    }
    std::string PlaylistFile(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        return WriteFile(name, Bytes(text.begin(), text.end()));
    }
};

TEST_F(AudioPlaylist, FillIsGaplessAcrossSegmentsAndWrapsToTheFirst) {
    ASSERT_TRUE(Init());
    MixrSample* a = m->MIXR_LoadSample(Segment("a.wav", 440, 0.3).c_str(), 1);
    MixrSample* b = m->MIXR_LoadSample(Segment("b.wav", 880, 0.2).c_str(), 1);
    // Flag 8 creates a record without reading a file, and type 3 then turns it into a play list.
    // This builds a list directly, without the registry and its file reader.
    MixrSample* list = m->MIXR_LoadSample("ab.qpl", 8);
    list->type = 3;
    mixr::AddSegment(list, a);
    mixr::AddSegment(list, b);
    // The loop argument is 0, yet the channel must end up looping: the length of a list is no
    // reason to stop.
    uint32_t id = m->MIXR_PlaySample(list, 1, 0, 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Channel(id)->loop, 1) << "a play list never ends by length";
    std::vector<int16_t> out = Run(2100);
    Bytes expected;
    // Whole pairs are appended until there are at least as many bytes as were rendered, two per
    // sample, so the comparison cannot read past the end of the expected data. One pair lasts 0.5
    // s, so the run goes through it four times and into a fifth.
    while (expected.size() < out.size() * 2) {
        expected.insert(expected.end(), a->data, a->data + a->data_bytes);
        expected.insert(expected.end(), b->data, b->data + b->data_bytes);
    }
    ASSERT_EQ(0, std::memcmp(out.data(), expected.data(), out.size() * 2)) << "A B A B ... without a gap";
    // The channel reports the list it was started with, not the segment sounding at the moment.
    EXPECT_EQ(m->MIXR_GetChannelSample(id), list);
    EXPECT_EQ(m->MIXR_GetChannelStatus(id), 1);
}

// Developer mode's reload of a segment that a play list is playing: the channel stops,
// since its buffer position points into the old data.
TEST_F(AudioPlaylist, ReloadingTheSoundingSegmentStopsItsChannel) {
    ASSERT_TRUE(Init());
    const std::string path = Segment("seg.wav", 440, 0.5);
    MixrSample* a = m->MIXR_LoadSample(path.c_str(), 1);
    MixrSample* list = m->MIXR_LoadSample("seg.qpl", 8);
    list->type = 3;
    mixr::AddSegment(list, a);
    const uint32_t id = m->MIXR_PlaySample(list, 1, 0, 0);
    ASSERT_NE(id, 0u);
    Run(100);
    ASSERT_EQ(Channel(id)->current_segment, a);
    // The same path now holds 0.1 s instead of 0.5 s. A read position kept from the old data could
    // lie beyond the end of the new data, which is why the channel may not simply carry on.
    Segment("seg.wav", 660, 0.1);
    ASSERT_TRUE(mixr::ReloadSample(a));
    EXPECT_EQ(m->MIXR_GetChannelStatus(id), 0) << "the channel reading the old data stops";
    Run(200);  // nothing reads the freed data (the sanitizer build would tell)
}

TEST_F(AudioPlaylist, StreamedSegmentsJoinWithoutAGap) {
    if (!HaveTool("oggenc")) GTEST_SKIP() << "oggenc not installed";
    ASSERT_TRUE(Init());
    std::string a = EncodeOgg("sa", Wav16(Tone16(440, 22050, 0.4, 2), 2, 22050));
    MixrSample* sa = m->MIXR_LoadSample(a.c_str(), 1);
    MixrSample* da = m->MIXR_LoadSample((a + ".copy.ogg").c_str(), 2);  // missing: ignored below
    (void)da;
    // Load flag 1 asks for streaming even for a short file, and type 2 confirms it. A decoded
    // segment would leave the stream's restart untested.
    ASSERT_EQ(sa->type, 2);
    MixrSample* list = m->MIXR_LoadSample("s.qpl", 8);
    list->type = 3;
    mixr::AddSegment(list, sa);
    uint32_t id = m->MIXR_PlaySample(list, 1, 0, 0);
    std::vector<int16_t> out = Run(1560);
    int zero_run = 0, worst = 0;
    // Vorbis is lossy, so the output cannot be compared byte by byte; a gap is looked for instead.
    // The left side is scanned from 0.1 s on for runs of frames close to zero. A 440 Hz tone has
    // about 50 frames per period and crosses zero quickly, so a run of four or more would be a
    // pause between passes.
    for (size_t i = 2 * 2205; i < out.size(); i += 2) {
        zero_run = std::abs(out[i]) < 2 ? zero_run + 1 : 0;
        if (zero_run > worst) worst = zero_run;
    }
    EXPECT_LT(worst, 4) << "no silence between the passes of a streamed segment";
    m->MIXR_StopChannel(id);
    EXPECT_EQ(Channel(id), nullptr);
}

TEST_F(AudioPlaylist, RegistryLoadsNamesOncePlaylistsByExtensionAndValidates) {
    ASSERT_TRUE(Init());
    std::string a = Segment("r/a.wav", 440, 0.2);
    std::string b = Segment("r/b.wav", 660, 0.2);
    std::string mono = Segment("r/m.wav", 660, 0.2, 1);
    SetResourceBase(0, (ScratchDir() / "r").string().c_str());
    std::vector<std::string> lines = {"a.wav", " b.wav", "m.wav", "b.wav", "missing.wav"};
    // Together with the lines before them, 70 more entries overshoot the limit of 64 segments, so
    // the list has to stop growing without failing.
    for (int i = 0; i < 70; ++i) lines.push_back("a.wav");
    PlaylistFile("r/music.qpl", lines);
    // The name differs from the first list in case alone. On a case-sensitive file system it is a
    // second file, and since the registry accepts just the lower-case extension, its text goes to
    // the WAV reader.
    PlaylistFile("r/music.QPL", {"a.wav"});

    SoundEntry* e = RegisterSound("a.wav");
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->sample, nullptr);
    EXPECT_EQ(e->sample->type, 1);
    EXPECT_EQ(e->rate, 22050);
    EXPECT_EQ(e->channels, 2);
    log.clear();
    // A second registration finds the entry by name. The empty log shows that no load was started
    // again.
    EXPECT_EQ(RegisterSound("a.wav"), e);
    EXPECT_EQ(log, "") << "loaded once";

    SoundEntry* list = RegisterSound("music.qpl");
    ASSERT_NE(list->sample, nullptr);
    EXPECT_EQ(list->sample->type, 3);
    EXPECT_STREQ(list->sample->name, "music.qpl") << "without the resource base";
    // A list has no rate of its own here, but it takes the channel count from its segments.
    EXPECT_EQ(list->rate, 0);
    EXPECT_EQ(list->channels, 2);
    // a, b, (mono refused), b, (missing: left out), then a up to 64.
    ASSERT_EQ(list->sample->segment_count, 64);
    EXPECT_EQ(list->sample->segments[0], e->sample) << "the same cached record";
    EXPECT_NE(std::string(list->sample->segments[1]->name).find("b.wav"), std::string::npos);
    EXPECT_NE(log.find("Sample format of '"), std::string::npos);
    EXPECT_NE(log.find("m.wav' differs from the first play list sample.\n"), std::string::npos) << log;

    SoundEntry* upper = RegisterSound("music.QPL");
    EXPECT_EQ(upper->sample->type, 0) << "read as WAV, and it is not one";

    SoundEntry* none = RegisterSound(nullptr);
    EXPECT_EQ(none->sample, nullptr);
    // Each null name takes a new entry. After a.wav, music.qpl and music.QPL at 0 to 2, the two
    // unnamed ones are 3 and 4, the numbers that the validation messages give.
    EXPECT_NE(RegisterSound(nullptr), none) << "a null name matches nothing";
    EXPECT_EQ(ValidateRegistry(), 1);
    std::string host_log = HostLog();
    EXPECT_NE(host_log.find("VALIDATION: sample 3 has no name."), std::string::npos) << host_log;
    EXPECT_NE(host_log.find("VALIDATION: sample 4 has no name."), std::string::npos);

    uint32_t id = m->MIXR_PlaySample(e->sample, 1, 0, 1);
    // The lookup goes from the channel id to its sample and from there to the registry entry with
    // that sample. An unknown id gives null.
    EXPECT_EQ(GetChanSound(id), e);
    uint32_t lid = m->MIXR_PlaySample(list->sample, 1, 0, 0);
    EXPECT_EQ(GetChanSound(lid), list);
    EXPECT_EQ(GetChanSound(12345), nullptr);
    // This sample was loaded through the mixer by its full path and belongs to no entry of its
    // own. The channel is real, so the lookup gives null and also leaves a warning with the
    // sample's name.
    uint32_t stray = m->MIXR_PlaySample(m->MIXR_LoadSample(b.c_str(), 0), 1, 0, 0);
    EXPECT_EQ(GetChanSound(stray), nullptr);
    EXPECT_NE(HostLog().find("WARNING: GetChanSound should have returned '"), std::string::npos);

    FlushSoundRegistry();
    EXPECT_EQ(cache_area.sounds[0].name, nullptr);
    EXPECT_EQ(cache_area.sound_count, 5) << "the count stays";
}

TEST_F(AudioPlaylist, SegmentsThatFailToLoadAreSkippedAndAListWithoutAnyFails) {
    ASSERT_TRUE(Init());
    Segment("r/b.wav", 660, 0.2);
    Segment("r/m.wav", 660, 0.2, 1);
    WriteFile("r/broken.wav", Bytes{'R', 'I', 'F', 'F', 0, 0});
    SetResourceBase(0, (ScratchDir() / "r").string().c_str());
    // The first segment is missing and the second broken: the format comes from b.
    PlaylistFile("r/late.qpl", {"missing.wav", "broken.wav", "b.wav", "m.wav", "b.wav"});
    SoundEntry* late = RegisterSound("late.qpl");
    ASSERT_NE(late->sample, nullptr);
    // Of five lines, the two for b.wav remain: two files fail to load and the mono one is refused.
    // Had a failed segment set the format, the stereo ones could have been refused instead.
    ASSERT_EQ(late->sample->segment_count, 2);
    EXPECT_NE(std::string(late->sample->segments[0]->name).find("b.wav"), std::string::npos);
    EXPECT_EQ(late->sample->channels, 2);
    EXPECT_EQ(late->channels, 2);
    EXPECT_NE(log.find("missing.wav' File not found: FAILED\n"), std::string::npos) << log;
    EXPECT_NE(log.find("m.wav' differs from the first play list sample.\n"), std::string::npos) << log;
    // A segment that failed to load has its own message already, so it must not also be reported
    // as a format difference.
    EXPECT_EQ(log.find("missing.wav' differs"), std::string::npos) << "a failed segment is no format mismatch";
    EXPECT_NE(m->MIXR_PlaySample(late->sample, 1, 0, 0), 0u);

    // Nothing loadable: the list fails as a whole, as an unreadable file does.
    PlaylistFile("r/none.qpl", {"missing.wav", "broken.wav"});
    SoundEntry* none = RegisterSound("none.qpl");
    // The record exists even though the list failed. The failure shows in the segment count of 0,
    // the channel count of 0 and the console error, so a check for a null sample would miss it.
    ASSERT_NE(none->sample, nullptr);
    EXPECT_EQ(none->sample->segment_count, 0);
    EXPECT_EQ(none->channels, 0);
    EXPECT_NE(HostLog().find("ERROR: play list 'none.qpl' has no segment that could be loaded."), std::string::npos)
        << HostLog();
}

TEST_F(AudioPlaylist, WithoutSoundDeviceEntriesStayUnloaded) {
    host.audio_present = 0;
    SoundEntry* e = RegisterSound("a.wav");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->sample, nullptr);
    EXPECT_STREQ(e->name, "a.wav");
    // Entry 0 is taken by a.wav, so counting from 1 fills the table exactly. The names have to
    // differ, since a known name returns its entry and takes no new place.
    for (int i = 1; i < kSoundRegistrySize; ++i) RegisterSound(("s" + std::to_string(i)).c_str());
    EXPECT_EQ(RegisterSound("one more"), nullptr);
    EXPECT_NE(HostLog().find("ERROR: sound registry full (256 entries), 'one more' not registered."), std::string::npos);
}

class AudioSwitch : public AudioPlaylist {
protected:
    // Builds a list of half-second segments, one for each tone. The running number gives every
    // file its own name; with a shared name the mixer's cache would return the first tone again.
    MixrSample* MakeList(const std::string& name, std::vector<double> tones) {
        MixrSample* list = m->MIXR_LoadSample(name.c_str(), 8);
        list->type = 3;
        int i = 0;
        for (double hz : tones)
            mixr::AddSegment(list, m->MIXR_LoadSample(Segment(name + std::to_string(i++) + ".wav", hz, 0.5).c_str(), 1));
        return list;
    }
};

TEST_F(AudioSwitch, CutStartsTheGivenSegmentAtOnceUnderTheSameId) {
    ASSERT_TRUE(Init());
    MixrSample* first = MakeList("one", {440, 550});
    MixrSample* second = MakeList("two", {660, 770, 880});
    // Volume and pan are set away from their defaults, so the checks can tell that the new channel
    // took them over.
    uint32_t id = m->MIXR_PlaySample(first, 0.7f, -0.5f, 0);
    Run(260);
    // Mode 0x04 is the cut, and 2 is the index of the segment to start with. A new channel takes
    // over the id and the old one ends, so the caller's id stays valid across the switch.
    m->MIXR_DynSwitchSample(id, second, 2, 0x04);
    mixr::MixrChannel* c = Channel(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sample, second);
    EXPECT_EQ(c->current_segment, second->segments[2]);
    EXPECT_FLOAT_EQ(c->volume, 0.7f);
    EXPECT_FLOAT_EQ(c->pan, -0.5f);
    EXPECT_EQ(mixr::state.playing_count, 1) << "the old channel ended";
    // The start segment has to be back at 0 afterwards, or a list played later could begin at
    // segment 2.
    EXPECT_EQ(mixr::state.pending_start_segment, 0);
    EXPECT_NE(log.find("new SAMPLE "), std::string::npos);
    EXPECT_NE(log.find("dynSAMPLE two\n"), std::string::npos);
}

TEST_F(AudioSwitch, CrossFadeOverFiveSecondsLeavesOneChannelUnderTheId) {
    ASSERT_TRUE(Init());
    MixrSample* first = MakeList("one", {440});
    MixrSample* second = MakeList("two", {660});
    uint32_t id = m->MIXR_PlaySample(first, 1.0f, 0, 0);
    Run(104);
    m->MIXR_DynSwitchSample(id, second, 0, 0x20);
    EXPECT_EQ(m->MIXR_GetChannelSample(id), second);
    // The new music takes the caller's id and starts at 0.001, just above silence. The old music
    // goes on under another id until its fade is over.
    EXPECT_FLOAT_EQ(m->MIXR_GetVolume(id), 0.001f);
    EXPECT_EQ(mixr::state.playing_count, 2);
    uint32_t old_id = 0;
    // The old channel's new id is not returned to the caller, so it is found by searching the
    // table for the channel that still holds the first list.
    for (int i = 0; i < mixr::state.channel_count; ++i)
        if (mixr::state.channels[i].sample == first) old_id = mixr::state.channels[i].id;
    ASSERT_NE(old_id, 0u);
    float previous = 0.0f;
    // Each step is a little over a second of a five-second fade, so the volume rises by about a
    // fifth each time. The two volumes have to add up to 1 throughout, which keeps the overall
    // level even.
    for (int step = 0; step < 5; ++step) {
        Run(1040);
        float up = m->MIXR_GetVolume(id);
        EXPECT_GT(up, previous) << "rises";
        EXPECT_NEAR(up + m->MIXR_GetVolume(old_id), 1.0f, 0.01f) << "the old one falls as much";
        previous = up;
    }
    Run(520);
    EXPECT_EQ(m->MIXR_GetChannelStatus(old_id), 0) << "the old music ended";
    EXPECT_EQ(mixr::state.playing_count, 1);
    EXPECT_GE(m->MIXR_GetVolume(id), 1.0f);
    EXPECT_EQ(m->MIXR_GetChannelSample(id), second);
}

TEST_F(AudioSwitch, ShortCrossFadeContinuePlayAndInPlace) {
    ASSERT_TRUE(Init());
    MixrSample* first = MakeList("one", {440, 550});
    MixrSample* second = MakeList("two", {660, 770});
    uint32_t id = m->MIXR_PlaySample(first, 1.0f, 0, 0);
    Run(312);
    int32_t pos = Channel(id)->read_pos;
    // 0x08 is the short cross-fade, and 0x80 adds going on at the old position. The pair fades at
    // 1 / (0.999 * 5), about 0.2 per second, while 0x08 alone, tested next, fades at 1 / 0.999,
    // about 1.0, and so takes one second instead of five.
    m->MIXR_DynSwitchSample(id, second, 0, 0x08 | 0x80);
    EXPECT_EQ(Channel(id)->sample, second);
    EXPECT_GE(Channel(id)->read_pos, pos) << "continues at the old position in the segment";
    EXPECT_NEAR(Channel(id)->fade_rate, 1.0f / ((1.0f - 0.001f) * 5.0f), 1e-5f);

    uint32_t other = m->MIXR_PlaySample(first, 1.0f, 0, 0);
    m->MIXR_DynSwitchSample(other, second, 0, 0x08);
    EXPECT_NEAR(Channel(other)->fade_rate, 1.0f / ((1.0f - 0.001f) * 1.0f), 1e-5f);

    uint32_t third = m->MIXR_PlaySample(first, 1.0f, 0, 0);
    MixrSample* sounding = Channel(third)->current_segment;
    // Mode 0 exchanges the list on the same channel and leaves the current segment alone, so for a
    // while the channel plays a segment that its list does not contain.
    m->MIXR_DynSwitchSample(third, second, 0, 0);
    EXPECT_EQ(Channel(third)->sample, second);
    EXPECT_EQ(Channel(third)->current_segment, sounding) << "the segment plays to its end";
    // The current segment follows the filling of the buffer, which runs ahead of what is heard. So
    // 104 ms are enough to reach the new list although a segment lasts half a second.
    Run(104);
    EXPECT_EQ(Channel(third)->current_segment, second->segments[0]) << "then the new list from its start";

    // Nothing changes for an unknown id, a non-list channel or an empty list.
    MixrSample* empty = m->MIXR_LoadSample("empty.qpl", 8);
    empty->type = 3;
    // An empty list, an unknown id and a null list are each ignored. The cut mode is used because
    // it would otherwise act at once and show in the channel's sample.
    m->MIXR_DynSwitchSample(third, empty, 0, 0x04);
    EXPECT_EQ(Channel(third)->sample, second);
    m->MIXR_DynSwitchSample(999999, second, 0, 0x04);
    m->MIXR_DynSwitchSample(third, nullptr, 0, 0x04);
    EXPECT_EQ(Channel(third)->sample, second);
}

}  // namespace
