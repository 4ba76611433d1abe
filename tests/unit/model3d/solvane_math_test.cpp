// The 3D library's numbers: the inverse square root as written, the perspective
// projection of an 800 x 600 mode, and the look-at camera (now orthonormal at any pitch).
#include <gtest/gtest.h>

#include <cmath>

#include "model3d/solvane_math.h"

namespace {

TEST(Model3dMath, InvSqrtIsOneNewtonStepFromTheEstimate) {
    EXPECT_NEAR(InvSqrt(4.0f), 0.49915f, 0.00001f);
    EXPECT_NEAR(InvSqrt(1.0f), 0.99831f, 0.00001f);
    EXPECT_NE(InvSqrt(1.0f), 1.0f);
    // Over a wide range it stays within 0.18 % below the exact value.
    for (float x : {1e-6f, 0.01f, 0.3f, 2.0f, 3.0f, 10.0f, 123.0f, 2500.0f, 1e6f}) {
        const float exact = 1.0f / std::sqrt(x);
        EXPECT_LE(InvSqrt(x), exact * 1.00001f) << x;
        EXPECT_GE(InvSqrt(x), exact * 0.9982f) << x;
    }
}

TEST(Model3dMath, ProjectionOfAn800By600Mode) {
    float p[16];
    BuildProjection(p, 800, 600, 0.39269909f, 0.1f, 100.0f);
    const float f = 1.0f / std::tan(0.39269909f / 2.0f);
    EXPECT_NEAR(f, 5.0273f, 0.0001f);
    EXPECT_NEAR(p[0], 3.7705f, 0.0001f);
    EXPECT_NEAR(p[5], f, 0.0001f);
    EXPECT_NEAR(p[10], -100.1f / 99.9f, 0.00001f);
    EXPECT_NEAR(p[11], -20.0f / 99.9f, 0.00001f);
    EXPECT_EQ(p[14], -1.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(p[i], 0.0f) << i;
}

TEST(Model3dMath, HorizontalCameraIsIdentityRotationAndTranslation) {
    const float eye[3] = {0, 0, 10};
    const float target[3] = {0, 0, 0};
    float m[16];
    BuildLookAt(m, eye, target);
    float expected[16];
    Mat4Translation(expected, 0, 0, -10);
    for (int i = 0; i < 16; ++i) {
        const float tolerance = std::fabs(expected[i]) * 0.0017f + 1e-6f;
        EXPECT_NEAR(m[i], expected[i], tolerance) << "element " << i;
    }
}

TEST(Model3dMath, PitchedCamerasGiveARotationNotASquashedView) {
    // The initial camera (about 63 degrees down) and a steep one.
    const float cases[][6] = {{0, 50, 0, 0, 0, 25}, {3, 40, -2, 0, 0, 0.5f}, {-5, -8, 4, 1, 2, 3}};
    for (const auto& c : cases) {
        float m[16];
        BuildLookAt(m, c, c + 3);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) {
                const float dot = m[4 * r] * m[4 * k] + m[4 * r + 1] * m[4 * k + 1] + m[4 * r + 2] * m[4 * k + 2];
                EXPECT_NEAR(dot, r == k ? 1.0f : 0.0f, 0.004f) << "rows " << r << "," << k;
            }
        // The side vector stays horizontal, and the eye maps to the origin.
        EXPECT_NEAR(m[1], 0.0f, 1e-6f);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(m[4 * r] * c[0] + m[4 * r + 1] * c[1] + m[4 * r + 2] * c[2] + m[4 * r + 3], 0.0f, 1e-4f);
        // The target lies straight ahead: on the negative z axis of the view.
        const float* t = c + 3;
        const float vx = m[0] * t[0] + m[1] * t[1] + m[2] * t[2] + m[3];
        const float vy = m[4] * t[0] + m[5] * t[1] + m[6] * t[2] + m[7];
        const float vz = m[8] * t[0] + m[9] * t[1] + m[10] * t[2] + m[11];
        EXPECT_NEAR(vx, 0.0f, 1e-3f);
        EXPECT_NEAR(vy, 0.0f, 1e-3f);
        EXPECT_LT(vz, 0.0f);
    }
}

}  // namespace
