// The OBJ conversion on tinyobjloader: every face corner becomes a vertex of the model,
// shared between corners with the same position, normal and texture coordinate indices.
// Normals the OBJ lacks are computed from the faces around each vertex.
#include "obj_convert.h"

#include <tiny_obj_loader.h>

#include <cmath>
#include <map>
#include <tuple>

namespace {

// Reads an OBJ through tinyobjloader and rebuilds it as a single indexed mesh, merging its shapes.
// ConvertObj first gives each distinct index triple a vertex number, then copies the attributes in
// that numbering, narrows the corner list to 16-bit indices and lets ComputeNormals fill the gaps.
// The vertex limit must be tested before the narrowing, and ComputeNormals needs positions and
// indices to be complete. A failed conversion can leave the output partly filled.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // Only the last suffix goes, so "crate.v2.obj" gives "crate.v2"; a name whose only dot comes
    // first, such as ".obj", stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Directory(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // The slash is kept at the end, and a bare file name searches the current directory.
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Area-weighted normals for the vertices whose corners carried none.
void ComputeNormals(ModelData& out, const std::vector<bool>& needs) {
    std::vector<float> sum(out.positions.size(), 0.0f);
    for (size_t t = 0; t + 2 < out.indices.size(); t += 3) {
        const float* a = &out.positions[3 * out.indices[t]];
        const float* b = &out.positions[3 * out.indices[t + 1]];
        const float* c = &out.positions[3 * out.indices[t + 2]];
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product's length is twice the triangle's area, so adding it unnormalized does
        // the weighting. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1); moving the second to
        // (2,0,0) gives (0,0,2), which counts double.
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // Every corner receives the sum, even one with its own normal; the next loop decides which
        // sums are used.
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) sum[3 * out.indices[t + k] + j] += n[j];
    }
    for (size_t v = 0; v < needs.size(); ++v) {
        if (!needs[v]) continue;
        float* s = &sum[3 * v];
        const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        // Degenerate or cancelling faces leave a zero sum; those vertices point along +y instead
        // of dividing by zero.
        for (int j = 0; j < 3; ++j) out.normals[3 * v + j] = length > 0.0f ? s[j] / length : (j == 1 ? 1.0f : 0.0f);
    }
}

}  // namespace

bool ConvertObj(const std::string& obj_path, const ConvertOptions& options, ModelData& out, std::string& error,
                std::string& warnings) {
    // Later steps append to positions and indices, so a reused output has to start empty.
    out = ModelData{};
    tinyobj::ObjReaderConfig config;
    // The code below relies on three indices per face and has no handling for larger polygons.
    config.triangulate = true;
    config.vertex_color = false;
    config.mtl_search_path = Directory(obj_path);
    tinyobj::ObjReader reader;
    const bool ok = reader.ParseFromFile(obj_path, config);
    // Fetched before the result is tested, so the caller sees the warnings of a failed read too.
    warnings = reader.Warning();
    if (!ok) {
        error = reader.Error().empty() ? "cannot read '" + obj_path + "'" : reader.Error();
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
        return false;
    }
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    out.topology = reader.GetShapes().empty() || reader.GetShapes()[0].name.empty() ? BaseName(obj_path)
                                                                                   : reader.GetShapes()[0].name;
    // Takes the first material that names a diffuse texture, in the reader's order, whether or not
    // a face uses it.
    for (const tinyobj::material_t& m : reader.GetMaterials())
        if (!m.diffuse_texname.empty()) {
            out.diffuse_texture = m.diffuse_texname;
            break;
        }

    bool any_texcoords = false;
    std::map<std::tuple<int, int, int>, size_t> shared;
    std::vector<size_t> corners;  // vertex of every face corner, in order
    std::vector<tinyobj::index_t> keys;
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        for (const tinyobj::index_t& idx : shape.mesh.indices) {
            // An absent index is negative. With 10 vertices there are 30 floats: index 9 ends at
            // 29 and passes, index 10 would end at 32 and is refused. The copy loop below reads
            // positions unchecked, relying on this test.
            if (idx.vertex_index < 0 || 3 * static_cast<size_t>(idx.vertex_index) + 2 >= attrib.vertices.size()) {
                error = "a face names a vertex that does not exist";
                return false;
            }
            const auto key = std::make_tuple(idx.vertex_index, idx.normal_index, idx.texcoord_index);
            // A new triple gets the next free number, while a known one returns the number it
            // already has. Two triangles A B C and A C D give four keys and the corners 0 1 2 0 2
            // 3.
            auto [it, inserted] = shared.emplace(key, keys.size());
            if (inserted) keys.push_back(idx);
            corners.push_back(it->second);
            if (idx.texcoord_index >= 0) any_texcoords = true;
        }
    }
    if (corners.empty()) {
        error = "'" + obj_path + "' has no faces";
        return false;
    }
    // Must come before the indices are cast to uint16_t, which would otherwise wrap; at the limit
    // the highest index is 65534.
    if (keys.size() > kMaxModelVertices) {
        error = "'" + obj_path + "' needs " + std::to_string(keys.size()) +
                " vertices; the model format holds at most " + std::to_string(kMaxModelVertices);
        return false;
    }

    std::vector<bool> needs_normal(keys.size(), false);
    out.normals.resize(keys.size() * 3, 0.0f);
    // Without any texture coordinates the array stays empty and the writer omits its chunk.
    // Otherwise corners lacking them keep (0, 0).
    if (any_texcoords) out.texcoords.resize(keys.size() * 2, 0.0f);
    for (size_t v = 0; v < keys.size(); ++v) {
        const tinyobj::index_t& idx = keys[v];
        for (int j = 0; j < 3; ++j) out.positions.push_back(attrib.vertices[3 * idx.vertex_index + j]);
        // A normal index outside the array is treated like a missing one and the normal is
        // computed.
        if (idx.normal_index >= 0 && 3 * static_cast<size_t>(idx.normal_index) + 2 < attrib.normals.size()) {
            for (int j = 0; j < 3; ++j) out.normals[3 * v + j] = attrib.normals[3 * idx.normal_index + j];
        } else {
            needs_normal[v] = true;
        }
        if (idx.texcoord_index >= 0 && 2 * static_cast<size_t>(idx.texcoord_index) + 1 < attrib.texcoords.size()) {
            const float s = attrib.texcoords[2 * idx.texcoord_index];
            const float t = attrib.texcoords[2 * idx.texcoord_index + 1];
            out.texcoords[2 * v] = s;
            // With flipping on, t = 0.25 is stored as 0.75.
            out.texcoords[2 * v + 1] = options.flip_v ? 1.0f - t : t;
        }
    }
    for (size_t c : corners) out.indices.push_back(static_cast<uint16_t>(c));
    ComputeNormals(out, needs_normal);
    return true;
}
