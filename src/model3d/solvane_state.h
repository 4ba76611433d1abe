// The 3D library's one state struct: its table, the four caches with their counts and
// the shared records a full cache hands out, the camera and projection state.
#pragma once
#include <cstdint>

#include "quola/solvane.h"

inline constexpr int kSolvaneCacheSize = 256;

struct SolvaneState {
    bool initialised = false;
    SolvaneInterface table{};

    SolvaneTexture textures[kSolvaneCacheSize]{};
    int32_t texture_count = 0;
    SolvaneModel models[kSolvaneCacheSize]{};
    int32_t model_count = 0;
    SolvaneNameA names_a[kSolvaneCacheSize]{};
    int32_t name_a_count = 0;
    SolvaneNameB names_b[kSolvaneCacheSize]{};
    int32_t name_b_count = 0;

    // Handed out once a cache is full: one shared record per kind, never cached by name.
    SolvaneTexture full_texture{};
    SolvaneModel full_model{};
    SolvaneNameA full_name_a{};
    SolvaneNameB full_name_b{};

    // Camera and projection; matrices row-major, element (r, c) at 4 * r + c.
    float eye[3]{};
    float target[3]{};
    int32_t viewport[4]{};
    float fov = 0.0f;
    float near_z = 0.0f;
    float far_z = 0.0f;
    float projection[16]{};
    float modelview[16]{};
};
extern SolvaneState solvane;

// An owned copy of name (malloc), or null when memory runs out.
char* SolvaneCopyName(const char* name);

// The name of the shared records a full cache hands out: "" (not owned).
char* SolvaneSharedName();

// Frees every owned name and array and returns the state to "not initialised"
// (the library itself never does this; tests do).
void ResetSolvaneState();
