// The image codec module through its export, as the host binds it: its table, exact
// RGBA bytes for PNG with and without alpha and for paletted PNG, JPEG and TGA, and one
// message line (never a crash) for truncated, corrupt, oversized or missing input.
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quola/picture_codec.h"

#ifndef PICTURE_CODEC_PATH
#error "PICTURE_CODEC_PATH names the built picture_codec.dll"
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// The tests build small image files in memory or under /tmp, pass them through the codec's
// function table, and compare the returned RGBA bytes and header fields with values worked out by
// hand. Failures are checked through the text the codec reports: CaptureMessage appends each line
// to messages, and ExpectOneFailureLine inspects that list. The fixture loads the module once for
// the suite and registers the callback then, so all tests share one table and one list. SetUp
// empties the list before each test, and a test that makes several failing calls must clear it
// between them.
std::vector<std::string> messages;
void CaptureMessage(const char* text) { messages.emplace_back(text); }

// --- a small PNG writer (stored deflate blocks), independent of the decoder under test
uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0xFFFFFFFFu) {
    // Starts from all ones and returns the register without the final inversion, which Chunk
    // applies.
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // The subtraction turns the low bit into a mask of all ones or all zeros, so the
        // polynomial is mixed in only when a one bit is shifted out.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}
void PutBe32(Bytes& b, uint32_t v) {
    // PNG integers and the zlib checksum are stored with the most significant byte first.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void Chunk(Bytes& png, const char* type, const Bytes& data) {
    // The length counts the data alone, while the checksum below covers the four type letters as
    // well.
    PutBe32(png, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBe32(png, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}
Bytes Zlib(const Bytes& raw) {
    Bytes z = {0x78, 0x01};
    size_t pos = 0;
    // Runs at least once, so empty input still yields a final block of length zero. A stored block
    // holds at most 65535 bytes because its length field has 16 bits.
    do {
        const size_t n = std::min<size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        // Length and then its complement, low byte first. Four raw bytes give the block header 01
        // 04 00 FB FF.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Adler-32 over the uncompressed bytes. For the raw bytes 0, 1, 2, 3, a ends at 7 and b at 1 +
    // 2 + 4 + 7 = 14, so the stream ends in 00 0E 00 07.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(z, (b << 16) | a);
    return z;
}
// rows: each row's bytes without the filter byte.
Bytes Png(uint32_t w, uint32_t h, uint8_t colour_type, const std::vector<Bytes>& rows, const Bytes& plte = {},
          const Bytes& trns = {}) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    PutBe32(ihdr, w);
    PutBe32(ihdr, h);
    // Bit depth 8, the colour type, then the default compression and filter methods and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    // The order matters: a PNG palette comes before its transparency table, and both come before
    // the pixel data.
    if (!plte.empty()) Chunk(png, "PLTE", plte);
    if (!trns.empty()) Chunk(png, "tRNS", trns);
    if (rows.empty()) {
        // Only the start of the pixel data: enough for a decoder to size the image.
        Chunk(png, "IDAT", {0x78, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    } else {
        Bytes raw;
        for (const Bytes& row : rows) {
            // Filter type 0 means the row's bytes are stored unchanged, so the expected pixels can
            // be read straight from the test's rows.
            raw.push_back(0);
            raw.insert(raw.end(), row.begin(), row.end());
        }
        Chunk(png, "IDAT", Zlib(raw));
        Chunk(png, "IEND", {});
    }
    return png;
}

// An 18-byte header followed by two four-byte pixels. The format has no signature at its start,
// which is why the decoder needs a hint from the name.
Bytes Tga2x1() {
    // 32-bit, uncompressed true colour, rows top to bottom; pixels stored B, G, R, A.
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28, 30, 20, 10, 40, 70, 60, 50, 80};
}

class PictureCodec : public ::testing::Test {
protected:
    // Binding at once makes an unresolved symbol fail here with the loader's own text, not in the
    // middle of a test. The library is not closed in this fixture, so the table stays usable until
    // the last test.
    static void SetUpTestSuite() {
        library_ = dlopen(PICTURE_CODEC_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto get = reinterpret_cast<U_GetInterfaceFn>(dlsym(library_, PICTURE_CODEC_ENTRY));
        ASSERT_NE(get, nullptr);
        codec_ = get();
        ASSERT_NE(codec_, nullptr);
        codec_->SetMessageFunction(CaptureMessage);
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test calls through a
        // null table.
        ASSERT_NE(codec_, nullptr);
        messages.clear();
    }
    PictureCodecImage Blank() {
        PictureCodecImage image;
        // The fill pattern makes a field the codec leaves alone recognisable, and lets a whole
        // image be compared with a fresh one.
        std::memset(&image, 0x55, sizeof image);
        return image;
    }
    // Decodes from memory; on success returns the bytes and releases the image.
    bool DecodeBytes(const Bytes& file, const char* name, PictureCodecImage& image, Bytes& pixels) {
        image = Blank();
        if (!codec_->DecodeMemory(&image, name, file.data(), static_cast<int32_t>(file.size()))) return false;
        // The output has four bytes per pixel whatever bpp says about the source. The cast widens
        // the product before it can overflow an int.
        pixels.assign(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height * 4);
        PictureCodecImage handle = Blank();
        // Release gets a second record that carries only the pixel pointer. The caller's image
        // keeps the old address, so after this call read the copied pixels and not image.pixels.
        handle.pixels = image.pixels;
        codec_->ReleaseImage(&handle);
        EXPECT_EQ(handle.pixels, nullptr);
        return true;
    }
    void ExpectOneFailureLine(const std::string& name) {
        // A fatal assertion leaves only this helper, not the calling test, so a caller that reads
        // messages[0] afterwards must check for itself that the list is not empty.
        ASSERT_EQ(messages.size(), 1u);
        const std::string& line = messages[0];
        EXPECT_EQ(line.rfind("picture_codec: cannot decode '" + name + "': ", 0), 0u) << line;
        EXPECT_EQ(line.back(), '\n');
        // The first newline must also be the last character, which rules out a message of several
        // lines.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    }
    static std::string TempFile(const Bytes& bytes, const char* suffix) {
        // The process id keeps test programs running at the same time apart. Within one process
        // the same suffix names the same file, and the caller unlinks it.
        std::string path = std::string("/tmp/quola-codec-") + std::to_string(getpid()) + suffix;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    static inline void* library_ = nullptr;
    static inline PictureCodecInterface* codec_ = nullptr;
};

// The unused slots are checked too, so a function placed in the wrong slot of the table is
// noticed.
TEST_F(PictureCodec, TableHoldsExactlyTheFourOperations) {
    EXPECT_EQ(codec_->entry0, nullptr);
    EXPECT_NE(codec_->ReleaseImage, nullptr);
    EXPECT_NE(codec_->DecodeFile, nullptr);
    EXPECT_NE(codec_->DecodeMemory, nullptr);
    for (void* unused : {codec_->entry4, codec_->entry5, codec_->entry6, codec_->entry7, codec_->entry8})
        EXPECT_EQ(unused, nullptr);
    EXPECT_NE(codec_->SetMessageFunction, nullptr);
}

TEST_F(PictureCodec, PngWithAlphaKeepsEveryByte) {
    // Colour type 6 is RGBA. All sixteen values differ, so swapped channels, pixels or rows would
    // show.
    const Bytes png = Png(2, 2, 6, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}});
    PictureCodecImage image;
    Bytes pixels;
    ASSERT_TRUE(DecodeBytes(png, "a.png", image, pixels)) << (messages.empty() ? "" : messages[0]);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bpp, 32);
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 1);
    EXPECT_EQ(pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(PictureCodec, PngWithoutAlphaIsOpaque) {
    const Bytes png = Png(3, 1, 2, {{10, 20, 30, 40, 50, 60, 70, 80, 90}});
    PictureCodecImage image;
    Bytes pixels;
    ASSERT_TRUE(DecodeBytes(png, "b.png", image, pixels));
    // bpp describes the source, three bytes per pixel, although the output below has a fourth byte
    // of 255 for each pixel.
    EXPECT_EQ(image.bpp, 24);
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 0);
    EXPECT_EQ(pixels, (Bytes{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}));
}

TEST_F(PictureCodec, PalettedPngReportsAlphaOnlyWithTransparency) {
    // Entries 0, 1 and 2 are red, green and blue, so the index row 2, 0, 1 must come out as blue,
    // red, green.
    const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    PictureCodecImage image;
    Bytes pixels;
    ASSERT_TRUE(DecodeBytes(Png(3, 1, 3, {{2, 0, 1}}, palette), "p.png", image, pixels));
    EXPECT_EQ(image.bpp, 8);
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 0);
    EXPECT_EQ(pixels, (Bytes{0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}));
    // One transparent entry becomes a colour key.
    ASSERT_TRUE(DecodeBytes(Png(3, 1, 3, {{2, 0, 1}}, palette, {0}), "k.png", image, pixels));
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 1);
    // The table {0} gives entry 0 an alpha of 0 and leaves the others opaque, so only the red
    // pixel in the middle changes.
    EXPECT_EQ(pixels, (Bytes{0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255}));
    // Several partly transparent entries.
    ASSERT_TRUE(DecodeBytes(Png(3, 1, 3, {{2, 0, 1}}, palette, {0, 128}), "t.png", image, pixels));
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 1);
    // Entry 1 now has alpha 128, which must reach the green pixel unchanged and not be rounded to
    // clear or opaque.
    EXPECT_EQ(pixels, (Bytes{0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 128}));
}

TEST_F(PictureCodec, FileAndMemoryDecodeAlike) {
    const Bytes png = Png(2, 1, 6, {{1, 2, 3, 4, 5, 6, 7, 8}});
    const std::string path = TempFile(png, ".png");
    PictureCodecImage image = Blank();
    ASSERT_TRUE(codec_->DecodeFile(&image, path.c_str()));
    unlink(path.c_str());
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(Bytes(image.pixels, image.pixels + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    codec_->ReleaseImage(&image);
}

TEST_F(PictureCodec, JpegDecodesWithItsSize) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 200, 100, 50));
    const std::string path = std::string("/tmp/quola-codec-") + std::to_string(getpid()) + ".jpg";
    ASSERT_EQ(IMG_SaveJPG(surface, path.c_str(), 90), 0) << SDL_GetError();
    SDL_FreeSurface(surface);
    PictureCodecImage image = Blank();
    ASSERT_TRUE(codec_->DecodeFile(&image, path.c_str())) << (messages.empty() ? "" : messages[0]);
    unlink(path.c_str());
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    EXPECT_EQ(image.bpp, 24);
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 0);
    // JPEG is lossy, so the colours may differ by up to 6, while the added alpha must be exactly
    // 255.
    EXPECT_NEAR(image.pixels[0], 200, 6);
    EXPECT_NEAR(image.pixels[1], 100, 6);
    EXPECT_NEAR(image.pixels[2], 50, 6);
    EXPECT_EQ(image.pixels[3], 255);
    codec_->ReleaseImage(&image);
}

