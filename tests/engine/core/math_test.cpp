// The runtime's small numeric helpers where a slip would be hard to see in play.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/math.h"

using namespace engine;

TEST(SmoothDamp, EasesTowardsTheTargetWithoutPassingIt) {
    // One step worked by hand: T 0.05, dt 0.02 -> omega 40, x 0.8, k 1 / 2.22752.
    Vec3 velocity{};
    Vec3 v = smoothDamp({0, 5, 0}, {10, 5, 0}, velocity, 0.05f, 0.02f);
    EXPECT_NEAR(v.x, 10 - 18 / 2.22752f, 1e-4f);
    EXPECT_NEAR(velocity.x, 320 / 2.22752f, 1e-3f);
    EXPECT_FLOAT_EQ(v.y, 5) << "a component already at its target stays";

    float last = v.x;
    for (int i = 0; i < 30; ++i) {
        v = smoothDamp(v, {10, 5, 0}, velocity, 0.05f, 0.02f);
        ASSERT_LE(v.x, 10) << "step " << i;
        ASSERT_GE(v.x, last) << "step " << i;
        last = v.x;
    }
    EXPECT_NEAR(v.x, 10, 1e-3f);
}

TEST(SmoothDamp, ARunawayStateLandsOnTheTargetAndStops) {
    Vec3 velocity{1000, 0, 0};  // far too fast towards the target
    Vec3 v = smoothDamp({0, 0, 0}, {1, 0, 0}, velocity, 0.3f, 0.02f);
    EXPECT_EQ(v, (Vec3{1, 0, 0}));
    EXPECT_EQ(velocity, (Vec3{}));
    // A smoothing time of zero is taken as a very short one, not a division by zero.
    velocity = {};
    v = smoothDamp({0, 0, 0}, {-2, 0, 0}, velocity, 0, 0.02f);
    EXPECT_NEAR(v.x, -2, 1e-4f);
    EXPECT_TRUE(std::isfinite(velocity.x));
}
