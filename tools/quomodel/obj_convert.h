// Wavefront OBJ to the engine's model: triangulated faces, shared vertices (the same
// position, normal and texture coordinate) stored once, the first diffuse texture.
#pragma once
#include <string>

#include "model_writer.h"

struct ConvertOptions {
    // OBJ puts v = 0 at the image's bottom row; the engine's textures start with the
    // top row, so v becomes 1 - v unless this is off.
    bool flip_v = true;
};

// Reads the OBJ (and its MTL files, searched beside it); false with error set when it
// cannot be read. warnings receives what the OBJ reader reported (may be empty).
bool ConvertObj(const std::string& obj_path, const ConvertOptions& options, ModelData& out, std::string& error,
                std::string& warnings);
