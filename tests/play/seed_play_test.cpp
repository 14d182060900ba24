// The seed played from recorded input on a small world: walking, jumping, moving
// underground, dying, choosing a spawn point and coming back.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/render/drawable.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "game/save/serialized_game.h"
#include "tests/game/world/seed_scene.h"

using namespace game;

using namespace engine;
using seed_test::SeedScene;

namespace {

// 1/60 s frames, 0.02 s physics steps; runSpeed 18 walks at 18 x 0.02 x 10 = 3.6 m/s.
constexpr float kWalkSpeed = 3.6f;

TEST(SeedPlay, WalksAtItsSpeedBothWaysAndFacesTheWayItWalks) {
    SeedScene s;
    s.settle();
    ASSERT_TRUE(s.controller->m_Grounded);
    float x0 = s.x();
    s.replay("0 down Right\n120 up Right\n");
    s.rt.frames(100);
    EXPECT_NEAR(s.body->velocity().x, kWalkSpeed, 0.05f);
    EXPECT_TRUE(s.controller->m_FacingRight);
    EXPECT_LT(s.seed->localScale().x, 0) << "the prefab is drawn facing left";
    EXPECT_EQ(s.seed->getComponent<Animator>()->getFloat("speed"), 1.0f);
    EXPECT_EQ(s.seed->getComponent<Animator>()->currentState(), "walk");
    s.rt.frames(21);
    // Two seconds, less the short smoothing ramp (0.05 s) at the start.
    EXPECT_NEAR(s.x() - x0, kWalkSpeed * 2.0f, 0.25f);
    s.rt.frames(30);
    EXPECT_NEAR(s.body->velocity().x, 0, 0.01f) << "the smoothing brings it to a stop";
    float x1 = s.x();
    s.replay("0 down A\n60 up A\n");
    s.rt.frames(61);
    EXPECT_NEAR(x1 - s.x(), kWalkSpeed * 1.0f, 0.25f) << "A walks left as the arrow does";
    EXPECT_FALSE(s.controller->m_FacingRight);
}

// Where the seed is when it is drawn, frame after frame.
class DrawnAt : public Drawable {
public:
    void draw(Painter&, const WorldView& view) override {
        xs.push_back(object().position().x);
        screenXs.push_back(view.toScreen(object().position().xy()).x);
    }
    std::vector<float> xs, screenXs;
};

// Recorded walk at 60 frames a second over 50 physics steps: every frame draws the seed a
// sixtieth of its speed further on, none repeats the frame before (the judder of drawing
// the step's pose) and none jumps two steps' worth.
TEST(SeedPlay, AWalkingSeedIsDrawnAnEvenStepFurtherEveryFrame) {
    SeedScene s(false, 640);
    s.settle();
    auto* probe = s.seed->addComponent<DrawnAt>();
    s.replay("0 down Right\n150 up Right\n");
    s.rt.frames(140);
    ASSERT_EQ(probe->xs.size(), 140u);
    const float perFrame = kWalkSpeed / 60;
    for (size_t i = 30; i < probe->xs.size(); ++i)  // past the start's short ramp
        EXPECT_NEAR(probe->xs[i] - probe->xs[i - 1], perFrame, perFrame * 0.05f) << "frame " << i;
    EXPECT_NEAR(s.x() - s.body->position().x, 0, 1e-5f) << "logic's seed is the physics seed";
    // On screen too the seed never stands still while the camera follows it.
    for (size_t i = 30; i < probe->screenXs.size(); ++i)
        EXPECT_LT(
            std::abs((probe->screenXs[i] - probe->screenXs[i - 1]) - (probe->screenXs[i - 1] - probe->screenXs[i - 2])),
            1.0f)
            << "frame " << i << ": the seed's speed on screen jumps";
}

// The mouse stands in for a finger: the on-screen stick walks the seed and the jump button
// jumps, through the same movement as the keys.
TEST(SeedPlay, TheOnScreenJoystickWalksAndTheJumpButtonJumps) {
    SeedScene s(false, kDesignPixelsWide);
    auto* canvas = s.rt->createObject("Canvas");
    canvas->addComponent<Canvas>();
    auto place = [&](const char* name, Vec2 center, Vec2 size) {
        auto* o = s.rt->createObject(name, canvas);
        auto* r = o->addComponent<RectTransform>();
        r->anchorMin = r->anchorMax = {0, 0};
        r->position = center;
        r->size = size;
        return o;
    };
    place("Joystick", {200, 150}, {200, 200})->addComponent<Joystick>();
    auto* jump = place("JumpButton", {1150, 150}, {160, 160})->addComponent<Button>();
    jump->onClick.add([&] { s.player->Jump(); });
    auto screen = [&](Vec2 design) { return s.rt->system<Renderer>()->canvasView().toScreen(design); };
    s.settle();
    const float x0 = s.x(), ground = s.y();

    s.rt->input().pressPointer(screen({200, 150}));
    s.rt.frames(1);
    s.rt->input().movePointer(screen({300, 150}));  // the knob to the right edge
    s.rt.frames(60);
    EXPECT_NEAR(s.body->velocity().x, kWalkSpeed, 0.05f);
    EXPECT_NEAR(s.x() - x0, kWalkSpeed * 1.0f, 0.25f);
    s.rt->input().releasePointer(screen({300, 150}));
    s.rt.frames(40);
    EXPECT_NEAR(s.body->velocity().x, 0, 0.01f) << "the knob springs back and the seed stops";

    float apex = ground;
    s.rt->input().pressPointer(screen({1150, 150}));
    s.rt.frames(1);
    s.rt->input().releasePointer(screen({1150, 150}));
    for (int i = 0; i < 60; ++i) {
        s.rt.frames(1);
        apex = std::max(apex, s.y());
    }
    EXPECT_NEAR(apex - ground, 6.4f * 6.4f / (2 * 9.81f), 0.15f) << "the button jumps as Space does";
}

TEST(SeedPlay, JumpsOnceFromTheGroundAndNeverInTheAir) {
    SeedScene s;
    // The controller's plain jump (the prefab's allowances are measured in jump_feel_test).
    s.controller->coyoteTime = 0;
    s.controller->jumpBufferTime = 0;
    s.controller->jumpCutFactor = 1;
    s.settle();
    const float ground = s.y();
    float apex = ground;
    s.replay("0 down Space\n1 up Space\n");
    for (int i = 0; i < 90; ++i) {
        s.rt.frames(1);
        apex = std::max(apex, s.y());
    }
    // m_JumpForce 400 N for one 0.02 s step on 1.25 kg: 6.4 m/s up, about 2.09 m high.
    EXPECT_NEAR(apex - ground, 6.4f * 6.4f / (2 * 9.81f), 0.15f);
    s.settle();
    EXPECT_NEAR(s.y(), ground, 0.01f);

    // A second press at the top of the jump does nothing; the request is dropped.
    float apex2 = ground;
    s.replay("0 down Up\n1 up Up\n19 down Space\n20 up Space\n");
    for (int i = 0; i < 90; ++i) {
        s.rt.frames(1);
        apex2 = std::max(apex2, s.y());
    }
    EXPECT_NEAR(apex2, apex, 0.05f);
    EXPECT_FALSE(s.player->jump);
}

}  // namespace

