// The seed's controller and player component on the small test world: the ground test,
// landing and footsteps, the tutorial, and the mended corners of death, save and respawn.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/audio/event_emitter.h"
#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/input.h"
#include "engine/core/project_settings.h"
#include "engine/physics/collider.h"
#include "game/audio/music_manager.h"
#include "game/core/event_pool.h"
#include "game/save/serialized_game.h"
#include "tests/game/world/seed_scene.h"

using namespace game;

using namespace engine;
using seed_test::SeedScene;

namespace {

TEST(SeedController, LandsOnceAndStepsAtItsIntervalsOnlyWhileWalkingAlive) {
    SeedScene s;
    int lands = 0, steps = 0;
    s.controller->OnLandEvent.add([&] { ++lands; });
    s.controller->OnStepEvent.add([&] { ++steps; });
    // A second ground collider under the same spot: still one landing per touch-down.
    SceneObject* slab = s.rt->createObject("Slab");
    // The ground check goes by layer, so on another layer the slab would not count as ground.
    slab->setLayer(s.rt->project().layerIndex("Ground"));
    // Centred at -0.05 and 0.1 high, so its top is at y = 0.
    slab->setPosition({0, -0.05f, 0});
    slab->addComponent<BoxCollider>()->setSize({2, 0.1f});
    s.settle();
    EXPECT_EQ(lands, 1);
    const int landingSteps = steps;  // the fall onto the ground may count
    const float timer = s.controller->footstepTimer;
    s.rt.frames(60);
    EXPECT_EQ(steps, landingSteps) << "standing still makes no footsteps";
    EXPECT_EQ(s.controller->footstepTimer, timer) << "nor advances the timer";

    s.rt->input().pressKey(Key::Right);
    s.rt.seconds(2);
    // 2 s of walking (less the ramp above 0.3 m/s) at intervals in [0.28, 0.42] s.
    EXPECT_GE(steps - landingSteps, 4);
    EXPECT_LE(steps - landingSteps, 7);
    EXPECT_GE(s.controller->footstepTime, 0.28f);
    EXPECT_LE(s.controller->footstepTime, 0.42f);
    // The walk leaves the slab, which ends at x = 1, for the ground beside it. Changing ground
    // colliders without leaving the ground is not a landing.
    EXPECT_EQ(lands, 1);

    int before = steps;
    // The right key is still held, so it is the death that has to silence the steps, not a lack of
    // input.
    s.player->Die(false);  // it slides on, dead: no footsteps
    s.rt.seconds(1);
    EXPECT_EQ(steps, before);
}

TEST(SeedController, TheFootstepsTakeTheSurfaceOfTheGroundUnderTheSeedEveryTimeItChanges) {
    SeedScene s;
    EventEmitter* steps = s.controller->footStepEmitter.get();
    ASSERT_NE(steps, nullptr);
    auto surface = [&] {
        for (const auto& [name, value] : steps->parameters)
            if (name == "Surface") return value;
        return -1.0f;
    };
    // A slab of stone under the seed; plain ground (no surface of its own) from x 1.5 on.
    SceneObject* slab = s.rt->createObject("Stone");
    slab->setLayer(s.rt->project().layerIndex("Ground"));
    slab->setPosition({0, -0.05f, 0});
    slab->addComponent<BoxCollider>()->setSize({3, 0.1f});
    slab->addComponent<GroundSurface>()->surface = 1.0f;
    s.settle();
    EXPECT_EQ(surface(), 1.0f);
    s.rt->input().pressKey(Key::Right);
    s.rt.seconds(1.5f);
    s.rt->input().releaseKey(Key::Right);
    ASSERT_GT(s.x(), 3.0f);
    EXPECT_EQ(surface(), 0.0f);
    // Whatever else set it (the scene's trigger after a death), the ground under the feet wins.
    steps->setParameter("Surface", 0.7f);
    s.rt.frames(2);
    EXPECT_EQ(surface(), 0.0f);
}

TEST(SeedController, GroundRadiusIsPositiveForAMirroredSeedAndFootstepBoundsAreOrdered) {
    testing_support::TestRuntime rt;
    SceneObject* mirror = rt->createObject("Mirror");
    // The prefab is placed under this parent and takes on its scale of -2. Without the absolute
    // value the radius would be -0.24.
    mirror->setLocalScale({-2, 1, 1});
    SceneLoader loader(*rt, rt.registry);
    ASSERT_TRUE(loader.instantiatePrefab("Player/Seed", mirror).ok);
    auto* c = mirror->findChild("Seed")->getComponent<CharacterController2D>();
    EXPECT_FLOAT_EQ(c->k_GroundedRadius, 0.12f * 2) << "the ground-check circle's radius times |scale x|";

    SceneObject* o = rt->createObject("Other");
    // Inactive while the bounds are set, so that the component starts with them already in the
    // wrong order and has to swap them.
    o->setActive(false);
    auto* d = o->addComponent<CharacterController2D>();
    d->footstepTimeMin = 0.5f;
    d->footstepTimeMax = 0.2f;
    o->setActive(true);
    EXPECT_EQ(d->footstepTimeMin, 0.2f);
    EXPECT_EQ(d->footstepTimeMax, 0.5f);
    // The interval is drawn at random, so one draw would prove little.
    for (int i = 0; i < 50; ++i) {
        float t = d->drawFootstepTime();
        EXPECT_TRUE(t >= 0.2f && t <= 0.5f) << t;
    }
}

TEST(SeedController, AirborneMoveNeitherSteersNorTurnsAndAJumpNeedsGround) {
    SeedScene s;
    s.controller->coyoteTime = 0;  // the plain controller: no allowance keeps the request
    s.controller->jumpBufferTime = 0;
    s.seed->setPosition({0, 4, 0});
    s.rt.frames(3);
    ASSERT_FALSE(s.controller->m_Grounded);
    const Vec2 v = s.body->velocity();
    const float scaleX = s.seed->localScale().x;
    s.controller->Move(1, false, true);
    EXPECT_EQ(s.body->velocity().x, v.x);
    EXPECT_EQ(s.seed->localScale().x, scaleX);
    s.rt.frames(1);
    EXPECT_LT(s.body->velocity().y, v.y) << "no jump force in the air";
}

// The tutorial panel is the controls hint of every device: a jump by the keys or the pad
// counts as the on-screen button's does, and the panel closes once both are done.
TEST(SeedPlayer, EveryDevicesJumpCountsForTheTutorialOnceItHasAlsoMoved) {
    for (const char* jump : {"0 down Space\n1 up Space\n", "0 pad down A\n1 pad up A\n", ""}) {
        SCOPED_TRACE(jump);
        SeedScene s;
        SceneObject* panel = s.rt->createObject("Tutorial");
        s.player->tutorialPanel = panel;
        s.settle();
        s.replay(std::string(jump) + "40 down Right\n48 up Right\n");
        s.rt.frames(20);
        if (!*jump) s.player->Jump();  // the on-screen button
        EXPECT_TRUE(s.player->hasJumped);
        EXPECT_FALSE(s.player->hasMoved);
        EXPECT_TRUE(panel->activeSelf()) << "a jump alone leaves the hint up";
        s.rt.frames(30);
        EXPECT_TRUE(s.player->hasMoved);
        EXPECT_TRUE(s.player->isTutorialHidden);
        EXPECT_FALSE(panel->activeSelf());
    }
}

TEST(SeedPlayer, AJumpAskedForUndergroundWaitsForTheFirstStepAboveGround) {
    SeedScene s;
    s.controller->jumpCutFactor = 1;  // the key was let go long ago: the full jump here
    s.settle();
    s.player->isUnderground = true;
    s.body->setGravityScale(0);
    s.replay("0 down W\n1 up W\n");
    s.rt.frames(10);
    EXPECT_TRUE(s.player->jump) << "underground neither uses nor clears it";
    const float y0 = s.y();
    s.player->isUnderground = false;
    s.body->setGravityScale(1);
    s.rt.frames(20);
    EXPECT_FALSE(s.player->jump);
    EXPECT_GT(s.y(), y0 + 1) << "it jumped from the ground";
}

TEST(SeedDeath, ADelayedEndOfAnEarlierDeathLeavesTheRespawnedSeedAlone) {
    SeedScene s;
    s.seed->setPosition({26, 0.5f, 0});
    s.settle();
    s.rt->input().pressKey(Key::Right);
    // Walks into a hazard. The limit of 300 frames keeps a missed one from looping for ever, and
    // the assertion below reports it.
    for (int i = 0; i < 300 && !s.player->isDead; ++i) s.rt.frames(1);
    ASSERT_TRUE(s.player->isDead);
    s.rt->input().releaseKey(Key::Right);
    // Half a second is too short for the death to complete, so its delayed end is still pending
    // when the seed respawns.
    s.rt.seconds(0.5f);
    EventPool::Trigger("clickGameOver");  // a tap respawns at once
    EXPECT_FALSE(s.player->isDead);
    EXPECT_NEAR(s.x(), 20, 0.01f);
    // Time enough for the pending end to come due. If it still acted, it would declare the living
    // seed fully dead.
    s.rt.seconds(2);
    EXPECT_FALSE(s.player->isFullyDead);
    s.rt->input().pressKey(Key::R);
    s.rt.frames(2);
    EXPECT_FALSE(s.player->isSelectingSpawnPoint);
    EXPECT_FALSE(s.player->isDead);
}

TEST(SeedDeath, RespawnStopsAFallThatTheDeathDidNotFreeze) {
    SeedScene s;
    s.seed->setPosition({5, 8, 0});
    s.rt.frames(30);
    ASSERT_LT(s.body->velocity().y, -3);
    s.player->Die(false);
    s.rt.frames(5);
    EXPECT_LT(s.body->velocity().y, -3) << "not frozen: it falls on";
    // Called directly in place of waiting for the delay, so that the seed is still falling fast
    // when it respawns.
    s.player->FullyDie();
    s.player->GameoverRespawn();
    // A speed kept from the fall would carry the seed away from its spawn point at once.
    EXPECT_EQ(s.body->velocity(), (Vec2{0, 0}));
    EXPECT_NEAR(s.x(), 5, 1e-4f);
    EXPECT_NEAR(s.y(), 0.6f, 1e-4f);
}

TEST(SeedDeath, ASavedDeadSeedIsAboveGroundAtItsSpawnPointAndLoadsSo) {
    SeedScene s;
    MusicManager::Instance();  // playing since the title scene
    s.rt.frames(1);
    SerializedGame underground;
    underground.playerPosition = Vec3{17, 3, 0};
    underground.isPlayerUnderground = true;
    underground.isTutorialHidden = true;
    s.player->Load(underground);
    s.rt.seconds(1);  // the music parameter glides to its value
    ASSERT_TRUE(s.player->isUnderground);
    EXPECT_TRUE(s.player->isTutorialHidden && s.player->hasMoved && s.player->hasJumped);
    MusicManager* music = MusicManager::CachedInstance();
    ASSERT_NE(music, nullptr);
    // A parameter that is not there reads as -1 and fails the comparison instead of passing
    // unnoticed.
    EXPECT_EQ(music->ambiences[static_cast<size_t>(music->currentId)].parameter("Underground").value_or(-1), 0.96f);

    SerializedGame alive;
    s.player->Save(alive);
    EXPECT_TRUE(alive.isPlayerUnderground);
    EXPECT_NEAR(alive.playerPosition.x, 17, 1e-4f);

    s.player->Die(true);
    SerializedGame dead;
    s.player->Save(dead);
    EXPECT_FALSE(dead.isPlayerUnderground) << "the seed comes back above ground";
    // The saved place is that of the spawn point SpawnC, not (17, 3) where the seed died, so place
    // and above-ground flag agree.
    EXPECT_EQ(dead.playerPosition, SerializedVector(s.spawn("SpawnC")->position()));

    // A second scene, so that what is checked below can come from the saved data alone and not
    // from the first seed.
    SeedScene t;
    t.player->Load(dead);
    t.rt.frames(2);
    EXPECT_FALSE(t.player->isUnderground);
    EXPECT_EQ(t.body->gravityScale(), 1);
    // The top-down collider belongs to the underground state and has to be off above ground.
    EXPECT_FALSE(t.player->colliderTopdown->enabled());
}

TEST(SeedDeath, ATapWhileAliveMovesTheSeedToTheNearestOpenPoint) {
    SeedScene s(true);
    s.seed->setPosition({4, 0.4f, 0});
    s.settle();
    EventPool::Trigger("clickGameOver");
    EXPECT_NEAR(s.x(), 5, 1e-4f);
    EXPECT_FALSE(s.player->isDead || s.player->isSelectingSpawnPoint);
    EXPECT_EQ(s.narration->calls, (std::vector<std::string>{"hideGameOverText", "showActionText selectSpawn",
                                                            "endDeathNarration", "hideActionText"}));
}

}  // namespace

