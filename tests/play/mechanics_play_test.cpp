// The world's mechanics played from recorded input on the small mechanics scene: a death and
// what grows from it on game time, a hazard that stays, a load that replays the growth, a
// tunnel passage both ways, a platform drop, a camera zone and an action area.

#include <filesystem>

#include "engine/audio/audio_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/virtual_camera.h"
#include "game/audio/music_manager.h"
#include "tests/play/mechanics_scene.h"

using namespace game;

namespace fs = std::filesystem;
using mechanics_test::MechanicsScene;

namespace {

// The whole list is compared as one string, so the keys' order counts as well. The narration
// double records it twice for one death: behind "schedule " when the seed dies and behind "shown "
// when the panel opens.
const char* kWaterKeys = "killedByWater,spawnLotus,increaseProgress,toRestart";

// Walks right into the water at x 20 and returns the game time of the death.
double dieInTheWater(MechanicsScene& s) {
    // Four metres short of the water, so the seed walks into it as a player would instead of being
    // put inside it.
    s.place(16, 0.5);
    EXPECT_TRUE(s.walk("Right", [&] { return s.player->isDead; }));
    // The death schedules its narration at once, so the time of the last recorded call is the time
    // of the death. With nothing recorded the result is -1, which no game time equals.
    return s.narration->calls.empty() ? -1 : s.narration->calls.back().time;
}

// Reads the parameter from the ambience that is current now. Without a music manager, or without
// that parameter, it gives -1, so a missing value can't pass for the 0 expected above ground.
float musicUnderground() {
    MusicManager* music = MusicManager::CachedInstance();
    if (!music) return -1;
    return music->ambiences[static_cast<size_t>(music->currentId)].parameter("Underground").value_or(-1);
}

TEST(MechanicsPlay, ADeathGrowsItsPlantAtOneAndAHalfSecondsAndTheNarrationFollowsAtThree) {
    MechanicsScene s;
    const double died = dieInTheWater(s);
    ASSERT_TRUE(s.player->isDead);
    ASSERT_EQ(s.narration->calls.size(), 1u);
    EXPECT_EQ(s.narration->calls[0].what, std::string("schedule ") + kWaterKeys);

    // Just short of the growth at 1.5 s: the seed is dead but not fully dead, and neither plant
    // nor progress may have changed yet.
    s.rt.seconds(1.4f);
    EXPECT_FALSE(s.player->isFullyDead);
    EXPECT_FALSE(s.active("Lotus"));
    EXPECT_EQ(s.plants->currentProgress(), 0);

    ASSERT_TRUE(s.until([&] { return s.player->isFullyDead; }, 30));
    // Both delays are measured from the death, not from each other: growth at 1.5 s, the panel at
    // 3.0 s, thus 1.5 s after the growth.
    EXPECT_NEAR(s.now() - died, 1.5, 0.03);
    EXPECT_TRUE(s.active("Lotus"));
    EXPECT_TRUE(s.active("SpawnPoints/SpawnLotus"));
    EXPECT_FALSE(s.active("Rock"));
    EXPECT_EQ(s.find("Water"), nullptr) << "the water goes with its trigger";
    EXPECT_EQ(s.plants->currentProgress(), 10);
    EXPECT_TRUE(s.plants->isPlantUnlocked("Lotus"));
    EXPECT_EQ(s.storedProgress(), 10);
    EXPECT_EQ(s.rt.logs.count("Game Saved"), 1u);
    EXPECT_TRUE(s.rt.logs.contains("trigger Water"));
    // Growth, progress and save are all done here while the panel still waits for its own time.
    EXPECT_TRUE(s.narration->shown().empty());

    ASSERT_TRUE(s.until([&] { return !s.narration->shown().empty(); }, 120));
    EXPECT_NEAR(s.narration->shown()[0].time - died, 3.0, 0.03);
    EXPECT_EQ(s.narration->shown()[0].what, std::string("shown ") + kWaterKeys);

    // The death ends in a respawn: at the spawn point the plant opened, nearest to the seed.
    s.respawn();
    EXPECT_FALSE(s.player->isDead);
    EXPECT_NEAR(s.x(), 24, 1e-3f);
}

// The text and the number part ways on the second death: its panel still carries increaseProgress,
// yet progress stays at 5. From the third on the key is dropped too.
TEST(MechanicsPlay, AHazardThatStaysAddsProgressOnceAndDropsTheProgressTextFromTheThirdDeath) {
    MechanicsScene s;
    const std::string withProgress = "killedByInsect,spawnFlower,increaseProgress,toRestart";
    const std::string without = "killedByInsect,spawnFlower,toRestart";
    const std::string expectedSchedule[] = {withProgress, withProgress, without};
    for (int death = 0; death < 3; ++death) {
        SCOPED_TRACE("death " + std::to_string(death + 1));
        // Cleared for each death, so the count of one shown panel below covers this death alone.
        s.narration->calls.clear();
        ASSERT_TRUE(s.walk("Left", [&] { return s.player->isDead; }));
        ASSERT_GE(s.narration->calls.size(), 1u);
        EXPECT_EQ(s.narration->calls.back().what, "schedule " + expectedSchedule[death]);
        // Long enough for both delays, the growth at 1.5 s and the panel at 3.0 s.
        s.rt.seconds(3.1f);
        ASSERT_TRUE(s.player->isFullyDead);
        EXPECT_EQ(s.plants->currentProgress(), 5);
        EXPECT_EQ(s.storedProgress(), 5);
        EXPECT_TRUE(s.active("Flower"));
        EXPECT_TRUE(s.active("Insect")) << "it stays and kills again";
        ASSERT_EQ(s.narration->shown().size(), 1u);
        EXPECT_EQ(s.narration->shown()[0].what, "shown " + expectedSchedule[death]);
        // Respawning at x -5 puts the seed to the right of the insect again, so the next pass can
        // walk left into it.
        s.respawn();
        ASSERT_FALSE(s.player->isDead);
        EXPECT_NEAR(s.x(), -5, 1e-3f) << "at SpawnA";
    }
    // Each death saves, even the two that add no progress.
    EXPECT_EQ(s.rt.logs.count("Game Saved"), 3u);
}

TEST(MechanicsPlay, ALoadReplaysEveryGrowthWithoutNarrationProgressOrASave) {
    // Declared outside the block because the save must outlive the first scene, which has to be
    // gone before the second one starts.
    testing_support::TempDir saved;
    {
        MechanicsScene first;
        dieInTheWater(first);
        // Past the growth and its save at 1.5 s, but before the panel at 3.0 s.
        first.rt.seconds(1.6f);
        ASSERT_EQ(first.storedProgress(), 10);
        for (const char* f : {kSaveFileName, kJsonCopyFileName})
            fs::copy_file(first.rt.dataDir.path() / f, saved.path() / f);
    }
    // The files are copied in by the constructor's hook, so they are in place when the game loads.
    MechanicsScene s([&](MechanicsScene& m) {
        for (const char* f : {kSaveFileName, kJsonCopyFileName})
            fs::copy_file(saved.path() / f, m.rt.dataDir.path() / f);
    });
    s.rt.frames(1);
    // Pending saves are flushed first, so the missing "Game Saved" below means that none was asked
    // for, not that one was still waiting.
    s.saves->flushSaves();
    EXPECT_TRUE(s.rt.logs.contains("Game Loaded"));
    EXPECT_TRUE(s.active("Lotus"));
    EXPECT_TRUE(s.active("SpawnPoints/SpawnLotus"));
    EXPECT_FALSE(s.active("Rock"));
    EXPECT_EQ(s.find("Water"), nullptr);
    EXPECT_EQ(s.plants->currentProgress(), 10) << "the stored progress, nothing added";
    EXPECT_TRUE(s.narration->calls.empty());
    EXPECT_FALSE(s.rt.logs.contains("Game Saved"));
    EXPECT_FALSE(s.player->isDead);
    EXPECT_NEAR(s.x(), 24, 1e-3f) << "the dead seed was saved at the spawn point nearest to it";
    // The replayed hazard counts as fired in the next save.
    SerializedGame next;
    // Written into an empty record, so the mark can only come from what the triggers manager holds
    // after the replay.
    s.triggers->Save(next);
    const auto marks = next.isTriggered.getDictionary();
    ASSERT_NE(marks.find("Water"), nullptr);
    EXPECT_TRUE(*marks.find("Water"));
}

TEST(MechanicsPlay, ATunnelCarriesTheSeedDownAndUpWithGravityCollidersMusicAndCamera) {
    // The hook creates the music manager before play; without one musicUnderground would return -1
    // and both music checks would fail.
    MechanicsScene s([](MechanicsScene&) { MusicManager::Instance(); });  // playing since the title scene
    s.place(32, 0.5);
    ASSERT_TRUE(s.walk("Right", [&] { return s.x() > 34.5f; }));
    s.replay("0 down Down\n1 up Down\n");
    s.rt.frames(2);
    ASSERT_TRUE(s.player->isUnderground);
    EXPECT_NEAR(s.x(), 35, 1e-3f);
    EXPECT_NEAR(s.y(), -4, 0.1f) << "at the mouth's exit (the held key moves it a little)";
    EXPECT_EQ(s.body->gravityScale(), 0);
    EXPECT_FALSE(s.player->collider->enabled());
    EXPECT_FALSE(s.player->colliderChild->enabled());
    EXPECT_TRUE(s.player->colliderTopdown->enabled());
    EXPECT_EQ(&s.player->colliderTopdown->object(), s.seed) << "on the seed's own object: hazards see it";
    EXPECT_EQ(s.narration->count("showActionText toUnderground"), 1u);
    // Taken after the passage, so the comparison sees only drift during the wait. The same 1.5 s
    // lets the music and the camera follow.
    const float below = s.y();
    s.rt.seconds(1.5f);
    EXPECT_NEAR(s.y(), below, 1e-3f) << "no gravity underground";
    EXPECT_FLOAT_EQ(musicUnderground(), 0.96f);
    auto* rig = s.find("CameraRig")->getComponent<engine::VirtualCamera>();
    EXPECT_LT(rig->state().y, -1.5f) << "the camera follows the seed down";

    ASSERT_TRUE(s.walk("Right", [&] { return s.x() > 41.2f; }));
    EXPECT_EQ(s.narration->count("showActionText toUpperground"), 1u);
    s.replay("0 down Up\n1 up Up\n");
    s.rt.frames(2);
    ASSERT_FALSE(s.player->isUnderground);
    EXPECT_NEAR(s.x(), 44, 1e-2f);
    EXPECT_EQ(s.body->gravityScale(), 1);
    EXPECT_TRUE(s.player->collider->enabled());
    EXPECT_TRUE(s.player->colliderChild->enabled());
    EXPECT_FALSE(s.player->colliderTopdown->enabled());
    s.rt.seconds(1.5f);
    EXPECT_FLOAT_EQ(musicUnderground(), 0);
    EXPECT_LT(s.y(), 0.5f) << "gravity brings it down onto the ground";
    EXPECT_GT(rig->state().y, 0.5f);
}

TEST(MechanicsPlay, DownDropsTheSeedThroughThePlatformForHalfASecond) {
    MechanicsScene s;
    s.place(10, 2.4f);
    ASSERT_GT(s.y(), 1.6f) << "standing on the platform";
    auto* platform = s.find("Platform")->getComponent<engine::Collider>();
    s.replay("0 down Down\n1 up Down\n");
    s.rt.frames(2);
    EXPECT_FALSE(platform->enabled());
    // Two frames have already passed since the press, so this half second ends just after the
    // platform's own and finds it solid again.
    s.rt.seconds(0.5f);
    EXPECT_TRUE(platform->enabled());
    s.rt.seconds(0.5f);
    EXPECT_LT(s.y(), 0.5f) << "on the ground below";
}

TEST(MechanicsPlay, ACameraZoneStaysSwitchedWhileOneOfTheSeedsCollidersIsStillInside) {
    MechanicsScene s;
    s.place(-21, 0.5);
    ASSERT_TRUE(s.walk(
        "Left", [&] { return s.active("ZoneCam"); }, 300));
    s.rt.frames(10);  // the sprout is inside too
    EXPECT_FALSE(s.active("CameraRig"));
    // The zone must not take the first collider to leave for the seed itself: the other one is
    // still inside, so the camera stays switched.
    s.player->colliderChild->setEnabled(false);  // one collider leaves
    s.rt.frames(3);
    EXPECT_TRUE(s.active("ZoneCam"));
    EXPECT_FALSE(s.active("CameraRig"));
    // The child collider is still disabled, so the one that leaves now is the last, and the usual
    // camera comes back.
    ASSERT_TRUE(s.walk(
        "Right", [&] { return s.x() > -22; }, 300));
    s.rt.frames(3);
    EXPECT_FALSE(s.active("ZoneCam"));
    EXPECT_TRUE(s.active("CameraRig"));
}

TEST(MechanicsPlay, AnActionAreaShowsItsTextOnceWhileTheSeedIsInside) {
    MechanicsScene s;
    s.place(-7, 0.5);
    ASSERT_TRUE(s.walk("Left", [&] { return s.x() < -10; }));
    EXPECT_EQ(s.narration->count("showActionText jumpHint"), 1u);
    EXPECT_EQ(s.narration->count("hideActionText"), 0u);
    ASSERT_TRUE(s.walk("Left", [&] { return s.x() < -12.5f; }));
    s.rt.frames(2);
    EXPECT_EQ(s.narration->count("hideActionText"), 1u);
    // Still one: walking on through the area and out of it didn't show the text again.
    EXPECT_EQ(s.narration->count("showActionText jumpHint"), 1u);
}

TEST(MechanicsPlay, MarkersHideTheirSpriteInPlay) {
    MechanicsScene s;
    EXPECT_TRUE(s.active("Marker"));
    // Only the renderer is off; the object itself stays active.
    EXPECT_FALSE(s.find("Marker")->getComponent<engine::SpriteRenderer>()->enabled());
}

}  // namespace

