// The 3D library's arithmetic: the bit-trick inverse square root, row-major 4 x 4
// matrices, the perspective projection and the look-at camera.
#include "model3d/solvane_math.h"

#include <cmath>
#include <cstring>

float InvSqrt(float x) {
    int32_t i = 0;
    std::memcpy(&i, &x, 4);
    i = 0x5F3759DF - (i >> 1);
    float y = 0.0f;
    std::memcpy(&y, &i, 4);
    return y * (1.5f - 0.5f * x * y * y);
}

float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross3(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Mat4Identity(float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Mat4Translation(float m[16], float x, float y, float z) {
    Mat4Identity(m);
    m[3] = x;
    m[7] = y;
    m[11] = z;
}

void Mat4Multiply(const float a[16], const float b[16], float out[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
            out[4 * r + c] = sum;
        }
}

void Mat4Transpose(const float m[16], float out[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[4 * c + r] = m[4 * r + c];
}

void BuildProjection(float p[16], int32_t width, int32_t height, float fov, float near_z, float far_z) {
    const float f = 1.0f / std::tan(fov / 2.0f);
    const float a = static_cast<float>(width) / static_cast<float>(height);
    for (int i = 0; i < 16; ++i) p[i] = 0.0f;
    p[0] = f / a;
    p[5] = f;
    p[10] = (near_z + far_z) / (near_z - far_z);
    p[11] = 2.0f * near_z * far_z / (near_z - far_z);
    p[14] = -1.0f;
}

void BuildLookAt(float m[16], const float eye[3], const float target[3]) {
    float f[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    const float fs = InvSqrt(Dot3(f, f));
    for (float& v : f) v *= fs;
    float up[3] = {0.0f, 1.0f, 0.0f};
    const float us = InvSqrt(Dot3(up, up));
    for (float& v : up) v *= us;
    // Deliberate: docs/deliberate-behaviours.md#pitched-camera
    // s and u are not normalised: their length is the sine of the angle between the
    // view and the vertical (about 0.446 for the initial camera), a uniform zoom of the
    // view's x and y that every game's framing was tuned against.
    float s[3];
    Cross3(up, f, s);
    float u[3];
    Cross3(f, s, u);
    float r[16];
    Mat4Identity(r);
    for (int i = 0; i < 3; ++i) {
        r[i] = s[i];
        r[4 + i] = u[i];
        r[8 + i] = f[i];
    }
    float t[16];
    Mat4Translation(t, -eye[0], -eye[1], -eye[2]);
    Mat4Multiply(r, t, m);
}
