// The image codec module through its export, as the host binds it: its table, exact
// RGBA bytes for PNG with and without alpha and for paletted PNG, JPEG and TGA, and one
// message line (never a crash) for truncated, corrupt, oversized or missing input.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <webp/encode.h>

#include <filesystem>

#include "codec_memory.h"
#include "base/cache_area.h"
#include "base/codec_binding.h"
#include "base/config.h"
#include "base/image_file.h"
#include "base/log.h"
#include "files/files.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "quola/picture_codec.h"
#include "support/test_env.h"
#include "sys/dynlib.h"

#ifndef PICTURE_CODEC_PATH
#error "PICTURE_CODEC_PATH names the built picture_codec.dll"
#endif

namespace {

using Bytes = std::vector<uint8_t>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif

std::vector<std::string> messages;
void CaptureMessage(const char* text) { messages.emplace_back(text); }

// --- a small PNG writer (stored deflate blocks), independent of the decoder under test
uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0xFFFFFFFFu) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}
void PutBe32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void Chunk(Bytes& png, const char* type, const Bytes& data) {
    PutBe32(png, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBe32(png, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}
Bytes Zlib(const Bytes& raw) {
    Bytes z = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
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
    ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    if (!plte.empty()) Chunk(png, "PLTE", plte);
    if (!trns.empty()) Chunk(png, "tRNS", trns);
    if (rows.empty()) {
        // Only the start of the pixel data: enough for a decoder to size the image.
        Chunk(png, "IDAT", {0x78, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    } else {
        Bytes raw;
        for (const Bytes& row : rows) {
            raw.push_back(0);
            raw.insert(raw.end(), row.begin(), row.end());
        }
        Chunk(png, "IDAT", Zlib(raw));
        Chunk(png, "IEND", {});
    }
    return png;
}

Bytes Tga2x1() {
    // 32-bit, uncompressed true colour, rows top to bottom; pixels stored B, G, R, A.
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28, 30, 20, 10, 40, 70, 60, 50, 80};
}

void PutLe16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(Bytes& b, uint32_t v) {
    PutLe16(b, v & 0xFFFF);
    PutLe16(b, v >> 16);
}

// A BMP with a 40-byte header; extra is the palette or the bit-field masks.
Bytes Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const Bytes& extra, const Bytes& data) {
    Bytes b = {'B', 'M'};
    PutLe32(b, static_cast<uint32_t>(54 + extra.size() + data.size()));
    PutLe32(b, 0);
    PutLe32(b, static_cast<uint32_t>(54 + extra.size()));
    PutLe32(b, 40);
    PutLe32(b, static_cast<uint32_t>(w));
    PutLe32(b, static_cast<uint32_t>(h));
    PutLe16(b, 1);
    PutLe16(b, bits);
    PutLe32(b, compression);
    for (int i = 0; i < 5; ++i) PutLe32(b, 0);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A GIF89a of at most four colours (red, green, blue, white); its LZW stream sends a
// clear code before every pixel, so every code stays 3 bits wide.
Bytes Gif(uint32_t w, uint32_t h, const std::vector<int>& indices, int transparent) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    PutLe16(b, w);
    PutLe16(b, h);
    b.insert(b.end(), {0x81, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    if (transparent >= 0) b.insert(b.end(), {0x21, 0xF9, 4, 0x01, 0, 0, static_cast<uint8_t>(transparent), 0});
    b.push_back(0x2C);
    PutLe32(b, 0);
    PutLe16(b, w);
    PutLe16(b, h);
    b.insert(b.end(), {0, 2});
    Bytes data;
    uint32_t acc = 0;
    int bits = 0;
    auto code = [&](int c) {
        acc |= static_cast<uint32_t>(c) << bits;
        for (bits += 3; bits >= 8; bits -= 8, acc >>= 8) data.push_back(static_cast<uint8_t>(acc));
    };
    for (int i : indices) {
        code(4);
        code(i);
    }
    code(5);
    if (bits > 0) data.push_back(static_cast<uint8_t>(acc));
    for (size_t pos = 0; pos < data.size(); pos += 255) {
        const size_t n = std::min<size_t>(255, data.size() - pos);
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), data.begin() + static_cast<long>(pos), data.begin() + static_cast<long>(pos + n));
    }
    b.insert(b.end(), {0, 0x3B});
    return b;
}

Bytes ReadAll(const std::string& path) {
    Bytes out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return out;
}

// A JPEG of one colour (200, 100, 50), written by SDL2_image.
Bytes Jpeg(int w, int h, int quality) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 200, 100, 50));
    const std::string path = std::string("/tmp/quola-codec-") + std::to_string(getpid()) + ".jpg";
    IMG_SaveJPG(surface, path.c_str(), quality);
    SDL_FreeSurface(surface);
    Bytes jpg = ReadAll(path);
    unlink(path.c_str());
    return jpg;
}

