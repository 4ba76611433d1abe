// The bitmap table: loading from pak and disk, failed loads, exhaustion, pixel
// preparation, creation rules, release and the render target; and sequences.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "base/cache_area.h"
#include "base/host.h"
#include "files/files.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "support/test_env.h"
#include "sys/cpu.h"
#include "gfx_test_support.h"

namespace {

using gfxtest::codec;
using gfxtest::LogText;

// Exercises the bitmap table through its public calls and checks three kinds of evidence: the
// record returned, the text logged and the counters of the test codec. The tests write small
// images whose width tells which file was read, load or create bitmaps by name, and release them
// to see which pixels go back to the codec. Records sit in cache_area.bitmaps, so their addresses
// can be compared and their fields read even after a release. The log and counters build up within
// a test, which is why several tests take a snapshot before the step they check. GfxSequence adds
// numbered frame files for the animation tests.
class GfxBitmap : public ::testing::Test {
protected:
    // Runs before each test, so the table, log and codec counters start afresh. TableExhaustion
    // needs this, because it expects its first load to take record 0.
    void SetUp() override { gfxtest::ResetAll(kCpuMmx | kCpuSse2); }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(GfxBitmap, LoadsFromPakFirstThenDisk) {
    gfxtest::WriteFile("data/disk.img", gfxtest::PatternImage(2, 1, 255, false));
    gfxtest::WriteFile("data/both.img", gfxtest::PatternImage(3, 1, 255, false));
    // The pak holds the same path as the disk file but at 4x2 with alpha instead of 3x1 without,
    // so the width alone shows which source was used.
    gfxtest::WritePak("data.pak", {{"data/both.img", gfxtest::PatternImage(4, 2, 255, true)}});
    // The base is put in front of the names given to LoadBitmap: "both.img" is looked up as
    // "data/both.img", the member's name in the pak.
    SetResourceBase(0, "data/");
    Bitmap* both = LoadBitmap("both.img");
    EXPECT_EQ(4, both->width);  // the pak's member wins
    EXPECT_EQ(2, both->height);
    EXPECT_EQ(1, both->has_alpha);
    EXPECT_EQ(1, both->codec_owned);
    // The pak member is decoded from memory. The count is read before disk.img is loaded, so it
    // covers this one load.
    EXPECT_EQ(1, codec.decode_memory_calls);
    Bitmap* disk = LoadBitmap("disk.img");
    EXPECT_EQ(2, disk->width);
    EXPECT_EQ(0, disk->has_alpha);
    // The logged depth follows the alpha: 32 bits for the image with alpha, 24 for the one
    // without.
    EXPECT_TRUE(Contains(LogText(), "..caching bitmap 'both.img' (4x2x32)"));
    EXPECT_TRUE(Contains(LogText(), "..caching bitmap 'disk.img' (2x1x24)"));
    EXPECT_EQ(both, FindBitmap("both.img"));
    EXPECT_EQ(nullptr, FindBitmap("Both.img"));  // names are case-sensitive
}

TEST_F(GfxBitmap, MissingFileLeavesANamedEmptyRecordLoadedOnce) {
    Bitmap* b = LoadBitmap("nothing.png");
    EXPECT_TRUE(Contains(LogText(), "..caching bitmap 'nothing.png' failed: bad or unfound file"));
    EXPECT_STREQ("nothing.png", b->name);
    EXPECT_EQ(0, b->width);
    EXPECT_EQ(nullptr, b->pixels);
    // The first attempt may itself have reached the codec, so the second load is compared with
    // this count and not with zero. An equal count means the failure was remembered under its
    // name.
    const int calls = codec.decode_file_calls;
    EXPECT_EQ(b, LoadBitmap("nothing.png"));
    EXPECT_EQ(calls, codec.decode_file_calls);
    EXPECT_EQ(b, FindBitmap("nothing.png"));
}

TEST_F(GfxBitmap, FifosDevicesAndDirectoriesNeverReachTheCodec) {
    ASSERT_TRUE(TestMakeFifo("pipe.img"));   // opening it to read would wait for a writer
    std::filesystem::create_symlink("/dev/zero", "zero.img");   // would read for ever
    std::filesystem::create_directory("dir.img");
    ASSERT_TRUE(TestMakeFifo("pipe.qan"));
    // Taken before the first load: none of the four names may raise it, neither the three images
    // nor the description file.
    const int calls = codec.decode_file_calls;
    for (const char* name : {"pipe.img", "zero.img", "dir.img"}) {
        Bitmap* b = LoadBitmap(name);
        EXPECT_EQ(nullptr, b->pixels) << name;
    }
    // A .qan name goes through the description-file path, which has its own message, so its
    // refusal is checked in the log below.
    LoadBitmap("pipe.qan");
    EXPECT_EQ(calls, codec.decode_file_calls);
    const std::string log = LogText();
    // The newline inside these texts ties each failure line to the refusal line right after it, so
    // the order of the two is checked as well as their wording.
    for (const char* text : {"..caching bitmap 'pipe.img' failed: bad or unfound file\n> 'pipe.img' refused: not a regular file (FIFO)\n",
                             "..caching bitmap 'zero.img' failed: bad or unfound file\n> 'zero.img' refused: not a regular file (device)\n",
                             "..caching bitmap 'dir.img' failed: bad or unfound file\n> 'dir.img' refused: not a regular file (directory)\n",
                             " unfound or bad filename.\n> 'pipe.qan' refused: not a regular file (FIFO)\n"})
        EXPECT_TRUE(Contains(log, text)) << text << "\nin:\n" << log;
}

TEST_F(GfxBitmap, PixelByteOrderAndMaskAlpha) {
    // The bytes are red, green, blue, alpha. In the loaded pixel alpha is on top and blue lowest:
    // 128, 10, 20, 30 become 0x80, 0x0A, 0x14, 0x1E, giving 0x800A141E.
    gfxtest::WriteFile("mixed.img", gfxtest::EncodeImage(2, 1, {10, 20, 30, 128, 0, 0, 0, 255}, true));
    gfxtest::WriteFile("mask.img", gfxtest::EncodeImage(2, 1, {1, 2, 3, 0, 4, 5, 6, 255}, true));
    Bitmap* mixed = LoadBitmap("mixed.img");
    EXPECT_EQ(0x800A141Eu, mixed->pixels[0]);
    // One alpha of 128 is enough to clear mask_alpha; the second image has just 0 and 255, and
    // there the flag is set.
    EXPECT_EQ(0, mixed->mask_alpha);
    Bitmap* mask = LoadBitmap("mask.img");
    // A fully transparent pixel keeps its colour bytes; they are not cleared to zero.
    EXPECT_EQ(0x00010203u, mask->pixels[0]);
    EXPECT_EQ(0xFF040506u, mask->pixels[1]);
    EXPECT_EQ(1, mask->mask_alpha);
}

TEST_F(GfxBitmap, TableExhaustion) {
    gfxtest::WriteFile("a.img", gfxtest::PatternImage(1, 1, 255, false));
    // Failed loads use up records too, so no image files are needed to fill 0 to 510. The
    // assertion stops at the first record out of order, since the later steps rely on these
    // positions.
    for (int i = 0; i < 511; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "missing%d", i);
        ASSERT_EQ(&cache_area.bitmaps[i], LoadBitmap(name));
    }
    // The load that raises the high-water mark to 512 already gets the warning.
    EXPECT_EQ(&cache_area.bitmaps[0], LoadBitmap("x511"));
    EXPECT_TRUE(Contains(LogText(), "WARNING: RAN OUT OF FREE BITMAP HANDLES!"));
    EXPECT_EQ(512, cache_area.bitmap_count);
    // Frees a record in the middle of the full table. The two loads that follow still get record
    // 0, even for a.img, which exists: LoadBitmap does not reuse the hole, while CreateBitmap
    // does.
    EXPECT_TRUE(ReleaseBitmap(&cache_area.bitmaps[5]));
    EXPECT_EQ(&cache_area.bitmaps[0], LoadBitmap("a.img"));
    EXPECT_EQ(&cache_area.bitmaps[0], LoadBitmap("another"));
    EXPECT_STREQ("missing0", cache_area.bitmaps[0].name);  // untouched
    // CreateBitmap still finds the released record, then reports a full table.
    EXPECT_EQ(&cache_area.bitmaps[5], CreateBitmap("made", 2, 2, 0));
    EXPECT_NE(nullptr, CreateBitmap("made2", 2, 2, 0));  // record 511, never named
    EXPECT_EQ(nullptr, CreateBitmap("made3", 2, 2, 0));
    // The count is a high-water mark: it did not drop when record 5 was released, nor rise when
    // records 5 and 511 were filled.
    EXPECT_EQ(512, cache_area.bitmap_count);
}

TEST_F(GfxBitmap, CreateBitmapRules) {
    Bitmap* a = CreateBitmap("a", 10, 10, 0);
    EXPECT_EQ(a, CreateBitmap("a", 20, 20, 0));
    EXPECT_EQ(10, a->width);
    // The name is looked up first: an existing record with pixels comes back whatever
    // size is asked, and only a size that would be allocated is checked.
    EXPECT_EQ(a, CreateBitmap("a", 0, -1, 0));
    EXPECT_EQ(a, CreateBitmap("a", 1 << 20, 1 << 20, 0));
    EXPECT_FALSE(Contains(LogText(), "refused the size"));
    // An unnamed bitmap is kept in use but never found.
    Bitmap* anon = CreateBitmap(nullptr, 3, 3, 0);
    ASSERT_NE(nullptr, anon);
    // Two null names must give two different records; a null name matching an earlier one would
    // make unrelated callers share pixels.
    EXPECT_NE(anon, CreateBitmap(nullptr, 3, 3, 0));
    EXPECT_EQ(nullptr, FindBitmap(""));
    EXPECT_TRUE(ReleaseBitmap(anon));
    EXPECT_EQ(nullptr, CreateBitmap("bad", -1, 5, 0));
    // Asking for a GL render target in software mode is treated as fatal: besides returning null,
    // the call raises host.quit_requested.
    EXPECT_EQ(nullptr, CreateBitmap("rt", 4, 4, QUO_GL_RENDER_TARGET));
    EXPECT_EQ(1, host.quit_requested);
    EXPECT_TRUE(Contains(LogText(), "Fatal misuse: calling CreateBitmap GL_RENDER_TARGET when GL not present."));
    // A named record without pixels gets new pixels in place.
    Bitmap* missing = LoadBitmap("gone");
    EXPECT_EQ(nullptr, CreateBitmap("gone", 0, 6, 0));  // it would be allocated: checked
    EXPECT_TRUE(Contains(LogText(), "ERROR: CreateBitmap 'gone' refused the size 0x6"));
    EXPECT_EQ(missing, CreateBitmap("gone", 5, 6, 0));
    EXPECT_EQ(5, missing->width);
    EXPECT_NE(nullptr, missing->pixels);
    // These pixels did not come from the codec, so the flag stays 0 and a release will not hand
    // them to it.
    EXPECT_EQ(0, missing->codec_owned);
}

TEST_F(GfxBitmap, ReleaseHandsCodecPixelsBack) {
    gfxtest::WriteFile("a.img", gfxtest::PatternImage(2, 2, 255, false));
    Bitmap* b = LoadBitmap("a.img");
    EXPECT_EQ(1u, codec.live.size());
    EXPECT_FALSE(ReleaseBitmapPixels(b));  // never in software mode
    EXPECT_TRUE(ReleaseBitmap(b));
    EXPECT_TRUE(codec.live.empty());
    // The null name marks the record as free. Reading it through b is valid because the record
    // belongs to the table and is not itself deallocated.
    EXPECT_EQ(nullptr, b->name);
    EXPECT_TRUE(Contains(LogText(), "..releasing bitmap 'a.img'"));
    // A second release of the same record must return false and also stay silent, so the whole log
    // is compared.
    const std::string before = LogText();
    EXPECT_FALSE(ReleaseBitmap(b));
    EXPECT_EQ(before, LogText());
    EXPECT_FALSE(ReleaseBitmap(nullptr));
}

TEST_F(GfxBitmap, RenderTargetChoice) {
    Bitmap* frame = CreateBitmap("QUO_FRAME_BUFFER", 8, 8, 0);
    // The frame buffer is set by hand here because SetRenderTarget(nullptr, 0) falls back to this
    // pointer at the end of the test.
    gfx.frame_buffer = frame;
    Bitmap* other = CreateBitmap("other", 4, 4, 0);
    EXPECT_TRUE(SetRenderTarget(other, 0));
    EXPECT_EQ(other, gfx.render_target);
    // A record without pixels cannot be drawn into. The refusal leaves the earlier target in
    // place, as does the GL flag below.
    EXPECT_FALSE(SetRenderTarget(LoadBitmap("no pixels"), 0));
    EXPECT_EQ(other, gfx.render_target);
    EXPECT_FALSE(SetRenderTarget(other, QUO_GL_RENDER_TARGET));
    EXPECT_TRUE(SetRenderTarget(nullptr, 0));
    EXPECT_EQ(frame, gfx.render_target);
}

class GfxSequence : public GfxBitmap {
protected:
    // Writes one file per number, leaving any gaps the list has. The pattern is used as the printf
    // format, so it must hold exactly one integer conversion and fit the 256-byte buffer once
    // expanded.
    void Frames(const std::string& pattern, std::initializer_list<int> numbers) {
        for (int n : numbers) {
            char name[256];
            std::snprintf(name, sizeof name, pattern.c_str(), n);
            gfxtest::WriteFile(name, gfxtest::PatternImage(n + 1, 1, 255, false));  // width tells the frame
        }
    }
};

TEST_F(GfxSequence, NumberedFramesAndTheGapRule) {
    struct Case {
        const char* dir;
        std::initializer_list<int> files;
        int frames;
    };
    // Missing numbers inside a sequence are skipped up to a limit. After 1, the eight missing
    // numbers 2 to 9 are bridged and 10 becomes the third frame; after 0, the ten missing numbers
    // 1 to 10 end the search, so 11 is not found. A sequence may also start late, as at 100.
    const Case cases[] = {{"five", {0, 1, 2, 3, 4}, 5}, {"gap8", {0, 1, 10}, 3}, {"gap10", {0, 11}, 1},
                          {"late", {100, 101}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        // The star in the name loaded below stands for the number padded to four digits, so f*.img
        // finds f0000.img and so on.
        Frames(std::string(c.dir) + "/f%.4d.img", c.files);
        Bitmap* seq = LoadBitmap((std::string(c.dir) + "/f*.img").c_str());
        EXPECT_EQ(c.frames, seq->num_frames);
        ASSERT_NE(nullptr, seq->frames);
        EXPECT_EQ(*c.files.begin() + 1, seq->width);  // shows the first frame
        EXPECT_NEAR(0.033f, seq->frame_delay, 1e-6);
        EXPECT_EQ(1, seq->codec_owned);
    }
    EXPECT_TRUE(Contains(LogText(), "..caching bitmap sequence 'five/f*.img' (5 frames) ok."));
}

TEST_F(GfxSequence, PingPongSelectFrameAndSingleRelease) {
    Frames("p/pingpong%.4d.img", {0, 1, 2});
    Bitmap* seq = LoadBitmap("p/pingpong*.img");
    // Three files with "pingpong" in the name give six frames, forward and then back with both
    // ends repeated. The assertion guards the loop, which fills exactly six entries.
    ASSERT_EQ(6, seq->num_frames);
    int order[6];
    for (int i = 0; i < 6; ++i) {
        SelectFrame(seq, i);
        // Frame n is n + 1 pixels wide, so this turns the width shown back into the file number.
        order[i] = seq->width - 1;
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 2, 1, 0}), std::vector<int>(order, order + 6));
    EXPECT_EQ(1, seq->frames[5].borrowed);
    // The three returning frames borrow the pixels of the first three, so the codec holds three
    // images for six frames. Release must skip the borrowed ones, or the count of 3 below would be
    // 6.
    EXPECT_EQ(3u, codec.live.size());
    EXPECT_TRUE(ReleaseBitmap(seq));
    EXPECT_TRUE(codec.live.empty());
    EXPECT_EQ(3, codec.released);
}

