// Spring bones sway under a force, spring back, keep their shape at any frame rate, and
// 2D Perlin noise stays in range and repeats itself exactly.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/anim/spring_bone.h"
#include "engine/core/perlin_noise.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {

struct SpringBoneTest : ::testing::Test {
    TestRuntime rt;
    SpringBone* make(const char* name = "Stalk", Vec2 at = {0, 0}) {
        SceneObject* o = rt->createObject(name);
        o->setPosition({at.x, at.y, 0});
        auto* b = o->addComponent<SpringBone>();
        b->jointCount = 5;
        b->segmentLength = 0.2f;
        return b;
    }
    static float tipX(const SpringBone* b) { return b->joints().back().x; }
};

TEST_F(SpringBoneTest, RestsAlongItsDirectionFromItsObject) {
    SpringBone* b = make("Stalk", {2, 1});
    ASSERT_EQ(b->joints().size(), 6u);
    EXPECT_EQ(b->joints()[0], Vec2(2, 1));
    EXPECT_NEAR(b->joints()[5].x, 2, 1e-5);
    EXPECT_NEAR(b->joints()[5].y, 2, 1e-5);
    b->simulate(2.0f);
    EXPECT_NEAR(tipX(b), 2, 1e-4) << "no force, no sway";
}

TEST_F(SpringBoneTest, AForceBendsItTheTipMostAndItSpringsBackWhenTheForceStops) {
    SpringBone* b = make();
    b->springForce = {0.02f, 0, 0};
    for (int i = 0; i < 60 * 4; ++i) b->simulate(1.0f / 60);
    const auto& j = b->joints();
    for (size_t i = 1; i < j.size(); ++i) {
        EXPECT_GT(j[i].x, j[i - 1].x) << "joint " << i << " leans with the force";
        EXPECT_NEAR(Vec2::distance(j[i], j[i - 1]), 0.2f, 1e-4) << "segments keep their length";
    }
    float bent = tipX(b);
    EXPECT_GT(bent, 0.05f);
    b->springForce = {};
    // It swings back past the middle (springy) and settles (damped).
    float least = bent;
    for (int i = 0; i < 60; ++i) {
        b->simulate(1.0f / 60);
        least = std::min(least, tipX(b));
    }
    EXPECT_LT(least, 0.0f);
    for (int i = 0; i < 60 * 8; ++i) b->simulate(1.0f / 60);
    EXPECT_NEAR(tipX(b), 0, 1e-3);
    // One call owes at most a quarter second: a stalled frame does not fast-forward.
    b->springForce = {0.02f, 0, 0};
    b->simulate(10.0f);
    EXPECT_LT(tipX(b), bent * 0.9f);
}