namespace {

TEST(MechanicsPlay, ADeadOrSelectingSeedIsNotCarriedAndALoadUndergroundSetsTheSameColliders) {
    MechanicsScene s;
    s.place(32, 0.5);
    ASSERT_TRUE(s.walk("Right", [&] { return s.x() > 34.5f; }));
    // Both passes press Down at the tunnel mouth, where a living seed would be carried below.
    for (bool selecting : {false, true}) {
        SCOPED_TRACE(selecting ? "selecting a spawn point" : "dead");
        s.player->Die(true);
        if (selecting) {
            s.player->FullyDie();
            s.player->SelectSpawnPoint();
        }
        s.replay("0 down Down\n1 up Down\n");
        s.rt.frames(2);
        EXPECT_FALSE(s.player->isUnderground);
        EXPECT_GT(s.y(), 0);
        // Ends either state the same way, in this order, to bring the seed back to life. Respawn
        // moves it to a spawn point, so it is put back at the mouth for the next pass.
        s.player->FullyDie();
        s.player->prepareSpawnSelection();
        s.player->Respawn();
        s.place(35, 0.5);
    }
    SerializedGame underground;
    underground.playerPosition = engine::Vec3{36, -4, 0};
    underground.isPlayerUnderground = true;
    // No passage is taken here: the loaded flag alone must leave the colliders as a trip down
    // does, with only the top-down one enabled.
    s.player->Load(underground);
    EXPECT_FALSE(s.player->collider->enabled());
    EXPECT_FALSE(s.player->colliderChild->enabled());
    EXPECT_TRUE(s.player->colliderTopdown->enabled());
}

}  // namespace