class PictureCodec : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library_ = SysLoadLibrary(PICTURE_CODEC_PATH);
        ASSERT_NE(library_, nullptr) << SysLibraryError();
        auto get = reinterpret_cast<U_GetInterfaceFn>(SysGetSymbol(library_, PICTURE_CODEC_ENTRY));
        ASSERT_NE(get, nullptr);
        codec_ = get();
        ASSERT_NE(codec_, nullptr);
        codec_->SetMessageFunction(CaptureMessage);
    }
    void SetUp() override {
        ASSERT_NE(codec_, nullptr);
        messages.clear();
    }
    PictureCodecImage Blank() {
        PictureCodecImage image;
        std::memset(&image, 0x55, sizeof image);
        return image;
    }
    // Decodes from memory; on success returns the bytes and releases the image.
    bool DecodeBytes(const Bytes& file, const char* name, PictureCodecImage& image, Bytes& pixels) {
        image = Blank();
        if (!codec_->DecodeMemory(&image, name, file.data(), static_cast<int32_t>(file.size()))) return false;
        pixels.assign(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height * 4);
        PictureCodecImage handle = Blank();
        handle.pixels = image.pixels;
        codec_->ReleaseImage(&handle);
        EXPECT_EQ(handle.pixels, nullptr);
        return true;
    }
    void ExpectOneFailureLine(const std::string& name) {
        ASSERT_EQ(messages.size(), 1u);
        const std::string& line = messages[0];
        EXPECT_EQ(line.rfind("picture_codec: cannot decode '" + name + "': ", 0), 0u) << line;
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    }
    static std::string TempFile(const Bytes& bytes, const char* suffix) {
        std::string path = std::string("/tmp/quola-codec-") + std::to_string(getpid()) + suffix;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    static inline void* library_ = nullptr;
    static inline PictureCodecInterface* codec_ = nullptr;
};

TEST_F(PictureCodec, TableHoldsExactlyTheFiveOperations) {
    EXPECT_EQ(codec_->entry0, nullptr);
    EXPECT_NE(codec_->ReleaseImage, nullptr);
    EXPECT_NE(codec_->DecodeFile, nullptr);
    EXPECT_NE(codec_->DecodeMemory, nullptr);
    EXPECT_NE(codec_->SetLimits, nullptr);
    for (void* unused : {codec_->entry5, codec_->entry6, codec_->entry7, codec_->entry8})
        EXPECT_EQ(unused, nullptr);
    EXPECT_NE(codec_->SetMessageFunction, nullptr);
}

TEST_F(PictureCodec, PngWithAlphaKeepsEveryByte) {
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
    EXPECT_EQ(image.bpp, 24);
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 0);
    EXPECT_EQ(pixels, (Bytes{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}));
}

TEST_F(PictureCodec, PalettedPngReportsAlphaOnlyWithTransparency) {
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
    EXPECT_EQ(pixels, (Bytes{0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255}));
    // Several partly transparent entries.
    ASSERT_TRUE(DecodeBytes(Png(3, 1, 3, {{2, 0, 1}}, palette, {0, 128}), "t.png", image, pixels));
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 1);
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
    EXPECT_NEAR(image.pixels[0], 200, 6);
    EXPECT_NEAR(image.pixels[1], 100, 6);
    EXPECT_NEAR(image.pixels[2], 50, 6);
    EXPECT_EQ(image.pixels[3], 255);
    codec_->ReleaseImage(&image);
}

TEST_F(PictureCodec, TgaIsKnownByItsHeaderNotItsName) {
    PictureCodecImage image;
    Bytes pixels;
    for (const char* name : {"data/ship.TGA", "data.tga/ship", "ship.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(DecodeBytes(Tga2x1(), name, image, pixels)) << (messages.empty() ? "" : messages[0]);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 1);
        EXPECT_EQ(image.bpp, 32);
        EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 1);
        EXPECT_EQ(pixels, (Bytes{10, 20, 30, 40, 50, 60, 70, 80}));
    }
    // Headers no TGA writer makes: an unknown image type, interleaved rows, a colour map
    // on a grey image, a zero width.
    for (auto patch : {std::pair<size_t, uint8_t>{2, 4}, {17, 0xC8}, {1, 2}, {12, 0}}) {
        Bytes tga = Tga2x1();
        tga[patch.first] = patch.second;
        messages.clear();
        EXPECT_FALSE(DecodeBytes(tga, "ship.tga", image, pixels)) << "patch at " << patch.first;
        ExpectOneFailureLine("ship.tga");
    }
}

TEST_F(PictureCodec, OnlyTheSixFormatsAreReadWhateverTheName) {
    const Bytes png = Png(1, 1, 2, {{7, 8, 9}});
    PictureCodecImage image;
    Bytes pixels;
    ASSERT_TRUE(DecodeBytes(png, "looks-like.jpg", image, pixels)) << "the magic, not the name, decides";
    EXPECT_EQ(pixels, (Bytes{7, 8, 9, 255}));
    const std::string xpm = "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\"};\n";
    const std::string pnm = "P6 1 1 255\n\x01\x02\x03";
    const char xcf_bytes[] = "gimp xcf file\0\0\0\0\x01\0\0\0\x01\0\0\0\0";
    const std::string xcf(xcf_bytes, sizeof xcf_bytes - 1);
    const std::string pcx = std::string("\x0A\x05\x01\x08\0\0\0\0\0\0\0\0", 12) + std::string(116, '\0');
    for (const std::string& other : {xpm, pnm, xcf, pcx, std::string("BZh91AY&SY")}) {
        messages.clear();
        EXPECT_FALSE(DecodeBytes(Bytes(other.begin(), other.end()), "title.png", image, pixels));
        ExpectOneFailureLine("title.png");
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages[0].find("not a PNG, JPEG, GIF, WebP, BMP or TGA image"), std::string::npos) << messages[0];
    }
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
        for (int c; (c = std::fgetc(f)) != EOF;) jpg.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    unlink(jpg_path.c_str());
    ASSERT_GT(jpg.size(), 100u);
    Bytes garbage(200);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    const Bytes tga = Tga2x1();
    Bytes bad_crc = png;
    bad_crc[20] ^= 0xFF;  // inside IHDR

    struct Case { const char* name; Bytes bytes; };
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

