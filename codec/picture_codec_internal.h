// Hooks of the image codec module for programs that compile its source directly
// (the fuzz target); not exported from picture_codec.dll.
#pragma once
#include <cstddef>

// Largest single allocation SDL may make while an image is decoded (default 2 GiB - 1).
// Sizes come from file headers, so this bounds what a few bytes of input can claim.
void PictureCodecSetByteLimit(size_t bytes);
