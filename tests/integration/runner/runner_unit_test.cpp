// The parts of quola-run that need no engine: the command line, input scripts,
// picture comparison and the WAV written from raw output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/image.h"
#include "runner/input_script.h"
#include "runner/options.h"
#include "runner/wav_out.h"
#include "support/test_env.h"
#include "sys/fs.h"

namespace {

// Options are mixed between the "--name=value" and "--name value" spellings in one command line,
// so both paths through the parser fill the same RunOptions. The lone word "game" that belongs to
// no option becomes the folder.
TEST(RunnerOptions, ValuesAreParsedInBothSpellings) {
    RunOptions o;
    std::string error;
    ASSERT_EQ(ParseRunOptions({"--frames=12", "--capture-frames", "9,1,5,5", "--out", "shots", "--golden=g",
                               "--tolerance", "3", "--video", "software", "--headless", "--frame-time", "16",
                               "--timeout", "2.5", "--fast", "--window-size", "1280x960", "game"},
                              o, error),
              ParseOutcome::Run)
        << error;
    EXPECT_EQ(o.frames, 12);
    // The list was given as 9,1,5,5: the parser sorts it and drops the repeated 5, so the order
    // and duplicates on the command line do not matter.
    EXPECT_EQ(o.capture_frames, (std::vector<int64_t>{1, 5, 9}));
    EXPECT_EQ(o.out_dir, "shots");
    EXPECT_EQ(o.golden_dir, "g");
    EXPECT_EQ(o.tolerance, 3);
    EXPECT_EQ(o.video, VideoChoice::Software);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frame_time_ms, 16u);
    EXPECT_TRUE(o.fast);
    EXPECT_EQ(o.window_width, 1280);
    EXPECT_EQ(o.window_height, 960);
    EXPECT_DOUBLE_EQ(o.timeout_seconds, 2.5);
    EXPECT_EQ(o.game_folder, "game");
    EXPECT_TRUE(o.CaptureWanted(5));
    EXPECT_FALSE(o.CaptureWanted(6));
    // The list and the interval work side by side: 8 is not among 1, 5 and 9 but is a multiple of
    // 4, so it is wanted now.
    o.capture_every = 4;
    EXPECT_TRUE(o.CaptureWanted(8));
    // Help is its own outcome, neither Run nor Error, and needs no game folder on the command
    // line.
    EXPECT_EQ(ParseRunOptions({"--help"}, o, error), ParseOutcome::Help);
}

// Each case breaks one rule and looks for a fragment of the message. An option that needs a value
// takes the next word whatever it is: in "--frames g" the g is consumed as the number, so the
// complaint is about the number and not about a missing folder.
TEST(RunnerOptions, BadCommandLinesAreRefusedWithAReason) {
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{}, "no game folder"},
        {{"a", "b"}, "one game folder only"},
        {{"--frames", "x", "g"}, "--frames needs a whole number"},
        {{"--frames", "5", "--until-quit", "g"}, "exclude each other"},
        {{"--frames", "g"}, "--frames needs a whole number"},
        {{"g", "--frames"}, "--frames needs a value"},
        {{"--capture-frames", "1,,2", "--out", "o", "g"}, "--capture-frames needs frame numbers"},
        {{"--capture-frames", "0", "--out", "o", "g"}, "--capture-frames needs frame numbers"},
        {{"--capture-every", "3", "g"}, "need --out DIR or --golden DIR"},
        {{"--tolerance", "256", "--golden", "d", "g"}, "from 0 to 255"},
        {{"--tolerance", "2", "g"}, "only applies with --golden"},
        {{"--timeout", "0", "g"}, "--timeout needs a number of seconds above 0"},
        {{"--frame-time", "1001", "g"}, "from 1 to 1000"},
        {{"--video", "gl", "g"}, "software or auto"},
        {{"--headless=1", "g"}, "takes no value"},
        {{"--bogus", "g"}, "unknown option --bogus"},
        {{"--window-size", "1280", "g"}, "--window-size needs WIDTHxHEIGHT"},
        {{"--window-size=0x480", "g"}, "each 1 to 16384 pixels, not '0x480'"},
        {{"--window-size", "640x-480", "g"}, "--window-size needs WIDTHxHEIGHT"},
        {{"--window-size", "20000x480", "g"}, "--window-size needs WIDTHxHEIGHT"},
    };
    for (const auto& c : cases) {
        // A fresh RunOptions and error for each case, so that a value or message left by an
        // earlier case cannot make a later one pass.
        RunOptions o;
        std::string error;
        EXPECT_EQ(ParseRunOptions(c.args, o, error), ParseOutcome::Error) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << "expected '" << c.reason << "', got '" << error << "'";
    }
}