namespace {

// Walks the seed from x 26 into the kill area (x 29..31) and returns the game time of death.
double walkIntoTheKillArea(SeedScene& s) {
    s.seed->setPosition({26, 0.5f, 0});
    s.settle();
    s.replay("0 down Right\n");
    for (int i = 0; i < 300 && !s.player->isDead; ++i) s.rt.frames(1);
    EXPECT_TRUE(s.player->isDead);
    s.rt->input().releaseKey(Key::Right);
    return s.rt->clock().time();
}

TEST(SeedPlay, DeathTimelineSelectionWrapsBothWaysAndRespawnsAtTheChosenPoint) {
    SeedScene s(true);
    const double died = walkIntoTheKillArea(s);
    EXPECT_FALSE(s.player->isFullyDead);
    EXPECT_EQ(s.seed->getComponent<Animator>()->currentState(), "dead");

    // Dying: 1.5 s in which no key does anything.
    s.replay("0 down R\n1 up R\n");
    s.rt.seconds(1.4f);
    EXPECT_FALSE(s.player->isFullyDead);
    EXPECT_FALSE(s.player->isSelectingSpawnPoint);
    s.rt.seconds(0.15f);
    EXPECT_TRUE(s.player->isFullyDead);
    EXPECT_NEAR(s.rt->clock().time() - died, 1.55, 0.03);

    // R starts the selection at the open point nearest to the death: C (x 20).
    s.replay("0 down R\n1 up R\n");
    s.rt.frames(2);
    ASSERT_TRUE(s.player->isSelectingSpawnPoint);
    ASSERT_EQ(s.player->activePositions.size(), 3u);
    EXPECT_EQ(s.player->currentSpawnPoint, 2);
    auto* cam = s.player->cineCam.get();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->follow.get(), s.spawn("SpawnC"));
    EXPECT_EQ(s.narration->calls, (std::vector<std::string>{"hideGameOverText", "showActionText selectSpawn"}));

    // Right past the last is the first; Left before the first is the last; then Left to B.
    s.replay("0 down Right\n1 up Right\n");
    s.rt.frames(2);
    EXPECT_EQ(s.player->currentSpawnPoint, 0);
    EXPECT_EQ(cam->follow.get(), s.spawn("SpawnA"));
    s.replay("0 down Left\n1 up Left\n2 down Left\n3 up Left\n");
    s.rt.frames(2);
    EXPECT_EQ(s.player->currentSpawnPoint, 2);
    s.rt.frames(2);
    EXPECT_EQ(s.player->currentSpawnPoint, 1);