TEST_F(PictureCodec, TgaInMemoryNeedsItsExtension) {
    PictureCodecImage image;
    Bytes pixels;
    // The upper-case extension must match as well, and the stored B, G, R order must come out as
    // R, G, B.
    ASSERT_TRUE(DecodeBytes(Tga2x1(), "data/ship.TGA", image, pixels));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.bpp, 32);
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 1);
    EXPECT_EQ(pixels, (Bytes{10, 20, 30, 40, 50, 60, 70, 80}));
    messages.clear();
    // The only dot is in the directory part, so it must not be taken for an extension.
    EXPECT_FALSE(DecodeBytes(Tga2x1(), "data.tga/ship", image, pixels)) << "no extension: no TGA hint";
    ExpectOneFailureLine("data.tga/ship");
}

TEST_F(PictureCodec, TruncatedOrCorruptInputFailsWithOneLine) {
    const Bytes png = Png(4, 4, 6, std::vector<Bytes>(4, Bytes(16, 7)));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 32, 16, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 1, 2, 3));
    const std::string jpg_path = std::string("/tmp/quola-codec-cut-") + std::to_string(getpid()) + ".jpg";
    ASSERT_EQ(IMG_SaveJPG(surface, jpg_path.c_str(), 90), 0);
    SDL_FreeSurface(surface);
    Bytes jpg;
    if (FILE* f = std::fopen(jpg_path.c_str(), "rb")) {
        // The int keeps a 0xFF byte, which JPEG data contains, distinct from EOF.
        for (int c; (c = std::fgetc(f)) != EOF;) jpg.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    unlink(jpg_path.c_str());
    ASSERT_GT(jpg.size(), 100u);
    Bytes garbage(200);
    // A repeatable pattern that matches neither format: it starts with 11, not the PNG signature,
    // and its third byte, the TGA image type, is 2 * 37 + 11 = 85.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    const Bytes tga = Tga2x1();
    Bytes bad_crc = png;
    // Byte 20 is the top byte of the height, so the chunk's checksum no longer matches.
    bad_crc[20] ^= 0xFF;  // inside IHDR

    struct Case { const char* name; Bytes bytes; };
    // The cuts fall at different depths. The 30 bytes taken off idat.png are the 12-byte end
    // chunk, two four-byte checksums and the last 10 pixel bytes; no-eoi.jpg loses just the
    // two-byte end marker and must still fail.
    const Case table[] = {
        {"sig.png", Bytes(png.begin(), png.begin() + 8)},
        {"ihdr.png", Bytes(png.begin(), png.begin() + 30)},
        {"idat.png", Bytes(png.begin(), png.begin() + static_cast<long>(png.size()) - 30)},
        {"crc.png", bad_crc},
        {"half.jpg", Bytes(jpg.begin(), jpg.begin() + static_cast<long>(jpg.size()) / 2)},
        {"no-eoi.jpg", Bytes(jpg.begin(), jpg.end() - 2)},
        {"short.tga", Bytes(tga.begin(), tga.end() - 1)},
        {"header.tga", Bytes(tga.begin(), tga.begin() + 10)},
        {"noise.png", garbage},
        {"noise.tga", garbage},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        messages.clear();
        PictureCodecImage image = Blank();
        EXPECT_FALSE(codec_->DecodeMemory(&image, c.name, c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
        ExpectOneFailureLine(c.name);
        const PictureCodecImage untouched = Blank();
        EXPECT_EQ(std::memcmp(&image, &untouched, sizeof image), 0) << "a failed decode writes nothing";
    }
}

TEST_F(PictureCodec, ClaimedHugeSizesAreRefusedWithoutTheMemory) {
    // A header claiming 60000 x 60000 with three bytes of data. Its 3,600,000,000 pixels already
    // exceed a signed 32-bit int, while the PNG's 1,600,000,000 do so only once multiplied by
    // four.
    Bytes pnm_header = {'P', '6', ' ', '6', '0', '0', '0', '0', ' ', '6', '0', '0', '0', '0', ' ', '2', '5', '5', '\n', 1, 2, 3};
    const struct { const char* name; Bytes bytes; } table[] = {
        {"huge.png", Png(40000, 40000, 6, {})},  // header only: 6.4 GB claimed
        {"huge.ppm", pnm_header},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        messages.clear();
        PictureCodecImage image = Blank();
        EXPECT_FALSE(codec_->DecodeMemory(&image, c.name, c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
        ExpectOneFailureLine(c.name);
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages[0].find("too large"), std::string::npos) << messages[0];
    }
}

TEST_F(PictureCodec, MissingInputIsRefused) {
    const Bytes png = Png(1, 1, 2, {{1, 2, 3}});
    PictureCodecImage image = Blank();
    struct Case { const void* data; int32_t length; };
    // A null pointer with a plausible length, then a valid pointer with a zero and a negative
    // length.
    for (const Case& c : {Case{nullptr, 10}, Case{png.data(), 0}, Case{png.data(), -5}}) {
        messages.clear();
        EXPECT_FALSE(codec_->DecodeMemory(&image, "x.png", c.data, c.length));
        ExpectOneFailureLine("x.png");
    }
    messages.clear();
    EXPECT_FALSE(codec_->DecodeMemory(nullptr, "x.png", png.data(), static_cast<int32_t>(png.size())));
    // With no image to fill, only the number of messages is checked, not their wording.
    EXPECT_EQ(messages.size(), 1u);
    messages.clear();
    EXPECT_FALSE(codec_->DecodeFile(&image, "/nonexistent/dir/pic.png"));
    ExpectOneFailureLine("/nonexistent/dir/pic.png");
    // This file opens normally but holds no bytes, unlike the missing path above.
    const std::string empty = TempFile({}, "-empty.png");
    messages.clear();
    EXPECT_FALSE(codec_->DecodeFile(&image, empty.c_str()));
    unlink(empty.c_str());
    ExpectOneFailureLine(empty);
}

TEST_F(PictureCodec, ReleaseReadsOnlyThePixelPointer) {
    const Bytes png = Png(2, 2, 2, std::vector<Bytes>(2, Bytes(6, 9)));
    for (int round = 0; round < 3; ++round) {  // under the sanitizers a wrong free or leak shows
        PictureCodecImage image = Blank();
        ASSERT_TRUE(codec_->DecodeMemory(&image, "r.png", png.data(), static_cast<int32_t>(png.size())));
        PictureCodecImage handle;
        // The other fields hold nonsense sizes and flags, so a release that relied on them would
        // misbehave.
        std::memset(&handle, 0xAB, sizeof handle);
        handle.pixels = image.pixels;
        codec_->ReleaseImage(&handle);
        EXPECT_EQ(handle.pixels, nullptr);
    }
    PictureCodecImage none{};
    codec_->ReleaseImage(&none);  // no pixels: nothing happens
    codec_->ReleaseImage(nullptr);
}

}  // namespace