// The files a run reports: in the game folder, or (a read-only game's logs in its
// per-user folder) at the full path the engine gives.
TEST(RunnerOptions, ReportedFilesAreInTheGameFolderUnlessTheirPathIsFull) {
    const struct {
        const char* name;
        const char* reported;
    } cases[] = {{"logs/quo_0001.log", "game/logs/quo_0001.log"},
                 {"/home/p/.local/share/quola/g/logs/quo_0001.log", "/home/p/.local/share/quola/g/logs/quo_0001.log"},
                 {"C:\\Users\\p\\logs\\quo_0001.log", "C:\\Users\\p\\logs\\quo_0001.log"},
                 {"C:logs", "game/C:logs"}};
    // A drive letter alone does not make a path full: "C:logs" has no separator after the colon
    // and is joined to the game folder, while "C:\Users..." is returned unchanged, as is a path
    // that starts with a slash.
    for (const auto& c : cases) EXPECT_EQ(InGameFolder("game", c.name), c.reported) << c.name;
}

// Events come out by frame, and those of one frame keep the order of their lines. The tap of F10
// at frame 2 becomes a key down at 2 and a key up at 3; that release follows the escape key of
// frame 3 because the escape line stands earlier in the script. Also covered: a lone # as the
// argument of char is the character and not a comment, and text keeps its inner space, giving 'a',
// ' ', 'b'.
TEST(RunnerScript, EventsAreParsedAndSortedByFrame) {
    std::vector<ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(ParseInputScript("# comment\n"
                                 "\n"
                                 "3 key_down escape\n"
                                 "2 tap F10   # trailing comment\n"
                                 "2 char #\n"
                                 "4 char 0x41\n"
                                 "4 text a b\n"
                                 "5 button_down middle 7 8\n"
                                 "5 key_up 0x2E\n"
                                 "6 wheel 2\n"
                                 "7 key_down 65\n"
                                 "7 char \xC3\xA9\n",
                                 ev, error))
        << error;
    struct Want {
        int64_t frame;
        ScriptAction action;
        int32_t code;
    };
    // One entry per resulting event, not per script line: a tap yields two and "text a b" three.
    // The last one is UTF-8 decoded to a single code: C3 A9 gives (3 << 6) + 0x29 = 0xE9.
    const Want want[] = {
        {2, ScriptAction::KeyDown, 0x79}, {2, ScriptAction::Char, '#'},    {3, ScriptAction::KeyDown, 0x1B},
        {3, ScriptAction::KeyUp, 0x79},   {4, ScriptAction::Char, 'A'},    {4, ScriptAction::Char, 'a'},
        {4, ScriptAction::Char, ' '},     {4, ScriptAction::Char, 'b'},    {5, ScriptAction::ButtonDown, kButtonMiddle},
        {5, ScriptAction::KeyUp, 0x2E},   {6, ScriptAction::Wheel, 2},     {7, ScriptAction::KeyDown, 65},
        {7, ScriptAction::Char, 0xE9},
    };
    // Must be fatal: the loop and the fixed indices below read both lists by position, and a
    // shorter result would be read past its end.
    ASSERT_EQ(ev.size(), std::size(want));
    for (size_t i = 0; i < ev.size(); ++i) {
        EXPECT_EQ(ev[i].frame, want[i].frame) << i;
        EXPECT_EQ(ev[i].action, want[i].action) << i;
        EXPECT_EQ(ev[i].code, want[i].code) << i;
    }
    // Index 8 is the middle button with its 7 8, index 10 the wheel line without coordinates.
    // has_point tells an event with no position from one at 0, 0.
    EXPECT_TRUE(ev[8].has_point);
    EXPECT_EQ(ev[8].x, 7);
    EXPECT_EQ(ev[8].y, 8);
    EXPECT_FALSE(ev[10].has_point);
}

