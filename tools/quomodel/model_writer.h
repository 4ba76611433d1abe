// Writing the engine's chunked model files: "model_info", "material", the vertex arrays
// and "faces", little-endian field by field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ModelData {
    std::string topology;              // at most 511 characters are written
    std::vector<float> positions;      // 3 per vertex
    std::vector<float> normals;        // 3 per vertex, or empty
    std::vector<float> texcoords;      // 2 per vertex, or empty
    std::vector<uint16_t> indices;     // 3 per triangle
    std::string diffuse_texture;       // empty: no "material" chunk
};

inline constexpr size_t kMaxModelVertices = 65535;

// The file's bytes. The caller has checked the counts (see CheckModelData).
std::string EncodeModelFile(const ModelData& model);
// Empty when the model can be written; otherwise why not.
std::string CheckModelData(const ModelData& model);
// Writes through a temporary file renamed into place; false with error set on failure.
bool WriteModelFile(const ModelData& model, const std::string& path, std::string& error);