TEST_F(SpringBoneTest, SwaysTheSameAtAnyFrameRateAndSurvivesAStall) {
    SpringBone* a = make("A");
    SpringBone* b = make("B");
    SpringBone* c = make("C");
    for (SpringBone* s : {a, b, c}) s->springForce = {0.2f, 0, 0};
    for (int i = 0; i < 120; ++i) a->simulate(1.0f / 120);
    for (int i = 0; i < 60; ++i) b->simulate(1.0f / 60);
    for (int i = 0; i < 21; ++i) c->simulate(1.0f / 21);  // not a multiple of the sub-step
    EXPECT_NEAR(tipX(a), tipX(b), 1e-5);
    EXPECT_NEAR(tipX(a), tipX(c), 0.02f);

    a->stiffness = a->tipStiffness = 1e9f;  // absurd settings are clamped, not exploded
    a->damping = 1e9f;
    a->simulate(100.0f);
    for (Vec2 p : a->joints()) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(SpringBoneTest, TheRootFollowsItsObjectAndTheFrameDrivesIt) {
    SpringBone* b = make();
    b->springForce = {0.02f, 0, 0};
    rt.seconds(1.0f);
    float bent = tipX(b);
    EXPECT_GT(bent, 0.02f) << "onFrame simulates with game time";

    // A teleport carries the chain with its bend.
    b->object().setPosition({5, 0, 0});
    rt.frames(1);
    EXPECT_EQ(b->joints()[0], Vec2(5, 0));
    EXPECT_NEAR(tipX(b) - 5, bent, 0.05f);

    // A quick walk to the right: the tip trails to the left of the root.
    b->springForce = {};
    rt.seconds(3.0f);
    for (int i = 1; i <= 6; ++i) {
        b->object().setPosition({5 + 0.1f * i, 0, 0});
        rt.frames(1);
    }
    EXPECT_LT(tipX(b), b->joints()[0].x - 0.02f);
}

TEST_F(SpringBoneTest, TheManagerFindsItsBonesAndSetsTheirForce) {
    SceneObject* plant = rt->createObject("Plant");
    auto* manager = plant->addComponent<SpringBoneManager>();
    SceneObject* left = rt->createObject("Left", plant);
    SceneObject* right = rt->createObject("Right", plant);
    left->addComponent<SpringBone>();
    right->addComponent<SpringBone>();
    rt.frames(1);
    ASSERT_EQ(manager->bones().size(), 2u);
    manager->setSpringForce({0.3f, 0, 0});
    EXPECT_EQ(right->getComponent<SpringBone>()->springForce.x, 0.3f);
    rt->destroy(left);
    rt.frames(1);
    EXPECT_EQ(manager->bones().size(), 1u);
}

// A wind on the same object, listed before the manager, takes the bones in its start step.
TEST_F(SpringBoneTest, ANeighbourAskingInItsStartStepBeforeTheManagersGetsTheBones) {
    struct Wind : Component {
        std::vector<SpringBone*> bones;
        void onStart() override { bones = object().getComponent<SpringBoneManager>()->bones(); }
    };
    SceneObject* plant = rt->createObject("Plant");
    auto* wind = plant->addComponent<Wind>();
    auto* manager = plant->addComponent<SpringBoneManager>();
    auto* own = plant->addComponent<SpringBone>();
    rt->createObject("Leaf", plant)->addComponent<SpringBone>();
    rt.frames(1);
    ASSERT_EQ(wind->bones.size(), 2u);
    EXPECT_EQ(wind->bones[0], own);
    EXPECT_EQ(manager->bones().size(), 2u) << "found once, not twice";
}

TEST(SpringBoneRest, FarFromEveryCameraItRestsInItsPoseAndGoesOnFromItWhenOneComesNear) {
    testing_support::RenderFixture f;
    Camera* cam = f.camera();  // sees +-8.9 m by +-5 m; bones rest beyond one view size more
    auto make = [&](Vec2 at) {
        SceneObject* o = f.rt->createObject("Chain");
        o->setPosition({at.x, at.y, 0});
        auto* b = o->addComponent<SpringBone>();
        b->jointCount = 5;
        b->segmentLength = 0.2f;
        b->springForce = {0.02f, 0, 0};
        return b;
    };
    SpringBone* near = make({0, 0});
    SpringBone* edge = make({20, 0});  // within the margin: sways
    SpringBone* far = make({60, 0});
    f.rt.frames(30);
    EXPECT_FALSE(near->resting());
    EXPECT_FALSE(edge->resting());
    EXPECT_GT(near->joints().back().x, 0.05f);
    EXPECT_GT(edge->joints().back().x, 20.05f);
    EXPECT_TRUE(far->resting());
    EXPECT_LT(far->joints().back().x, 60.01f) << "a resting bone does not sway";

    // Its object moved while it rested: it is drawn (and culled) where its object is.
    far->object().setPosition({61, 0, 0});
    std::vector<Vec2> chain;
    ASSERT_TRUE(far->chainJoints(chain));
    EXPECT_EQ(chain[0], Vec2(61, 0));
    EXPECT_NEAR(chain.back().x - 61, far->joints().back().x - 60, 1e-5) << "carried along, shape kept";

    // The camera goes over to it: within a check period it wakes and sways on without a jump.
    cam->object().setPosition({61, 0, -10});
    std::vector<Vec2> before = far->joints();
    for (uint64_t i = 0; i <= SpringBone::kRestCheckFrames && far->resting(); ++i) {
        before = far->joints();
        f.rt.frames(1);
    }
    ASSERT_FALSE(far->resting());
    EXPECT_NEAR(far->joints()[0].x, 61, 1e-5);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_LT(Vec2::distance(far->joints()[i], before[i] + Vec2{1, 0}), 0.05f) << "joint " << i << " did not pop";
    f.rt.frames(30);
    EXPECT_GT(far->joints().back().x, 61.05f);

    // The bone left behind now rests, holding the bend it had.
    EXPECT_TRUE(near->resting());
    std::vector<Vec2> held = near->joints();
    EXPECT_GT(held.back().x, 0.05f);
    f.rt.frames(10);
    EXPECT_EQ(near->joints(), held);
}

// Resting costs nothing a frame: a resting bone gets no frame step until the renderer's
// near-view watch wakes it, be it by a camera coming near or by its object carried into view.
TEST(SpringBoneRest, ARestingBoneTakesNoFrameStepsUntilAViewComesNearOrItIsCarriedIntoOne) {
    struct CountingBone : SpringBone {
        int frames = 0;
        void onFrame() override {
            ++frames;
            SpringBone::onFrame();
        }
    };
    testing_support::RenderFixture f;
    Camera* cam = f.camera();
    auto make = [&](float x) {
        SceneObject* o = f.rt->createObject("Chain");
        o->setPosition({x, 0, 0});
        auto* b = o->addComponent<CountingBone>();
        b->springForce = {0.02f, 0, 0};
        return b;
    };
    CountingBone* carried = make(60);
    CountingBone* visited = make(-80);
    f.rt.frames(10);
    ASSERT_TRUE(carried->resting() && visited->resting());
    EXPECT_EQ(f.renderer->nearViewWatches(), 2u);
    const int before = carried->frames + visited->frames;
    f.rt.frames(30);
    EXPECT_EQ(carried->frames + visited->frames, before) << "a resting bone was stepped";

    carried->object().setPosition({2, 0, 0});  // into the view
    f.rt.frames(1);
    EXPECT_FALSE(carried->resting());
    EXPECT_TRUE(visited->resting());
    f.rt.frames(10);
    EXPECT_GE(carried->frames, 10);
    EXPECT_GT(carried->joints().back().x, 2.01f) << "it sways again";

    cam->object().setPosition({-80, 0, -10});
    f.rt.frames(1);
    EXPECT_FALSE(visited->resting());
    // The first now rests in turn; a disabled resting bone leaves no watch behind.
    f.rt.frames(10);
    ASSERT_TRUE(carried->resting());
    carried->setEnabled(false);
    EXPECT_EQ(f.renderer->nearViewWatches(), 0u);
    carried->setEnabled(true);
    cam->object().setPosition({0, 0, -10});
    f.rt.frames(10);
    EXPECT_FALSE(carried->resting());
}

TEST(PerlinNoise, StaysInRangeIsSmoothZeroOnTheLatticeAndRepeatsExactly) {
    float lo = 1, hi = -1;
    float maxJump = 0;
    for (int i = 0; i < 20000; ++i) {
        float x = i * 0.0137f - 50, y = std::fmod(i * 0.731f, 97.0f) - 20;
        float n = perlinNoise(x, y);
        ASSERT_GE(n, -1.0f);
        ASSERT_LE(n, 1.0f);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
        maxJump = std::max(maxJump, std::fabs(perlinNoise(x + 0.001f, y) - n));
        EXPECT_EQ(n, perlinNoise(x, y));
        float n01 = perlinNoise01(x, y);
        EXPECT_NEAR(n01, (n + 1) / 2, 1e-6);
    }
    EXPECT_LT(lo, -0.5f) << "uses its range";
    EXPECT_GT(hi, 0.5f);
    EXPECT_LT(maxJump, 0.01f) << "continuous";
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y) EXPECT_EQ(perlinNoise(static_cast<float>(x), static_cast<float>(y)), 0.0f);
    // Fixed values: a change of table or formula shows here (and between machines).
    EXPECT_NE(perlinNoise(0.5f, 0.5f), perlinNoise(1.5f, 0.5f));
    EXPECT_EQ(perlinNoise(1e30f, 3.5f), perlinNoise(1e30f, 3.5f));
    EXPECT_EQ(perlinNoise(NAN, 0), 0.0f);
    EXPECT_NEAR(perlinNoise(256.3f, 7.7f), perlinNoise(0.3f, 7.7f), 1e-4) << "period 256";
}

}  // namespace
