// The OBJ conversion on tinyobjloader: every face corner becomes a vertex of the model,
// shared between corners with the same position, normal and texture coordinate indices.
// Normals the OBJ lacks are computed from the faces around each vertex. The OBJ and its
// material files are read through the OS layer's input check, never by the OBJ reader.
#include "obj_convert.h"

#include <tiny_obj_loader.h>

#include <cmath>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "sys/fs.h"

namespace {

// Turns OBJ text into a ModelData that the model writer can take. ConvertObj reads the file and
// wraps the reading of material files in a callback; ConvertObjText parses with tinyobj, checks
// values and indices, merges equal corners into vertices and fills the arrays. ComputeNormals
// comes last because it needs the final positions and indices. After a failure the output may be
// partly filled, so it is meaningful only when true is returned.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of(SysPathSeparators());
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // Only the last extension goes, and a leading dot does not count as one: "a.b.obj" gives
    // "a.b", while ".obj" stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Directory(const std::string& path) {
    const size_t slash = path.find_last_of(SysPathSeparators());
    // The separator is kept so that a material name can be appended directly: "maps/a.obj" gives
    // "maps/".
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Area-weighted normals for the vertices whose corners carried none.
void ComputeNormals(ModelData& out, const std::vector<bool>& needs) {
    // Sums are kept for every vertex, but only those marked in needs are written back. A position
    // split into several vertices by its texture coordinates gets a separate sum for each.
    std::vector<float> sum(out.positions.size(), 0.0f);
    for (size_t t = 0; t + 2 < out.indices.size(); t += 3) {
        const float* a = &out.positions[3 * out.indices[t]];
        const float* b = &out.positions[3 * out.indices[t + 1]];
        const float* c = &out.positions[3 * out.indices[t + 2]];
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product's length is twice the triangle's area, so adding it unnormalized gives
        // the area weighting. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) sum[3 * out.indices[t + k] + j] += n[j];
    }
    for (size_t v = 0; v < needs.size(); ++v) {
        if (!needs[v]) continue;
        float* s = &sum[3 * v];
        const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        // A zero sum, from degenerate faces or faces that cancel out, has no direction; the vertex
        // then gets (0,1,0) instead of a division by zero.
        for (int j = 0; j < 3; ++j) out.normals[3 * v + j] = length > 0.0f ? s[j] / length : (j == 1 ? 1.0f : 0.0f);
    }
}

}  // namespace

namespace {

// Material files come from the caller's source, never opened by the OBJ reader itself.
class SourceMaterialReader : public tinyobj::MaterialReader {
public:
    explicit SourceMaterialReader(const MaterialSource& source) : source_(source) {}
    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warn, std::string* err) override {
        std::string text, why;
        // An empty std::function is tested first, since calling it would throw; it counts as a
        // material file that cannot be had.
        if (!source_ || !source_(name, text, why)) {
            if (warn) *warn += "material file '" + name + "' not read" + (why.empty() ? "" : ": " + why) + "\n";
            return false;
        }
        std::istringstream in(text);
        tinyobj::LoadMtl(names, materials, &in, warn, err);
        return true;
    }

private:
    // Held by reference, so the source must outlive the reader; in ConvertObjText both last for
    // the whole call.
    const MaterialSource& source_;
};

bool AllFinite(const std::vector<float>& values) {
    for (float f : values)
        if (!std::isfinite(f)) return false;
    return true;
}

// An index the reader produced for an array of count entries of per floats each.
// -1 stands for "none" where an index is optional.
bool IndexFits(int index, size_t floats, int per, bool optional) {
    if (index == -1 && optional) return true;
    // Tests the last float of the entry, after ruling out negatives that the cast would turn into
    // huge values. With 9 floats, 3 per entry, index 2 ends at 8 and fits; index 3 ends at 11 and
    // does not.
    return index >= 0 && static_cast<size_t>(index) * per + (per - 1) < floats;
}

}  // namespace

