// The mechanics' corners: what sets a hazard off and what does not, a hazard without new
// objects, the end of the journey, the enemy's chase, the hoe's deadly phase, a double drop
// through a platform, the wind's bursts and a spawning area.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/spring_bone.h"
#include "engine/core/perlin_noise.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/world/hazards.h"
#include "game/world/platforms.h"
#include "game/world/scene_triggers.h"
#include "game/world/wind.h"
#include "tests/play/mechanics_scene.h"

using namespace game;

using engine::BoxCollider;
using engine::SceneObject;
using engine::Vec3;
using mechanics_test::MechanicsScene;

namespace {

// A hazard box at (x, y); a trigger area unless `solid`.
KilledByItToSpawn* addHazard(MechanicsScene& s, const char* name, float x, float y, engine::Vec2 size,
                             bool solid = false) {
    SceneObject* o = s.rt->createObject(name);
    o->setPosition({x, y, 0});
    // A solid hazard gets a static body, so gravity and the seed's push leave it in place. A
    // trigger area is given no body of its own.
    if (solid) o->addComponent<engine::RigidBody>()->setBodyType(engine::BodyType::Static);
    auto* box = o->addComponent<BoxCollider>();
    box->setSize(size);
    box->setTrigger(!solid);
    auto* hazard = o->addComponent<KilledByItToSpawn>();
    // The contact kind defaults to the one that suits the box, so a test gets a working hazard
    // unless it changes this afterwards.
    hazard->useCollider = solid;
    // Tests go on using the returned pointer after the seed has died, so the hazard is set not to
    // remove itself.
    hazard->shouldDestroyself = false;
    return hazard;
}

// Reads a hazard's mark by saving the triggers into a fresh record and looking the name up there.
// A name that is absent and a name stored as false both give false.
bool marked(MechanicsScene& s, const std::string& name) {
    SerializedGame g;
    s.triggers->Save(g);
    const auto marks = g.isTriggered.getDictionary();
    const bool* m = marks.find(name);
    return m && *m;
}

TEST(HazardContact, OnlyTheContactKindTheHazardIsSetForKills) {
    // All four pairings of setting and box: the seed dies just where useCollider equals solid.
    struct Case {
        bool useCollider;
        bool solid;
        bool kills;
    } cases[] = {{false, false, true}, {true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.useCollider ? "useCollider" : "area") + (c.solid ? " solid box" : " trigger box"));
        // A new scene for each case, so a death in one cannot leak into the next.
        MechanicsScene s;
        KilledByItToSpawn* hazard = addHazard(s, "Thorn", 2.5f, 0.5f, {1, 1}, c.solid);
        // Overrides the matching value from addHazard; this is what produces the two mismatched
        // cases.
        hazard->useCollider = c.useCollider;
        s.place(0, 0.5);
        // Either ending is accepted here. The box spans x 2.5 ± 0.5, so passing 4 means the seed
        // crossed it completely and lived.
        s.walk(
            "Right", [&] { return s.player->isDead || s.x() > 4; }, 120);
        EXPECT_EQ(s.player->isDead, c.kills);
    }
}

TEST(HazardContact, TheSproutAloneOrADeadSeedSetsNothingOff) {
    MechanicsScene s;
    // Only as high as the sprout: the seed's own collider stays below it.
    addHazard(s, "Branch", 2.5f, 1.2f, {1, 0.6f});
    s.place(0, 0.5);
    ASSERT_TRUE(s.walk(
        "Right", [&] { return s.x() > 4; }, 120));
    EXPECT_FALSE(s.player->isDead) << "a collider of a child object does not count";

    // Two hazards in one place: the first kills, the dead seed does not set off the second.
    addHazard(s, "ThornA", 7, 0.5f, {1, 1})->plantName = "A";
    // Both boxes cover x 6.5 to 7.5, so the seed reaches them together. The different plant names
    // keep them two separate hazards.
    addHazard(s, "ThornB", 7, 0.5f, {1, 1})->plantName = "B";
    ASSERT_TRUE(s.walk(
        "Right", [&] { return s.player->isDead; }, 120));
    s.rt.seconds(1.6f);
    EXPECT_EQ(s.player->deathCount(), 1u);
    // Comparing the marks for inequality passes whichever of the two is contacted first.
    EXPECT_NE(marked(s, "ThornA"), marked(s, "ThornB")) << "exactly one fired";
    // Flushed before counting, so that a save still waiting is in the log too.
    s.saves->flushSaves();
    EXPECT_EQ(s.rt.logs.count("Game Saved"), 1u);
}

