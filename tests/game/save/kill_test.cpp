// Saves and settings survive being killed at any moment: a child process writes both in a loop
// through the game's own paths and is killed (SIGKILL) at random moments; after each kill every
// file loads, and the next start leaves no temporary file behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/core/runtime.h"
#include "game/save/save_codec.h"
#include "tests/game/save/save_test_util.h"
#include "tests/support/kill_child.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace {

using testing_support::kSanitized;

constexpr int kFileKills = kSanitized ? 100 : 300;  // each start of a sanitized child costs far more
// A sanitized child writes several times slower: kill it later too, so that runs still get past
// their first save and the kills land in every phase of a write.
constexpr int kMaxFileKillDelayMicros = kSanitized ? 20000 : 4000;

size_t temporaryFiles(const std::filesystem::path& dir) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        n += engine::isTemporaryFileName(e.path().filename().string());
    return n;
}

TEST(KillTest, EveryFileLoadsAfterAKillAtAnyMomentAndTheNextStartLeavesNoTemporaryFile) {
    const auto child = testing_support::helperProgram("save_kill_child");
    if (!std::filesystem::exists(child)) GTEST_SKIP() << "save_kill_child is not built at " << child;
    testing_support::TempDir dir;
    std::mt19937 random(20261224);
    int lastProgress = 0;
    size_t temporaryFilesLeft = 0;
    for (int kill = 0; kill < kFileKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        pid_t pid = testing_support::startReadyChild(child, dir.path());
        ASSERT_GT(pid, 0) << "the child did not start";
        ASSERT_EQ(testing_support::killAfterRandomDelay(pid, random, kMaxFileKillDelayMicros), "");

        // The save decodes and is never older than one seen before; the JSON copy, written after
        // it, parses and is not newer; the settings parse and were not set aside as damaged.
        engine::Result<SerializedGame> save = readSaveFile(dir.path() / kSaveFileName);
        ASSERT_TRUE(save.ok()) << save.error();
        ASSERT_GE(save->progress, lastProgress);
        lastProgress = save->progress;
        SerializedGame copy;
        ASSERT_NO_THROW(copy = fromJson(save_test::slurp(dir.path() / kJsonCopyFileName)));
        ASSERT_LE(copy.progress, save->progress);
        nlohmann::json prefs;
        ASSERT_NO_THROW(prefs = nlohmann::json::parse(save_test::slurp(dir.path() / "prefs.json")));
        ASSERT_TRUE(prefs.is_object() && prefs["progress"].is_number_integer()) << prefs.dump();
        ASSERT_FALSE(std::filesystem::exists(dir.path() / "prefs.json.damaged"));

        // The next start of the game removes what the killed writes left.
        temporaryFilesLeft += temporaryFiles(dir.path());
        {
            engine::RuntimeDef def;
            def.dataDirectory = dir.path();
            def.assetRoot = testing_support::realAssetRoot();
            engine::Runtime start(def);
        }
        ASSERT_EQ(temporaryFiles(dir.path()), 0u);
    }
    EXPECT_GT(lastProgress, kFileKills);  // each run saved more than its first save
    RecordProperty("temporary_files_left_by_kills", static_cast<int>(temporaryFilesLeft));
    std::printf("%d kills, %zu temporary files left by them and removed, last progress %d\n", kFileKills,
                temporaryFilesLeft, lastProgress);
}

}  // namespace

// A drag that settled is on disk while the game goes on, without a quit or a flush, and a kill
// after that finds it whole: the last value of the drag, the file not set aside.
TEST(KillTest, ASettledSliderDragIsOnDiskWithoutAQuitAndAKillKeepsIt) {
    const auto child = testing_support::helperProgram("settings_drag_child");
    if (!std::filesystem::exists(child)) GTEST_SKIP() << "settings_drag_child is not built at " << child;
    testing_support::TempDir dir;
    const std::filesystem::path file = dir.path() / "prefs.json";
    auto stored = [&]() -> double {
        nlohmann::json j = nlohmann::json::parse(save_test::slurp(file), nullptr, false);
        return j.is_object() && j["bus:/Music"].is_number() ? j["bus:/Music"].get<double>() : -1;
    };
    std::mt19937 random(20261231);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        pid_t pid = testing_support::startReadyChild(child, dir.path());
        ASSERT_GT(pid, 0) << "the child did not start";
        // Half a second to settle, then the background writer; a loaded machine may take longer.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (stored() != 0.375 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(testing_support::killAfterRandomDelay(pid, random, 20000), "");
        EXPECT_EQ(stored(), 0.375);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs.json.damaged"));
        std::filesystem::remove(file);
    }
}