// The scripted pads: buttons and axes by name in the engine's order, axis values scaled
// to the controller's range, pad_tap's release at the next frame (of the same pad), and
// the pad's number before the arguments (pad 0 without one).
TEST(RunnerScript, PadEventsCarryTheirPadButtonAxisAndValue) {
    std::vector<ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(ParseInputScript("1 pad_connect\n2 pad_tap A\n2 pad_down DpRight\n4 pad_axis lefty -1\n"
                                 "4 pad_axis righttrigger 1\n4 pad_axis leftx 0.5\n4 pad_axis lefttrigger 0\n"
                                 "4 pad_axis lefttrigger 0.25\n5 pad_up dpright\n6 pad_disconnect\n"
                                 "7 pad_connect 7\n8 pad_tap 7 b\n8 pad_axis 3 rightx -0.5\n9 pad_disconnect 0\n",
                                 ev, error))
        << error;
    struct Want {
        int64_t frame;
        ScriptAction action;
        int32_t code, x, pad;
    };
    // Sticks map -1 to -32768, 1 to 32767 and 0.5 to 16384. A trigger's 0 to 1 is stretched over
    // the same whole range, so 0.25 is -32768 + 0.25 * 65535, about -16384. Button names ignore
    // case: DpRight and dpright are both 14. The release of "8 pad_tap 7 b" lands in frame 9 on
    // pad 7, ahead of that frame's own pad_disconnect, whose line comes later.
    const Want want[] = {
        {1, ScriptAction::PadConnect, 0, 0, 0},      {2, ScriptAction::PadButtonDown, 0, 0, 0},
        {2, ScriptAction::PadButtonDown, 14, 0, 0},  {3, ScriptAction::PadButtonUp, 0, 0, 0},
        {4, ScriptAction::PadAxis, 1, -32768, 0},    {4, ScriptAction::PadAxis, 5, 32767, 0},
        {4, ScriptAction::PadAxis, 0, 16384, 0},     {4, ScriptAction::PadAxis, 4, -32768, 0},  // a trigger's 0
        {4, ScriptAction::PadAxis, 4, -16384, 0},    {5, ScriptAction::PadButtonUp, 14, 0, 0},
        {6, ScriptAction::PadDisconnect, 0, 0, 0},   {7, ScriptAction::PadConnect, 0, 0, 7},
        {8, ScriptAction::PadButtonDown, 1, 0, 7},   {8, ScriptAction::PadAxis, 2, -16384, 3},
        {9, ScriptAction::PadButtonUp, 1, 0, 7},     {9, ScriptAction::PadDisconnect, 0, 0, 0},
    };
    ASSERT_EQ(ev.size(), std::size(want));
    for (size_t i = 0; i < ev.size(); ++i) {
        EXPECT_EQ(ev[i].frame, want[i].frame) << i;
        EXPECT_EQ(ev[i].action, want[i].action) << i;
        EXPECT_EQ(ev[i].code, want[i].code) << i;
        EXPECT_EQ(ev[i].x, want[i].x) << i;
        EXPECT_EQ(ev[i].pad, want[i].pad) << i;
    }
}