bool ConvertObjText(const std::string& obj_text, const std::string& obj_name, const MaterialSource& materials,
                    const ConvertOptions& options, ModelData& out, std::string& error, std::string& warnings) {
    // The arrays are appended to further down, so anything left from an earlier conversion must go
    // first.
    out = ModelData{};
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> material_list;
    std::string reader_error;
    std::istringstream in(obj_text);
    SourceMaterialReader material_reader(materials);
    warnings.clear();
    // The true asks for triangulation, which the grouping of corners in threes relies on; the
    // false turns off default vertex colours, which are not used here.
    const bool ok = tinyobj::LoadObj(&attrib, &shapes, &material_list, &warnings, &reader_error, &in,
                                     &material_reader, true, false);
    if (!ok) {
        error = reader_error.empty() ? "cannot read '" + obj_name + "'" : reader_error;
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
        return false;
    }
    // What the engine would draw from: NaN or infinite values spoil every frame they reach.
    if (!AllFinite(attrib.vertices) || !AllFinite(attrib.normals) || !AllFinite(attrib.texcoords)) {
        // The whole arrays are checked, so a bad value refuses the file even when no face uses it.
        error = "'" + obj_name + "' has a coordinate that is not a finite number";
        return false;
    }
    // All shapes are merged into one model, which takes the first shape's name; if that is empty,
    // "maps/box.obj" gives "box".
    out.topology = shapes.empty() || shapes[0].name.empty() ? BaseName(obj_name) : shapes[0].name;
    // The model has room for one texture, so the first material that names one wins, whether or
    // not a face uses it.
    for (const tinyobj::material_t& m : material_list)
        if (!m.diffuse_texname.empty()) {
            out.diffuse_texture = m.diffuse_texname;
            break;
        }

    bool any_texcoords = false;
    std::map<std::tuple<int, int, int>, size_t> shared;
    // Kept as size_t because the vertex count is checked only after the loop; 16 bits could wrap
    // before that.
    std::vector<size_t> corners;  // vertex of every face corner, in order
    std::vector<tinyobj::index_t> keys;
    for (const tinyobj::shape_t& shape : shapes) {
        for (const tinyobj::index_t& idx : shape.mesh.indices) {
            if (!IndexFits(idx.vertex_index, attrib.vertices.size(), 3, false)) {
                error = "a face names a vertex that does not exist";
                return false;
            }
            if (!IndexFits(idx.normal_index, attrib.normals.size(), 3, true)) {
                error = "a face names a normal that does not exist";
                return false;
            }
            if (!IndexFits(idx.texcoord_index, attrib.texcoords.size(), 2, true)) {
                error = "a face names a texture coordinate that does not exist";
                return false;
            }
            const auto key = std::make_tuple(idx.vertex_index, idx.normal_index, idx.texcoord_index);
            // A new key gets the next vertex number, a known one returns its old number, so
            // keys[v] describes vertex v. A quad split in two, with each corner's indices the same
            // in both triangles, gives corners 0 1 2 0 2 3 and 4 keys.
            auto [it, inserted] = shared.emplace(key, keys.size());
            if (inserted) keys.push_back(idx);
            corners.push_back(it->second);
            if (idx.texcoord_index >= 0) any_texcoords = true;
        }
    }
    if (corners.empty()) {
        error = "'" + obj_name + "' has no faces";
        return false;
    }
    // Must come before the cast to uint16_t below: with at most 65535 vertices the highest number
    // is 65534, which fits.
    if (keys.size() > kMaxModelVertices) {
        error = "'" + obj_name + "' needs " + std::to_string(keys.size()) +
                " vertices; the model format holds at most " + std::to_string(kMaxModelVertices);
        return false;
    }

    std::vector<bool> needs_normal(keys.size(), false);
    out.normals.resize(keys.size() * 3, 0.0f);
    // Without any texture coordinates the array stays empty, which means none. Otherwise it covers
    // every vertex, and those lacking a coordinate keep (0,0), unflipped.
    if (any_texcoords) out.texcoords.resize(keys.size() * 2, 0.0f);
    for (size_t v = 0; v < keys.size(); ++v) {
        const tinyobj::index_t& idx = keys[v];
        for (int j = 0; j < 3; ++j) out.positions.push_back(attrib.vertices[3 * idx.vertex_index + j]);
        if (idx.normal_index >= 0) {
            for (int j = 0; j < 3; ++j) out.normals[3 * v + j] = attrib.normals[3 * idx.normal_index + j];
        } else {
            // The normal stays zero until ComputeNormals fills it in.
            needs_normal[v] = true;
        }
        if (idx.texcoord_index >= 0) {
            const float s = attrib.texcoords[2 * idx.texcoord_index];
            const float t = attrib.texcoords[2 * idx.texcoord_index + 1];
            out.texcoords[2 * v] = s;
            out.texcoords[2 * v + 1] = options.flip_v ? 1.0f - t : t;
        }
    }
    for (size_t c : corners) out.indices.push_back(static_cast<uint16_t>(c));
    ComputeNormals(out, needs_normal);
    // Huge but finite positions can still make a computed normal overflow.
    if (!AllFinite(out.normals)) {
        error = "'" + obj_name + "' has coordinates too large to compute its normals";
        return false;
    }
    return true;
}

bool ConvertObj(const std::string& obj_path, const ConvertOptions& options, ModelData& out, std::string& error,
                std::string& warnings) {
    std::vector<unsigned char> bytes;
    std::string why;
    // Refused without reading when it is a FIFO, device, directory or far too large.
    if (!SysReadInputFile(obj_path.c_str(), kMaxObjFileBytes, bytes, &why)) {
        // ConvertObjText, which otherwise resets the model, is not reached on this path.
        out = ModelData{};
        error = "cannot read '" + obj_path + "': " + why;
        return false;
    }
    const std::string directory = Directory(obj_path);
    // Captures directory by reference, which is enough because the callback is used only during
    // the ConvertObjText call below.
    const MaterialSource from_disk = [&](const std::string& name, std::string& text, std::string& reason) {
        std::vector<unsigned char> mtl;
        // A name starting with '/' is used as it is; others are taken relative to the OBJ, so
        // "box.mtl" named by "maps/a.obj" is read from "maps/box.mtl".
        const std::string path = !name.empty() && name[0] == '/' ? name : directory + name;
        if (!SysReadInputFile(path.c_str(), kMaxObjFileBytes, mtl, &reason)) return false;
        text.assign(mtl.begin(), mtl.end());
        return true;
    };
    return ConvertObjText(std::string(bytes.begin(), bytes.end()), obj_path, from_disk, options, out, error,
                          warnings);
}