TEST_F(GfxSequence, SelectFrameWrapsAndClampsNegative) {
    Frames("s/f%.4d.img", {0, 1, 2});
    Bitmap* seq = LoadBitmap("s/f*.img");
    SelectFrame(seq, 7);
    // Frame 7 of 3 wraps to 7 % 3 = 1, whose image is 2 pixels wide. A negative number goes to
    // frame 0 instead, since a plain remainder of -5 would give the index -2.
    EXPECT_EQ(2, seq->width);
    SelectFrame(seq, -5);
    EXPECT_EQ(1, seq->width);
    Bitmap* single = CreateBitmap("single", 4, 4, 0);
    SelectFrame(single, 3);
    EXPECT_EQ(4, single->width);
}

TEST_F(GfxSequence, PercentInNameIsRefused) {
    // The numbered names are made by formatting, so a stray %s would ask for an argument that is
    // not there. The record still keeps its name, like other failed loads.
    Bitmap* seq = LoadBitmap("x%s*.img");
    EXPECT_STREQ("x%s*.img", seq->name);
    EXPECT_EQ(nullptr, seq->frames);
    EXPECT_TRUE(Contains(LogText(), " ERROR hazardous % in name string. Not loading."));
}

TEST_F(GfxSequence, DescriptionFiles) {
    Frames("d/f%.4d.img", {0, 1, 2, 3, 4});
    // The delay is given in milliseconds and stored in seconds, 100 becoming 0.1, both in the
    // frames and in the sequence record. Carriage returns before the line feeds are accepted.
    gfxtest::WriteText("delay.qan", "QUO_ANIM_VERSION_1\r\nFRAME_DELAY CONSTANT 100\r\nBITMAPS \"d/f*.img\"\r\n");
    Bitmap* a = LoadBitmap("delay.qan");
    EXPECT_EQ(5, a->num_frames);
    EXPECT_NEAR(0.1f, a->frames[4].frame_delay, 1e-6);
    EXPECT_NEAR(0.1f, a->frame_delay, 1e-6);

    gfxtest::WriteText("two.qan", "QUO_ANIM_VERSION_1\nNUM_FRAMES 2\nBITMAPS \"d/f*.img\"\n");
    Bitmap* b = LoadBitmap("two.qan");
    // NUM_FRAMES limits the sequence to two although five files match.
    EXPECT_EQ(2, b->num_frames);
    EXPECT_EQ(2, b->frames[1].width);

    // More than the 1024 frame numbers is capped: the records are made, the frames found loaded.
    gfxtest::WriteText("many.qan", "QUO_ANIM_VERSION_1\nNUM_FRAMES 5000\nBITMAPS \"d/f*.img\"\n");
    Bitmap* many = LoadBitmap("many.qan");
    EXPECT_EQ(1024, many->num_frames);
    EXPECT_EQ(5, many->frames[4].width);  // frame 4 is 5 pixels wide
    EXPECT_EQ(nullptr, many->frames[5].pixels);
    EXPECT_EQ(many->frames[0].pixels, many->pixels);
    EXPECT_TRUE(Contains(LogText(), "..caching bitmap sequence 'many.qan' (1024 frames) ok."));

    // Error 3 after frames were loaded: the sequence is left with no frames, none leaked.
    const size_t live = codec.live.size();
    gfxtest::WriteText("late.qan", "QUO_ANIM_VERSION_1\nNUM_FRAMES 2\nBITMAPS \"d/f*.img\"\nNUM_FRAMES 0\n");
    Bitmap* late = LoadBitmap("late.qan");
    EXPECT_TRUE(Contains(LogText(), "'late.qan' (2 frames) failed, bad format (3)."));
    EXPECT_EQ(0, late->num_frames);
    EXPECT_EQ(nullptr, late->frames);
    EXPECT_EQ(nullptr, late->pixels);
    EXPECT_EQ(live, codec.live.size());

    // An unknown line is passed over without an error, so a file with a good header and no BITMAPS
    // line loads as an empty sequence.
    gfxtest::WriteText("none.qan", "QUO_ANIM_VERSION_1\nsomething else\n");
    Bitmap* c = LoadBitmap("none.qan");
    EXPECT_EQ(0, c->num_frames);
    EXPECT_EQ(nullptr, c->pixels);
    EXPECT_TRUE(Contains(LogText(), "..caching bitmap sequence 'none.qan' ok."));

    struct Bad {
        const char* text;
        int code;
    };
    // The codes in order: empty file, wrong version line, frame count below one, name without
    // quotes, percent sign in the name, name without a star.
    const Bad bad[] = {{"", 1},
                       {"QUO_ANIM_VERSION_2\n", 2},
                       {"QUO_ANIM_VERSION_1\nNUM_FRAMES 0\n", 3},
                       {"QUO_ANIM_VERSION_1\nNUM_FRAMES -4\n", 3},
                       {"QUO_ANIM_VERSION_1\nBITMAPS d/f*.img\n", 4},
                       {"QUO_ANIM_VERSION_1\nBITMAPS \"d/%s*.img\"\n", 5},
                       {"QUO_ANIM_VERSION_1\nBITMAPS \"d/f.img\"\n", 6}};
    for (const Bad& e : bad) {
        // The text length keeps the two files with code 3 apart, as bad332.qan and bad333.qan.
        // With one shared name the second load would just return the first record.
        const std::string name = "bad" + std::to_string(e.code) + std::to_string(std::strlen(e.text)) + ".qan";
        gfxtest::WriteText(name, e.text);
        Bitmap* r = LoadBitmap(name.c_str());
        EXPECT_TRUE(Contains(LogText(), "'" + name + "' failed, bad format (" + std::to_string(e.code) + ").")) << e.text;
        EXPECT_STREQ(name.c_str(), r->name);
    }
    LoadBitmap("absent.qan");
    EXPECT_TRUE(Contains(LogText(), "'absent.qan'  unfound or bad filename."));
    // Releasing the three good sequences must leave the codec with nothing, which also shows that
    // the failed descriptions kept no images.
    for (Bitmap* r : {a, b, many}) ReleaseBitmap(r);
    EXPECT_TRUE(codec.live.empty());
}

}  // namespace