// A single digit is the key with that character, so "7" is 0x37 and "0" is 0x30; longer numbers
// are key codes in decimal, or in hex after 0x. Names ignore case. The result 0 means no such key,
// which is why the code 0 written as "00" and the out-of-range 256 are refused the same way as a
// misspelt name.
TEST(RunnerScript, KeyNamesAndCodes) {
    const struct {
        const char* word;
        int32_t code;
    } cases[] = {
        {"a", 0x41}, {"Z", 0x5A}, {"7", 0x37}, {"F1", 0x70}, {"f24", 0x87}, {"Enter", 0x0D}, {"SPACE", 0x20},
        {"PageDown", 0x22}, {"LaunchMail", 0xB4}, {"65", 65}, {"0x14", 0x14}, {"255", 255},
        {"0", 0x30}, {"F25", 0}, {"256", 0}, {"00", 0}, {"!", 0}, {"escap", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ScriptKeyCode(c.word), c.code) << c.word;
}

TEST(RunnerScript, BadLinesNameTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"x key_down A\n", "line 1: the frame number"},
        {"0 key_down A\n", "line 1: the frame number"},
        {"\n5\n", "line 2: an event is missing"},
        {"5 press A\n", "unknown event 'press'"},
        {"5 key_down Foo\n", "unknown key 'Foo'"},
        {"5 key_down A B\n", "key_down takes one key"},
        {"5 char ab\n", "char takes one character"},
        {"5 text \xE2\x82\xAC\n", "outside Latin-1"},
        {"5 move 1\n", "move takes X Y"},
        {"5 button_down up\n", "left, right or middle"},
        {"5 click left 1\n", "left, right or middle"},
        {"5 wheel 0\n", "number of notches"},
        {"5 wheel 300\n", "number of notches"},
        {"5 pad_connect 1 2\n", "pad_connect takes nothing but the pad's number"},
        {"5 pad_disconnect a\n", "pad_disconnect takes nothing but the pad's number"},
        {"5 pad_connect 8\n", "pad_connect: the pad's number is 0 to 7, not '8'"},
        {"5 pad_down 01 a\n", "the pad's number is 0 to 7, not '01'"},
        {"5 pad_axis 1x leftx 0\n", "the pad's number is 0 to 7, not '1x'"},
        {"5 pad_down 1\n", "takes a pad button"},
        {"5 pad_down z\n", "takes a pad button"},
        {"5 pad_tap\n", "takes a pad button"},
        {"5 pad_axis leftz 0\n", "pad_axis takes an axis"},
        {"5 pad_axis leftx 1.5\n", "a value from -1 to 1"},
        {"5 pad_axis leftx nan\n", "a value from -1 to 1"},
        {"5 pad_axis leftx 0.5x\n", "a value from -1 to 1"},
        {"5 pad_axis lefttrigger -0.5\n", "0 to 1 for a trigger"},
    };
    for (const auto& c : cases) {
        std::vector<ScriptEvent> ev;
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, ev, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << "expected '" << c.message << "', got '" << error << "'";
    }
}

// Both sides are widened to size_t before the multiplication, so the pixel count is not computed
// in int. Pixels are stored row by row: the one at (x, y) has the index y * w + x.
Image Solid(int w, int h, uint32_t colour) {
    Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), colour);
    return img;
}

