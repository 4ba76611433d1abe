// Reading a whole image file for the codec (one file per platform: codec_file_posix.cpp,
// codec_file_win.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Reads a whole regular file of at most limit bytes into out; false with the reason
// (the system's message, "not a regular file", "empty file", over the limit...).
bool CodecReadWholeFile(const char* path, size_t limit, std::vector<uint8_t>& out, char* reason, size_t reason_size);
