// One instance per data directory: a second start on a directory in use says so and exits, or
// with --no-save runs without writing anything there; neither removes the temporary files of
// the instance that is running. Once it is gone the directory is free again and its start-up
// clean-up removes what a killed write left.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/async_file_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/app/launcher.h"
#include "game/save/save_integrity.h"
#include "tests/support/kill_child.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

game::LaunchOptions titleRun(const fs::path& dir) {
    game::LaunchOptions o;
    o.headless = true;
    o.frames = 3;
    o.scene = 1;
    o.dataDir = dir.string();
    return o;
}

// The game program with `args`, its standard error into `log`.
pid_t spawnSeedling(std::vector<std::string> args, const fs::path& log) {
    args.insert(args.begin(), (fs::path(SEEDLING_BINARY_DIR) / "seedling").string());
    return testing_support::spawnProgram(std::move(args), log);
}

int exitCodeOf(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

// Two programs on one data directory: the second says who holds it and exits 3, or with
// --no-save plays without writing there; the first plays on and quits with its save.
TEST(InstanceLock, TwoProgramsOnOneDataDirectory) {
    if (!fs::exists(fs::path(SEEDLING_BINARY_DIR) / "seedling")) GTEST_SKIP() << "seedling is not built";
    testing_support::TempDir dir, logs;
    const fs::path data = dir.path() / "data";
    const pid_t first = spawnSeedling(
        {"--headless", "--scene", "1", "--frames", "100000000", "--data-dir", data.string()}, logs.path() / "first");
    ASSERT_GT(first, 0);
    // It holds the directory once its identifier is in, and has settled once its volumes are.
    for (int i = 0; i < 500 && !fs::exists(data / "prefs.json"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(data / "device_id"));
    const std::set<std::string> before = filesIn(data);

    const std::vector<std::string> second = {"--headless", "--scene",    "1",          "--frames",
                                             "5",          "--data-dir", data.string()};
    EXPECT_EQ(exitCodeOf(spawnSeedling(second, logs.path() / "second")), game::kDataDirectoryInUseExitCode);
    EXPECT_NE(slurp(logs.path() / "second")
                  .find("another instance (process " + std::to_string(first) + ") is using " + data.string()),
              std::string::npos)
        << slurp(logs.path() / "second");
    std::vector<std::string> noSave = second;
    noSave.push_back("--no-save");
    EXPECT_EQ(exitCodeOf(spawnSeedling(noSave, logs.path() / "no-save")), 0);
    EXPECT_NE(slurp(logs.path() / "no-save").find("running without saving (--no-save)"), std::string::npos);
    EXPECT_EQ(filesIn(data), before) << "the second wrote nothing there";

    ASSERT_EQ(::kill(first, SIGTERM), 0);
    EXPECT_EQ(exitCodeOf(first), 0);
    StoredSave saved = readStoredSave(data);
    EXPECT_TRUE(saved.game && saved.damaged.empty()) << "the first one's quit save: " << saved.summary;
}

TEST(InstanceLock, ASecondInstanceExitsOrRunsWithoutSavingAndLeavesTheFirstOnesFilesAlone) {
    testing_support::TempDir dir;
    int code = 0;
    std::unique_ptr<game::Session> first = game::Session::start(titleRun(dir.path()), code);
    ASSERT_TRUE(first) << code;
    first->step();
    first->runtime().fileWriter().flush();
    // A write of the first instance in flight.
    const fs::path inFlight = dir.path() / "gamesave.save.seedling-tmp-Ab12Cd";
    std::ofstream(inFlight) << "half a save";
    const std::set<std::string> before = filesIn(dir.path());

    {
        engine::LogCapture logs;
        EXPECT_EQ(game::runSeedling(titleRun(dir.path())), game::kDataDirectoryInUseExitCode);
        EXPECT_EQ(logs.count("data directory: another instance (process " + std::to_string(::getpid()) + ") is using"),
                  1u);
        EXPECT_TRUE(logs.contains("--no-save runs without saving"));
    }
    {
        engine::LogCapture logs;
        game::LaunchOptions o = titleRun(dir.path());
        o.noSave = true;
        EXPECT_EQ(game::runSeedling(o), 0);
        EXPECT_TRUE(logs.contains(engine::LogLevel::Warning, "running without saving"));
        EXPECT_FALSE(logs.contains("Game Saved"));
    }
    EXPECT_EQ(filesIn(dir.path()), before) << "nothing written, nothing removed";
    EXPECT_TRUE(fs::exists(inFlight));

    first->finish();
    first.reset();
    // Free again: the next start is the only instance, and what was left is stale.
    engine::LogCapture logs;
    EXPECT_EQ(game::runSeedling(titleRun(dir.path())), 0);
    EXPECT_FALSE(fs::exists(inFlight));
    EXPECT_TRUE(logs.contains("removed 1 temporary files"));
}

TEST(InstanceLock, TheLockGoesWithItsHolderAndItsFileStays) {
    testing_support::TempDir dir;
    {
        auto lock = engine::DirectoryLock::acquire(dir.path());
        ASSERT_TRUE(lock) << lock.error();
        auto second = engine::DirectoryLock::acquire(dir.path());
        ASSERT_FALSE(second);
        EXPECT_NE(second.error().find("is using"), std::string::npos) << second.error();
    }
    // The lock file stays; the lock went with its holder.
    EXPECT_TRUE(fs::exists(dir.path() / engine::DirectoryLock::kFileName));
    auto again = engine::DirectoryLock::acquire(dir.path());
    EXPECT_TRUE(again) << again.error();
}

TEST(LaunchOptions, AnEmptyDataDirectoryIsRefused) {
    engine::Result<game::LaunchOptions> empty = game::parseLaunchOptions({"--data-dir", ""});
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().find("--data-dir needs a directory"), std::string::npos) << empty.error();
    engine::Result<game::LaunchOptions> noSave = game::parseLaunchOptions({"--data-dir", "d", "--no-save"});
    ASSERT_TRUE(noSave);
    EXPECT_TRUE(noSave->noSave);
}

// An output into a directory that does not exist fails the run before it starts; nothing is
// made.
TEST(LaunchOptions, AnOutputIntoAMissingDirectoryFailsTheRunAndMakesNoDirectory) {
    testing_support::TempDir dir;
    for (int which = 0; which < 3; ++which) {
        game::LaunchOptions o = titleRun(dir.path() / "data");
        const fs::path out = dir.path() / "missing" / "out";
        (which == 0 ? o.recordFile : which == 1 ? o.audioOutFile : o.screenshotFile) = out.string();
        engine::LogCapture logs;
        EXPECT_NE(game::runSeedling(o), 0) << which;
        EXPECT_TRUE(
            logs.contains(engine::LogLevel::Error, "the directory " + out.parent_path().string() + " does not exist"));
        EXPECT_FALSE(fs::exists(out.parent_path()));
    }
}
