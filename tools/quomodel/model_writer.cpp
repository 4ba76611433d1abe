// The model file writer: one chunk per array, each a 0x6B marker, the 0-terminated name,
// a little-endian signed 32-bit size and the data; written atomically.
#include "model_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sys/fs.h"
#include "sys/output_file.h"

namespace {

// Builds the whole model file in memory, then puts it on disk in one step. WriteModelFile runs
// CheckModelData first, because EncodeModelFile does no checking of its own and narrows the counts
// to 32 bits. The Put helpers append to a string, so a chunk's data is complete, and its size
// known, before PutChunk writes the header. Text is cut at kTextMax characters, which with the
// terminator makes at most 512 bytes.
constexpr size_t kTextMax = 511;

// Shifting puts the low byte first whatever the host's byte order: 0x0102 becomes 02 01 00 00.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, const std::string& text) {
    out.append(text, 0, std::min(text.size(), kTextMax));
    out += '\0';
}

void PutFloats(std::string& out, const std::vector<float>& values) {
    for (float f : values) {
        uint32_t bits = 0;
        // Copies the float's bit pattern rather than converting its value: 1.0f is written as
        // 0x3F800000.
        std::memcpy(&bits, &f, 4);
        PutU32(out, bits);
    }
}

void PutChunk(std::string& out, const char* name, const std::string& data) {
    out += 'k';
    PutText(out, name);
    // The size counts the data alone. A "faces" chunk for one triangle holds 6 bytes of data and
    // takes 1 + 6 + 4 + 6 = 17 bytes in all.
    PutU32(out, static_cast<uint32_t>(data.size()));
    out += data;
}

}  // namespace

std::string CheckModelData(const ModelData& model) {
    const size_t vertices = model.positions.size() / 3;
    if (model.indices.empty()) return "the model has no faces";
    if (vertices > kMaxModelVertices)
        return std::to_string(vertices) + " vertices; the model format holds at most " +
               std::to_string(kMaxModelVertices);
    // The division above rounds down, so 10 floats would pass as 3 vertices without this remainder
    // test.
    if (model.positions.size() % 3 || model.indices.size() % 3) return "incomplete vertices or triangles";
    if (!model.normals.empty() && model.normals.size() != vertices * 3) return "normals do not match the vertices";
    if (!model.texcoords.empty() && model.texcoords.size() != vertices * 2)
        return "texture coordinates do not match the vertices";
    // Also catches a model without positions: there are indices by now, and with 0 vertices none
    // is in range.
    for (uint16_t i : model.indices)
        if (i >= vertices) return "a face names a vertex that does not exist";
    return "";
}

std::string EncodeModelFile(const ModelData& model) {
    std::string out;
    std::string info;
    PutText(info, model.topology);
    PutU32(info, static_cast<uint32_t>(model.positions.size() / 3));
    PutU32(info, static_cast<uint32_t>(model.indices.size() / 3));
    PutChunk(out, "model_info", info);
    if (!model.diffuse_texture.empty()) {
        std::string material;
        PutText(material, model.diffuse_texture);
        PutChunk(out, "material", material);
    }
    std::string data;
    PutFloats(data, model.positions);
    PutChunk(out, "vtx_positions", data);
    if (!model.normals.empty()) {
        // The buffer is shared by the array chunks; without clearing it this one would begin with
        // the positions.
        data.clear();
        PutFloats(data, model.normals);
        PutChunk(out, "vtx_normals", data);
    }
    if (!model.texcoords.empty()) {
        data.clear();
        PutFloats(data, model.texcoords);
        PutChunk(out, "vtx_texcoords", data);
    }
    data.clear();
    for (uint16_t i : model.indices) {
        data += static_cast<char>(i & 0xFF);
        data += static_cast<char>(i >> 8);
    }
    PutChunk(out, "faces", data);
    return out;
}

bool WriteModelFile(const ModelData& model, const std::string& path, std::string& error) {
    error = CheckModelData(model);
    if (!error.empty()) return false;
    const std::string bytes = EncodeModelFile(model);
    // Written beside the target and renamed over it only when complete. The temporary
    // file is created exclusively: a file left there is replaced, a link removed, never
    // followed.
    SysOutputFile out;
    std::string reason;
    if (!SysBeginOutputFile(out, path, &reason)) {
        error = "cannot create '" + out.temp + "': " + reason;
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.stream) == bytes.size();
    // Called after a short write too, with written false, so both outcomes end in the commit and
    // its reason is reported.
    if (!SysCommitOutputFile(out, written, &reason)) {
        error = "cannot write '" + path + "': " + reason;
        return false;
    }
    return true;
}
