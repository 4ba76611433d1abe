// The 3D library's state instance and its reset (used by tests; the library itself
// keeps everything until the program ends).
#include "model3d/solvane_state.h"

#include <cstdlib>
#include <cstring>

#include "model3d/model_file.h"

SolvaneState solvane;

namespace {

char kNoName[] = "";

void FreeName(char*& name) {
    if (name != kNoName) std::free(name);
    name = nullptr;
}

}  // namespace

char* SolvaneSharedName() { return kNoName; }

char* SolvaneCopyName(const char* name) {
    const size_t n = std::strlen(name) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, name, n);
    return copy;
}

void ResetSolvaneState() {
    for (int i = 0; i < solvane.model_count; ++i) {
        FreeModelArrays(solvane.models[i]);
        FreeName(solvane.models[i].name);
    }
    for (int i = 0; i < solvane.texture_count; ++i) FreeName(solvane.textures[i].name);
    for (int i = 0; i < solvane.name_a_count; ++i) FreeName(solvane.names_a[i].name);
    for (int i = 0; i < solvane.name_b_count; ++i) FreeName(solvane.names_b[i].name);
    FreeModelArrays(solvane.full_model);
    solvane = SolvaneState{};
}