// In the 4 x 3 image, index 6 is (2, 1) because 1 * 4 + 2 = 6, and index 9 is (1, 2). The first
// difference is therefore the one met first row by row, and got and want are reported without
// their alpha byte.
TEST(RunnerImage, ComparisonCountsChannelsAboveTheToleranceAndIgnoresAlpha) {
    Image a = Solid(4, 3, 0xFF102030u);
    Image b = a;
    EXPECT_FALSE(CompareImages(a, b, 0).Differs());
    b.pixels[0] = 0x00102030u;  // alpha only
    EXPECT_FALSE(CompareImages(a, b, 0).Differs());
    b.pixels[6] = 0xFF102036u;  // (2, 1): blue +6
    b.pixels[9] = 0xFF0E2030u;  // (1, 2): red -2
    ImageDiff d = CompareImages(a, b, 0);
    EXPECT_EQ(d.differing, 2);
    EXPECT_EQ(d.max_difference, 6);
    EXPECT_EQ(d.first_x, 2);
    EXPECT_EQ(d.first_y, 1);
    EXPECT_EQ(d.got, 0x102030u);
    EXPECT_EQ(d.want, 0x102036u);
    // A difference equal to the tolerance still passes: at 2 the red change of 2 drops out and
    // only the blue change of 6 remains; at 6 nothing differs.
    d = CompareImages(a, b, 2);
    EXPECT_EQ(d.differing, 1);
    EXPECT_EQ(d.max_difference, 6);
    EXPECT_FALSE(CompareImages(a, b, 6).Differs());
    // Both images hold twelve pixels of the same colour, and a tolerance of 255 would accept any
    // channel value, so only the comparison of width and height can tell 4 x 3 from 3 x 4.
    EXPECT_TRUE(CompareImages(a, Solid(3, 4, 0xFF102030u), 255).size_differs);
}

TEST(RunnerImage, PngRoundTripIsExactAndOpaque) {
    Image img = Solid(5, 2, 0x00000000u);
    // The product is cut to 32 bits, which gives each pixel different channels and an alpha that
    // is not FF: the second one is 0x2468ACF0. The loop after loading then shows that colours
    // survive exactly while alpha comes back as FF.
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = static_cast<uint32_t>(0x12345678u * (i + 1));
    // The process id keeps test processes that run at the same time from sharing the file.
    const std::string path = ::testing::TempDir() + "/runner_roundtrip_" + std::to_string(getpid()) + ".png";
    std::string error;
    ASSERT_TRUE(SavePng(path, img, error)) << error;
    Image back;
    ASSERT_TRUE(LoadPng(path, back, error)) << error;
    ASSERT_EQ(back.width, 5);
    ASSERT_EQ(back.height, 2);
    for (size_t i = 0; i < img.pixels.size(); ++i) EXPECT_EQ(back.pixels[i], img.pixels[i] | 0xFF000000u) << i;
    std::remove(path.c_str());
    // The file was just removed, so this is the case of a missing file: loading fails and must
    // give a reason.
    EXPECT_FALSE(LoadPng(path, back, error));
    EXPECT_FALSE(error.empty());
    // A golden file is decoded as PNG only: a GIF or XPM named .png reaches no decoder.
    for (const std::string& text : {std::string("GIF89a\x01\0\x01\0\0\0\0,", 14), std::string("/* XPM */\n")}) {
        { std::ofstream(path, std::ios::binary) << text; }
        EXPECT_FALSE(LoadPng(path, back, error));
        // The whole text is compared, so the message must replace what the previous failed load
        // left in the same string, not be added to it.
        EXPECT_EQ(error, "not a PNG file");
    }
    // A header that claims more than a bitmap may hold is refused before decoding.
    {
        // A chunk: length, type and data, CRC-32 of type and data.
        const auto chunk = [](const std::string& body) {
            // The usual PNG checksum, bit by bit: start from all ones, invert at the end. The
            // chunks need correct checksums so that the size claimed in the header is what gets
            // refused, and not a damaged chunk.
            uint32_t crc = 0xFFFFFFFFu;
            for (const char c : body) {
                crc ^= static_cast<uint8_t>(c);
                // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
                // polynomial is applied only when a one is shifted out.
                for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
            crc ^= 0xFFFFFFFFu;
            std::string out;
            // The body includes the four letters of the chunk type, which the PNG length field
            // does not count, hence the - 4. IEND has nothing but its type and gets length 0.
            for (const uint32_t v : {static_cast<uint32_t>(body.size() - 4), crc}) {
                for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFFu);
                // After the first pass out holds just the four length bytes, so the body goes in
                // between length and checksum. After the second pass it is at least 12 bytes long,
                // and the body is not added again.
                if (out.size() == 4) out += body;
            }
            return out;
        };
        // Over the bitmap limit; under it, but far more than a few bytes of deflate can hold.
        const struct {
            // These strings contain zero bytes, so they are turned into std::string with an
            // explicit length of 8; without it they would end at their first byte. 00 00 80 00 is
            // 32768 and 00 00 40 00 is 16384.
            const char* size;  // width and height, big-endian
            const char* error;
        } claims[] = {{"\0\0\x80\0\0\0\x40\0", "PNG of 32768 x 16384 pixels refused"},
                      {"\0\0\x40\0\0\0\x40\0", "PNG of 16384 x 16384 pixels cannot fit in 65 bytes"}};
        for (const auto& c : claims) {
            // The 65 bytes in the second message are this file's length: 8 of signature, 25 for
            // IHDR, 20 for IDAT and 12 for IEND. Changing any chunk here changes that number.
            const std::string claim = "\x89PNG\r\n\x1A\n" + chunk("IHDR" + std::string(c.size, 8) + std::string("\x08\x06\0\0\0", 5)) +
                                      chunk(std::string("IDAT\x78\x9C\x03\0\0\0\0\x01", 12)) + chunk("IEND");
            { std::ofstream(path, std::ios::binary) << claim; }
            EXPECT_FALSE(LoadPng(path, back, error));
            EXPECT_EQ(error, c.error);
        }
    }
    std::remove(path.c_str());
}

