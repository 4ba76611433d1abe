// Hooks of the image codec module for programs that compile its source directly
// (the fuzz targets); not exported from picture_codec.dll.
#pragma once
#include <cstdint>

// Most pixels one image may hold (default 2^26, upper bound 2^28). The fuzz targets lower
// it so that inputs claiming large sizes are refused quickly.
void PictureCodecSetPixelLimit(uint64_t pixels);
// Bytes held by decoded images not yet released (what the memory budget counts).
uint64_t PictureCodecBytesInUse();