// Files that claim a size (the header and a little data), one per format.
Bytes ClaimingPng(uint32_t w, uint32_t h) { return Png(w, h, 6, {}); }
Bytes ClaimingBmp(int32_t w, int32_t h) { return Bmp(w, h, 24, 0, {}, Bytes(64, 0x40)); }
Bytes ClaimingTga(uint32_t w, uint32_t h) {
    Bytes tga = Tga2x1();
    tga[2] = 10;  // run-length: a few packets, then the data ends
    tga[12] = static_cast<uint8_t>(w), tga[13] = static_cast<uint8_t>(w >> 8);
    tga[14] = static_cast<uint8_t>(h), tga[15] = static_cast<uint8_t>(h >> 8);
    tga.resize(18);
    for (int i = 0; i < 8; ++i) tga.insert(tga.end(), {0xFF, 1, 2, 3, 4});
    return tga;
}
Bytes ClaimingGif(uint32_t w, uint32_t h) {
    Bytes gif = Gif(2, 1, {0, 1}, -1);
    gif[6 + 7 + 12 + 5] = static_cast<uint8_t>(w), gif[6 + 7 + 12 + 6] = static_cast<uint8_t>(w >> 8);
    gif[6 + 7 + 12 + 7] = static_cast<uint8_t>(h), gif[6 + 7 + 12 + 8] = static_cast<uint8_t>(h >> 8);
    return gif;
}
Bytes ClaimingJpeg(uint32_t w, uint32_t h, bool progressive = false) {
    Bytes jpg = progressive ? ReadAll(CODEC_CORPUS_DIR "/progressive.jpg") : Jpeg(16, 16, 90);
    const uint8_t frame = progressive ? 0xC2 : 0xC0;
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == frame) {  // start of frame: height, width
            jpg[i + 5] = static_cast<uint8_t>(h >> 8), jpg[i + 6] = static_cast<uint8_t>(h);
            jpg[i + 7] = static_cast<uint8_t>(w >> 8), jpg[i + 8] = static_cast<uint8_t>(w);
            break;
        }
    return jpg;
}

// A 16 x 16 WebP whose frame header is changed to claim w x h (each at most 16384).
Bytes ClaimingWebp(uint32_t w, uint32_t h, bool lossless) {
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37 + (i >> 6));
    uint8_t* encoded = nullptr;
    // Without alpha a lossy file is a plain "VP8 " chunk (no extended header).
    const size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), 16, 16, 64, &encoded)
                                 : WebPEncodeRGB(rgba.data(), 16, 16, 48, 80, &encoded);
    Bytes webp(encoded, encoded + size);
    WebPFree(encoded);
    if (webp.size() < 30) return webp;
    if (lossless) {  // "VP8L", then 0x2F and 14 bits of width - 1, 14 of height - 1
        uint32_t bits = 0;
        for (int i = 3; i >= 0; --i) bits = (bits << 8) | webp[21 + i];
        bits = (bits & 0xF0000000u) | ((w - 1) & 0x3FFFu) | (((h - 1) & 0x3FFFu) << 14);
        for (int i = 0; i < 4; ++i) webp[21 + i] = static_cast<uint8_t>(bits >> (8 * i));
    } else {  // "VP8 ", the frame tag, the start code, then 14-bit width and height
        webp[26] = static_cast<uint8_t>(w), webp[27] = static_cast<uint8_t>((w >> 8) & 0x3F);
        webp[28] = static_cast<uint8_t>(h), webp[29] = static_cast<uint8_t>((h >> 8) & 0x3F);
    }
    return webp;
}

// A lossless WebP of one colour (10, 20, 30) that claims w x h (each at most 16384): its
// codes take no bits per pixel, so 38 bytes decode whole at any size.
Bytes UniformLosslessWebp(uint32_t w, uint32_t h) {
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 10, rgba[i + 1] = 20, rgba[i + 2] = 30, rgba[i + 3] = 255;
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), 16, 16, 64, &encoded);
    Bytes webp(encoded, encoded + size);
    WebPFree(encoded);
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | webp[21 + i];
    bits = (bits & 0xF0000000u) | ((w - 1) & 0x3FFFu) | (((h - 1) & 0x3FFFu) << 14);
    for (int i = 0; i < 4; ++i) webp[21 + i] = static_cast<uint8_t>(bits >> (8 * i));
    return webp;
}

// An 8-bit run-length BMP of w x h with a two-entry palette and the given codes.
Bytes RunLengthBmp(int32_t w, int32_t h, const Bytes& codes) {
    return Bmp(w, h, 8, 1, {0, 0, 255, 0, 0, 255, 0, 0}, codes);
}

PictureCodecInterface* bomb_codec = nullptr;
Bytes bomb;
// Decodes the bomb once and releases it; true when it decoded.
bool DecodeBombOnce() {
    PictureCodecImage image{};
    if (!bomb_codec->DecodeMemory(&image, "bomb", bomb.data(), static_cast<int32_t>(bomb.size()))) return false;
    bomb_codec->ReleaseImage(&image);
    return true;
}
// False when the bomb decoded after all.
bool DecodeBomb() { return !DecodeBombOnce(); }