// A frame is two 16-bit channels, 4 bytes. Ten raw bytes thus give two frames, and the last two
// bytes are left out of the data and of the sizes in the header.
TEST(RunnerWav, RawOutputBecomesACanonicalWav) {
    const std::string raw = ::testing::TempDir() + "/runner_audio_" + std::to_string(getpid()) + ".raw";
    const std::string wav = raw + ".wav";
    {
        std::ofstream out(raw, std::ios::binary);
        for (int i = 0; i < 10; ++i) out.put(static_cast<char>(i));  // two whole frames and half of one
    }
    uint64_t frames = 0;
    std::string error;
    ASSERT_TRUE(WriteWavFromRaw(raw, wav, 22050, frames, error)) << error;
    EXPECT_EQ(frames, 2u);
    std::ifstream in(wav, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string w = ss.str();
    // The sizes follow from the 8 data bytes: the RIFF size is 44, the file's 52 bytes less the
    // first 8. The rate 22050 is 0x5622, stored low byte first as 22 56, and the bytes per second
    // are 22050 * 4 = 88200, or 0x15888.
    const unsigned char header[44] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                      16,  0,   0,   0,   1,  0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0,
                                      4,   0,   16,  0,   'd', 'a', 't', 'a', 8, 0, 0, 0};
    ASSERT_EQ(w.size(), 52u);
    for (size_t i = 0; i < 44; ++i) EXPECT_EQ(static_cast<unsigned char>(w[i]), header[i]) << "header byte " << i;
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(w[44 + i], static_cast<char>(i));
    EXPECT_FALSE(WriteWavFromRaw(raw + ".missing", wav, 22050, frames, error));
    std::remove(raw.c_str());
    std::remove(wav.c_str());
}


// The files quola-run writes (captured frames and difference images, the WAV) go to a
// temporary file beside their place first; a writer's whole output or nothing is left.
struct OutputWriter {
    // Serves both as the trace label and as the extension of the output file.
    const char* what;
    // One signature for both kinds of output, so the tests below run the same checks on each
    // writer; false must come with a reason in error.
    bool (*write)(const std::string& path, std::string& error);
};

// The output has to stay large: one test wants more than 10000 bytes, and another needs it to
// overflow a small disk. A plain image would compress to almost nothing. The fixed start value
// makes the same picture on every run, and the unsigned arithmetic may wrap.
bool WriteNoisePng(const std::string& path, std::string& error) {
    Image img = Solid(96, 96, 0);
    uint32_t state = 12345;
    for (uint32_t& p : img.pixels) p = state = state * 1664525u + 1013904223u;  // does not compress
    return SavePng(path, img, error);
}

