// The fixtures of the 2D graphics tests (see gfx_test_support.h).
#include "base/drawing_backend.h"
#include "gfx_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/cache_area.h"
#include "base/codec_binding.h"
#include "base/host.h"
#include "base/log.h"
#include "files/files.h"
#include "files/pak.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"

namespace gfxtest {

// State shared by the codec callbacks below and the tests that read the counters. ResetAll
// replaces it with a fresh value, so counts are per reset, not per process.
CodecDouble codec;

namespace {

// Writes the low byte first whatever the host's byte order, so 0x01020304 becomes 04 03 02 01.
// GetU32 reads the same order back.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
    // The casts come before the shifts because a uint8_t promotes to signed int, and a byte of 128
    // or more shifted by 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint8_t Decode(PictureCodecImage* image, const uint8_t* data, size_t size) {
    // The size test must come first: memcmp and the three GetU32 calls read the 16 header bytes.
    if (size < 16 || std::memcmp(data, "TIMG", 4) != 0) return 0;
    const uint32_t w = GetU32(data + 4), h = GetU32(data + 8), flags = GetU32(data + 12);
    // The limits also bound the allocation, at 4096 * 4096 * 4 bytes. A 2 x 3 image needs 16 + 24
    // = 40 bytes; a longer buffer is accepted and its tail ignored.
    if (w == 0 || h == 0 || w > 4096 || h > 4096 || size < 16 + size_t{w} * h * 4) return 0;
    auto* pixels = static_cast<uint8_t*>(std::malloc(size_t{w} * h * 4));
    std::memcpy(pixels, data + 16, size_t{w} * h * 4);
    // Records the buffer so that ReleaseImageDouble can tell pixels handed out here from any
    // others.
    codec.live.insert(pixels);
    // Flag bit 0 is what EncodeImage writes for its alpha argument. The buffer holds four bytes
    // per pixel in both cases; only the reported depth differs.
    image->bpp = (flags & 1) ? 32 : 24;
    image->width = static_cast<int32_t>(w);
    image->height = static_cast<int32_t>(h);
    image->flags = static_cast<int32_t>(flags);
    image->pixels = pixels;
    return 1;
}

uint8_t DecodeFileDouble(PictureCodecImage* image, const char* path) {
    // Counted before the file is opened, so a failed attempt shows up in the counter too.
    ++codec.decode_file_calls;
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    std::vector<uint8_t> bytes;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return Decode(image, bytes.data(), bytes.size());
}

uint8_t DecodeMemoryDouble(PictureCodecImage* image, const char*, const void* data, int32_t length) {
    ++codec.decode_memory_calls;
    return Decode(image, static_cast<const uint8_t*>(data), static_cast<size_t>(length));
}

// Reads nothing but the pixels field, which is why ReleaseCodecPixels can pass an image with only
// that field set.
void ReleaseImageDouble(PictureCodecImage* image) {
    ++codec.released;
    if (codec.live.erase(image->pixels) == 0) std::fprintf(stderr, "codec double: unknown pixels released\n");
    std::free(image->pixels);
}

// The initialisers are positional, so their order has to follow the member order of
// PictureCodecInterface.
PictureCodecInterface codec_table = {nullptr, ReleaseImageDouble, DecodeFileDouble, DecodeMemoryDouble};

// Never reset, so two ResetAll calls in one process get different directories.
int scratch_counter = 0;

}  // namespace

// Does not compare rgba with w * h * 4. If rgba is too short, Decode refuses the image, which
// gives tests a simple way to build a truncated file.
std::vector<uint8_t> EncodeImage(int32_t w, int32_t h, const std::vector<uint8_t>& rgba, bool alpha) {
    std::vector<uint8_t> out = {'T', 'I', 'M', 'G'};
    PutU32(out, static_cast<uint32_t>(w));
    PutU32(out, static_cast<uint32_t>(h));
    PutU32(out, alpha ? 1u : 0u);
    out.insert(out.end(), rgba.begin(), rgba.end());
    return out;
}

