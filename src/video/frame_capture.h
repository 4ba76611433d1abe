// The frame last drawn and presented, as 0xAARRGGBB words, top row first, from either
// back-end: the software frame buffer, or the frame reader of the OpenGL back-end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// False with error when no frame can be read.
bool ReadPresentedFrame(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height, std::string& error);
// What the window shows (the frame scaled into it, bars included) at the window's
// drawable size; false with error when it cannot be read.
bool ReadShownWindow(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height, std::string& error);
