// The seed's jump as the prefab sets it (coyote time, jump buffer, a cut for an early
// release) against the controller's initial values, which keep the plain jump: the height of
// a held, a short and a tapped jump, how late after walking off an edge a jump still starts,
// and how early before landing a press still jumps. Also the camera's dead zone (a standing
// jump leaves the rig's height alone, a climb to a new height is framed again) and its lead.
// Each test prints its rows of the table.

#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/rigid_body.h"
#include "engine/render/virtual_camera.h"
#include "tests/game/world/seed_scene.h"

using namespace engine;
using seed_test::SeedScene;

namespace {

struct Feel {
    float heldHeight = 0, tapHeight = 0, shortHeight = 0, apexSeconds = 0;
    int coyoteFrames = 0;  // frames after leaving the edge that a press still jumps
    int bufferFrames = 0;  // frames before landing that a press still jumps on landing
};

void plain(SeedScene& s) {
    s.controller->coyoteTime = 0;
    s.controller->jumpBufferTime = 0;
    s.controller->jumpCutFactor = 1;
}

// Height gained by a jump whose key is held for `holdFrames`.
float jumpHeight(bool prefab, int holdFrames, float* apexSeconds = nullptr) {
    SeedScene s;
    if (!prefab) plain(s);
    s.settle();
    const float ground = s.y();
    s.replay("0 down Space\n" + std::to_string(holdFrames) + " up Space\n");
    float apex = ground;
    int apexFrame = 0;
    for (int i = 0; i < 120; ++i) {
        s.rt.frames(1);
        if (s.y() > apex) {
            apex = s.y();
            apexFrame = i;
        }
    }
    if (apexSeconds) *apexSeconds = static_cast<float>(apexFrame) / 60.0f;
    return apex - ground;
}

// Walks right off the one-way platform's edge (x 11.5, top 1.75) and presses jump `late`
// frames after the ground test last found it; true when the seed rose again.
bool jumpsAfterTheEdge(bool prefab, int late) {
    SeedScene s;
    if (!prefab) plain(s);
    s.seed->setPosition({10.5f, 2.2f, 0});
    s.settle();
    EXPECT_TRUE(s.controller->m_Grounded);
    s.replay("0 down Right\n");
    for (int i = 0; i < 120 && s.controller->m_Grounded; ++i) s.rt.frames(1);
    EXPECT_FALSE(s.controller->m_Grounded);
    s.rt.frames(late);
    s.replay("0 up Right\n0 down Space\n10 up Space\n");
    float lowest = s.y(), highest = s.y();
    for (int i = 0; i < 20; ++i) {
        s.rt.frames(1);
        lowest = std::min(lowest, s.y());
        highest = std::max(highest, s.y());
    }
    return highest > lowest + 0.3f && s.body->velocity().y > -2;
}

// Jumps, then presses jump again `early` frames before the frame the seed lands; true when
// it jumps again at once on landing.
bool jumpsOnLanding(bool prefab, int early) {
    // The first jump lands at the same frame in every run: find it once (one runtime at a time).
    static int landing = [] {
        SeedScene probe;
        probe.settle();
        probe.replay("0 down Space\n60 up Space\n");
        for (int i = 1; i < 200; ++i) {
            probe.rt.frames(1);
            if (i > 10 && probe.controller->m_Grounded) return i;
        }
        return 0;
    }();
    SeedScene s;
    if (!prefab) plain(s);
    s.settle();
    EXPECT_GT(landing, 60);
    // The first jump is held to its top; the second press is another jump key.
    const int press = landing - early;
    s.replay("0 down Space\n60 up Space\n" + std::to_string(press) + " down Up\n" + std::to_string(press + 20) +
             " up Up\n");
    s.rt.frames(landing + 6);
    return s.body->velocity().y > 2;
}

Feel measure(bool prefab) {
    Feel f;
    f.heldHeight = jumpHeight(prefab, 60, &f.apexSeconds);
    f.tapHeight = jumpHeight(prefab, 1);
    f.shortHeight = jumpHeight(prefab, 12);
    while (f.coyoteFrames < 30 && jumpsAfterTheEdge(prefab, f.coyoteFrames)) ++f.coyoteFrames;
    while (f.bufferFrames < 30 && jumpsOnLanding(prefab, f.bufferFrames + 1)) ++f.bufferFrames;
    return f;
}

TEST(JumpFeel, ThePrefabsAllowancesAgainstThePlainJump) {
    const Feel plainJump = measure(false);
    const Feel seed = measure(true);
    std::printf("| | plain (initial values) | the seed's prefab |\n|---|---|---|\n");
    std::printf("| held jump, height | %.2f m | %.2f m |\n", plainJump.heldHeight, seed.heldHeight);
    std::printf("| time to the top | %.2f s | %.2f s |\n", plainJump.apexSeconds, seed.apexSeconds);
    std::printf("| tapped jump (one frame), height | %.2f m | %.2f m |\n", plainJump.tapHeight, seed.tapHeight);
    std::printf("| jump held 12 frames (0.2 s), height | %.2f m | %.2f m |\n", plainJump.shortHeight, seed.shortHeight);
    std::printf("| jump after leaving an edge | %d frames (%.0f ms) | %d frames (%.0f ms) |\n", plainJump.coyoteFrames,
                plainJump.coyoteFrames * 1000.0 / 60, seed.coyoteFrames, seed.coyoteFrames * 1000.0 / 60);
    std::printf("| press before landing that jumps | %d frames (%.0f ms) | %d frames (%.0f ms) |\n",
                plainJump.bufferFrames, plainJump.bufferFrames * 1000.0 / 60, seed.bufferFrames,
                seed.bufferFrames * 1000.0 / 60);

    // The initial values keep the plain jump: one height however long the key is held, no
    // jump once off the ground, and a press in the air is dropped.
    EXPECT_NEAR(plainJump.heldHeight, 6.4f * 6.4f / (2 * 9.81f), 0.15f);
    EXPECT_NEAR(plainJump.tapHeight, plainJump.heldHeight, 0.01f);
    EXPECT_LE(plainJump.coyoteFrames, 1) << "at most the step in which the ground test still saw the edge";
    EXPECT_EQ(plainJump.bufferFrames, 0);
    // The seed's: the same full jump, a low hop for a tap, and both windows open.
    EXPECT_NEAR(seed.heldHeight, plainJump.heldHeight, 0.01f);
    EXPECT_LT(seed.tapHeight, 0.6f * seed.heldHeight);
    EXPECT_GT(seed.shortHeight, seed.tapHeight) << "the longer the hold, the higher";
    EXPECT_LT(seed.shortHeight, seed.heldHeight);
    EXPECT_GE(seed.coyoteFrames, 5);  // 0.12 s of steps, less the press's wait for the next step
    EXPECT_GE(seed.bufferFrames, 6);
}

// How far ahead of a seed walking right for 80 frames the rig stands.
float walkingOffset(float lead) {
    SeedScene s;
    auto* rig = s.rt->findObject("CameraRig")->getComponent<VirtualCamera>();
    rig->lead = lead;
    s.settle();
    s.rt.frames(60);
    s.replay("0 down Right\n90 up Right\n");
    s.rt.frames(80);
    return rig->state().x - s.x();
}

// How far the rig rises and sinks (from where it rested) over a standing jump held 40 frames.
struct Sway {
    float rise = 0, sink = 0;
};
Sway standingJump(SeedScene& s, VirtualCamera& rig) {
    s.settle();
    s.rt.frames(60);
    const float restY = rig.state().y;
    s.replay("0 down Space\n40 up Space\n");
    Sway w;
    for (int i = 0; i < 120; ++i) {
        s.rt.frames(1);
        w.rise = std::max(w.rise, rig.state().y - restY);
        w.sink = std::max(w.sink, restY - rig.state().y);
    }
    return w;
}

// A standing jump moves the seed by two metres; with the game scene's dead zone the rig's
// height stays (without it the rig rises with the seed). A climb onto the platform is framed
// again once the seed stands.
TEST(JumpFeel, AStandingJumpLeavesTheCameraHeightAndAClimbIsFramedAgain) {
    Sway without;
    {
        SeedScene plain;
        without = standingJump(plain, *plain.rt->findObject("CameraRig")->getComponent<VirtualCamera>());
    }
    SeedScene s;
    auto* rig = s.rt->findObject("CameraRig")->getComponent<VirtualCamera>();
    rig->deadZoneAbove = 2.3f;
    rig->deadZoneBelow = 0.5f;
    rig->lead = 1.2f;
    const Sway with = standingJump(s, *rig);
    // 75 screen pixels a metre at the game camera's lens (5 m half height, 750 px).
    std::printf("| the view's rise over a standing jump | %.2f m (%.0f px) | %.2f m (%.0f px) |\n", without.rise,
                without.rise * 75, with.rise, with.rise * 75);
    EXPECT_GT(without.rise, 0.5f) << "the plain rig follows the jump";
    // The seed itself rests a little lower after a landing, which the rig may follow.
    EXPECT_NEAR(with.rise, 0, 0.05f) << "the ground stays where it was on screen";
    EXPECT_NEAR(with.sink, 0, 0.05f);

    // Onto the platform (top 1.75 m): framed again once the seed stands there.
    s.seed->setPosition({10, 2.3f, 0});
    s.settle();
    s.rt.frames(120);
    EXPECT_NEAR(rig->state().y, s.y() + rig->offset.y, 0.1f);
}

// Walking: without a lead the damped rig trails the seed; with it the view is ahead.
TEST(JumpFeel, WalkingLeadsTheView) {
    const float trailing = walkingOffset(0), leading = walkingOffset(1.2f);
    std::printf("| the view ahead of a seed walking right (80 frames) | %.2f m | %.2f m |\n", trailing, leading);
    EXPECT_GT(leading - trailing, 0.7f);
}

}  // namespace