TEST_F(PictureCodec, ClaimedSizesCostOnlyWhatIsDecoded) {
    struct Case { const char* name; Bytes bytes; const char* reason; };
    const Case table[] = {
        {"huge.png", ClaimingPng(40000, 40000), "too large"},  // 6.4 GB claimed
        {"huge.bmp", ClaimingBmp(20000, -20000), "too large"},
        {"huge.tga", ClaimingTga(65535, 65535), "too large"},
        {"huge.gif", ClaimingGif(65535, 65535), "too large"},
        {"huge.jpg", ClaimingJpeg(60000, 60000), "too large"},
        {"over.png", ClaimingPng(8193, 8192), "too large"},  // one column over the default limit
        // 256 MiB claimed, at the limit. Files too small for their pixels are refused from
        // their size; the others fail as their data ends.
        {"bomb.png", ClaimingPng(8192, 8192), "cannot fit in"},
        {"bomb.bmp", ClaimingBmp(8192, 8192), "truncated"},
        {"bomb.tga", ClaimingTga(8192, 8192), "truncated"},
        {"bomb.gif", ClaimingGif(8192, 8192), "cannot fit in"},
        {"bomb.jpg", ClaimingJpeg(8192, 8192), "JPEG: "},
        {"bomb-progressive.jpg", ClaimingJpeg(8192, 8192, true), "JPEG: "},  // 384 MiB of coefficients
        {"bomb-lossless.webp", ClaimingWebp(8192, 8192, true), "WebP: "},
        {"bomb-lossy.webp", ClaimingWebp(8192, 8192, false), "WebP: "},
        // 64 bytes of run-length BMP: an end of bitmap at once, or data that just ends.
        {"bomb-eob.bmp", RunLengthBmp(8192, 8192, {0, 1}), "ends at row 1 of 8192"},
        {"bomb-cut.bmp", RunLengthBmp(8192, 8192, {255, 1, 0, 0}), "truncated"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        messages.clear();
        PictureCodecImage image = Blank();
        EXPECT_FALSE(codec_->DecodeMemory(&image, c.name, c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
        ExpectOneFailureLine(c.name);
        ASSERT_FALSE(messages.empty());
        // A 32-bit process may find no 256 MiB of address space in one piece: then the
        // buffer itself is refused, which is as sound.
        const bool no_room = sizeof(void*) == 4 && messages[0].find("out of memory") != std::string::npos;
        EXPECT_TRUE(no_room || messages[0].find(c.reason) != std::string::npos) << messages[0];
        if (std::strstr(c.name, ".webp")) {  // the header passed: the pixel decode itself failed
            const bool decode_failed = messages[0].find("WebP: corrupt data") != std::string::npos ||
                                       messages[0].find("WebP: truncated image data") != std::string::npos;
            EXPECT_TRUE(decode_failed || no_room) << messages[0];
        }
        bomb_codec = codec_;
        bomb = c.bytes;
        const long growth = PeakGrowthKb(DecodeBomb);
        ASSERT_GE(growth, 0);
        // The bombs claim 256 MiB of pixels. A quarter of that leaves room for ASan, whose
        // shadow of the untouched buffer is an eighth of it; a decoder that fills or
        // copies the buffer costs all of it.
        EXPECT_LT(growth, 8192L * 8192 * 4 / 4 / 1024) << "kB of peak memory for a file of " << c.bytes.size() << " bytes";
    }
}

// With a budget too small for any of them, each bomb is refused for its own reason: the
// decoder never came to allocate its buffer. Only a file that holds its pixels reaches
// the budget.
TEST_F(PictureCodec, FilesTooSmallForTheirPixelsAllocateNothing) {
    codec_->SetLimits(0, 1 << 20);
    struct Case { const char* name; Bytes bytes; bool reaches_budget; };
    const Case table[] = {
        {"bomb.png", ClaimingPng(8192, 8192), false},
        {"bomb.bmp", ClaimingBmp(8192, 8192), false},
        {"bomb-eob.bmp", RunLengthBmp(8192, 8192, {0, 1}), false},
        {"bomb-cut.bmp", RunLengthBmp(8192, 8192, {255, 1, 0, 0}), false},
        {"bomb.tga", ClaimingTga(8192, 8192), false},
        {"bomb.gif", ClaimingGif(8192, 8192), false},
        {"lossless.webp", UniformLosslessWebp(8192, 8192), true},  // 38 bytes, whole
        {"rows.bmp", RunLengthBmp(1024, 1024, Bytes(1024 * 2, 0)), true},  // every row ended
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        messages.clear();
        PictureCodecImage image = Blank();
        EXPECT_FALSE(codec_->DecodeMemory(&image, c.name, c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].find("over the image memory budget") != std::string::npos, c.reaches_budget) << messages[0];
    }
    codec_->SetLimits(0, int64_t{1} << 30);
}

// The budget counts every decoded image until it is released, and a decode's working
// memory beside its buffer while it runs; the pixel limit may go up to 2^28 and no further.
TEST_F(PictureCodec, LimitsHoldAcrossImagesUntilReleased) {
    const Bytes png = Png(512, 512, 6, std::vector<Bytes>(512, Bytes(2048, 9)));  // 1 MiB of pixels
    auto decode = [&](const Bytes& file, PictureCodecImage& image) {
        messages.clear();
        image = Blank();
        return codec_->DecodeMemory(&image, "a.png", file.data(), static_cast<int32_t>(file.size())) != 0;
    };
    codec_->SetLimits(0, (int64_t{5} << 20) / 2);  // room for two
    PictureCodecImage first, second, third;
    ASSERT_TRUE(decode(png, first));
    ASSERT_TRUE(decode(png, second));
    EXPECT_FALSE(decode(png, third));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("over the image memory budget (512 x 512 pixels need 1.0 MiB, 2.0 MiB of 2.5 MiB are in use)"),
              std::string::npos) << messages[0];
    codec_->ReleaseImage(&first);
    ASSERT_TRUE(decode(png, third)) << "a release gives its bytes back";
    codec_->ReleaseImage(&second);
    codec_->ReleaseImage(&third);
    // A lossless WebP holds its whole ARGB picture beside the buffer: 256 MiB of pixels
    // need 512 MiB while decoding. Refused before anything is allocated.
    codec_->SetLimits(0, int64_t{400} << 20);
    const Bytes webp = UniformLosslessWebp(8192, 8192);
    PictureCodecImage image;
    EXPECT_FALSE(decode(webp, image));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("need 513.0 MiB"), std::string::npos) << messages[0];
    codec_->SetLimits(0, int64_t{1} << 30);

    struct Case { int64_t limit; uint32_t w, h; const char* reason; };
    const Case table[] = {
        {100, 11, 10, "too large (11 x 10 pixels, the limit is 100)"},
        {int64_t{1} << 40, 16384, 16385, "too large (16384 x 16385 pixels, the limit is 268435456)"},
        {int64_t{1} << 28, 16384, 16384, "cannot fit in"},  // within the raised limit
        {int64_t{1} << 26, 8192, 8193, "too large (8192 x 8193 pixels, the limit is 67108864)"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.reason);
        codec_->SetLimits(c.limit, 0);
        EXPECT_FALSE(decode(ClaimingPng(c.w, c.h), image));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
    }
    codec_->SetLimits(int64_t{1} << 26, 0);
}

// libwebp running out of memory for its own buffer (after the codec's was allocated) is
// reported as that, not as corrupt data.
bool WebpOutOfMemory() {
    messages.clear();
    PictureCodecImage image{};
    if (bomb_codec->DecodeMemory(&image, "big.webp", bomb.data(), static_cast<int32_t>(bomb.size()))) return false;
    if (messages.size() == 1 && messages[0].find("WebP: out of memory") != std::string::npos) return true;
    for (const std::string& m : messages) std::fputs(m.c_str(), stderr);
    return false;
}

TEST_F(PictureCodec, WebpOutOfMemoryIsReportedSo) {
    bomb_codec = codec_;
    // 64 MiB of pixels; libwebp's own picture of the palette indices takes 8 MiB more.
    bomb = UniformLosslessWebp(4096, 4096);
    const int result = RunWithAddressSpaceRoom(size_t{66} << 20, WebpOutOfMemory);
    if (result < 0) GTEST_SKIP() << "no address-space limit here";
    EXPECT_EQ(result, 1);
}

// The bound of one decode: its buffer, a quarter more, and 4 MiB of the libraries' own
// state; a lossless WebP also its ARGB picture. Real images of 2048 x 2048 (16 MiB).
TEST_F(PictureCodec, OneDecodeTakesItsBufferAndAQuarterMore) {
    constexpr uint32_t kSide = 2048;
    Bytes rgb(size_t{kSide} * kSide * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 7) ^ (i >> 11));
    std::vector<Bytes> rows(kSide);
    for (uint32_t y = 0; y < kSide; ++y) rows[y].assign(rgb.begin() + y * kSide * 3, rgb.begin() + (y + 1) * kSide * 3);
    Bytes bmp_rows;
    for (uint32_t y = 0; y < kSide; ++y) bmp_rows.insert(bmp_rows.end(), rows[y].begin(), rows[y].end());
    Bytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 24, 0x20};  // run-length, 2048 x 2048
    for (size_t i = 0; i < size_t{kSide} * kSide; i += 128) tga.insert(tga.end(), {0xFF, 1, 2, static_cast<uint8_t>(i)});
    uint8_t* encoded = nullptr;
    const size_t lossy_size = WebPEncodeRGB(rgb.data(), kSide, kSide, kSide * 3, 80, &encoded);
    const Bytes lossy(encoded, encoded + lossy_size);
    WebPFree(encoded);
    struct Case { const char* name; Bytes file; uint64_t beside; };
    const uint64_t output = uint64_t{kSide} * kSide * 4;
    const Case table[] = {
        {"png", Png(kSide, kSide, 2, rows), 0},
        {"bmp", Bmp(kSide, kSide, 24, 0, {}, bmp_rows), 0},
        {"tga", tga, 0},
        {"jpeg", Jpeg(kSide, kSide, 90), 0},
        {"lossy webp", lossy, 0},
        {"lossless webp", UniformLosslessWebp(kSide, kSide), output},
    };
    bomb_codec = codec_;
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        bomb = c.file;
        const long growth = PeakGrowthKb(DecodeBombOnce);
        ASSERT_GE(growth, 0) << (messages.empty() ? "" : messages[0]);
        // Under ASan the shadow of the buffer is an eighth more.
        const uint64_t shadow = kUnderAsan ? output / 8 : 0;
        EXPECT_LE(static_cast<uint64_t>(growth) * 1024, output + output / 4 + (uint64_t{4} << 20) + c.beside + shadow)
            << "kB of peak memory for " << output / 1024 << " kB of pixels";
    }
}

