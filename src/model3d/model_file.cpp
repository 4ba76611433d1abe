// The model file parser: chunks read field by field in little-endian order, arrays
// read only when their chunk holds exactly the array's bytes, and the placeholder mesh.
#include "model3d/model_file.h"

#include <cstdlib>
#include <cstring>

#include "base/log.h"

namespace {

struct ParseContext {
    SolvaneModel& model;
    FILE* file;
    long length;          // bytes in the file, for bounding allocations
    bool have_info;       // "model_info" seen
    bool have_array;      // an array chunk was stored
};

// One text field: bytes up to and including a 0, at most kModelTextMax characters kept;
// reading stops after that many characters when no 0 came. False at the end of the file.
bool ReadText(FILE* file, char (&text)[kModelTextMax + 1]) {
    int n = 0;
    while (n < kModelTextMax) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            text[n] = 0;
            return false;
        }
        if (c == 0) break;
        text[n++] = static_cast<char>(c);
    }
    text[n] = 0;
    return true;
}

uint32_t LittleU32(const unsigned char* b) {
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

bool ReadU16(FILE* file, uint16_t& out) {
    unsigned char b[2];
    if (std::fread(b, 1, 2, file) != 2) return false;
    out = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ReadS32(FILE* file, int32_t& out) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, file) != 4) return false;
    out = static_cast<int32_t>(LittleU32(b));
    return true;
}

bool CutShort(const char* name) {
    Log("Error: chunk '%s' cut short\n", name);
    return false;
}

long Remaining(const ParseContext& ctx) {
    const long pos = std::ftell(ctx.file);
    return pos < 0 ? 0 : ctx.length - pos;
}

bool ReadModelInfo(ParseContext& ctx, const char* name) {
    char topology[kModelTextMax + 1];
    int32_t vertices = 0;
    int32_t faces = 0;
    if (!ReadText(ctx.file, topology) || !ReadS32(ctx.file, vertices) || !ReadS32(ctx.file, faces))
        return CutShort(name);
    // Counts that no array could match, or a second header once arrays are sized by
    // the first, are refused: the arrays must always hold what the counts say.
    if (vertices < 0 || faces < 0 || faces > INT32_MAX / 3) {
        Log("Error: model_info counts %d vertices and %d faces refused\n", vertices, faces);
        return false;
    }
    if (ctx.have_array) {
        Log("Error: model_info after the arrays refused\n");
        return false;
    }
    ctx.model.vertex_count = vertices;
    ctx.model.index_count = 3 * faces;
    ctx.have_info = true;
    Log("-Topology '%s': %d vertices and %d faces\n", topology, vertices, faces);
    return true;
}

// Reads an array chunk of size bytes into a fresh buffer when size equals the array's
// expected bytes; null (with its log line) otherwise. Never reads more than it holds.
unsigned char* ReadArray(ParseContext& ctx, const char* name, int32_t size, int64_t expected) {
    if (!ctx.have_info) {
        Log("Error: chunk '%s' before model_info refused\n", name);
        return nullptr;
    }
    if (static_cast<int64_t>(size) != expected) {
        Log("Error: chunk '%s' holds %d bytes, its array %lld\n", name, size, static_cast<long long>(expected));
        return nullptr;
    }
    if (Remaining(ctx) < size) {
        CutShort(name);
        return nullptr;
    }
    auto* data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!data) {
        Log("Error: no memory for chunk '%s'\n", name);
        return nullptr;
    }
    if (std::fread(data, 1, static_cast<size_t>(size), ctx.file) != static_cast<size_t>(size)) {
        std::free(data);
        CutShort(name);
        return nullptr;
    }
    return data;
}

bool ReadFloats(ParseContext& ctx, const char* name, int32_t size, int per_vertex, float*& slot) {
    const int64_t count = static_cast<int64_t>(ctx.model.vertex_count) * per_vertex;
    unsigned char* bytes = ReadArray(ctx, name, size, count * 4);
    if (!bytes) return false;
    auto* values = reinterpret_cast<float*>(bytes);
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t bits = LittleU32(bytes + 4 * i);
        std::memcpy(values + i, &bits, 4);
    }
    std::free(slot);
    slot = values;
    ctx.have_array = true;
    return true;
}

