// Fuzz target: the model file parser over arbitrary bytes. Whatever it keeps must match
// its counts: every array holds its count of values and every index names a vertex.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_file.h"
#include "model3d/model_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile bytes(data, size);
    FILE* file = std::fopen(bytes.path(), "rb");
    if (!file) return 0;
    SolvaneModel model{};
    ParseModelFile(model, file);
    std::fclose(file);
    if (model.vertex_count < 0 || model.index_count < 0) std::abort();
    volatile float sink = 0.0f;
    // Reading every value lets the sanitizers catch an array smaller than its count.
    const bool any_array = model.positions || model.normals || model.texcoords;
    for (int32_t i = 0; any_array && i < model.vertex_count; ++i) {
        if (model.positions) sink = sink + model.positions[3 * i] + model.positions[3 * i + 2];
        if (model.normals) sink = sink + model.normals[3 * i + 2];
        if (model.texcoords) sink = sink + model.texcoords[2 * i + 1];
    }
    if (model.indices)
        for (int32_t i = 0; i < model.index_count; ++i)
            if (model.indices[i] >= model.vertex_count) std::abort();
    FreeModelArrays(model);
    return 0;
}
