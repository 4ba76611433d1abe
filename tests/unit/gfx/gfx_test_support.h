// Shared fixtures of the 2D graphics tests: a test double of the image codec (a tiny
// raw image format), log capture from the console ring, a scratch directory and a
// small pak writer.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quola/bitmap.h"

namespace gfxtest {

// The raw image format the codec double decodes: "TIMG", width, height, flags (u32 LE),
// then width * height pixels of bytes R, G, B, A.
std::vector<uint8_t> EncodeImage(int32_t w, int32_t h, const std::vector<uint8_t>& rgba, bool alpha);
// A w x h image whose pixel i has bytes (i, i + 1, i + 2, alpha(i)).
std::vector<uint8_t> PatternImage(int32_t w, int32_t h, uint8_t alpha, bool has_alpha);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadFile(const std::string& path);   // empty when missing
// A pak of (stored name, bytes) members.
void WritePak(const std::string& path, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members);

struct CodecDouble {
    int decode_file_calls = 0;
    int decode_memory_calls = 0;
    int released = 0;
    std::set<void*> live;  // pixel buffers handed out and not yet released
};
extern CodecDouble codec;

// Clears the tables, the drawing state and the log ring, installs the codec double,
// fills the span table for the features given and enters a fresh scratch directory.
void ResetAll(uint32_t features);
// Everything logged since the last reset, lines joined with '\n'.
std::string LogText();
// A created bitmap filled with one colour, made the render target when target is set.
Bitmap* MakeBitmap(const char* name, int32_t w, int32_t h, uint32_t fill, bool target = false);

}  // namespace gfxtest
