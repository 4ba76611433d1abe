// The thirteen operations of the 3D library's table (namespaced so their names cannot
// meet the engine's own services), in table order.
#pragma once
#include <cstdint>

#include "quola/solvane.h"

namespace solvane_ops {

SolvaneTexture* LoadTexture(const char* file);
SolvaneNameA* AddNameA(const char* name);
SolvaneModel* LoadModel(const char* file);
SolvaneNameB* AddNameB(const char* name);
void Begin3D(uint8_t on);
void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float fov, float near_z, float far_z);
void ClearColor(float r, float g, float b, float a);
void ClearDepth(float depth);
void SetCamera(const float* eye, const float* target, const void* unused);
void SetTexture(const void* ignored, SolvaneTexture* texture);
void NoOperation();
void DrawModel(SolvaneModel* model, const float* position);

}  // namespace solvane_ops
