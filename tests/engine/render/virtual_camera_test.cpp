/*
 * Runs virtual cameras frame by frame and checks where they put the real camera. Rigs made by the
 * fixture follow a target object; during a frame the live rig moves the camera and sets its lens.
 * Tests change targets, priorities or activity first and then advance the runtime, since the
 * effect appears with the next frame.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/virtual_camera.h"
#include "tests/engine/render/render_fixture.h"

using namespace engine;
using testing_support::RenderFixture;

namespace {
// The two targets are far apart, at the origin and at (-20, 4), so a camera position tells which
// one is followed or that a move is under way.
struct RigFixture : RenderFixture {
    RigFixture() {
        cam = camera({0, 0}, 5);
        target = rt->createObject("Target");
        other = rt->createObject("Other");
        other->setPosition({-20, 4, 0});
    }
    // Blend time is 0 here, so a change of live rig cuts unless a test sets a time itself.
    VirtualCamera* rig(const char* name, int priority, float damping = 0.3f) {
        auto* o = rt->createObject(name);
        auto* v = o->addComponent<VirtualCamera>();
        v->priority = priority;
        v->damping = damping;
        v->follow = target;
        v->blendTime = 0;
        return v;
    }
    Vec2 camPos() { return cam->object().position().xy(); }
    Camera* cam;
    SceneObject* target;
    SceneObject* other;
};
}  // namespace

TEST(VirtualCamera, FollowsWithDampingFrameRateIndependently) {
    RigFixture f;
    auto* v = f.rig("Rig", 10, 0.5f);
    // Lets the rig settle on the target at the origin first, so that the jump afterwards opens a
    // gap of exactly 10.
    f.rt.frames(1);
    f.target->setPosition({10, 0, 0});
    // After `damping` seconds the gap has closed by 1 - 1/e.
    f.rt.seconds(0.5f);
    EXPECT_NEAR(f.camPos().x, 10 * (1 - std::exp(-1.0f)), 0.15f);
    EXPECT_LT(f.camPos().x, 10);
    // Together with the first half second this makes 11 damping times, leaving 10 * e^-11, about
    // 0.0002.
    f.rt.seconds(5);
    EXPECT_NEAR(f.camPos().x, 10, 0.01f);
    EXPECT_FLOAT_EQ(f.cam->object().position().z, -10) << "the camera keeps its depth";
    v->damping = 0;
    f.target->setPosition({3, 2, 0});
    f.rt.frames(1);
    EXPECT_EQ(f.camPos(), (Vec2{3, 2})) << "no damping snaps";
}

TEST(VirtualCamera, SwitchingTargetsGlidesToTheNewOne) {
    RigFixture f;
    auto* v = f.rig("Rig", 10, 0.2f);
    v->offset = {0, 1};
    f.rt.frames(2);
    // Damping 0.2 could not have closed a gap of 1 this far in two frames, so a rig starts on its
    // goal when it first takes over.
    EXPECT_NEAR(f.camPos().y, 1, 1e-4);
    v->setFollow(f.other);
    f.rt.frames(1);
    // Strictly between both targets: the camera has moved, but has not cut.
    EXPECT_GT(f.camPos().x, -20);
    EXPECT_LT(f.camPos().x, 0);
    f.rt.seconds(3);
    EXPECT_NEAR(f.camPos().x, -20, 0.01f);
    EXPECT_NEAR(f.camPos().y, 5, 0.01f);
    v->setFollow(f.target);
    // Called after the target change and before the frame, so that frame cuts where it would
    // otherwise glide.
    v->snap();
    f.rt.frames(1);
    EXPECT_NEAR(f.camPos().x, 0, 1e-4) << "snap cuts straight to the target";
}

TEST(VirtualCamera, HighestPriorityActiveRigDrivesAndLastActivatedWinsTies) {
    RigFixture f;
    auto* low = f.rig("Low", 5, 0);
    auto* high = f.rig("High", 20, 0);
    high->follow = f.other;
    f.rt.frames(1);
    EXPECT_TRUE(high->isLive());
    EXPECT_FALSE(low->isLive());
    EXPECT_EQ(f.camPos(), (Vec2{-20, 4}));
    high->object().setActive(false);
    f.rt.frames(1);
    EXPECT_TRUE(low->isLive());
    EXPECT_EQ(f.camPos(), (Vec2{0, 0}));
    // Same priority as the low rig but activated later, which is what must settle the tie.
    auto* tie = f.rig("Tie", 5, 0);
    tie->follow = f.other;
    f.rt.frames(1);
    EXPECT_TRUE(tie->isLive());
    EXPECT_FALSE(low->isLive());
}

TEST(VirtualCamera, BlendsWhenTheLiveRigChangesAndSetsTheLens) {
    RigFixture f;
    auto* a = f.rig("A", 10, 0);
    f.rt.frames(1);
    auto* b = f.rig("B", 20, 0);
    b->follow = f.other;
    // The incoming rig's blend time governs the change, and it is set before a frame sees the rig.
    // At 0.5 s both position and lens are in between; at 1.1 s the blend is over and the values
    // are exact.
    b->blendTime = 1;
    b->orthographicSize = 8;
    f.rt.seconds(0.5f);
    Vec2 mid = f.camPos();
    EXPECT_GT(mid.x, -20);
    EXPECT_LT(mid.x, 0);
    EXPECT_GT(f.cam->orthographicSize, 5);
    EXPECT_LT(f.cam->orthographicSize, 8);
    f.rt.seconds(0.6f);
    EXPECT_EQ(f.camPos(), (Vec2{-20, 4}));
    EXPECT_FLOAT_EQ(f.cam->orthographicSize, 8);
    (void)a;
}