bool ReadFaces(ParseContext& ctx, const char* name, int32_t size) {
    const int32_t count = ctx.model.index_count;
    unsigned char* bytes = ReadArray(ctx, name, size, static_cast<int64_t>(count) * 2);
    if (!bytes) return false;
    auto* indices = reinterpret_cast<uint16_t*>(bytes);
    for (int32_t i = 0; i < count; ++i) {
        indices[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        // Every index must name a vertex, or drawing would read past the vertex arrays.
        if (indices[i] >= ctx.model.vertex_count) {
            Log("Error: face index %u past %d vertices refused\n", indices[i], ctx.model.vertex_count);
            std::free(bytes);
            return false;
        }
    }
    std::free(ctx.model.indices);
    ctx.model.indices = indices;
    ctx.have_array = true;
    return true;
}

bool ReadBoneNames(ParseContext& ctx, const char* name, int32_t size) {
    int32_t count = 0;
    if (!ReadS32(ctx.file, count)) return CutShort(name);
    // Each name takes at least its 0 byte: a count beyond the chunk is refused.
    if (count < 0 || count > size - 4) {
        Log("Error: chunk '%s' count %d refused\n", name, count);
        return false;
    }
    char bone[kModelTextMax + 1];
    for (int32_t i = 0; i < count; ++i)
        if (!ReadText(ctx.file, bone)) return CutShort(name);
    return true;
}

bool ReadWeights(ParseContext& ctx, const char* name, int32_t size) {
    int32_t count = 0;
    if (!ReadS32(ctx.file, count)) return CutShort(name);
    if (count < 0 || count > (size - 4) / 8) {
        Log("Error: chunk '%s' count %d refused\n", name, count);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint16_t bone = 0;
        uint16_t vertex = 0;
        int32_t weight = 0;
        if (!ReadU16(ctx.file, bone) || !ReadU16(ctx.file, vertex) || !ReadS32(ctx.file, weight))
            return CutShort(name);
    }
    return true;
}

bool ReadChunk(ParseContext& ctx, const char* name, int32_t size) {
    if (size <= 0) {
        Log("Strange size %d\n", size);
        return false;
    }
    if (std::strcmp(name, "model_info") == 0) return ReadModelInfo(ctx, name);
    if (std::strcmp(name, "material") == 0) {
        char texture[kModelTextMax + 1];
        if (!ReadText(ctx.file, texture)) return CutShort(name);
        Log("-Diffuse Texture '%s'\n", texture);
        return true;
    }
    if (std::strcmp(name, "vtx_positions") == 0) return ReadFloats(ctx, name, size, 3, ctx.model.positions);
    if (std::strcmp(name, "vtx_normals") == 0) return ReadFloats(ctx, name, size, 3, ctx.model.normals);
    if (std::strcmp(name, "vtx_texcoords") == 0) return ReadFloats(ctx, name, size, 2, ctx.model.texcoords);
    if (std::strcmp(name, "faces") == 0) return ReadFaces(ctx, name, size);
    if (std::strcmp(name, "bone_names") == 0) return ReadBoneNames(ctx, name, size);
    if (std::strcmp(name, "vtx_weights") == 0) return ReadWeights(ctx, name, size);
    Log("Unknown chunk, skipping..\n");
    std::fseek(ctx.file, size, SEEK_CUR);
    return true;
}

}  // namespace

bool ParseModelFile(SolvaneModel& model, FILE* file) {
    ParseContext ctx{model, file, 0, false, false};
    if (std::fseek(file, 0, SEEK_END) == 0) ctx.length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    int c = std::fgetc(file);
    if (c == EOF) {
        Log("eof\n");
        return true;
    }
    for (;;) {
        if (c != kChunkMarker) {
            Log("Error: not k\n");
            return false;
        }
        char name[kModelTextMax + 1];
        int32_t size = 0;
        if (!ReadText(file, name) || !ReadS32(file, size)) return CutShort(name);
        Log("Chunk '%s' (%d bytes)\n", name, size);
        if (!ReadChunk(ctx, name, size)) return false;
        if (std::feof(file)) return true;
        c = std::fgetc(file);
        if (c == EOF) {
            Log("eof\n");
            return true;
        }
    }
}

void FillPlaceholderMesh(SolvaneModel& model) {
    static const float kPositions[12] = {0, 10, 0, 10, 0, 0, 0, 0, 10, 10, 0, 10};
    static const float kTexcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    static const uint16_t kIndices[12] = {0, 1, 2, 0, 2, 3, 0, 1, 3, 2, 1, 3};
    FreeModelArrays(model);
    model.positions = static_cast<float*>(std::malloc(sizeof kPositions));
    model.texcoords = static_cast<float*>(std::malloc(sizeof kTexcoords));
    model.indices = static_cast<uint16_t*>(std::malloc(sizeof kIndices));
    // The normals are allocated for the four vertices and left zero: lighting is off.
    model.normals = static_cast<float*>(std::calloc(12, sizeof(float)));
    if (!model.positions || !model.texcoords || !model.indices || !model.normals) {
        FreeModelArrays(model);  // drawing a model without arrays draws nothing
        return;
    }
    std::memcpy(model.positions, kPositions, sizeof kPositions);
    std::memcpy(model.texcoords, kTexcoords, sizeof kTexcoords);
    std::memcpy(model.indices, kIndices, sizeof kIndices);
    model.vertex_count = 4;
    model.index_count = 12;
}

void FreeModelArrays(SolvaneModel& model) {
    std::free(model.positions);
    std::free(model.normals);
    std::free(model.texcoords);
    std::free(model.indices);
    model.positions = model.normals = model.texcoords = nullptr;
    model.indices = nullptr;
    model.vertex_count = 0;
    model.index_count = 0;
}
