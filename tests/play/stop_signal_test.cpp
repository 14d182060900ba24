// The program stopped by SIGTERM or SIGHUP (a logout, a service manager, a closed terminal)
// quits as the game does: the quit save is on disk and the run exits 0. The program itself,
// headless, in the game scene with more frames than it will get to.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/save/save_integrity.h"
#include "tests/support/test_runtime.h"

extern char** environ;

namespace fs = std::filesystem;

TEST(StopSignal, SigtermAndSighupEndAHeadlessRunWithTheQuitSave) {
    const fs::path program = fs::path(SEEDLING_BINARY_DIR) / "seedling";
    if (!fs::exists(program)) GTEST_SKIP() << "seedling is not built at " << program;
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        testing_support::TempDir dir;
        std::vector<std::string> args = {program.string(), "--headless", "--scene",    "1",
                                         "--frames",       "100000000",  "--data-dir", dir.path().string()};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The game has started once it holds the directory and its settings are in.
        for (int i = 0; i < 200 && !fs::exists(dir.path() / "device_id"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_FALSE(fs::exists(dir.path() / "gamesave.save")) << "nothing saved before the quit";
        ASSERT_EQ(::kill(pid, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of quitting";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        StoredSave saved = readStoredSave(dir.path());
        EXPECT_TRUE(saved.game) << "the quit save: " << saved.summary;
        EXPECT_TRUE(saved.damaged.empty()) << saved.summary;
    }
}
