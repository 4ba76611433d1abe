// The host's side of every decode: quola.ini's image limits reach the codec first.
#pragma once
#include <cstdint>

#include "quola/picture_codec.h"

// Hands max_image_pixels and max_image_memory to the codec (its SetLimits entry) before a
// decode. With a codec without that entry (said once when it is loaded) the host checks
// only the pixel count, after decoding.
void ApplyImageLimits();
// The codec's decode of a file image held in memory, with the limits applied; false
// without a codec or on a failed decode (the codec logs why).
bool DecodeImageMemory(PictureCodecImage& image, const char* path, const void* data, int32_t length);
