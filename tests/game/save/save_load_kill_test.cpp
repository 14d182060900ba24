// The save manager survives being killed at any moment: a child process saves from the S key in
// a tight loop and is killed (SIGKILL) at random moments; after every kill the save loads, its
// JSON copy parses, and the progress never went down.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "game/save/save_codec.h"
#include "tests/game/save/save_test_util.h"
#include "tests/support/test_runtime.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kKills = 150;  // each start of a sanitized child costs far more
#else
constexpr int kKills = 1000;
#endif

std::filesystem::path child() { return std::filesystem::path(SEEDLING_BINARY_DIR) / "tests" / "mechanics_save_child"; }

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

TEST(SaveLoadKillTest, AfterEveryKillTheSaveLoadsAndItsProgressNeverWentDown) {
    if (!std::filesystem::exists(child())) GTEST_SKIP() << "mechanics_save_child is not built at " << child();
    testing_support::TempDir dir;
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> delayMicros(0, 5000);
    int lastProgress = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        pid_t pid = startChild(dir.path());
        ASSERT_GT(pid, 0) << "the child did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;

        SaveReadResult save = readSaveFile(dir.path() / kSaveFileName);
        ASSERT_TRUE(save.ok()) << save.error;
        ASSERT_GE(save.game->progress, lastProgress);
        // The child's first save on disk came from its own start, continuing the stored game.
        ASSERT_GT(save.game->progress, 0);
        lastProgress = save.game->progress;
        SerializedGame copy;
        ASSERT_NO_THROW(copy = fromJson(save_test::slurp(dir.path() / kJsonCopyFileName)));
        ASSERT_LE(copy.progress, save.game->progress);
        ASSERT_FALSE(std::filesystem::exists(dir.path() / "gamesave.save.damaged"));
    }
    EXPECT_GT(lastProgress, kKills) << "each run went on from the stored progress and saved more";
    std::printf("%d kills, last progress %d\n", kKills, lastProgress);
}

}  // namespace
