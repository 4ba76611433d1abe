// Golden images for drawing tests: a frame of 0xAARRGGBB words compared with a PNG
// under tests/golden, exactly or within a tolerance. QUOLA_REGENERATE_GOLDEN=1 writes
// the golden image instead of comparing (regenerate only deliberately).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GoldenOptions {
    int tolerance = 0;          // allowed difference per channel
    bool colour_only = false;   // compare red, green and blue; alpha is not part of the picture
    double stray = 0.0;         // share of pixels allowed beyond the tolerance (rasteriser edges)
};

// "" when the frame matches the golden file (or it was rewritten), else what differs.
std::string CompareWithGolden(const std::string& path, const uint32_t* pixels, int width, int height,
                              const GoldenOptions& options = {});

// PNG in and out as 0xAARRGGBB words, top row first.
bool ReadPngPixels(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height);
bool WritePngPixels(const std::string& path, const uint32_t* pixels, int width, int height);
