// Saves and settings survive being killed at any moment: a child process writes both in a loop
// through the game's own paths and is killed (SIGKILL) at random moments; after each kill every
// file loads, and the next start leaves no temporary file behind.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "tests/support/test_runtime.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kKills = 100;  // each start of a sanitized child costs far more
#else
constexpr int kKills = 300;
#endif

std::filesystem::path child() { return std::filesystem::path(SEEDLING_BINARY_DIR) / "tests" / "save_kill_child"; }

size_t temporaryFiles(const std::filesystem::path& dir) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        n += engine::isTemporaryFileName(e.path().filename().string());
    return n;
}

// Starts the child; returns its pid once its first save is on disk, or -1.
pid_t startChild(const std::filesystem::path& dataDir) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    std::string program = child().string(), dir = dataDir.string(), assets = testing_support::realAssetRoot().string();
    char* args[] = {program.data(), dir.data(), assets.data(), nullptr};
    pid_t pid = -1;
    int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    char c = 0;
    bool started = err == 0 && ::read(ready[0], &c, 1) == 1 && c == 'r';
    ::close(ready[0]);
    if (err == 0 && !started) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return started ? pid : -1;
}

TEST(KillTest, EveryFileLoadsAfterAKillAtAnyMomentAndTheNextStartLeavesNoTemporaryFile) {
    if (!std::filesystem::exists(child())) GTEST_SKIP() << "save_kill_child is not built at " << child();
    testing_support::TempDir dir;
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> delayMicros(0, 4000);
    int lastProgress = 0;
    size_t temporaryFilesLeft = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        pid_t pid = startChild(dir.path());
        ASSERT_GT(pid, 0) << "the child did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;

        // The save decodes and is never older than one seen before; the JSON copy, written after
        // it, parses and is not newer; the settings parse and were not set aside as damaged.
        SaveReadResult save = readSaveFile(dir.path() / kSaveFileName);
        ASSERT_TRUE(save.ok()) << save.error;
        ASSERT_GE(save.game->progress, lastProgress);
        lastProgress = save.game->progress;
        SerializedGame copy;
        ASSERT_NO_THROW(copy = fromJson(save_test::slurp(dir.path() / kJsonCopyFileName)));
        ASSERT_LE(copy.progress, save.game->progress);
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
    EXPECT_GT(lastProgress, kKills);  // each run saved more than its first save
    RecordProperty("temporary_files_left_by_kills", static_cast<int>(temporaryFilesLeft));
    std::printf("%d kills, %zu temporary files left by them and removed, last progress %d\n", kKills,
                temporaryFilesLeft, lastProgress);
}

}  // namespace
