// Writing a picture as a PNG file (SDL2_image): screenshots, captured frames and
// difference images.
#pragma once
#include <cstdint>
#include <string>

// Writes width x height words 0xAARRGGBB, top row first, as an opaque RGB PNG (alpha
// is not part of a frame). False with the library's reason in error.
bool SysSavePng(const char* path, const uint32_t* pixels, int32_t width, int32_t height, std::string& error);