TEST_F(PictureCodec, MissingInputIsRefused) {
    const Bytes png = Png(1, 1, 2, {{1, 2, 3}});
    PictureCodecImage image = Blank();
    struct Case { const void* data; int32_t length; };
    for (const Case& c : {Case{nullptr, 10}, Case{png.data(), 0}, Case{png.data(), -5}}) {
        messages.clear();
        EXPECT_FALSE(codec_->DecodeMemory(&image, "x.png", c.data, c.length));
        ExpectOneFailureLine("x.png");
    }
    messages.clear();
    EXPECT_FALSE(codec_->DecodeMemory(nullptr, "x.png", png.data(), static_cast<int32_t>(png.size())));
    EXPECT_EQ(messages.size(), 1u);
    messages.clear();
    EXPECT_FALSE(codec_->DecodeFile(&image, "/nonexistent/dir/pic.png"));
    ExpectOneFailureLine("/nonexistent/dir/pic.png");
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
        std::memset(&handle, 0xAB, sizeof handle);
        handle.pixels = image.pixels;
        codec_->ReleaseImage(&handle);
        EXPECT_EQ(handle.pixels, nullptr);
    }
    PictureCodecImage none{};
    codec_->ReleaseImage(&none);  // no pixels: nothing happens
    codec_->ReleaseImage(nullptr);
    EXPECT_TRUE(messages.empty());
    // Pixels released twice, or never the codec's, are refused with a line, never freed.
    PictureCodecImage image = Blank();
    ASSERT_TRUE(codec_->DecodeMemory(&image, "r.png", png.data(), static_cast<int32_t>(png.size())));
    uint8_t* const pixels = image.pixels;
    codec_->ReleaseImage(&image);
    uint8_t foreign[16];
    for (uint8_t* stray : {pixels, foreign}) {
        messages.clear();
        image.pixels = stray;
        codec_->ReleaseImage(&image);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("picture_codec: release of pixels it does not hold", 0), 0u) << messages[0];
    }
}

