// The 3D library's vector and matrix helpers, the inverse square root, the perspective
// projection and the look-at camera. Matrices are 4 x 4 floats, row-major.
#pragma once
#include <cstdint>

// One Newton step from the bit-pattern estimate 0x5F3759DF: about 0.17 % low at most.
float InvSqrt(float x);

float Dot3(const float a[3], const float b[3]);
void Cross3(const float a[3], const float b[3], float out[3]);
void Mat4Identity(float m[16]);
// Identity with the offset in the fourth column of rows 0 to 2.
void Mat4Translation(float m[16], float x, float y, float z);
// out = a x b; out may not alias a or b.
void Mat4Multiply(const float a[16], const float b[16], float out[16]);
// Column-major copy of a row-major matrix, as OpenGL loads it.
void Mat4Transpose(const float m[16], float out[16]);

// Perspective with a vertical field of view (radians): f = 1 / tan(fov / 2), a = w / h.
void BuildProjection(float p[16], int32_t width, int32_t height, float fov, float near_z, float far_z);
// Look-at with the world's up (0, 1, 0): forward from target to eye through InvSqrt,
// side = up x forward and up = forward x side as they come, not normalised (so a
// pitched camera also scales the view's x and y by the sine of its angle to the vertical).
void BuildLookAt(float m[16], const float eye[3], const float target[3]);
