// Where a captured frame comes from: the software frame buffer, or the frame reader
// that an OpenGL back-end puts into the host hooks.
#pragma once
#include <string>

#include "runner/image.h"

// Copies the frame last drawn and presented. False with error when none can be read.
[[nodiscard]] bool ReadPresentedFrame(Image& out, std::string& error);
