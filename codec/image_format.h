// Which format a file image is, by its first bytes alone (never by its name).
#pragma once
#include <cstddef>
#include <cstdint>

enum class ImageFormat { kUnknown, kPng, kJpeg, kGif, kWebp, kBmp, kTga };

ImageFormat DetectImageFormat(const uint8_t* data, size_t size);
const char* ImageFormatName(ImageFormat format);
// True when data starts with a header that only a TGA of a kind the codec reads has.
bool LooksLikeTga(const uint8_t* data, size_t size);
