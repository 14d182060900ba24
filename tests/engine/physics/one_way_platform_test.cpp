// One-way platforms decided by motion: a body rising into the deck passes even where the
// contact's normal alone would make it solid (catching the top corner on the way up), and the
// same contact taken while falling holds.

#include <gtest/gtest.h>

#include "engine/core/project_settings.h"
#include "engine/physics/collider.h"
#include "engine/physics/one_way_platform.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "tests/support/test_runtime.h"

using namespace engine;

namespace {

constexpr float kFixedStep = 0.02f;
constexpr float kRadius = 0.25f;

// A 4 x 0.2 deck at the origin (its top-left corner at (-2, 0.1)) and a round body heading for
// that corner so that it touches it with its centre at (-2.2, 0.25): the normal then points up
// and to the left (0.6 of it up), inside the deck's solid half-circle.
struct CornerApproach {
    testing_support::TestRuntime rt;
    PhysicsWorld& world = rt->systemOrAdd<PhysicsWorld>();
    SceneObject* ball = nullptr;
    RigidBody* rb = nullptr;

    CornerApproach(Vec2 start, Vec2 velocity, float gravityScale) {
        SceneObject* deck = rt->createObject("Deck");
        deck->addComponent<BoxCollider>()->setSize({4, 0.2f});
        deck->addComponent<OneWayPlatform>();
        ball = rt->createObject("Ball");
        ball->setPosition({start.x, start.y, 0});
        rb = ball->addComponent<RigidBody>();
        rb->setGravityScale(gravityScale);
        rb->setFixedRotation(true);
        ball->addComponent<CircleCollider>()->setRadius(kRadius);
        rb->setVelocity(velocity);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.physicsStep(kFixedStep);
    }
    Vec2 at() const { return {ball->position().x, ball->position().y}; }
};

}  // namespace

TEST(OneWayPlatform, ABodyRisingIntoTheTopCornerPassesUntouched) {
    // No gravity: untouched, it keeps its line and its speed through the deck.
    const Vec2 start{-3.1f, -0.05f}, velocity{3, 1};
    CornerApproach a(start, velocity, 0);
    for (int i = 1; i <= 40; ++i) {  // 0.8 s: it meets the corner at 0.3 s and is inside after
        a.steps(1);
        float t = i * kFixedStep;
        ASSERT_NEAR(a.at().x, start.x + velocity.x * t, 1e-3f) << "step " << i;
        ASSERT_NEAR(a.at().y, start.y + velocity.y * t, 1e-3f) << "step " << i;
    }
    EXPECT_NEAR(a.rb->velocity().x, velocity.x, 1e-4f);
    EXPECT_NEAR(a.rb->velocity().y, velocity.y, 1e-4f);
}

TEST(OneWayPlatform, ABodyFallingOntoItFromAboveLandsAndStays) {
    struct Case {
        const char* name;
        Vec2 start, velocity;
    };
    const Case cases[] = {
        {"dropped from straight above", {0.5f, 1.5f}, {0, 0}},
        {"arriving from the side above the deck", {-2.8f, 1.0f}, {3, 0}},
        {"thrown down at it", {0, 2.0f}, {0, -12}},
    };
    for (const Case& c : cases) {
        CornerApproach a(c.start, c.velocity, 1);
        a.steps(150);
        EXPECT_NEAR(a.at().y, 0.1f + kRadius, 0.03f) << c.name << ": standing on the deck";
        EXPECT_NEAR(a.rb->velocity().y, 0, 0.05f) << c.name;
    }
}

TEST(OneWayPlatform, TheSameCornerTakenWhileFallingHolds) {
    // Falling (with gravity) onto the top corner from the left: it meets it with its centre
    // above the deck's top and is turned back to the left instead of being let in.
    CornerApproach a({-2.8f, 0.6f}, {2, 0}, 1);
    a.steps(40);
    EXPECT_LT(a.rb->velocity().x, 0) << "turned away by the corner";
    EXPECT_LT(a.at().x, -2.2f) << "beside the deck, not inside or under it";
}