TEST_F(PictureCodec, GifGivesItsFirstImageWithTheTransparentIndex) {
    PictureCodecImage image;
    Bytes pixels;
    ASSERT_TRUE(DecodeBytes(Gif(3, 2, {0, 1, 2, 3, 2, 1}, 3), "k.gif", image, pixels)) << messages[0];
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bpp, 8);
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 1);
    EXPECT_EQ(pixels, (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,  //
                             255, 255, 255, 0, 0, 0, 255, 255, 0, 255, 0, 255}));
    ASSERT_TRUE(DecodeBytes(Gif(1, 1, {3}, -1), "w.gif", image, pixels));
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 0);
    EXPECT_EQ(pixels, (Bytes{255, 255, 255, 255}));
    // Interlaced (the corpus seed, written by giflib): 5 x 9, the k-th line stored has
    // colour (x + k) & 3 of black, red, green, blue, and lines are stored in the row
    // order 0, 8, 4, 2, 6, 1, 3, 5, 7 (SDL2_image decodes it alike).
    ASSERT_TRUE(DecodeBytes(ReadAll(CODEC_CORPUS_DIR "/interlaced.gif"), "i.gif", image, pixels));
    ASSERT_EQ(image.width * image.height, 45);
    const uint8_t colours[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    const int stored_at[9] = {0, 5, 3, 6, 2, 7, 4, 8, 1};  // row y is the stored line stored_at[y]
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* want = colours[(x + stored_at[y]) & 3];
            EXPECT_EQ(Bytes(pixels.begin() + (y * 5 + x) * 4, pixels.begin() + (y * 5 + x) * 4 + 3), Bytes(want, want + 3))
                << x << ", " << y;
        }
    Bytes cut = Gif(3, 2, {0, 1, 2, 3, 2, 1}, 3);
    cut.resize(cut.size() - 6);  // inside the image data
    messages.clear();
    EXPECT_FALSE(DecodeBytes(cut, "cut.gif", image, pixels));
    ExpectOneFailureLine("cut.gif");
}

TEST_F(PictureCodec, WebpKeepsEveryByteWhenLossless) {
    const uint8_t rgba[] = {1, 2, 3, 4, 250, 251, 252, 253, 9, 8, 7, 0, 100, 110, 120, 255};
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba, 2, 2, 8, &encoded);
    ASSERT_GT(size, 0u);
    const Bytes webp(encoded, encoded + size);
    WebPFree(encoded);
    PictureCodecImage image;
    Bytes pixels;
    ASSERT_TRUE(DecodeBytes(webp, "a.webp", image, pixels)) << messages[0];
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.bpp, 32);
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 1);
    // Lossless keeps visible colours; fully transparent pixels may lose their colour.
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 8), Bytes(rgba, rgba + 8));
    EXPECT_EQ(pixels[11], 0);
    EXPECT_EQ(Bytes(pixels.begin() + 12, pixels.end()), Bytes(rgba + 12, rgba + 16));
    messages.clear();
    EXPECT_FALSE(DecodeBytes(Bytes(webp.begin(), webp.begin() + static_cast<long>(webp.size()) - 4), "cut.webp", image, pixels));
    ExpectOneFailureLine("cut.webp");
}