TEST(HazardGrowth, WithoutSpawnObjectsItUnlocksMarksSavesAndEndsTheDeathButAddsNoProgress) {
    MechanicsScene s;
    KilledByItToSpawn* moss = addHazard(s, "Moss", 2.5f, 0.5f, {1, 1});
    moss->plantName = "Moss";
    // A nonzero amount, so progress added by mistake would show up as 7 in the checks for 0.
    moss->progressAmount = 7;
    moss->showDeathString = {"killedByMoss", "increaseProgress", "toRestart"};
    s.place(0, 0.5);
    ASSERT_TRUE(s.walk(
        "Right", [&] { return s.player->isDead; }, 120));
    s.rt.seconds(1.6f);
    EXPECT_TRUE(s.player->isFullyDead);
    EXPECT_TRUE(s.plants->isPlantUnlocked("Moss"));
    EXPECT_TRUE(marked(s, "Moss"));
    EXPECT_EQ(s.plants->currentProgress(), 0);
    EXPECT_EQ(s.storedProgress(), 0) << "saved all the same";
    // The progress line is taken out of the hazard's own list, and the other two keep their order.
    EXPECT_EQ(moss->showDeathString, (std::vector<std::string>{"killedByMoss", "toRestart"}));
}

TEST(HazardGrowth, AGameEndingDeathShowsItsHintWhenTheDeathCompletes) {
    MechanicsScene s;
    SceneObject* hint = s.rt->createObject("EndHint");
    hint->setActive(false);
    KilledByItToSpawn* last = addHazard(s, "Last", 2.5f, 0.5f, {1, 1});
    last->shouldGameEnd = true;
    last->gameoverHint = hint;
    s.place(0, 0.5);
    ASSERT_TRUE(s.walk(
        "Right", [&] { return s.player->isDead; }, 120));
    // The two waits bracket the end of the death: still pending 1.4 s after the walk stops,
    // complete by 1.6 s.
    s.rt.seconds(1.4f);
    EXPECT_FALSE(hint->activeSelf());
    s.rt.seconds(0.2f);
    EXPECT_TRUE(hint->activeSelf());
}

TEST(HazardGrowth, TheHoeKillsOnlyInItsDeadlyPhase) {
    MechanicsScene s;
    KilledByItToSpawn* blade = addHazard(s, "Hoe", 2.5f, 0.5f, {1, 1});
    auto* hoe = blade->object().addComponent<HoeScript>();
    s.rt.frames(1);
    hoe->killScriptVisible(false);
    s.place(0, 0.5);
    ASSERT_TRUE(s.walk(
        "Right", [&] { return s.x() > 4; }, 120));
    EXPECT_FALSE(s.player->isDead);
    // Switched while the seed stands beyond x 4, clear of the box's right edge at 3, so the death
    // must come from walking back into it.
    hoe->killScriptVisible(true);
    ASSERT_TRUE(s.walk(
        "Left", [&] { return s.player->isDead; }, 120));
}

// An enemy with two colliders (its trigger area and a body) three metres from the seed.
struct Chase {
    explicit Chase(MechanicsScene& s, Vec3 at, float speed) {
        SceneObject* o = s.rt->createObject("Bug");
        o->setPosition(at);
        // Kinematic, so gravity does not pull it and its change of position comes from the chase.
        o->addComponent<engine::RigidBody>()->setBodyType(engine::BodyType::Kinematic);
        auto* area = o->addComponent<BoxCollider>();
        // Reaches 4 m to each side, so a seed 3 m away is inside from the start.
        area->setSize({8, 4});
        area->setTrigger(true);
        auto* core = o->addComponent<BoxCollider>();
        core->setSize({0.5f, 0.5f});
        core->setTrigger(true);
        enemy = o->addComponent<Enemy>();
        enemy->moveSpeed = speed;
        bug = o;
    }
    SceneObject* bug = nullptr;
    Enemy* enemy = nullptr;
};

TEST(EnemyChase, ItApproachesAtItsSpeedOnceAStep) {
    MechanicsScene s;
    s.place(0, 0.5);
    const Vec3 seedAt = s.seed->position();
    Chase c(s, {seedAt.x + 3, seedAt.y, 0}, 1);
    s.rt.seconds(1);
    // Positive when the enemy moves left towards the seed. Moving once per reporting collider
    // would give about 2 m with these two, far outside the tolerance.
    const float moved = seedAt.x + 3 - c.bug->position().x;
    // 1 m/s for about a second of steps, however many colliders report the seed.
    EXPECT_NEAR(moved, 1.0f, 0.1f);
    EXPECT_NEAR(c.bug->position().y, seedAt.y, 0.01f);
}

