// Pictures as quola-run handles them: 0xAARRGGBB words, top row first, the engine's
// pixel format; PNG files; and the comparison of two pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // width * height words, 0xAARRGGBB
};

// Writes the picture as an opaque PNG (alpha is not part of a frame). False with error.
[[nodiscard]] bool SavePng(const std::string& path, const Image& image, std::string& error);
// Reads a PNG (nothing else, whatever its name) into 0xAARRGGBB words. False with error.
[[nodiscard]] bool LoadPng(const std::string& path, Image& image, std::string& error);

// What the comparison of a frame with its golden found.
struct ImageDiff {
    bool size_differs = false;
    int64_t differing = 0;   // pixels with a channel difference above the tolerance
    int32_t max_difference = 0;  // largest channel difference of any pixel
    int32_t first_x = -1, first_y = -1;  // first differing pixel, rows top to bottom
    uint32_t got = 0, want = 0;          // its colours (0xRRGGBB)
    bool Differs() const { return size_differs || differing > 0; }
};

// Compares red, green and blue of every pixel; a pixel differs when one of its
// channels differs by more than tolerance.
ImageDiff CompareImages(const Image& got, const Image& want, int32_t tolerance);

// The picture of what differs, for a person to look at: every pixel whose channels
// differ by more than tolerance in full red, every other pixel as a dimmed grey of
// want (so the scene stays recognisable). The two pictures must have the same size.
Image DifferenceImage(const Image& got, const Image& want, int32_t tolerance);