// 20000 raw bytes are 5000 whole frames, so the WAV is 20044 bytes long.
bool WriteWavOf20k(const std::string& path, std::string& error) {
    // The raw input lies beside the test's own folder, not in it: there it would take space on the
    // small disk and be found by the check that the folder is empty.
    const std::string raw = ::testing::TempDir() + "/runner_out_" + std::to_string(getpid()) + ".raw";
    { std::ofstream(raw, std::ios::binary) << std::string(20000, '\x11'); }
    uint64_t frames = 0;
    const bool ok = WriteWavFromRaw(raw, path, 22050, frames, error);
    std::remove(raw.c_str());
    return ok;
}

const OutputWriter kWriters[] = {{"png", WriteNoisePng}, {"wav", WriteWavOf20k}};

// A file that cannot be opened reads as an empty string, so a comparison with "keep" or "old" also
// fails when the file is gone.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives each test a new folder of its own. A test that mounts a disk on it records that in
// mounted_, and the clean-up undoes the mount even when the test stops early or is skipped.
class RunnerOutputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TestMakeTempFolder(::testing::TempDir() + "/runner_out_");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        // Unmounting comes first: a folder that is still a mount point cannot be removed.
        if (mounted_) TestUnmount(dir_);
        // With an error code remove_all reports a failure there instead of throwing out of the
        // clean-up.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
    bool mounted_ = false;
};

TEST_F(RunnerOutputFiles, ALinkAtTheTemporaryNameIsNeverFollowed) {
    for (const OutputWriter& w : kWriters) {
        SCOPED_TRACE(w.what);
        const std::string out = Path(std::string("out.") + w.what);
        { std::ofstream(Path("victim")) << "keep"; }
        // The link takes the very name the writer uses for its temporary file, the output's name
        // plus ".tmp". A writer that simply opened that name would write through the link and
        // overwrite "keep".
        ASSERT_TRUE(TestMakeSymlink(Path("victim"), out + ".tmp"));
        std::string error;
        EXPECT_TRUE(w.write(out, error)) << error;
        EXPECT_EQ(ReadAll(Path("victim")), "keep");
        // symlink_status looks at the entry itself. Plain status would follow a link, and a link
        // moved into the output's place would pass as a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(out)));
        EXPECT_GT(std::filesystem::file_size(out), 10000u);
        // Again without following: the question is whether any entry, the planted link included,
        // is left under the temporary name.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(out + ".tmp")));
    }
}

TEST_F(RunnerOutputFiles, AFailedWriteKeepsWhatStoodThereAndSaysWhy) {
    for (const OutputWriter& w : kWriters) {
        SCOPED_TRACE(w.what);
        const std::string out = Path(std::string("out.") + w.what);
        { std::ofstream(out) << "old"; }
        // The fault is tied to the temporary name, so the suffix here must match the one the
        // writers use. The old file is only replaced once the temporary one is complete, which is
        // why "old" must survive.
        SysInjectFileFault((out + ".tmp").c_str(), SysFileFault::Write, ENOSPC);
        std::string error;
        EXPECT_FALSE(w.write(out, error));
        // Cleared before the results are examined and before the next writer runs. The check above
        // is an EXPECT, so a failure there still reaches this line.
        SysClearFileFaults();
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
        EXPECT_EQ(ReadAll(out), "old");
        EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
    }
}

TEST_F(RunnerOutputFiles, OnAFullDiskNothingHalfWrittenIsLeft) {
    // Stored in the fixture before anything else can fail, because TearDown relies on it to
    // unmount.
    mounted_ = TestMountSmallDisk(dir_, 8);
    if (!mounted_) GTEST_SKIP() << "no small disk can be mounted here";
    for (const OutputWriter& w : kWriters) {
        SCOPED_TRACE(w.what);
        std::string error;
        EXPECT_FALSE(w.write(Path(std::string("out.") + w.what), error));
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
    }
    // Looked at once after both writers, while the small disk is still mounted: neither an output
    // nor a temporary file may remain on it.
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
