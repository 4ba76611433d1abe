// Completeness checks for the formats whose SDL2_image loaders accept cut-off data and
// return an image padded with blank pixels (JPEG, GIF, TGA).
#pragma once
#include <cstddef>
#include <cstdint>

// False when data is a JPEG, GIF (or, when tga is set, a TGA) file that ends before its
// image data does; true otherwise (other formats and broken headers are left to the decoder).
bool ImageDataComplete(const uint8_t* data, size_t size, bool tga);