TEST_F(PictureCodec, BmpVariantsDecodeExactly) {
    const Bytes palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};  // B, G, R, 0: red, green, blue, white
    struct Case {
        const char* what;
        Bytes file;
        Bytes want;
        bool alpha;
    };
    Bytes masks;
    for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) PutLe32(masks, m);
    const Case table[] = {
        {"24 bits, bottom up", Bmp(2, 2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
         {9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}, false},
        {"8 bits, top down", Bmp(3, -1, 8, 0, palette, {3, 0, 1, 0}), {255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}, false},
        {"1 bit", Bmp(3, 1, 1, 0, Bytes(palette.begin(), palette.begin() + 8), {0xA0, 0, 0, 0}),
         {0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255}, false},
        // Bottom row: a run of 3 greens, end of line; top row: blue, a move of 2, white, end.
        // Pixels never set take entry 0 (red).
        {"run-length 8 bits", Bmp(4, 2, 8, 1, palette, {3, 1, 0, 0, 1, 2, 0, 2, 2, 0, 1, 3, 0, 1}),
         {0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255,  //
          0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255}, false},
        {"32 bits with an alpha mask", Bmp(2, -1, 32, 6, masks, {1, 2, 3, 128, 4, 5, 6, 0}), {3, 2, 1, 128, 6, 5, 4, 0}, true},
        {"32 bits, alpha all 0", Bmp(2, -1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), {3, 2, 1, 255, 6, 5, 4, 255}, false},
        {"16 bits, 5-5-5", Bmp(1, 1, 16, 0, {}, {0x1F, 0x7C, 0, 0}), {255, 0, 255, 255}, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        PictureCodecImage image;
        Bytes pixels;
        messages.clear();
        ASSERT_TRUE(DecodeBytes(c.file, "a.bmp", image, pixels)) << (messages.empty() ? "" : messages[0]);
        EXPECT_EQ(pixels, c.want);
        EXPECT_EQ((image.flags & PICTURE_CODEC_HAS_ALPHA) != 0, c.alpha);
    }
    PictureCodecImage image;
    Bytes pixels;
    const Bytes cut = Bmp(4, 4, 24, 0, {}, Bytes(40, 1));
    EXPECT_FALSE(DecodeBytes(cut, "cut.bmp", image, pixels));
    ExpectOneFailureLine("cut.bmp");
}

TEST_F(PictureCodec, TgaRunsMayCrossRowsAndMapsAreApplied) {
    // 3 x 2, 24 bits, run-length, bottom up: one run of 4 crosses into the top row.
    Bytes rle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x00};
    rle.insert(rle.end(), {0x83, 10, 20, 30, 0x01, 1, 2, 3, 4, 5, 6});
    PictureCodecImage image;
    Bytes pixels;
    ASSERT_TRUE(DecodeBytes(rle, "r.tga", image, pixels)) << messages[0];
    EXPECT_EQ(pixels, (Bytes{30, 20, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255,  //
                             30, 20, 10, 255, 30, 20, 10, 255, 30, 20, 10, 255}));
    EXPECT_EQ(image.flags & PICTURE_CODEC_HAS_ALPHA, 0);
    // Colour-mapped, 24-bit map of two entries starting at 5; index 9 is outside: black.
    Bytes mapped = {0, 1, 1, 5, 0, 2, 0, 24, 0, 0, 0, 0, 3, 0, 1, 0, 8, 0x20};
    mapped.insert(mapped.end(), {1, 2, 3, 4, 5, 6, 5, 6, 9});
    ASSERT_TRUE(DecodeBytes(mapped, "m.tga", image, pixels)) << messages[0];
    EXPECT_EQ(pixels, (Bytes{3, 2, 1, 255, 6, 5, 4, 255, 0, 0, 0, 255}));
    Bytes cut = rle;
    cut.pop_back();
    messages.clear();
    EXPECT_FALSE(DecodeBytes(cut, "cut.tga", image, pixels));
    ExpectOneFailureLine("cut.tga");
}

TEST_F(PictureCodec, OnlyRegularFilesUpToTheLimitAreRead) {
    const std::string dir = "/tmp/quola-codec-dir-" + std::to_string(getpid());
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    const std::string fifo = dir + "/title.png";
    ASSERT_TRUE(TestMakeFifo(fifo));
    const std::string big = dir + "/big.png";
    {
        Bytes png = Png(1, 1, 2, {{1, 2, 3}});
        FILE* f = std::fopen(big.c_str(), "wb");
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
        std::filesystem::resize_file(big, (std::uintmax_t{256} << 20) + 1);  // sparse: nothing is written
    }
    const struct { std::string path; const char* reason; } table[] = {
        {fifo, "not a regular file"},  // opening must not wait for a writer
        {"/dev/zero", "not a regular file"},
        {dir, "not a regular file"},
        {big, "over the limit"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.path);
        messages.clear();
        PictureCodecImage image = Blank();
        EXPECT_FALSE(codec_->DecodeFile(&image, c.path.c_str()));
        ExpectOneFailureLine(c.path);
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
    }
    unlink(big.c_str());
    unlink(fifo.c_str());
    rmdir(dir.c_str());
    // In memory the same limit holds; the pages are never touched.
    const size_t length = (size_t{256} << 20) + 1;
    void* block = ReserveUntouched(length);
    ASSERT_NE(block, nullptr);
    messages.clear();
    PictureCodecImage image = Blank();
    EXPECT_FALSE(codec_->DecodeMemory(&image, "big", block, static_cast<int32_t>(length)));
    ReleaseUntouched(block, length);
    ExpectOneFailureLine("big");
}

// Inputs that crashed a decoder, kept in the corpus (regress-*): SDL2_image's XPM and GIF
// loaders, an XCF named title.png claiming 47 GB, a TGA whose id runs past the end. Each
// is refused with one line.
TEST_F(PictureCodec, RegressionFilesFromTheCorpusAreRefused) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CODEC_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("regress-", 0) != 0) continue;
        SCOPED_TRACE(name);
        ++seen;
        messages.clear();
        PictureCodecImage image = Blank();
        EXPECT_FALSE(codec_->DecodeFile(&image, entry.path().string().c_str()));
        ExpectOneFailureLine(entry.path().string());
    }
    EXPECT_EQ(seen, 4);
}