namespace {

// A save while the player is choosing (the S key, the app pausing) keeps the choice shown:
// the record holds that point, and the seed comes back there.
TEST(SeedDeath, ASaveDuringSelectionKeepsThePointShown) {
    SeedScene s;
    s.seed->setPosition({4, 0.4f, 0});
    s.settle();
    s.rt->input().pressKey(Key::Y);  // dies and starts choosing at SpawnB, the nearest
    s.rt.frames(1);
    s.rt->input().releaseKey(Key::Y);
    s.rt.frames(1);
    ASSERT_TRUE(s.player->isSelectingSpawnPoint);
    s.rt->input().pressKey(Key::Right);
    s.rt.frames(1);
    s.rt->input().releaseKey(Key::Right);
    s.rt.frames(1);
    ASSERT_EQ(s.player->activePositions.at(static_cast<size_t>(s.player->currentSpawnPoint)).get(), s.spawn("SpawnC"));
    SerializedGame saved;
    s.player->Save(saved);
    EXPECT_EQ(saved.playerPosition, SerializedVector(s.spawn("SpawnC")->position()));
    s.rt->input().pressKey(Key::Space);
    s.rt.frames(1);
    EXPECT_FALSE(s.player->isDead);
    EXPECT_NEAR(s.x(), 20, 1e-3f) << "the point shown is the point kept";
}

// A load sets the whole way of moving from the record, both ways: an above-ground record
// loaded into a seed in the tunnels gives it gravity, its walking colliders and the music
// above ground again.
TEST(SeedPlayer, ALoadSetsTheUndergroundStateFromTheRecordBothWays) {
    SeedScene s;
    MusicManager::Instance();
    s.rt.frames(1);
    SerializedGame under;
    under.playerPosition = Vec3{17, 3, 0};
    under.isPlayerUnderground = true;
    SerializedGame above;
    above.playerPosition = Vec3{5, 3, 0};
    above.isPlayerUnderground = false;
    auto underground = [&] {
        MusicManager* music = MusicManager::CachedInstance();
        return music->ambiences[static_cast<size_t>(music->currentId)].parameter("Underground").value_or(-1);
    };
    s.player->Load(under);
    s.rt.seconds(1);
    ASSERT_TRUE(s.player->isUnderground);
    ASSERT_EQ(s.body->gravityScale(), 0);
    s.player->Load(above);
    s.rt.seconds(1);
    EXPECT_FALSE(s.player->isUnderground);
    EXPECT_EQ(s.body->gravityScale(), 1);
    EXPECT_TRUE(s.player->collider->enabled() && s.player->colliderChild->enabled());
    EXPECT_FALSE(s.player->colliderTopdown->enabled());
    EXPECT_EQ(underground(), 0.0f);
    EXPECT_LT(s.y(), 1.0f) << "it falls to the ground rather than floating at y 3";
}

}  // namespace
