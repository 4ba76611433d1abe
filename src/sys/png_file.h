// Writing a picture as a PNG file (libspng's encoder): screenshots, captured frames and
// difference images. The file appears complete or not at all.
#pragma once
#include <cstdint>
#include <string>

// Writes width x height words 0xAARRGGBB, top row first, as an opaque RGB PNG (alpha
// is not part of a frame). The PNG goes to path + ".tmp", created exclusively (a file or
// link left there is removed, never followed), and replaces path only when every write
// and the close succeeded; a failure removes the temporary file, leaves what stood at
// path as it was, and returns false with the reason (the system's, or the encoder's)
// in *reason (when reason is not null), as every file function of the OS layer does.
[[nodiscard]] bool SysSavePng(const char* path, const uint32_t* pixels, int32_t width, int32_t height,
                              std::string* reason);