TEST(EnemyChase, ItStandsStillOnTopOfTheSeed) {
    MechanicsScene t;
    t.place(0, 0.5);
    // The distance is exactly zero here, and normalising a zero vector by its length would turn
    // the position into NaN.
    Chase on(t, t.seed->position(), 1);
    t.rt.seconds(0.5f);
    const Vec3 p = on.bug->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "no direction from on top of the seed";
    EXPECT_NEAR(p.x, t.seed->position().x, 0.05f);
}

TEST(PlatformDrop, TwoPressesWithinHalfASecondBringTheColliderBackHalfASecondAfterTheFirst) {
    MechanicsScene s;
    auto* platform = s.find("Platform")->getComponent<engine::Collider>();
    // The second press comes 12 frames, or 0.2 s, after the first and uses the other drop key. If
    // it restarted the wait, the collider would return at about 0.7 s instead of 0.5 s.
    s.replay("0 down S\n1 up S\n12 down Down\n13 up Down\n");
    s.rt.frames(1);
    const double first = s.now();
    ASSERT_FALSE(platform->enabled());
    ASSERT_TRUE(s.until([&] { return platform->enabled(); }, 60));
    EXPECT_NEAR(s.now() - first, 0.5, 0.02);
    // Runs past the moment the second press's own half second ends, so a call that toggled the
    // collider would be caught switching it off.
    s.rt.seconds(0.5f);
    EXPECT_TRUE(platform->enabled()) << "the second call finds it on and leaves it so";
}

TEST(Wind, TheIdleSwayFollowsTheNoiseAndBurstsEndWithTheFirstToEnd) {
    MechanicsScene s;
    s.find("Lotus")->setActive(true);
    s.rt.frames(2);
    auto* wind = s.find("Lotus/Stem")->getComponent<RandomWind>();
    auto* bone = s.find("Lotus/Stem")->getComponent<engine::SpringBone>();
    ASSERT_EQ(wind->springBones.size(), 1u);
    EXPECT_GE(wind->startValue, 0);
    EXPECT_LE(wind->startValue, 1);
    // Noise in 0 to 1 is shifted by 0.5 so that the sway goes both ways, then scaled. The clock is
    // read at the call, so compare within the same frame as the force.
    auto expected = [&](float scale) {
        return (engine::perlinNoise01(static_cast<float>(s.now()), wind->startValue) - 0.5f) * wind->speed * scale;
    };
    // The frame step ran at this frame's time; the next frame checks against its own.
    s.rt.frames(1);
    EXPECT_FLOAT_EQ(bone->springForce.x, expected(1));
    wind->interact();
    s.rt.seconds(0.5f);
    wind->interact();  // a second burst while the first runs
    s.rt.frames(1);
    EXPECT_TRUE(wind->isStronger);
    EXPECT_FLOAT_EQ(bone->springForce.x, expected(wind->strongerScale));
    // About 1.07 s have now passed since the first burst began but only 0.57 s since the second,
    // so the flag was cleared by the first one's end.
    s.rt.seconds(0.55f);
    EXPECT_FALSE(wind->isStronger) << "the first burst ended it";
    wind->isWindActive = false;
    s.rt.frames(1);
    // The force is reset to zero, not left at its last value, which would keep the stem bent.
    EXPECT_EQ(bone->springForce.x, 0);
}

TEST(SpawnArea, TheSeedMakesItsItemAppearOnceAndOtherBodiesDoNot) {
    MechanicsScene s;
    SceneObject* item = s.rt->createObject("Bridge");
    item->setActive(false);
    SceneObject* area = s.rt->createObject("BridgeArea");
    area->setPosition({3, 0.5f, 0});
    auto* box = area->addComponent<BoxCollider>();
    box->setSize({1, 1});
    box->setTrigger(true);
    area->addComponent<TriggerToSpawn>()->spawnItem = item;
    // A falling crate passes through the area first.
    SceneObject* crate = s.rt->createObject("Crate");
    crate->setPosition({3, 3, 0});
    crate->addComponent<engine::RigidBody>();
    crate->addComponent<BoxCollider>()->setSize({0.3f, 0.3f});
    // Checked before the seed moves, so an item active at this point could only be the crate's
    // doing.
    s.rt.seconds(1);
    EXPECT_FALSE(item->activeSelf());
    // Starts left of the area, whose near edge is at x 2.5, so the seed has to walk in.
    s.place(1, 0.5);
    ASSERT_TRUE(s.walk(
        "Right", [&] { return item->activeSelf(); }, 120));
}

}  // namespace