// quola.ini's limits reach the codec before each of the host's decodes, from disk and from
// memory alike.
TEST(PictureCodecBinding, TheHostHandsQuolaIniLimitsToTheCodec) {
    ASSERT_TRUE(AllocateConsoleRing());
    ASSERT_TRUE(LoadCodecModule());
    picture_codec->SetMessageFunction(CaptureMessage);
    const Bytes png = Png(512, 512, 6, std::vector<Bytes>(512, Bytes(2048, 9)));  // 1 MiB of pixels
    const std::string path = std::string("/tmp/quola-codec-limits-") + std::to_string(getpid()) + ".png";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
    struct Case { int32_t pixels, memory_mib; const char* reason; };
    const Case table[] = {
        {kDefaultMaxImagePixels, 1, "over the image memory budget"},
        {1000, kDefaultMaxImageMemoryMib, "the limit is 1000"},
        {kDefaultMaxImagePixels, kDefaultMaxImageMemoryMib, nullptr},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.pixels);
        config.max_image_pixels = c.pixels;
        config.max_image_memory = c.memory_mib;
        for (bool from_disk : {true, false}) {
            messages.clear();
            PictureCodecImage image{};
            const bool ok = from_disk ? DecodeImageFile(image, path.c_str(), nullptr)
                                      : DecodeImageMemory(image, "a.png", png.data(), static_cast<int32_t>(png.size()));
            EXPECT_EQ(ok, c.reason == nullptr);
            if (ok) ReleaseCodecPixels(image.pixels);
            if (c.reason) {
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
            }
        }
    }
    config = Config{};
    unlink(path.c_str());
    UnloadCodecModule();
    FreeConsoleRing();
}

// The bitmap table over the real codec: the frames of a sequence count against
// max_image_memory until the sequence is released, and the frame that would pass it is
// refused with the codec's line.
TEST(PictureCodecBinding, SequenceFramesCountAgainstTheBudgetUntilReleased) {
    ASSERT_TRUE(AllocateConsoleRing());
    ResetFiles();
    ResetGfxState();
    std::memset(static_cast<void*>(&cache_area), 0, sizeof cache_area);
    ASSERT_TRUE(LoadCodecModule());
    picture_codec->SetMessageFunction(CodecLogSink);
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quola-codec-frames-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    const Bytes frame = Bmp(256, 256, 24, 0, {}, Bytes(256 * 256 * 3, 40));  // 256 KiB of pixels
    for (const char* name : {"walk0000.bmp", "walk0001.bmp", "walk0002.bmp", "walk0003.bmp", "walk0004.bmp", "still.bmp"})
        if (FILE* f = std::fopen(name, "wb")) {
            std::fwrite(frame.data(), 1, frame.size(), f);
            std::fclose(f);
        }
    config.max_image_memory = 1;  // MiB: four frames
    Bitmap* walk = LoadBitmap("walk*.bmp");
    ASSERT_EQ(walk->num_frames, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(walk->frames[i].pixels != nullptr, i < 4) << "frame " << i;
    std::string log;
    for (int i = 0; i < ConsoleCurrentLine(); ++i) log += std::string(ConsoleRingLine(i)) + "\n";
    EXPECT_NE(log.find("picture_codec: cannot decode 'walk0004.bmp': over the image memory budget"), std::string::npos)
        << log;
    EXPECT_EQ(LoadBitmap("still.bmp")->pixels, nullptr);
    ReleaseBitmap(walk);
    EXPECT_NE(LoadBitmap("./still.bmp")->pixels, nullptr) << "the released frames gave their memory back";
    FlushBitmapCache();
    config = Config{};
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
    UnloadCodecModule();
    FreeConsoleRing();
}

// The host's message function: a codec line written while a loader's line is open comes
// after that line, never inside it.
TEST(PictureCodecBinding, CodecLinesNeverSplitTheLoadersLine) {
    ASSERT_TRUE(AllocateConsoleRing());
    ASSERT_TRUE(LoadCodecModule());
    picture_codec->SetMessageFunction(CodecLogSink);
    const int first = ConsoleCurrentLine();
    Log("..caching bitmap '%s' ", "logo.xpm");
    const char xpm[] = "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\"};\n";
    PictureCodecImage image{};
    EXPECT_FALSE(picture_codec->DecodeMemory(&image, "logo.xpm", xpm, static_cast<int32_t>(sizeof xpm - 1)));
    Log("failed: bad or unfound file\n");
    EXPECT_STREQ(ConsoleRingLine(first), "..caching bitmap 'logo.xpm' failed: bad or unfound file");
    EXPECT_STREQ(ConsoleRingLine(first + 1),
                 "picture_codec: cannot decode 'logo.xpm': not a PNG, JPEG, GIF, WebP, BMP or TGA image");
    // With no line open the codec's line is written at once.
    EXPECT_FALSE(picture_codec->DecodeMemory(&image, "again.xpm", xpm, static_cast<int32_t>(sizeof xpm - 1)));
    EXPECT_EQ(std::string(ConsoleRingLine(first + 2)).rfind("picture_codec: cannot decode 'again.xpm'", 0), 0u);
    EXPECT_EQ(ConsoleWritePos(), 0);
    UnloadCodecModule();
    FreeConsoleRing();
}

}  // namespace
