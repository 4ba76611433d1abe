// Wavefront OBJ to the engine's model: triangulated faces, shared vertices (the same
// position, normal and texture coordinate) stored once, the first diffuse texture.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "model_writer.h"

struct ConvertOptions {
    // OBJ puts v = 0 at the image's bottom row; the engine's textures start with the
    // top row, so v becomes 1 - v unless this is off.
    bool flip_v = true;
};

// Largest OBJ or MTL file read.
inline constexpr int64_t kMaxObjFileBytes = 256LL << 20;

// Gives the text of a material file an OBJ names with mtllib; false with why when it
// cannot be had.
using MaterialSource = std::function<bool(const std::string& name, std::string& text, std::string& why)>;

// Converts OBJ text (obj_name names it in messages and gives the default topology name).
// Refuses faces whose vertex, normal or texture coordinate indices lie outside the
// arrays and coordinates that are not finite.
bool ConvertObjText(const std::string& obj_text, const std::string& obj_name, const MaterialSource& materials,
                    const ConvertOptions& options, ModelData& out, std::string& error, std::string& warnings);

// Reads the OBJ (and its MTL files, searched beside it); false with error set when it
// cannot be read. warnings receives what the OBJ reader reported (may be empty).
bool ConvertObj(const std::string& obj_path, const ConvertOptions& options, ModelData& out, std::string& error,
                std::string& warnings);
