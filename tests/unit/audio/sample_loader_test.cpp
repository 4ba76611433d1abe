// Sample loading: the WAV reader over real and generated files, the cache by name, the
// overflow record, the Ogg Vorbis decode/stream choice and the streamed fill.
#include "audio_test_support.h"
#include "support/test_env.h"

using namespace audio_test;

namespace {

class AudioLoader : public MixerTest {};

TEST_F(AudioLoader, WavReaderTable) {
    ASSERT_TRUE(Init());
    Bytes pcm = Tone16(440, 11025, 0.1, 2);
    // The body has 15 bytes: two tags of 4, a size of 4 and 3 bytes of text. A reader that skips
    // 15 instead of the padded 16 would look for the next chunk one byte too early.
    Chunk list{"LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 3, 0, 0, 0, 'a', 'b', 0}};  // odd size: padded
    Chunk fact{"fact", {0x10, 0, 0, 0}};
    Chunk fmt_long = FmtChunk(1, 2, 11025, 16);
    fmt_long.body.insert(fmt_long.body.end(), {0, 0});  // fmt of 18 bytes
    // The header claims ten times the bytes that follow. The reader has to cut the size down to
    // what the file holds, so the expected length is that of the real data.
    Chunk lying{"data", pcm, static_cast<uint32_t>(pcm.size() * 10)};
    Bytes odd_data = pcm;
    // A stereo frame of 16 bits takes 4 bytes, so the extra byte is the start of a frame that
    // never completes. The expected length does not include it.
    odd_data.push_back(7);
    Bytes pcm8;
    // Silence-free extremes: 50 samples at the lowest and 50 at the highest 8-bit value. Widening
    // doubles the 100 bytes to 200.
    for (int i = 0; i < 100; ++i) pcm8.push_back(static_cast<uint8_t>(i < 50 ? 0 : 255));
    struct Case {
        const char* what;
        Bytes file;
        bool ok;
        int rate, channels, data_bytes;
    } cases[] = {
        {"canonical", Riff({FmtChunk(1, 2, 11025, 16), Chunk{"data", pcm}}), true, 11025, 2, int(pcm.size())},
        {"LIST and fact chunks", Riff({list, FmtChunk(1, 2, 11025, 16), fact, Chunk{"data", pcm}}), true, 11025, 2, int(pcm.size())},
        {"18-byte fmt", Riff({fmt_long, Chunk{"data", pcm}}), true, 11025, 2, int(pcm.size())},
        {"extensible fmt", Riff({FmtChunk(1, 2, 11025, 16, true), Chunk{"data", pcm}}), true, 11025, 2, int(pcm.size())},
        {"data size past the end", Riff({FmtChunk(1, 2, 11025, 16), lying}), true, 11025, 2, int(pcm.size())},
        {"part frame dropped", Riff({FmtChunk(1, 2, 11025, 16), Chunk{"data", odd_data}}), true, 11025, 2, int(pcm.size())},
        {"8-bit mono", Riff({FmtChunk(1, 1, 8000, 8), Chunk{"data", pcm8}}), true, 8000, 1, 200},
        {"24-bit", Riff({FmtChunk(1, 2, 11025, 24), Chunk{"data", pcm}}), false, 0, 0, 0},
        {"float", Riff({FmtChunk(3, 2, 11025, 16), Chunk{"data", pcm}}), false, 0, 0, 0},
        {"extensible float", Riff({FmtChunk(3, 2, 11025, 32, true), Chunk{"data", pcm}}), false, 0, 0, 0},
        {"six channels", Riff({FmtChunk(1, 6, 11025, 16), Chunk{"data", pcm}}), false, 0, 0, 0},
        {"no data chunk", Riff({FmtChunk(1, 2, 11025, 16)}), false, 0, 0, 0},
        {"short fmt", Riff({Chunk{"fmt ", {1, 0, 2, 0}}, Chunk{"data", pcm}}), false, 0, 0, 0},
        {"empty file", Bytes{}, false, 0, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        log.clear();
        // Each case gets its own name because the mixer caches by name and would otherwise return
        // the first record. The checks after the loop open wav0 and wav6 by number, so a case
        // inserted ahead of those rows would shift them.
        std::string path = WriteFile("wav" + std::to_string(n++) + ".wav", c.file);
        MixrSample* s = m->MIXR_LoadSample(path.c_str(), 0);
        // A failed load still returns a record, with type 0 and zero format fields, so callers
        // have to test the type and not the pointer.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->type, c.ok ? 1 : 0) << c.what;
        EXPECT_EQ(s->rate, c.rate) << c.what;
        EXPECT_EQ(s->channels, c.channels) << c.what;
        EXPECT_EQ(s->data_bytes, c.data_bytes) << c.what;
        if (c.ok) {
            EXPECT_EQ(s->bits, 16) << c.what;
            // The length in the log comes from frames and rate. The 8-bit case has 100 / 8000 =
            // 0.0125 s, printed as 0.01; the other good files last about 0.1 s.
            EXPECT_EQ(log, "..caching sound '" + path + "' " + std::to_string(c.rate) + "/16/" + std::to_string(c.channels) +
                               " WAV (" + (c.rate == 8000 ? "0.01" : "0.10") + "s)\n") << c.what;
        } else {
            EXPECT_EQ(log, "..caching sound '" + path + "' Unsupported or BAD sample format FAILED\n") << c.what;
            EXPECT_EQ(s->data, nullptr);
        }
    }
    // The 8-bit samples are centred on 128 and widened.
    MixrSample* s8 = m->MIXR_LoadSample((ScratchDir() / "wav6.wav").string().c_str(), 0);
    // The bytes are joined low byte first. 0 becomes (0 - 128) * 256 = -32768 and 255 becomes (255
    // - 128) * 256 = 32512; sample 99 lies at bytes 198 and 199.
    EXPECT_EQ(int16_t(s8->data[0] | s8->data[1] << 8), -32768);
    EXPECT_EQ(int16_t(s8->data[198] | s8->data[199] << 8), 127 * 256);
    // The data beyond the stated chunk is the file's bytes, not beyond it.
    MixrSample* first = m->MIXR_LoadSample((ScratchDir() / "wav0.wav").string().c_str(), 0);
    EXPECT_EQ(0, std::memcmp(first->data, pcm.data(), pcm.size()));
}

// Developer mode's reload: the same record takes the rewritten file and a channel that
// played the old data stops; a broken file leaves the record as it was.
TEST_F(AudioLoader, AReloadKeepsTheRecordAndABrokenFileKeepsTheData) {
    ASSERT_TRUE(Init());
    MixrSample* s = LoadWav("reload.wav", Tone16(440, 22050, 0.2, 1), 1, 22050);
    ASSERT_EQ(s->type, MIXR_SAMPLE_PCM);
    const uint32_t id = m->MIXR_PlaySample(s, 1.0f, 0.0f, 0);
    ASSERT_NE(id, 0u);
    // Rate, channel count and length all change, so a field left over from the old file would show
    // in the checks that follow.
    WriteFile("reload.wav", Wav16(Tone16(440, 11025, 0.5, 2), 2, 11025));
    ASSERT_TRUE(mixr::ReloadSample(s));
    // The name still leads to the same record, so pointers that other code holds to the sample
    // remain valid after a reload.
    EXPECT_EQ(s, m->MIXR_LoadSample(s->name, 0));
    EXPECT_EQ(s->channels, 2);
    EXPECT_EQ(s->rate, 11025);
    EXPECT_EQ(m->MIXR_GetChannelStatus(id), 0) << "the channel playing the old data stops";
    const int32_t bytes = s->data_bytes;
    // Four bytes are too few for a WAV file. The new file has to be read and accepted before the
    // old data is given up, or the record would be left without sound.
    WriteFile("reload.wav", Bytes{'R', 'I', 'F', 'F'});
    EXPECT_FALSE(mixr::ReloadSample(s));
    EXPECT_NE(log.find("FAILED: the sound keeps its old data\n"), std::string::npos) << log;
    EXPECT_EQ(s->data_bytes, bytes);
    EXPECT_EQ(s->channels, 2);
    EXPECT_NE(s->data, nullptr);
}

TEST_F(AudioLoader, DebianAlsaWavsLoadAsCanonical48kMono) {
    const char* path = "/usr/share/sounds/alsa/Front_Center.wav";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "alsa-utils not installed";
    ASSERT_TRUE(Init(48000));
    MixrSample* s = m->MIXR_LoadSample(path, 0);
    EXPECT_EQ(s->type, 1);
    EXPECT_EQ(s->rate, 48000);
    EXPECT_EQ(s->channels, 1);
    // At 16 bits and one channel a second takes 96000 bytes, so this asks for more than half a
    // second of sound.
    EXPECT_GT(s->data_bytes, 48000);
    EXPECT_NE(m->MIXR_PlaySample(s, 1, 0, 0), 0u);
}

TEST_F(AudioLoader, CacheByExactNameMissingFilesAndTheOverflowRecord) {
    // Not initialised: only the name is recorded, and it stays empty afterwards.
    std::string early = WriteFile("early.wav", Wav16(Tone16(440, 22050, 0.1, 1), 1, 22050));
    MixrSample* e = m->MIXR_LoadSample(early.c_str(), 0);
    EXPECT_EQ(e->type, 0);
    ASSERT_TRUE(Init());
    // The record made before the start is found by name and returned as it is. It is not loaded
    // again, so a sound requested too early stays empty even though its file exists.
    EXPECT_EQ(m->MIXR_LoadSample(early.c_str(), 0), e);
    EXPECT_EQ(e->type, 0);

    std::string path = WriteFile("a.wav", Wav16(Tone16(440, 22050, 0.1, 1), 1, 22050));
    MixrSample* a = m->MIXR_LoadSample(path.c_str(), 0);
    log.clear();
    // The flags differ from the first call but have no effect, since a name found in the cache is
    // returned before any loading.
    EXPECT_EQ(m->MIXR_LoadSample(path.c_str(), 2), a);
    EXPECT_EQ(log, "") << "a cached name logs nothing";
    std::string upper = (ScratchDir() / "A.wav").string();
    EXPECT_NE(m->MIXR_LoadSample(upper.c_str(), 0), a) << "names are case-sensitive";

    log.clear();
    MixrSample* missing = m->MIXR_LoadSample("no/such.wav", 0);
    EXPECT_EQ(missing->type, 0);
    EXPECT_EQ(log, "..caching sound 'no/such.wav' File not found: FAILED\n");
    EXPECT_EQ(m->MIXR_PlaySample(missing, 1, 0, 0), 0u);

    // A FIFO or device is refused at once, never waited on or read for ever.
    const std::string fifo = (ScratchDir() / "pipe.wav").string();
    ASSERT_TRUE(TestMakeFifo(fifo));
    // Opening a FIFO for reading waits until something writes to it, and /dev/zero has no end.
    // Both need a check of the file type before the first read, and the log gives the usual
    // failure line followed by the reason.
    for (const std::string& name : {fifo, std::string("/dev/zero")}) {
        log.clear();
        EXPECT_EQ(m->MIXR_LoadSample(name.c_str(), 0)->type, 0);
        EXPECT_EQ(log, "..caching sound '" + name + "' File not found: FAILED\n> '" + name + "' refused: not a regular file (" +
                           (name == fifo ? "FIFO" : "device") + ")\n");
    }

    log.clear();
    // With flag 8 the file is not looked for, so a name without a file succeeds. The flags stay in
    // the record.
    MixrSample* null_record = m->MIXR_LoadSample("list.qpl", 8);
    EXPECT_EQ(log, "..caching sound 'list.qpl' NULL created ok\n");
    EXPECT_EQ(null_record->load_flags, 8u);

    // Counts the records already taken and fills the table up to 512 with new names; flag 8 avoids
    // creating files. The names have to be distinct, because a repeated one would be answered from
    // the cache and leave a place free. The next new name then gets the shared overflow record
    // instead of null.
    int used = 0;
    for (const MixrSample& s : mixr::state.samples) used += s.name != nullptr;
    for (int i = used; i < 512; ++i) m->MIXR_LoadSample(("n" + std::to_string(i)).c_str(), 8);
    log.clear();
    EXPECT_EQ(m->MIXR_LoadSample("one too many", 8), &mixr::state.overflow);
    EXPECT_EQ(log, "MIXR Out of free samples.\n");
}

class AudioOgg : public MixerTest {
protected:
    void SetUp() override {
        // The base comes before the skip, because a skip in SetUp leaves out the test body but
        // TearDown still runs and needs the mixer to be set up.
        MixerTest::SetUp();
        if (!HaveTool("oggenc")) GTEST_SKIP() << "oggenc (vorbis-tools) not installed";
    }
    // An Ogg file of exactly `frames` mono frames at 22050 Hz.
    std::string MonoOgg(const std::string& name, int frames) {
        return EncodeOgg(name, Wav16(Tone16(440, 22050, frames / 22050.0, 1), 1, 22050));
    }
};

TEST_F(AudioOgg, DecodeOrStreamChoiceAtTheLimit) {
    ASSERT_TRUE(Init());
    std::string at = MonoOgg("at_limit", 128000);     // 256000 bytes decoded
    std::string over = MonoOgg("over_limit", 128001);  // 256002 bytes
    ASSERT_FALSE(at.empty());
    ASSERT_FALSE(over.empty());
    // The limit of 256000 decoded bytes is inclusive: 128000 frames are decoded, one frame more is
    // streamed. Flag 1 asks for streaming and flag 2 for decoding whatever the size. With both
    // set, as in 3, streaming wins.
    struct Case { std::string file; uint32_t flags; int type; } cases[] = {
        {at, 0, 1}, {over, 0, 2}, {at, 1, 2}, {over, 1, 2}, {over, 2, 1}, {over, 3, 2}, {at, 2, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A distinct name per case: the cache would otherwise answer.
        std::string copy = (ScratchDir() / ("choice" + std::to_string(n++) + ".ogg")).string();
        std::filesystem::copy_file(c.file, copy, std::filesystem::copy_options::overwrite_existing);
        log.clear();
        MixrSample* s = m->MIXR_LoadSample(copy.c_str(), c.flags);
        EXPECT_EQ(s->type, c.type) << c.file << " flags " << c.flags << "\n" << log;
        // What data_bytes means depends on the type: for a decoded sample it is the PCM length,
        // for a streamed one the size of the compressed file in memory. The PCM length of a stream
        // is kept in pcm_bytes.
        int64_t length = c.file == at ? 256000 : 256002;
        if (c.type == 1) {
            EXPECT_EQ(s->data_bytes, length);
            EXPECT_NE(log.find(" decoded to PCM\n"), std::string::npos) << log;
        } else {
            EXPECT_EQ(s->pcm_bytes, length);
            EXPECT_EQ(s->data_bytes, static_cast<int32_t>(std::filesystem::file_size(copy)));
            EXPECT_NE(log.find(" streamed\n"), std::string::npos) << log;
        }
        EXPECT_NE(log.find(" 22050/16/1 Ogg ("), std::string::npos) << log;
    }
}

TEST_F(AudioOgg, ExtensionDecidesTheReader) {
    ASSERT_TRUE(Init());
    std::string ogg = MonoOgg("ext", 4000);
    // The last extension decides, in either case, and the content is not consulted. The same valid
    // Ogg data therefore fails as x.ogg.wav and as x.oga. The good ones have 8000 decoded bytes,
    // well under the limit, and so get type 1.
    struct Case { const char* name; int type; } cases[] = {{"x.OGG", 1}, {"x.Ogg", 1}, {"x.ogg.wav", 0}, {"x.oga", 0}};
    for (const Case& c : cases) {
        std::string copy = (ScratchDir() / c.name).string();
        std::filesystem::copy_file(ogg, copy, std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(m->MIXR_LoadSample(copy.c_str(), 0)->type, c.type) << c.name;
    }
    // The reverse case: the extension picks the Ogg reader, and the content makes it fail.
    std::string junk = WriteFile("junk.ogg", Bytes(300, 'x'));
    log.clear();
    EXPECT_EQ(m->MIXR_LoadSample(junk.c_str(), 0)->type, 0);
    EXPECT_NE(log.find("Input does not appear to be an Ogg bitstream.\n FAILED\n"), std::string::npos) << log;
}

TEST_F(AudioOgg, StreamedFillMatchesTheDecodedSamplesPadsAndWraps) {
    ASSERT_TRUE(Init());
    std::string ogg = MonoOgg("stream", 30000);
    // The cache goes by name, so the same file needs a second name to exist both decoded and
    // streamed. The decoded copy then serves as the reference for the stream.
    std::string copy = (ScratchDir() / "stream_b.ogg").string();
    std::filesystem::copy_file(ogg, copy, std::filesystem::copy_options::overwrite_existing);
    MixrSample* decoded = m->MIXR_LoadSample(ogg.c_str(), 2);
    MixrSample* streamed = m->MIXR_LoadSample(copy.c_str(), 1);
    ASSERT_EQ(decoded->type, 1);
    ASSERT_EQ(streamed->type, 2);
    int32_t length = decoded->data_bytes;
    ASSERT_EQ(length, 60000);

    mixr::MixrChannel c;  // a channel outside the table is enough for the fill routines
    c.sample = streamed;
    // Filled with a value other than zero, so that zeros behind the sound prove that the fill
    // wrote them.
    Bytes out(100000, 0xAB);
    // The return value counts the sound's 60000 bytes and not the padding, although the whole
    // buffer is written. This is how the caller can tell where the sound ended.
    EXPECT_EQ(mixr::FillOggStream(100000, &c, out.data()), length);
    EXPECT_EQ(0, std::memcmp(out.data(), decoded->data, static_cast<size_t>(length)));
    for (size_t i = static_cast<size_t>(length); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "padded with zeros at " << i;
    // Closes the decoder, so the looping fill below opens a new one at the first sample. Without
    // this it would go on from the end of the stream.
    mixr::EndOggVorbisDecoding(&c);

    c.loop = 1;
    // 60000 bytes finish the first pass and the remaining 40000 come from the start again, so a
    // looping fill reports the full amount.
    EXPECT_EQ(mixr::FillOggStream(100000, &c, out.data()), 100000);
    EXPECT_EQ(0, std::memcmp(out.data() + length, decoded->data, 40000)) << "wraps to the first sample";
    mixr::EndOggVorbisDecoding(&c);

    mixr::MixrChannel p;
    p.sample = decoded;
    p.loop = 1;
    // Decoded data has to wrap in the same way, which lets the feeding code treat both kinds
    // alike.
    EXPECT_EQ(mixr::FillMemoryPcm(100000, &p, out.data()), 100000);
    EXPECT_EQ(0, std::memcmp(out.data() + length, decoded->data, 40000));
}

TEST_F(AudioOgg, LoopingWithoutBytesEndsTheFill) {
    ASSERT_TRUE(Init());
    MixrSample empty{};
    empty.type = 1;
    mixr::MixrChannel c;
    c.sample = &empty;
    // Looping over zero bytes makes no progress, so the fill has to notice this and return 0
    // instead of wrapping for ever. The buffer starts at 1 and must still be cleared to silence.
    c.loop = 1;
    Bytes out(1000, 1);
    EXPECT_EQ(mixr::FillMemoryPcm(1000, &c, out.data()), 0);
    EXPECT_EQ(out[999], 0);
    // A stream whose every page is cut off: opens, yields nothing after the rewind.
    std::string ogg = MonoOgg("tiny", 2000);
    Bytes bytes = ReadFileBytes(ogg);
    MixrSample s{};
    s.type = 2;
    // The sample points into the vector and does not own the bytes, so the vector has to live
    // until the decoding is ended.
    s.data = bytes.data();
    s.data_bytes = static_cast<int32_t>(bytes.size());
    mixr::MixrChannel d;
    d.sample = &s;
    d.loop = 1;
    ASSERT_TRUE(mixr::BeginOggVorbisDecoding(&d));
    Bytes sink(100000, 0);
    // 2000 frames are 4000 bytes, so this one fill goes through the stream 25 times.
    EXPECT_EQ(mixr::FillOggStream(100000, &d, sink.data()), 100000) << "a short loop fills by wrapping";
    // The decoder is still open while its source shrinks to nothing. The fill may hand out what is
    // left, but once a rewind yields no data it has to return with less than was asked for.
    s.data_bytes = 0;  // nothing left to read after the rewind
    EXPECT_LT(mixr::FillOggStream(100000, &d, sink.data()), 100000);
    mixr::EndOggVorbisDecoding(&d);
}

TEST_F(AudioOgg, FreedesktopSoundThemeFilesDecode) {
    auto dir = std::filesystem::path("/usr/share/sounds/freedesktop/stereo");
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "sound-theme-freedesktop not installed";
    ASSERT_TRUE(Init(44100));
    int loaded = 0, mono = 0, stereo = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".oga") continue;
        // Copied under .ogg because the reader goes by the extension and would not take .oga as
        // Ogg.
        std::string copy = (ScratchDir() / (e.path().stem().string() + ".ogg")).string();
        std::filesystem::copy_file(e.path(), copy, std::filesystem::copy_options::overwrite_existing);
        MixrSample* s = m->MIXR_LoadSample(copy.c_str(), 0);
        EXPECT_TRUE(s->type == 1 || s->type == 2) << copy << "\n" << log;
        EXPECT_GE(s->rate, 8000);
        EXPECT_LE(s->rate, 96000);
        ++loaded;
        mono += s->channels == 1;
        stereo += s->channels == 2;
    }
    // A minimum count keeps the test from passing on an empty directory, and the next two make
    // sure that both mono and stereo files were read.
    EXPECT_GE(loaded, 20);
    EXPECT_GT(mono, 0);
    EXPECT_GT(stereo, 0);
}

}  // namespace
