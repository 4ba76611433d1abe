// The chunked model file: every chunk a 0x6B marker, a 0-terminated name, a signed
// 32-bit size and the data. Parsing into a model record, the placeholder mesh.
#pragma once
#include <cstdint>
#include <cstdio>

#include "quola/solvane.h"

inline constexpr unsigned char kChunkMarker = 0x6B;  // the letter k
inline constexpr int kModelTextMax = 511;            // characters kept of a text field

// Reads the chunks of file into model (whose arrays start null and counts 0); true when
// the parse reached the end cleanly. A failed chunk stops the parse; the model keeps
// what was read before it. Logs one line per chunk as it goes.
bool ParseModelFile(SolvaneModel& model, FILE* file);

// Fills model with the built-in placeholder: 4 vertices, 4 triangles (12 indices).
void FillPlaceholderMesh(SolvaneModel& model);

// Frees the arrays of model and clears its counts (the name stays).
void FreeModelArrays(SolvaneModel& model);