    s.replay("0 down Space\n1 up Space\n");
    s.rt.frames(2);
    EXPECT_FALSE(s.player->isDead);
    EXPECT_FALSE(s.player->isSelectingSpawnPoint);
    EXPECT_NEAR(s.x(), 5, 0.05f);
    EXPECT_EQ(cam->follow.get(), s.seed);
    EXPECT_EQ(s.narration->calls.back(), "hideActionText");
    EXPECT_EQ(s.seed->getComponent<Animator>()->currentState(), "idle");
    s.settle();
    EXPECT_TRUE(s.controller->m_Grounded);
    EXPECT_FALSE(s.player->jump) << "the Space that chose the point is not a jump";
}

TEST(SeedPlay, OnATieTheEarlierSpawnPointIsPreselected) {
    SeedScene s;
    s.settle();
    ASSERT_NEAR(s.x(), 0, 1e-4f);  // as far from A (-5) as from B (5)
    s.replay("0 down Y\n1 up Y\n");
    s.rt.frames(2);
    EXPECT_TRUE(s.player->isDead && s.player->isFullyDead && s.player->isSelectingSpawnPoint);
    EXPECT_EQ(s.player->currentSpawnPoint, 0);
    EXPECT_EQ(s.player->activePositions[0].get(), s.spawn("SpawnA"));
}

TEST(SeedPlay, PausingFreezesTheDeathAndTheKeys) {
    SeedScene s;
    walkIntoTheKillArea(s);
    const Vec3 at = s.seed->position();
    s.rt->clock().setTimeScale(0);
    s.replay("0 down R\n1 up R\n100 down Space\n101 up Space\n");
    s.rt.frames(300);
    EXPECT_FALSE(s.player->isFullyDead);
    EXPECT_FALSE(s.player->isSelectingSpawnPoint);
    EXPECT_EQ(s.seed->position(), at) << "no physics while paused";
    s.rt->clock().setTimeScale(1);
    s.rt.seconds(1.55f);
    EXPECT_TRUE(s.player->isFullyDead);
}

TEST(SeedPlay, AnUndergroundDeathRespawnsAboveGroundWithGravity) {
    SeedScene s;
    SerializedGame record;
    record.playerPosition = Vec3{2, 3, 0};
    record.isPlayerUnderground = true;
    s.player->Load(record);
    s.rt.frames(2);
    ASSERT_TRUE(s.player->isUnderground);
    EXPECT_TRUE(s.player->colliderTopdown->enabled());
    EXPECT_EQ(s.body->gravityScale(), 0);

    // Underground a diagonal moves as fast as a straight input; the animator reads 2.
    const Vec3 p0 = s.seed->position();
    s.replay("0 down Right\n0 down Up\n50 up Right\n50 up Up\n");
    s.rt.frames(45);
    EXPECT_EQ(s.seed->getComponent<Animator>()->getFloat("speed"), 2.0f);
    s.rt.frames(6);
    const Vec3 d = s.seed->position() - p0;
    // 50 frames of 1/60 s at 3 m/s, within a physics step.
    EXPECT_NEAR(std::hypot(d.x, d.y), 3.0f * 50 / 60, 0.07f);
    EXPECT_NEAR(d.x, d.y, 1e-3f);

    s.replay("0 down Y\n1 up Y\n2 down Space\n3 up Space\n");
    s.rt.frames(4);
    EXPECT_FALSE(s.player->isDead);
    EXPECT_FALSE(s.player->isUnderground);
    EXPECT_EQ(s.body->gravityScale(), 1);
    EXPECT_FALSE(s.player->colliderTopdown->enabled());
    EXPECT_TRUE(s.player->collider->enabled() && s.player->colliderChild->enabled());
    EXPECT_FALSE(s.seed->getComponent<Animator>()->getBool("underground"));
    s.settle();
    EXPECT_TRUE(s.controller->m_Grounded) << "it lands on the ground at the spawn point";
}

TEST(SeedPlay, WithNoOpenSpawnPointTheSeedComesBackWhereItIs) {
    SeedScene s;
    s.settle();
    s.seed->setPosition({12, 0.36f, 0});
    for (auto& sp : s.rt->findObject("SpawnPoints")->children()) sp->setActive(false);
    s.rt.frames(2);
    s.replay("0 down Y\n1 up Y\n");
    s.rt.frames(2);
    SerializedGame record;
    s.player->Save(record);
    EXPECT_NEAR(record.playerPosition.x, 12, 0.01f) << "the dead seed saves its own place";
    s.replay("0 down Space\n1 up Space\n");
    s.rt.frames(2);
    EXPECT_FALSE(s.player->isDead);
    EXPECT_NEAR(s.x(), 12, 0.01f);
    EXPECT_EQ(s.rt.logs.count("no open spawn point"), 1u);
}

}  // namespace
