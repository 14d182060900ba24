// The save manager survives being killed at any moment: a child process saves from the S key in
// a tight loop and is killed (SIGKILL) at random moments; after every kill the save loads, its
// JSON copy parses, and the progress never went down.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "game/save/save_codec.h"
#include "game/save/save_integrity.h"
#include "tests/game/save/save_test_util.h"
#include "tests/support/kill_child.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace {

using testing_support::kSanitized;

constexpr int kSaveKills = kSanitized ? 150 : 1000;  // each start of a sanitized child costs far more
// A sanitized child writes several times slower: kill it later too, so that runs still get past
// their first save and the kills land in every phase of a write.
constexpr int kMaxSaveKillDelayMicros = kSanitized ? 25000 : 5000;

TEST(SaveLoadKillTest, AfterEveryKillTheSaveLoadsAndItsProgressNeverWentDown) {
    const auto child = testing_support::helperProgram("mechanics_save_child");
    if (!std::filesystem::exists(child)) GTEST_SKIP() << "mechanics_save_child is not built at " << child;
    testing_support::TempDir dir;
    std::mt19937 random(20261224);
    int lastProgress = 0;
    float lastX = 0;
    for (int kill = 0; kill < kSaveKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        pid_t pid = testing_support::startReadyChild(child, dir.path());
        ASSERT_GT(pid, 0) << "the child did not start";
        ASSERT_EQ(testing_support::killAfterRandomDelay(pid, random, kMaxSaveKillDelayMicros), "");

        engine::Result<SerializedGame> save = readSaveFile(dir.path() / kSaveFileName);
        ASSERT_TRUE(save.ok()) << save.error();
        ASSERT_GE(save->progress, lastProgress);
        // The child's first save on disk came from its own start, continuing the stored game.
        ASSERT_GT(save->progress, 0);
        ASSERT_GE(save->playerPosition.x, lastX);
        lastProgress = save->progress;
        lastX = save->playerPosition.x;
        SerializedGame copy;
        ASSERT_NO_THROW(copy = fromJson(save_test::slurp(dir.path() / kJsonCopyFileName)));
        ASSERT_LE(copy.progress, save->progress);
        ASSERT_LE(copy.playerPosition.x, save->playerPosition.x);
        // A kill between the integrity record and the two files leaves each matching a
        // generation it names: nothing reads as damaged, and the newest, the binary, loads.
        StoredSave stored = readStoredSave(dir.path());
        ASSERT_TRUE(stored.damaged.empty()) << stored.summary;
        ASSERT_EQ(stored.source, SaveSource::Binary) << stored.summary;
        ASSERT_FALSE(std::filesystem::exists(dir.path() / "gamesave.save.damaged"));
    }
    EXPECT_EQ(lastProgress, 100);
    EXPECT_GT(lastX, kSaveKills * 0.01f) << "each run went on from the stored game and saved more";
    std::printf("%d kills, last progress %d, the seed at x %.2f\n", kSaveKills, lastProgress, lastX);
}

}  // namespace