std::vector<uint8_t> PatternImage(int32_t w, int32_t h, uint8_t alpha, bool has_alpha) {
    std::vector<uint8_t> rgba;
    for (int32_t i = 0; i < w * h; ++i) {
        // The casts wrap at 256: pixel 255 starts with the bytes 255, 0, 1.
        rgba.push_back(static_cast<uint8_t>(i));
        rgba.push_back(static_cast<uint8_t>(i + 1));
        rgba.push_back(static_cast<uint8_t>(i + 2));
        rgba.push_back(alpha);
    }
    return EncodeImage(w, h, rgba, has_alpha);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    // An empty vector still leaves an empty file behind, since the open has already created it.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    // c is an int so that the byte 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

void WriteText(const std::string& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Lays out the magic, two header words, the member bytes, then the directory, and fills in the
// header words last. One member "a" of 3 bytes starts at 16, the directory starts at 19 and the
// file is 41 bytes long.
void WritePak(const std::string& path, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
    std::vector<uint8_t> out(kPakMagic, kPakMagic + 8);
    PutU32(out, 0);
    PutU32(out, 0);
    std::vector<uint32_t> offsets;
    for (const auto& m : members) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), m.second.begin(), m.second.end());
    }
    const uint32_t dir = static_cast<uint32_t>(out.size());
    PutU32(out, static_cast<uint32_t>(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        out.insert(out.end(), members[i].first.begin(), members[i].first.end());
        out.push_back(0);
        PutU32(out, offsets[i]);
        PutU32(out, static_cast<uint32_t>(members[i].second.size()));
        PutU32(out, 0);
        PutU32(out, 0);
    }
    // Overwrites the placeholder words at 8 and 12, whose values are known only once the members
    // and the directory are in place.
    for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(dir >> (8 * i));
    const uint32_t length = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<uint8_t>(length >> (8 * i));
    WriteFile(path, out);
}

void ResetAll(uint32_t features) {
    // The flushes come before the memset, while cache_area still holds the entries they work from,
    // and before the codec double is replaced, so a release they cause is counted on the old one.
    FlushBitmapCache();
    FlushFontCache();
    std::memset(static_cast<void*>(&cache_area), 0, sizeof cache_area);
    ResetFiles();
    ResetGfxState();
    InitSpanTableWithFeatures(features);
    host.quit_requested = 0;
    codec = CodecDouble{};
    picture_codec = &codec_table;
    ResetDrawingBackend();
    FreeConsoleRing();
    AllocateConsoleRing();
    // The process id keeps test programs running side by side apart. The path is built once;
    // scratch_counter supplies the part that changes.
    static const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                              ("quola_gfx_tests_" + std::to_string(getpid()));
    const auto dir = root / std::to_string(++scratch_counter);
    std::filesystem::create_directories(dir);
    // From here on the relative names that tests pass to WriteFile land in the fresh directory.
    std::filesystem::current_path(dir);
}

std::string LogText() {
    std::string text;
    const int current = ConsoleCurrentLine();
    // Starts one past the current line and ends on it, because k == kConsoleLines wraps back to
    // current. Empty lines are skipped except the current one, so the text ends in '\n' when that
    // line is empty.
    for (int k = 1; k <= kConsoleLines; ++k) {  // oldest line first; the ring may have wrapped
        const char* line = ConsoleRingLine((current + k) % kConsoleLines);
        if (line[0] == 0 && k < kConsoleLines) continue;
        text += line;
        if (k < kConsoleLines) text += '\n';
    }
    return text;
}

Bitmap* MakeBitmap(const char* name, int32_t w, int32_t h, uint32_t fill, bool target) {
    Bitmap* b = CreateBitmap(name, w, h, 0);
    for (int32_t i = 0; i < w * h; ++i) b->pixels[i] = fill;
    if (target) SetRenderTarget(b, 0);
    return b;
}

}  // namespace gfxtest

// The codec binding as the engine has it, over whichever table the test installs.
PictureCodecInterface* picture_codec = nullptr;
// Wraps the bare pointer in a zeroed image to suit the table's signature. Without a table, or with
// no ReleaseImage in it, nothing happens.
void ReleaseCodecPixels(void* pixels) {
    PictureCodecImage image{};
    image.pixels = static_cast<uint8_t*>(pixels);
    if (picture_codec && picture_codec->ReleaseImage) picture_codec->ReleaseImage(&image);
}
