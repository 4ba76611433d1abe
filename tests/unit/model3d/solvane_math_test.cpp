// The 3D library's numbers: the inverse square root as written, the perspective
// projection of an 800 x 600 mode, and the look-at camera with its unnormalised side vector.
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
    // InvSqrt's 0.17 % enters once per factor: f, up, then s = up x f and u = f x s.
    for (int i = 0; i < 16; ++i) {
        const float tolerance = std::fabs(expected[i]) * 0.0052f + 1e-6f;
        EXPECT_NEAR(m[i], expected[i], tolerance) << "element " << i;
    }
}

TEST(Model3dMath, PitchedCamerasScaleTheViewByTheSineOfTheirAngleToTheVertical) {
    struct Case {
        float eye[3], target[3];
        float scale;  // |s| = |u|: the sine of the angle between the view and the vertical
    };
    const Case cases[] = {
        {{0, 50, 0}, {0, 0, 25}, 0.446f},  // the initial camera, about 63 degrees down
        {{0, 0, 10}, {0, 0, 0}, 1.0f},     // horizontal: a rotation
        {{6, 2, 0}, {0, 0, 0}, 0.948f},    // the demo's gem camera
        {{0, 40, 0.5f}, {0, 0, 0}, 0.0125f},
    };
    for (const Case& c : cases) {
        float m[16];
        BuildLookAt(m, c.eye, c.target);
        const float s_len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        const float u_len = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
        const float f_len = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
        EXPECT_NEAR(s_len, c.scale, c.scale * 0.004f) << c.eye[1];
        EXPECT_NEAR(u_len, s_len, s_len * 0.0025f) << c.eye[1];  // x and y scale alike
        EXPECT_NEAR(f_len, 1.0f, 0.002f);
        // The rows stay perpendicular, the side vector horizontal, and the eye maps to the origin.
        EXPECT_NEAR(m[0] * m[4] + m[1] * m[5] + m[2] * m[6], 0.0f, 1e-4f);
        EXPECT_NEAR(m[0] * m[8] + m[1] * m[9] + m[2] * m[10], 0.0f, 1e-4f);
        EXPECT_NEAR(m[1], 0.0f, 1e-6f);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(m[4 * r] * c.eye[0] + m[4 * r + 1] * c.eye[1] + m[4 * r + 2] * c.eye[2] + m[4 * r + 3], 0.0f,
                        1e-4f);
    }
    // The initial camera's side row: up x f = (f.z, 0, -f.x) with f = (0, 2, -1) / sqrt(5).
    float m[16];
    const float eye[3] = {0, 50, 0}, target[3] = {0, 0, 25};
    BuildLookAt(m, eye, target);
    EXPECT_NEAR(m[0], -0.4472f, 0.0016f);  // two InvSqrt factors below the exact value
    EXPECT_EQ(m[2], 0.0f);
}

}  // namespace
