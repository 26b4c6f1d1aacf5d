/*
 * Checks the engine's quaternion, bounds and colour arithmetic against values worked out by hand,
 * with tolerances where trigonometry brings rounding in.
 */
#include <gtest/gtest.h>

#include "engine/math.hpp"

using namespace engine;

TEST(Math, QuaternionEulerRoundTripsAndRotates) {
    Quaternion q = Quaternion::Euler(0, 90, 0);
    Vector3 v = q * Vector3{1, 0, 0};
    EXPECT_NEAR(v.x, 0, 1e-5);
    EXPECT_NEAR(v.z, -1, 1e-5);
    Vector3 e = Quaternion::Euler(10, 20, 30).EulerAngles();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 20, 1e-3);
    EXPECT_NEAR(e.z, 30, 1e-3);
}

TEST(Math, BoundsRayIntersection) {
    Bounds b({0, 0, 5}, {2, 2, 2});
    float d = -1;
    EXPECT_TRUE(b.IntersectRay(Ray({0, 0, 0}, {0, 0, 1}), d));
    // The box is centred at z = 5 and 2 deep, so its near face lies at 5 - 1 = 4.
    EXPECT_FLOAT_EQ(d, 4);
    EXPECT_FALSE(b.IntersectRay(Ray({0, 0, 0}, {0, 0, -1}), d));
    EXPECT_FALSE(b.IntersectRay(Ray({3, 0, 0}, {0, 0, 1}), d));
}

TEST(Math, Color32RoundsAndClamps) {
    // 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(Color32::FromColor({1.2f, 0.5f, -1, 1}), (Color32{255, 128, 0, 255}));
}
